; Ways of the floating-point package that only the 14 KB BASIC has, kept apart where its image
; has room. Each gives exactly what the package's general way gives.

fq_fac  = $40           ; fp_fac, fpi_e and fpi_w, named again here so that they are reached
fq_e    = $4E           ; by direct addressing when this file comes before the package
fq_w    = $50           ; (see basic14.asm)
fq_sign = $46           ; fp_fac_sign

; fpi_square: FAC = FAC * FAC, as fp_mul gives it for two equal operands: the top five bytes of
; the product, normalised and rounded. ARG is not used. Clobbers A, B, X.
; Each product of two different bytes is taken once and doubled (its bit 16 carried into the
; byte above its place); the sums run from the lowest column up as in fp_mul, whose lowest
; product (byte 4 squared) counts only when fpi_w+5 is $FF.
        code
fpi_square ldaa fq_fac
        bne .go
        rts
.go     tab
        clra
        asld
        subd #$80
        std fq_e
        clr fq_sign
        clra
        clrb
        std fq_w
        std fq_w+2
        staa fq_w+4
        ; 2 x byte 3 x byte 4 at fpi_w+5
        ldaa fq_fac+3
        ldab fq_fac+4
        mul
        asld
        std fq_w+5
        bcc .a
        inc fq_w+4
        ; 2 x byte 2 x byte 4, byte 3 squared at fpi_w+4
.a      ldaa fq_fac+2
        ldab fq_fac+4
        mul
        asld
        bcc .b
        inc fq_w+3
.b      addd fq_w+4
        std fq_w+4
        bcc .c
        inc fq_w+3
.c      ldaa fq_fac+3
        tab
        mul
        addd fq_w+4
        std fq_w+4
        bcc .d
        inc fq_w+3
.d      ldab fq_w+5
        incb
        bne .e
        ldaa fq_fac+4
        tab
        mul
        adda fq_w+6
        bcc .e
        inc fq_w+4
        bne .e
        inc fq_w+3
        ; 2 x byte 1 x byte 4, 2 x byte 2 x byte 3 at fpi_w+3
.e      ldaa fq_fac+1
        ldab fq_fac+4
        mul
        asld
        bcc .f
        inc fq_w+2
.f      addd fq_w+3
        std fq_w+3
        bcc .g
        inc fq_w+2
.g      ldaa fq_fac+2
        ldab fq_fac+3
        mul
        asld
        bcc .h
        inc fq_w+2
.h      addd fq_w+3
        std fq_w+3
        bcc .i
        inc fq_w+2
        ; 2 x byte 1 x byte 3, byte 2 squared at fpi_w+2
.i      ldaa fq_fac+1
        ldab fq_fac+3
        mul
        asld
        bcc .j
        inc fq_w+1
.j      addd fq_w+2
        std fq_w+2
        bcc .k
        inc fq_w+1
.k      ldaa fq_fac+2
        tab
        mul
        addd fq_w+2
        std fq_w+2
        bcc .l
        inc fq_w+1
        ; 2 x byte 1 x byte 2 at fpi_w+1, byte 1 squared at fpi_w
.l      ldaa fq_fac+1
        ldab fq_fac+2
        mul
        asld
        bcc .m
        inc fq_w
.m      addd fq_w+1
        std fq_w+1
        bcc .n
        inc fq_w
.n      ldaa fq_fac+1
        tab
        mul
        addd fq_w
        bpl .shift          ; the square of a mantissa is at least 2^62
        std fq_fac+1
        ldd fq_w+2
        std fq_fac+3
        ldaa fq_w+4
        staa fq_fac+5
        jmp fpi_norm
.shift  std fq_w            ; one place to the left as it moves into FAC
        ldd fq_w+3
        asld
        std fq_fac+4
        ldd fq_w+1
        rolb
        rola
        std fq_fac+2
        ldaa fq_w
        rola
        staa fq_fac+1
        ldx fq_e
        dex
        stx fq_e
        jmp fpi_norm
