; A program for the debugger workbench's tests: a loop that fills a buffer through a
; subroutine, which itself calls another one that counts. The origins are fixed so that the
; tests can name the addresses.
        cpu 6803
buf     equ $0200
count   equ $0080

        * = $1000
        code
start   lds #$01ff      ; $1000
        ldx #buf        ; $1003
        clrb            ; $1006
fill    jsr put         ; $1007
        incb            ; $100A
        cmpb #$10       ; $100B
        bne fill        ; $100D
done    bra done        ; $100F

        * = $1020
put     stab 0,x        ; $1020
        inx             ; $1022
        jsr tick        ; $1023
        rts             ; $1026

        * = $1030
tick    inc count       ; $1030
        rts             ; $1033
