; A small program for the debugger's run-control tests: a call, accesses to one variable,
; a shift and an endless counting loop. The origins are fixed so that the tests can name
; the addresses; the build checks a few words of the layout.
        cpu 6803
var     equ $0080
out     equ $0081

        * = $1000
        code
start   lds #$01ff      ; $1000
        clra            ; $1003
        jsr sub         ; $1004
        inc var         ; $1007  read-modify-write: counts as a write
        ldaa var        ; $100A  read
        staa out        ; $100C  write
        lsra            ; $100E
        bsr sub         ; $100F
loop    inx             ; $1011
        bra loop        ; $1012

        * = $1020
sub     inca            ; $1020
        nop             ; $1021
        rts             ; $1022

        * = $1030
self    bra self        ; $1030  fetches its own address and lands on it
