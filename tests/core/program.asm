; Exercises the instruction set working together. The caller places the inputs in the buffers
; below, runs the program from $1000 and, once `done` holds $A5, checks the results:
;   sort_buf  32 bytes, sorted in place (unsigned, ascending)
;   mul_buf   8 pairs of 16-bit factors, each pair replaced by its 32-bit product
;   div_buf   8 triples (16-bit dividend, 8-bit divisor), replaced by quotient and remainder
;   bcd_buf   8 four-digit BCD numbers; their six-digit sum goes to bcd_out
;   crc_buf   64 bytes; their CRC-16 (polynomial $1021, start $FFFF, MSB first) to crc_out
;   fib_buf   the first 24 Fibonacci numbers modulo 65536
;   swi_out   $12 + $34 computed by the software interrupt handler at $1F00
        cpu     6803

sort_buf =      $0300
mul_buf =       $0320
div_buf =       $0340
bcd_buf =       $0358
bcd_out =       $0368
crc_buf =       $0380
crc_out =       $03C0
fib_buf =       $03C2
swi_out =       $03F2
swi_cc  =       $03F3
done    =       $03F4

p0      =       $90             ; 32-bit product, p0 highest
p1      =       $91
p2      =       $92
quot    =       $94             ; 16-bit quotient
rem     =       $96
bits    =       $97

        * =     $1000
        code
start   lds     #$01FF
        jsr     sort
        jsr     mul32
        jsr     divide
        jsr     bcdsum
        bsr     crc16
        bsr     fib
        ldaa    #$12
        ldab    #$34
        swi
        staa    swi_out
        tpa
        staa    swi_cc
        ldaa    #$A5
        staa    done
halt    bra     halt

; Fibonacci numbers, each the sum of the two words before it.
        code
fib     ldx     #fib_buf
        ldd     #0
        std     0,x
        ldd     #1
        std     2,x
.next   ldd     0,x
        addd    2,x
        std     4,x
        inx
        inx
        cpx     #fib_buf+44
        bne     .next
        rts

; CRC-16 kept in D, eight shifts per byte.
        code
crc16   ldd     #$FFFF
        ldx     #crc_buf
.byte   eora    0,x
        pshb
        ldab    #8
        stab    bits
        pulb
.bit    asld
        bcc     .nox
        eora    #$10
        eorb    #$21
.nox    dec     bits
        bne     .bit
        inx
        cpx     #crc_buf+64
        bne     .byte
        std     crc_out
        rts

; Bubble sort, 31 passes over 32 bytes.
        code
sort    ldab    #31
.pass   ldx     #sort_buf
.inner  ldaa    0,x
        cmpa    1,x
        bls     .ok
        psha
        ldaa    1,x
        staa    0,x
        pula
        staa    1,x
.ok     inx
        cpx     #sort_buf+31
        bne     .inner
        decb
        bne     .pass
        rts

; 16 x 16 -> 32 bits from four 8 x 8 products.
        code
mul32   ldx     #mul_buf
.pair   ldaa    1,x
        ldab    3,x
        mul
        std     p2
        ldaa    0,x
        ldab    2,x
        mul
        std     p0
        ldaa    0,x
        ldab    3,x
        mul
        addd    p1
        std     p1
        bcc     .n1
        inc     p0
.n1     ldaa    1,x
        ldab    2,x
        mul
        addd    p1
        std     p1
        bcc     .n2
        inc     p0
.n2     ldd     p0
        std     0,x
        ldd     p2
        std     2,x
        ldab    #4
        abx
        cpx     #mul_buf+32
        bne     .pair
        rts

; Restoring division of 16 bits by 8, one quotient bit per step.
        code
divide  ldx     #div_buf
.item   ldd     0,x
        std     quot
        clr     rem
        ldab    #16
        stab    bits
.bit    asl     quot+1
        rol     quot
        rol     rem
        ldaa    rem
        bcs     .sub
        cmpa    2,x
        bcs     .skip
.sub    suba    2,x
        staa    rem
        inc     quot+1
.skip   dec     bits
        bne     .bit
        ldd     quot
        std     0,x
        ldaa    rem
        staa    2,x
        inx
        inx
        inx
        cpx     #div_buf+24
        bne     .item
        rts

; Decimal sum with DAA after every byte addition, carries through ADCA.
        code
bcdsum  ldx     #bcd_buf
        clr     bcd_out
        clr     bcd_out+1
        clr     bcd_out+2
.num    ldaa    bcd_out+2
        adda    1,x
        daa
        staa    bcd_out+2
        ldaa    bcd_out+1
        adca    0,x
        daa
        staa    bcd_out+1
        ldaa    bcd_out
        adca    #0
        daa
        staa    bcd_out
        inx
        inx
        cpx     #bcd_buf+16
        bne     .num
        rts

; Software interrupt handler: the stacked A becomes A + B.
        * =     $1F00
swih    tsx
        ldaa    2,x
        adda    1,x
        staa    2,x
        rti
