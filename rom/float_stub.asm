; Temporary stand-in for the floating-point package while it is being written: numbers are
; 16-bit integers kept in the packed format's first mantissa bytes. Only for the interpreter's
; own tests of statements that do not depend on real arithmetic.
fp_fac      = $40
fp_fac_sign = $45
fp_arg      = $48
fp_buffer   = $70

; FAC and ARG hold: exponent (0 = zero, else $90), value high, value low.
        code
fp_load_fac ldaa 0,x
        staa fp_fac
        ldd 1,x
        std fp_fac+1
        rts
fp_load_arg ldaa 0,x
        staa fp_arg
        ldd 1,x
        std fp_arg+1
        rts
fp_store_fac ldaa fp_fac
        staa 0,x
        ldd fp_fac+1
        std 1,x
        clr 3,x
        clr 4,x
        rts
fp_fac_to_arg ldx fp_fac
        stx fp_arg
        ldaa fp_fac+2
        staa fp_arg+2
        rts
fp_arg_to_fac ldx fp_arg
        stx fp_fac
        ldaa fp_arg+2
        staa fp_fac+2
        rts
fpi_d   ldd fp_fac+1        ; D = FAC value
        rts
fp_from_int16 = *
fp_from_uint16 = *
        std fp_fac+1
        ldaa #$90
        staa fp_fac
        ldd fp_fac+1
        bne .r
        clr fp_fac
.r      rts
fp_from_a tab
        clra
        bra fp_from_int16
fp_to_int16 ldd fp_fac+1
        rts
fp_to_uint8 ldd fp_fac+1
        tsta
        bne .fc
        rts
.fc     jmp fp_err_fc
fp_add  ldd fp_arg+1
        addd fp_fac+1
        bra fp_from_int16
fp_sub  ldd fp_arg+1
        subd fp_fac+1
        bra fp_from_int16
fp_mul  ldd fp_arg+1
        std t0
        ldd fp_fac+1
        jsr umul16
        bra fp_from_int16
fp_div = *
fp_pow = *
fp_sqr = *
fp_sin = *
fp_cos = *
fp_tan = *
fp_atn = *
fp_log = *
fp_exp = *
fp_rnd = *
fp_rnd_seed_from_d = *
fp_int = *
fp_abs = *
fp_sgn  rts
fp_neg  ldd #0
        subd fp_fac+1
        bra fp_from_int16
        code
fp_test ldd fp_fac+1
        beq .z
        tsta
        bmi .n
        ldaa #1
        rts
.n      ldaa #$FF
        rts
.z      clra
        rts
        code
fp_cmp  ldd fp_arg+1
        subd fp_fac+1
        beq .z
        bvs .v
        bmi .lt
.gt     ldaa #1
        rts
.v      bmi .gt
.lt     ldaa #$FF
        rts
.z      clra
        rts
; fp_from_string: decimal digits only.
        code
fp_from_string clr fp_fac+1
        clr fp_fac+2
        ldaa 0,x
        cmpa #'-'
        bne .p
        inx
        bsr fp_from_string
        pshx
        jsr fp_neg
        pulx
        clc
        rts
.p      ldaa 0,x
        suba #'0'
        bcs .none
        cmpa #10
        bcc .none
.d      ldaa 0,x
        suba #'0'
        bcs .e
        cmpa #10
        bcc .e
        psha
        pshx
        ldd fp_fac+1
        asld
        std fp_fac+1
        asld
        asld
        addd fp_fac+1
        std fp_fac+1
        pulx
        pula
        tab
        clra
        addd fp_fac+1
        std fp_fac+1
        inx
        bra .d
.e      pshx
        ldd fp_fac+1
        jsr fp_from_int16
        pulx
        clc
        rts
.none   clr fp_fac
        sec
        rts
; fp_to_string: signed decimal with a leading space or minus.
        code
fp_to_string ldx #fp_buffer
        ldaa #' '
        ldab fp_fac+1
        bpl .p
        ldaa #'-'
        ldd #0
        subd fp_fac+1
        std fp_fac+1
        ldaa #'-'
.p      staa 0,x
        inx
        stx t2
        ldd fp_fac+1
        ldx #pow10
        clr t3
.dig    stx t1
        clr t3+1
.sub    subd 0,x
        bcs .neg
        inc t3+1
        bra .sub
.neg    addd 0,x
        psha
        ldaa t3+1
        bne .pr
        tst t3
        bne .pr
        cpx #pow10+8
        bne .skip
.pr     adda #'0'
        ldx t2
        staa 0,x
        inx
        stx t2
        inc t3
.skip   pula
        ldx t1
        inx
        inx
        cpx #pow10+10
        bne .dig
        ldx t2
        clr 0,x
        ldx #fp_buffer
        rts
