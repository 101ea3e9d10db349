; The 14 KB BASIC's quick ways for the most frequent cases (kept apart, where the image has
; room): number constants in expressions and NEXT with a step of 1. Each gives exactly what
; the general way gives.

qk_w    = $50           ; fpi_w, the floating-point package's work bytes, named again here so
                        ; that they are reached by direct addressing (see basic14.asm)

; qk_numlit: the number at txtptr (ev_term's case). Whole numbers below 64000, the most frequent
; constants, are read here without the general parsing (and made exact at once); the others,
; with a point, an exponent or digits after a space, go to fp_from_string.
        code
qk_numlit ldx txtptr
        ldab 1,x            ; a lone digit, the most frequent of all: from a table
        cmpb #'.'
        beq .gen
        cmpb #'E'
        beq .gen
        cmpb #' '
        beq .gen
        subb #'0'
        cmpb #10
        bcs .gen
        ldab 0,x
        subb #'0'
        cmpb #10
        bcc .gen            ; (a point)
        inx
        stx txtptr
        tba
        asla
        asla
        aba                 ; x 5
        tab
        ldx #qk_digtab
        abx
        jmp fp_load_fac
.gen    ldd #0
.dg     std zp_t0
        ldab 0,x
        subb #'0'
        cmpb #10
        bcc .de
        inx
        ldaa zp_t0
        cmpa #25            ; 6400 * 10 would pass 16 bits
        bcc qk_numsl
        pshb
        ldd zp_t0
        asld
        std zp_t0
        asld
        asld
        addd zp_t0
        std zp_t0
        pulb
        clra
        addd zp_t0
        bra .dg
.de     cpx txtptr          ; no digit (a point first)
        beq qk_numsl
        stx zp_t1
.sp     ldaa 0,x            ; a fraction, an exponent or more digits, spaces between:
        inx                 ; parse it all
        cmpa #' '
        beq .sp
        cmpa #'.'
        beq qk_numsl
        cmpa #'E'
        beq qk_numsl
        suba #'0'
        cmpa #10
        bcs qk_numsl
        ldx zp_t1
        stx txtptr
        ldd zp_t0
        jmp fp_from_uint16
qk_numsl ldx txtptr
        jsr fp_from_string
        bcc .got
        jsr ev_skipdot      ; no digit: a lone point is 0 too
.got    stx txtptr
        rts
qk_digtab db $00,0,0,0,0, $81,0,0,0,0, $82,0,0,0,0, $82,$40,0,0,0, $83,0,0,0,0
        db $83,$20,0,0,0, $83,$40,0,0,0, $83,$60,0,0,0, $84,0,0,0,0, $84,$10,0,0,0

; qk_nextq: NEXT's quick way for a step of exactly 1 and a variable from 1 to below 2^32 (X = the
; loop's frame): 1 is added straight into the variable's packed mantissa, exact since the unit's
; bit lies inside it, and the new value is compared with a limit kept packed. A = 1 to go on
; looping, $FF when the loop is done, 0 when the quick way does not apply (a step other than 1,
; a variable below 1 or negative, or one reaching a power of two: a carry out of the mantissa),
; the variable then unchanged. Clobbers A, B, X, zp_t0-zp_t2, qk_w.
        code
qk_nextq ldaa 3,x           ; a step of 1: $81 00 00 00 00
        cmpa #$81
        bne .no
        ldd 4,x
        bne .no
        ldd 6,x
        bne .no
        ldx 1,x
        stx varptr
        ldaa 0,x            ; an exponent from $81 (1) to $A0 (below 2^32)
        cmpa #$81
        bcs .no
        cmpa #$A1
        bcc .no
        ldab 1,x
        bmi .no             ; negative
        orab #$80           ; the mantissa with its top bit, into qk_w
        stab qk_w
        ldab 2,x
        stab qk_w+1
        ldd 3,x
        std qk_w+2
        ldab #$A0
        subb 0,x            ; the unit's bit in it: 0 (lowest) to 31
        tba
        anda #7
        lsrb
        lsrb
        lsrb
        negb
        addb #3             ; its byte: 3 (lowest) to 0
        ldx #qk_w
        abx
        ldab #1
        tsta
        beq .ad
.ms     aslb
        deca
        bne .ms
.ad     addb 0,x
        stab 0,x
        bcc .ok
        ldab #1             ; the carry goes up
        dex
        cpx #qk_w-1
        bne .ad
.no     clra                ; out of the mantissa: the usual way
        rts
.ok     ldx varptr
        ldd qk_w+2
        std 3,x
        ldab qk_w+1
        stab 2,x
        ldab qk_w
        andb #$7F
        stab 1,x
        ldd 0,x             ; the variable, for the comparison
        std zp_t0
        ldd 2,x
        std zp_t1
        ldaa 4,x
        staa zp_t2
        ldx forptr
        ldaa #$FF
        tst 8,x             ; a limit of 0, or negative: done (the variable is 1 or more)
        beq .r
        tst 9,x
        bmi .r
        ldd 8,x             ; both positive: packed, they compare as unsigned bytes
        subd zp_t0
        bne .c
        ldd 10,x
        subd zp_t1
        bne .c
        ldab 12,x
        cmpb zp_t2
.c      ldaa #$FF           ; done when the limit is below the variable (ldaa keeps C)
        bcs .r
        ldaa #1
.r      rts
