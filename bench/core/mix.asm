; An everyday instruction mix for measuring the processor: a pass over a 256-byte table with
; indexed loads and compares, a 16-bit running sum in the direct page, extended stores and
; read-modify-write, a subroutine call per element, and a conditional swap. It runs forever.
        cpu     6803
        * =     $1000
sum     =       $80             ; 16-bit running sum (direct page)
seed    =       $82             ; added to every element, changes each pass
count   =       $0300           ; element counter (extended)
result  =       $0302           ; 16-bit results (extended)
table   =       $2000

        code
start   lds     #$01FF
        ldx     #table
        clra
.fill   staa    0,x
        adda    #37
        inx
        cpx     #table+256
        bne     .fill

pass    ldx     #table
        ldd     #0
        std     sum
        clr     count
        inc     seed
.walk   ldab    0,x
        clra
        addd    sum
        std     sum
        ldaa    1,x
        cmpa    0,x
        bls     .kept
        bsr     swap
.kept   jsr     stir
        inc     count
        ldaa    count
        anda    #3
        bne     .next
        ldd     sum
        lsrd
        asld
        std     result
.next   inx
        cpx     #table+255
        bne     .walk
        ldaa    result
        eora    #$55
        staa    result+2
        pshx
        pulx
        bra     pass

; Exchanges the bytes at 0,X and 1,X (A holds 1,X).
swap    ldab    0,x
        staa    0,x
        stab    1,x
        rts

; Stirs the element at 0,X so that the passes never settle.
stir    ldaa    0,x
        adda    seed
        rora
        staa    0,x
        rts
