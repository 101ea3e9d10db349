; float.asm - the BASIC's floating-point package (6803).
;
; Included by the interpreter inside its code area; it has no origin of its own and assumes
; "cpu 6803". Every label starts with fp_ (entry points and constants) or fpi_ (internal).
; Each routine sits in its own "code" section, so local labels never meet the includer's.
; The zero-page equates below come first: code assembled before the include that names them
; gets extended addressing in crasm's first pass, so include this file early (or repeat the
; equates) to keep direct addressing and a stable layout. About 4.3 KB of code and tables.
; With BASIC8 = 0 the includer also includes float14.asm (fpi_square), where it has room.
;
; Number format
;   Packed (variables, arrays, constants), 5 bytes: exponent (excess $80, value =
;   0.1mmm... binary x 2^(exp-$80); exponent 0 means zero and the other bytes are ignored),
;   then a 32-bit mantissa, most significant byte first, whose top bit (always 1 once
;   normalised) is replaced by the sign (0 positive, 1 negative).
;   Unpacked accumulators FAC and ARG: exponent, 4 mantissa bytes with the top bit explicit,
;   an extension byte (guard bits while an operation runs), a sign byte ($00 or $FF).
;   Every operation leaves its result rounded (to nearest, ties away from zero) with the
;   extension byte 0; every operation expects the extension bytes to be 0 on entry.
;
; Zero page: $40-$6F is the package's own (FAC, ARG, scratch, RND seed), $70-$8F is
; fp_buffer, the text written by fp_to_string. Nothing else in RAM is touched. The stack is
; used for return addresses and a few temporaries (at most 32 bytes with the caller's return
; address); no state stays on it between calls.
;
; Entry points (all clobber A, B, X and ARG unless stated; results in FAC):
;   fp_load_fac  X -> packed: FAC = [X] (X kept).    fp_load_arg  X -> packed: ARG = [X].
;   fp_store_fac X -> 5 bytes: [X] = FAC packed (X kept, FAC kept).
;   fp_fac_to_arg, fp_arg_to_fac (only A, B clobbered).
;   fp_add  FAC = ARG + FAC     fp_sub  FAC = ARG - FAC
;   fp_mul  FAC = ARG * FAC     fp_div  FAC = ARG / FAC     fp_pow  FAC = ARG ^ FAC
;   fp_neg, fp_abs (only A clobbered), fp_sgn (-1, 0 or 1), fp_int (floor, as INT)
;   fp_cmp  ARG against FAC: A = $FF (ARG < FAC), 0 (equal), 1 (ARG > FAC), flags of TSTA;
;           FAC and ARG kept.
;   fp_test A = sign of FAC in the same form, flags set; only A clobbered.
;   fp_from_int16 (D signed), fp_from_uint16 (D unsigned), fp_from_a (A unsigned).
;   fp_to_int16  D = INT(FAC) as a 16-bit pattern; INT(FAC) must lie in -32768..65535 (the
;           upper half gives its unsigned pattern), else jmp fp_err_fc. FAC kept.
;   fp_to_uint8  B = INT(FAC), which must lie in 0..255, else jmp fp_err_fc (A = 0). FAC kept.
;   fp_from_string  X -> text: optional sign, digits, '.', 'E' with optional sign and digits,
;           spaces anywhere skipped. Returns X at the first character that is not part of the
;           number, FAC = value, carry clear; carry set, FAC = 0 and X unchanged when there is
;           no digit. A number too large jumps to fp_err_ov; one too small gives 0.
;   fp_to_string  FAC -> fp_buffer, zero-terminated, as PRINT shows it without the trailing
;           space: sign or space, up to 9 significant digits, trailing zeros dropped, fixed
;           notation for .01 <= |x| < 999999999.5 (".01", "-.5", "123456789"), exponent form
;           otherwise ("1E+09", "1.5E-10"). Returns X = fp_buffer. FAC is destroyed.
;   fp_sqr, fp_sin, fp_cos, fp_tan, fp_atn, fp_log (natural), fp_exp: FAC = f(FAC), radians.
;   fp_rnd  FAC > 0: next number, 0 <= r < 1; FAC = 0: the last one again; FAC < 0: reseed
;           from FAC's bits and return the first number of that sequence.
;   fp_rnd_seed_from_d  mix D into the seed (only A, B clobbered).
; Constants (packed): fp_const_one (1), fp_const_ten (10), fp_const_half (0.5).
;
; Errors: the package never returns an error; it jumps to labels the includer defines:
;   fp_err_ov (overflow), fp_err_div0 (division by zero), fp_err_fc (illegal quantity:
;   LOG of zero or a negative, SQR of a negative, negative ^ non-integer, out-of-range
;   conversion). TAN where the cosine is exactly 0 and 0 ^ negative give fp_err_div0.
;   Underflow silently gives 0.
;
; Accuracy: + - * / are rounded to nearest (within half a unit of the 32-bit mantissa);
; integers up to 2^32 stay exact, and so do integer powers that fit (2^10 = 1024), SQR of a
; square (SQR(16) = 4), INT. Text conversions are exact for integers below 10^9, and correctly
; rounded where one power of ten up to 10^13 does the scaling; beyond, within two units of the
; last place (each further power of ten rounds once more). The
; functions are good to about 9 digits (TAN less so near its poles), SIN and COS to about
; 2E-10 times the size of the argument.
;
; Cycles, measured on the emulated 6803 (the bench's kelvane_bench_romfloat), 14 KB BASIC:
;   fp_add 200-370, fp_mul 550-610 (about 220-250 when one side is a small integer), fp_div
;   1,800-2,000 (700 by a small integer), fp_cmp 60, fp_int 200, fp_to_int16 130-250,
;   fp_to_string 1,700 for an integer and 4,000-6,000 otherwise, fp_from_string 1,800 for
;   "12345" and 4,900 for "3.14159265", SQR 5,500, SIN 6,900, COS 7,500, TAN 16,400, ATN 9,100,
;   LOG 7,000, EXP 10,600, 1.5^10 1,400, 1.5^2.5 18,500, RND 700. The 8 KB BASIC's shorter
;   multiply, addition and division take longer.

fp_fac          = $40           ; exponent; mantissa fp_fac+1 .. fp_fac+4
fp_fac_ext      = $45           ; extension (guard) byte
fp_fac_sign     = $46           ; $00 positive, $FF negative
fp_arg          = $47           ; same shape as FAC
fp_arg_ext      = $4C
fp_arg_sign     = $4D
fpi_e           = $4E           ; 16-bit working exponent while normalising
fpi_w           = $50           ; 9-byte work area: product, remainder, integers, digits
fpi_acc         = $59           ; 3-byte column accumulator / temporary word at fpi_acc+1
fpi_cnt         = $5C           ; loop counter (quotient bytes, polynomial terms, print point)
fpi_cnt2        = $5D           ; fraction flag of fpi_trunc, digit being printed
fpi_dexp        = $5E           ; decimal exponent, binary exponent, iteration counts
fpi_flag        = $5F           ; parse flags, sign and range flags of the functions; bit 6
                                ; (set by fp_to_string only) leaves results unrounded
fpi_t1          = $60           ; packed temporaries
fpi_t2          = $65
fpi_ptr         = $6A           ; output pointer of fp_to_string
fp_rnd_seed     = $6C           ; 4 bytes
fp_buffer       = $70           ; 32 bytes of text

; --- Moving numbers ---------------------------------------------------------------------------

        code
; fp_load_fac: FAC = packed number at X. Takes X (kept). Clobbers A, B.
fp_load_fac ldd     0,x
        staa    fp_fac
        beq     .zero
        clra
        aslb
        sbca    #0
        staa    fp_fac_sign
        sec
        rorb
        stab    fp_fac+1
        ldd     2,x
        std     fp_fac+2
        ldaa    4,x
        clrb
        std     fp_fac+4        ; last mantissa byte, extension 0
        rts
.zero   clr     fp_fac_sign
        clr     fp_fac_ext
        rts

        code
; fp_load_arg: ARG = packed number at X. Takes X (kept). Clobbers A, B.
fp_load_arg ldd     0,x
        staa    fp_arg
        beq     .zero
        clra
        aslb
        sbca    #0
        staa    fp_arg_sign
        sec
        rorb
        stab    fp_arg+1
        ldd     2,x
        std     fp_arg+2
        ldaa    4,x
        clrb
        std     fp_arg+4        ; last mantissa byte, extension 0
        rts
.zero   clr     fp_arg_sign
        clr     fp_arg_ext
        rts

        code
; fpi_st1, fpi_st2: fpi_t1 / fpi_t2 = FAC packed.  fpi_ld1, fpi_ld2: FAC = fpi_t1 / fpi_t2.
; X points at the temporary afterwards. Clobber A, B.
fpi_st1 ldx     #fpi_t1
        bra     fp_store_fac
fpi_ld2 ldx     #fpi_t2
        bra     fp_load_fac
fpi_ld1 ldx     #fpi_t1
        bra     fp_load_fac
fpi_st2 ldx     #fpi_t2

        code
; fp_store_fac: the 5 bytes at X = FAC packed. Takes X (kept). Clobbers A, B.
fp_store_fac ldaa    fp_fac_ext
        beq     .go
        jsr     fpi_round
.go     ldaa    fp_fac
        staa    0,x
        beq     .zero
        ldaa    fp_fac_sign
        oraa    #$7F
        anda    fp_fac+1
        staa    1,x
        ldd     fp_fac+2
        std     2,x
        ldaa    fp_fac+4
        staa    4,x
        rts
.zero   clra
        clrb
        std     1,x
        std     3,x
        rts

        code
; fp_fac_to_arg: ARG = FAC. Clobbers A, B.
fp_fac_to_arg ldd     fp_fac
        std     fp_arg
        ldd     fp_fac+2
        std     fp_arg+2
        ldd     fp_fac+4
        std     fp_arg+4
        ldaa    fp_fac+6
        staa    fp_arg+6
        rts

        code
; fp_arg_to_fac: FAC = ARG. Clobbers A, B.
fp_arg_to_fac ldd     fp_arg
        std     fp_fac
        ldd     fp_arg+2
        std     fp_fac+2
        ldd     fp_arg+4
        std     fp_fac+4
        ldaa    fp_arg+6
        staa    fp_fac+6
        rts

        code
; fpi_swap: exchanges FAC and ARG. Clobbers A, B, X.
fpi_swap ldd     fp_fac
        ldx     fp_arg
        std     fp_arg
        stx     fp_fac
        ldd     fp_fac+2
        ldx     fp_arg+2
        std     fp_arg+2
        stx     fp_fac+2
        ldd     fp_fac+4
        ldx     fp_arg+4
        std     fp_arg+4
        stx     fp_fac+4
        ldaa    fp_fac+6
        ldab    fp_arg+6
        staa    fp_arg+6
        stab    fp_fac+6
        rts

; --- Normalising and rounding ---------------------------------------------------------------

        code
; fpi_finish: normalises FAC's mantissa and extension with the exponent in fpi_e (16-bit),
; rounds, and stores the exponent: underflow gives 0, overflow jumps to fp_err_ov.
; fpi_norm: the same for a mantissa already normalised. Clobber A, B, X.
fpi_finish ldaa    fp_fac+1
        bmi     fpi_norm           ; already normalised (the usual case)
        oraa    fp_fac+2
        oraa    fp_fac+3
        oraa    fp_fac+4
        oraa    fp_fac+5
        bne     .byte
        if BASIC8
        bra     fpi_zero
        else
        jmp     fpi_zero
        endc
.byte   ldaa    fp_fac+1
        bne     .bits
        ldd     fp_fac+2
        std     fp_fac+1
        ldd     fp_fac+4
        std     fp_fac+3
        clr     fp_fac+5
        ldd     fpi_e
        subd    #8
        std     fpi_e
        bra     .byte
.bits   bmi     fpi_norm
        ldx     fpi_e
.shl    dex
        asl     fp_fac+5
        rol     fp_fac+4
        rol     fp_fac+3
        rol     fp_fac+2
        rol     fp_fac+1
        bpl     .shl
        stx     fpi_e
fpi_norm ldd    fpi_e
        ble     fpi_zero
        tsta
        bne     fpi_ovf
        stab    fp_fac
        if BASIC8
        ldaa    fpi_flag
        bita    #$40
        bne     fpi_rts         ; fp_to_string keeps the guard bits while it scales
        ; falls into fpi_round
        else                    ; as fpi_round below, the extension looked at first
        ldab    fp_fac_ext
        beq     .r
        bmi     .up
        ldaa    fpi_flag
        bita    #$40
        bne     .r              ; fp_to_string keeps the guard bits while it scales
.clr    clr     fp_fac_ext
.r      rts
.up     ldaa    fpi_flag
        bita    #$40
        bne     .r
        ldd     fp_fac+3
        addd    #1
        std     fp_fac+3
        bcc     .clr
        ldd     fp_fac+1
        addd    #1
        std     fp_fac+1
        bcc     .clr
        ldaa    #$80
        staa    fp_fac+1
        inc     fp_fac
        bne     .clr
        jmp     fp_err_ov
        endc

        code
; fpi_round: rounds the extension byte into FAC's mantissa and clears it. Clobbers A, B.
fpi_round ldaa    fp_fac_ext
        beq     .r
        bpl     .done
        ldaa    fp_fac
        beq     .done
        ldd     fp_fac+3
        addd    #1
        std     fp_fac+3
        bcc     .done
        ldd     fp_fac+1
        addd    #1
        std     fp_fac+1
        bcc     .done
        ldaa    #$80
        staa    fp_fac+1
        inc     fp_fac
        beq     fpi_ovf
.done   clr     fp_fac_ext
.r      rts

fpi_ovf jmp     fp_err_ov

        code
; fpi_zero: FAC = 0. Clobbers nothing but FAC.
fpi_zero clr     fp_fac
        clr     fp_fac_sign
        clr     fp_fac_ext
fpi_rts rts

; --- Sign and comparison ----------------------------------------------------------------------

        code
; fp_neg: FAC = -FAC. Clobbers A.
fp_neg  ldaa    fp_fac
        beq     .r
        com     fp_fac_sign
.r      rts

        code
; fp_abs: FAC = |FAC|.
fp_abs  clr     fp_fac_sign
        rts

        code
; fp_test: A = $FF, 0 or 1 as FAC is negative, zero or positive; flags of TSTA.
fp_test ldaa    fp_fac
        beq     .r
        ldaa    fp_fac_sign
        bmi     .r
        ldaa    #1
.r      tsta
        rts

        code
; fp_sgn: FAC = SGN(FAC). Clobbers A, B.
        if BASIC8
fp_sgn  bsr     fp_test         ; -1, 0 or 1 as a signed word
        tab
        asra
        jmp     fp_from_int16
        else
fp_sgn  ldaa    fp_fac
        beq     .r
        ldd     #$8000
        std     fp_fac+1
        clra
        std     fp_fac+3
        ldaa    #$81
        staa    fp_fac
.r      rts
        endc

        code
; fp_cmp: compares ARG with FAC: A = $FF (ARG < FAC), 0 (equal) or 1 (ARG > FAC), flags of
; TSTA. Clobbers A, B. fpi_cmpx: the same with ARG loaded from X.
fpi_cmpx jsr     fp_load_arg
fp_cmp  ldaa    fp_arg
        bne     .anz
        bsr     fp_test
        nega
        tsta
        rts
.anz    ldaa    fp_fac
        bne     .both
.asgn   ldaa    fp_arg_sign
        bra     .sgn
.both   ldaa    fp_arg_sign
        cmpa    fp_fac_sign
        bne     .sgn
        ldaa    fp_arg
        cmpa    fp_fac
        bne     .mag
        ldd     fp_arg+1
        subd    fp_fac+1
        bne     .mag
        ldd     fp_arg+3
        subd    fp_fac+3
        bne     .mag
        clra
        rts
.mag    ldaa    fp_arg_sign
        bcc     .sgn
        coma
.sgn    tsta
        bmi     .r
        ldaa    #1
.r      tsta
        rts

; --- Addition ---------------------------------------------------------------------------------

        code
; fp_sub: FAC = ARG - FAC.   fp_add: FAC = ARG + FAC.   Clobber A, B, X, ARG.
; fpi_addx, fpi_subx: the same with ARG loaded from X first.
fpi_addx jsr     fp_load_arg
        bra     fp_add
fpi_subx jsr     fp_load_arg
fp_sub  bsr     fp_neg
fp_add  ldaa    fp_arg
        bne     .anz
        rts
.anz    ldaa    fp_fac
        bne     .fnz
.arg    jmp     fp_arg_to_fac
.fnz    cmpa    fp_arg
        bls     .order
        jsr     fpi_swap
.order  ldab    fp_arg
        subb    fp_fac
        cmpb    #34
        bhi     .arg
        ; shift FAC's mantissa right by B bits into the extension; bits shifted out of it
        ; leave a mark in its lowest bit, so that rounding after a subtraction stays right
        clr     fpi_cnt2
        if BASIC8               ; bit by bit (shorter, slower)
.sbits  tstb
        beq     .aligned
.sbit   lsr     fp_fac+1
        ror     fp_fac+2
        ror     fp_fac+3
        ror     fp_fac+4
        ror     fp_fac+5
        bcc     .snext
        stab    fpi_cnt2
.snext  decb
        bne     .sbit
        else                    ; whole bytes first, then what is left by multiplying
.sbyte  cmpb    #8
        bcs     .sbits
        ldaa    fp_fac+5
        oraa    fpi_cnt2
        staa    fpi_cnt2
        ldaa    fp_fac+4
        staa    fp_fac+5
        ldaa    fp_fac+3
        staa    fp_fac+4
        ldaa    fp_fac+2
        staa    fp_fac+3
        ldaa    fp_fac+1
        staa    fp_fac+2
        clr     fp_fac+1
        subb    #8
        bra     .sbyte
.sbits  tstb
        beq     .aligned
        cmpb    #1
        bne     .smul
        lsr     fp_fac+1
        ror     fp_fac+2
        ror     fp_fac+3
        ror     fp_fac+4
        ror     fp_fac+5
        bcc     .aligned
        stab    fpi_cnt2
        bra     .aligned
        ; 2 .. 7 bits: each byte times 2^(8-n) gives its part in the high byte of the product
        ; and the part for the byte below it in the low byte
.smul   ldx     #fpi_shr-2
        abx
        ldab    0,x
        stab    fpi_acc
        ldaa    fp_fac+5
        mul
        orab    fpi_cnt2        ; the bits that leave the extension
        stab    fpi_cnt2
        staa    fp_fac+5
        ldaa    fp_fac+4
        ldab    fpi_acc
        mul
        orab    fp_fac+5
        stab    fp_fac+5
        staa    fp_fac+4
        ldaa    fp_fac+3
        ldab    fpi_acc
        mul
        orab    fp_fac+4
        stab    fp_fac+4
        staa    fp_fac+3
        ldaa    fp_fac+2
        ldab    fpi_acc
        mul
        orab    fp_fac+3
        stab    fp_fac+3
        staa    fp_fac+2
        ldaa    fp_fac+1
        ldab    fpi_acc
        mul
        orab    fp_fac+2
        stab    fp_fac+2
        staa    fp_fac+1
        endc
.aligned ldaa   fpi_cnt2
        beq     .exact
        ldaa    fp_fac+5
        oraa    #1
        staa    fp_fac+5
        if BASIC8
.exact  clr     fpi_e
        ldab    fp_arg
        stab    fpi_e+1
        else
.exact  ldab    fp_arg
        clra
        std     fpi_e
        endc
        ldaa    fp_fac_sign
        cmpa    fp_arg_sign
        bne     .diff
        ldd     fp_fac+3
        addd    fp_arg+3
        std     fp_fac+3
        ldd     fp_fac+1
        adcb    fp_arg+2
        adca    fp_arg+1
        std     fp_fac+1
        bcc     .fin
        ror     fp_fac+1
        ror     fp_fac+2
        ror     fp_fac+3
        ror     fp_fac+4
        ror     fp_fac+5
        ldx     fpi_e
        inx
        stx     fpi_e
.fin    jmp     fpi_finish
.diff   clra
        suba    fp_fac+5
        staa    fp_fac+5
        ldd     fp_arg+3
        sbcb    fp_fac+4
        sbca    fp_fac+3
        std     fp_fac+3
        ldd     fp_arg+1
        sbcb    fp_fac+2
        sbca    fp_fac+1
        std     fp_fac+1
        ldaa    fp_arg_sign
        bcc     .sign
        ; ARG's magnitude was the smaller: negate the five bytes
        ldaa    #0
        suba    fp_fac+5
        staa    fp_fac+5
        ldd     #0
        sbcb    fp_fac+4
        sbca    fp_fac+3
        std     fp_fac+3
        ldd     #0
        sbcb    fp_fac+2
        sbca    fp_fac+1
        std     fp_fac+1
        ldaa    fp_fac_sign
.sign   staa    fp_fac_sign
        jmp     fpi_finish

; --- Multiplication ---------------------------------------------------------------------------

        code
; fpi_mulmant: fpi_w .. fpi_w+7 = FAC mantissa x ARG mantissa (64-bit product, most
; significant byte first), one row per byte of ARG from the lowest up. Before row j is added
; at fpi_w+j, the product so far fits below fpi_w+j, so no carry leaves a row.
; Clobbers A, B, X.
        if BASIC8               ; the same sums, a column at a time in a loop (shorter, slower)
fpi_mulmant clra
        clrb
        std     fpi_w
        std     fpi_w+2
        std     fpi_w+4
        std     fpi_w+6
        ldab    #4
        stab    fpi_cnt         ; j: the ARG byte of this row
.row    ldx     #fp_arg
        abx
        ldaa    0,x
        beq     .next           ; a zero byte (small integers) adds nothing
        staa    fpi_acc
        ldx     #fpi_w+3
        abx                     ; X -> fpi_w+j+3, where FAC byte 4 adds in
        clr     fpi_cnt2        ; carried into the next column
        ldab    #4              ; k: the FAC byte
.col    pshb
        pshx
        ldx     #fp_fac
        abx
        ldaa    0,x
        pulx
        ldab    fpi_acc
        mul
        addb    fpi_cnt2
        adca    #0
        addb    0,x
        stab    0,x
        adca    #0
        staa    fpi_cnt2
        dex
        pulb
        decb
        bne     .col
        ldaa    fpi_cnt2
        staa    0,x             ; fpi_w+j-1 held nothing yet
.next   dec     fpi_cnt
        ldab    fpi_cnt
        bne     .row
        rts

        else
fpi_mulmant clra
        clrb
        std     fpi_w
        std     fpi_w+2
        std     fpi_w+4
        std     fpi_w+6
        ldx     #fp_arg+4       ; X -> ARG byte j; fpi_w+j is 8,x
.row    ldab    0,x
        beq     .next           ; a zero byte (small integers) adds nothing
        ldaa    fp_fac+4
        mul
        addb    12,x
        stab    12,x
        adca    #0
        staa    fpi_cnt2        ; carried into the next column
        ldaa    fp_fac+3
        ldab    0,x
        mul
        addb    fpi_cnt2
        adca    #0
        addb    11,x
        stab    11,x
        adca    #0
        staa    fpi_cnt2
        ldaa    fp_fac+2
        ldab    0,x
        mul
        addb    fpi_cnt2
        adca    #0
        addb    10,x
        stab    10,x
        adca    #0
        staa    fpi_cnt2
        ldaa    fp_fac+1
        ldab    0,x
        mul
        addb    fpi_cnt2
        adca    #0
        addb    9,x
        stab    9,x
        adca    #0
        staa    8,x
.next   dex
        cpx     #fp_arg
        bne     .row
        rts

        endc

        code
; fp_mul: FAC = ARG * FAC. Clobbers A, B, X. fpi_mulx: the same with ARG loaded from X.
; Only the product's top five bytes are kept (the mantissa and the extension byte), before
; normalising and rounding.
fpi_mulx jsr     fp_load_arg
fp_mul  ldaa    fp_fac
        if BASIC8
        beq     .r
        else
        bne     .nz
        rts
.nz     = *
        endc
        ldab    fp_arg
        bne     .go
        jmp     fpi_zero
.go     clra
        addb    fp_fac
        adca    #0
        subd    #$80
        std     fpi_e
        if BASIC8 == 0
        ; rows are taken over ARG's bytes and skip zero ones: when one side is short (a small
        ; integer), it becomes ARG; two full mantissas go a column at a time
        ldaa    fp_arg+4
        beq     .rows
        ldaa    fp_fac+4
        beq     .fshort
        jmp     .cols
.fshort ldd     fp_fac+2
        bne     .swap
        ; FAC of one byte: the same as for ARG of one byte, the other way round
        ldaa    fp_fac_sign
        eora    fp_arg_sign
        staa    fp_fac_sign
        ldaa    fp_arg+4
        ldab    fp_fac+1
        mul
        std     fp_fac+4
        ldaa    fp_arg+3
        ldab    fp_fac+1
        mul
        addb    fp_fac+4
        adca    #0
        std     fp_fac+3
        ldaa    fp_arg+2
        ldab    fp_fac+1
        mul
        addb    fp_fac+3
        adca    #0
        std     fp_fac+2
        ldaa    fp_arg+1
        ldab    fp_fac+1
        mul
        addb    fp_fac+2
        adca    #0
        std     fp_fac+1
        jmp     fpi_finish
.swap   jsr     fpi_swap
.rows   = *
        endc
        ldaa    fp_fac_sign
        eora    fp_arg_sign
        staa    fp_fac_sign
        if BASIC8 == 0
        ldd     fp_arg+2
        bne     .mrows
        ; ARG of one byte (a small integer): its products with FAC's bytes from the lowest up,
        ; each in the place of the FAC byte it has used
        ldaa    fp_fac+4
        ldab    fp_arg+1
        mul
        std     fp_fac+4
        ldaa    fp_fac+3
        ldab    fp_arg+1
        mul
        addb    fp_fac+4
        adca    #0
        std     fp_fac+3
        ldaa    fp_fac+2
        ldab    fp_arg+1
        mul
        addb    fp_fac+3
        adca    #0
        std     fp_fac+2
        ldaa    fp_fac+1
        ldab    fp_arg+1
        mul
        addb    fp_fac+2
        adca    #0
        std     fp_fac+1
        jmp     fpi_finish
.mrows  = *
        endc
        jsr     fpi_mulmant
        ldd     fpi_w
        std     fp_fac+1
        ldd     fpi_w+2
        std     fp_fac+3
        ldaa    fpi_w+4
        staa    fp_fac+5
        jmp     fpi_finish
.r      rts
        if BASIC8 == 0
        ; the sixteen byte products from the lowest column up: the product of FAC byte i and
        ; ARG byte j adds into fpi_w+i+j-2 and the byte after it, its carry into fpi_w+i+j-3
        ; (the first carry into a byte sets it, later ones count it up); the lowest columns
        ; count only for the carries they pass up
.cols   ldaa    fp_fac_sign
        eora    fp_arg_sign
        staa    fp_fac_sign
        ldaa    fp_fac+3
        ldab    fp_arg+4
        mul
        std     fpi_w+5
        ldaa    fp_fac+4
        ldab    fp_arg+3
        mul
        addd    fpi_w+5
        std     fpi_w+5
        ldaa    #0
        adca    #0
        staa    fpi_w+4
        ldaa    fp_fac+2
        ldab    fp_arg+4
        mul
        addd    fpi_w+4
        std     fpi_w+4
        ldaa    #0
        adca    #0
        staa    fpi_w+3
        ldaa    fp_fac+3
        ldab    fp_arg+3
        mul
        addd    fpi_w+4
        std     fpi_w+4
        bcc     .c1
        inc     fpi_w+3
.c1    = *
        ldaa    fp_fac+4
        ldab    fp_arg+2
        mul
        addd    fpi_w+4
        std     fpi_w+4
        bcc     .c2
        inc     fpi_w+3
.c2    = *
        ; the lowest product (FAC byte 4 by ARG byte 4, below fpi_w+6) can reach fpi_w+4
        ; only through fpi_w+5 = $FF: taken only then
        ldab    fpi_w+5
        incb
        bne     .p44
        ldaa    fp_fac+4
        ldab    fp_arg+4
        mul
        adda    fpi_w+6
        bcc     .p44
        inc     fpi_w+4
        bne     .p44
        inc     fpi_w+3
.p44    = *
        ldaa    fp_fac+1
        ldab    fp_arg+4
        mul
        addd    fpi_w+3
        std     fpi_w+3
        ldaa    #0
        adca    #0
        staa    fpi_w+2
        ldaa    fp_fac+2
        ldab    fp_arg+3
        mul
        addd    fpi_w+3
        std     fpi_w+3
        bcc     .c3
        inc     fpi_w+2
.c3    = *
        ldaa    fp_fac+3
        ldab    fp_arg+2
        mul
        addd    fpi_w+3
        std     fpi_w+3
        bcc     .c4
        inc     fpi_w+2
.c4    = *
        ldaa    fp_fac+4
        ldab    fp_arg+1
        mul
        addd    fpi_w+3
        std     fpi_w+3
        bcc     .c5
        inc     fpi_w+2
.c5    = *
        ldaa    fp_fac+1
        ldab    fp_arg+3
        mul
        addd    fpi_w+2
        std     fpi_w+2
        ldaa    #0
        adca    #0
        staa    fpi_w+1
        ldaa    fp_fac+2
        ldab    fp_arg+2
        mul
        addd    fpi_w+2
        std     fpi_w+2
        bcc     .c6
        inc     fpi_w+1
.c6    = *
        ldaa    fp_fac+3
        ldab    fp_arg+1
        mul
        addd    fpi_w+2
        std     fpi_w+2
        bcc     .c7
        inc     fpi_w+1
.c7    = *
        ldaa    fp_fac+1
        ldab    fp_arg+2
        mul
        addd    fpi_w+1
        std     fpi_w+1
        ldaa    #0
        adca    #0
        staa    fpi_w
        ldaa    fp_fac+2
        ldab    fp_arg+1
        mul
        addd    fpi_w+1
        std     fpi_w+1
        bcc     .c8
        inc     fpi_w
.c8    = *
        ldaa    fp_fac+1
        ldab    fp_arg+1
        mul
        addd    fpi_w
        bpl     .shift          ; the product of two mantissas is at least 2^62
        std     fp_fac+1
        ldd     fpi_w+2
        std     fp_fac+3
        ldaa    fpi_w+4
        staa    fp_fac+5
        jmp     fpi_norm
.shift  std     fpi_w           ; one place to the left as it moves into FAC
        ldd     fpi_w+3
        asld
        std     fp_fac+4
        ldd     fpi_w+1
        rolb
        rola
        std     fp_fac+2
        ldaa    fpi_w
        rola
        staa    fp_fac+1
        ldx     fpi_e
        dex
        stx     fpi_e
        jmp     fpi_norm
        endc

; --- Division ---------------------------------------------------------------------------------

        if BASIC8
        code
; fp_div as the 8 KB BASIC has it: FAC = ARG / FAC, the same results from a shorter, slower
; restoring division of ARG's mantissa by FAC's, 34 quotient bits (32 and two guard bits).
; A zero divisor jumps to fp_err_div0. Clobbers A, B, X.
; fpi_divx: the same with ARG loaded from X.
fpi_divx jsr     fp_load_arg
fp_div  ldaa    fp_fac
        bne     .nz
        jmp     fp_err_div0
.nz     ldab    fp_arg
        bne     .go
        jmp     fpi_zero
.go     clra
        subb    fp_fac
        sbca    #0
        addd    #$81
        std     fpi_e
        ldaa    fp_fac_sign
        eora    fp_arg_sign
        staa    fp_fac_sign
        ldd     fp_arg+1
        std     fpi_w
        ldd     fp_arg+3
        std     fpi_w+2
        ldx     #fpi_w+4
        ldab    #8
        stab    fpi_cnt
        ; remainder fpi_w..+3; quotient bits (inverted) rotate into the byte at X
.bit    ldd     fpi_w+2
        subd    fp_fac+3
        std     fpi_acc+1
        ldab    fpi_w+1
        sbcb    fp_fac+2
        ldaa    fpi_w
        sbca    fp_fac+1
        bcs     .keep
.take   std     fpi_w
        ldd     fpi_acc+1
        std     fpi_w+2
.keep   rol     0,x
        ldd     fpi_w+2
        asld
        std     fpi_w+2
        ldd     fpi_w
        rolb
        rola
        std     fpi_w
        dec     fpi_cnt
        beq     .next
        bcc     .bit
        ; the remainder overflowed 32 bits: it certainly holds the divisor
.force  ldd     fpi_w+2
        subd    fp_fac+3
        std     fpi_acc+1
        ldab    fpi_w+1
        sbcb    fp_fac+2
        ldaa    fpi_w
        sbca    fp_fac+1
        clc
        bra     .take
.next   tpa
        com     0,x
        inx
        ldab    #8
        cpx     #fpi_w+8
        bne     .c8
        ldab    #2
.c8     stab    fpi_cnt
        cpx     #fpi_w+9
        beq     .fin
        tap
        bcc     .bit
        bra     .force
.fin    ldd     fpi_w+4
        std     fp_fac+1
        ldd     fpi_w+6
        std     fp_fac+3
        ldaa    fpi_w+8
        asla
        asla
        asla
        asla
        asla
        asla
        staa    fp_fac+5
        jmp     fpi_finish
        else
        code
; fp_div: FAC = ARG / FAC; a zero divisor jumps to fp_err_div0. Clobbers A, B, X.
; Long division by bytes: each quotient byte is first estimated from the remainder's top two
; bytes and the divisor's top byte (never too small, at most two too large, as the divisor's
; top bit is set), then the estimate times the divisor is taken off and corrected.
; fpi_divx: the same with ARG loaded from X.
fpi_divx jsr    fp_load_arg
fp_div  ldaa    fp_fac
        bne     .nz
        jmp     fp_err_div0
.nz     ldab    fp_arg
        bne     .go
        jmp     fpi_zero
.go     clra
        subb    fp_fac
        sbca    #0
        addd    #$80
        std     fpi_e
        ldaa    fp_fac_sign
        eora    fp_arg_sign
        staa    fp_fac_sign
        ldd     fp_fac+1        ; by a power of two (K/2): ARG's mantissa, exact
        cmpa    #$80
        bne     .gen
        tstb
        bne     .gen
        ldd     fp_fac+3
        bne     .gen
        ldd     fp_arg+1
        std     fp_fac+1
        ldd     fp_arg+3
        std     fp_fac+3
        clr     fp_fac_ext
        ldd     fpi_e
        addd    #1
        std     fpi_e
        jmp     fpi_finish
.gen    = *
        ; remainder fpi_w .. fpi_w+4 = ARG's mantissa, halved when not below the divisor
        ldd     fp_arg+1
        std     fpi_w
        ldd     fp_arg+3
        std     fpi_w+2
        clr     fpi_w+4
        ldd     fpi_w
        subd    fp_fac+1
        bcs     .below
        bne     .halve
        ldd     fpi_w+2
        subd    fp_fac+3
        bcs     .below
.halve  lsr     fpi_w
        ror     fpi_w+1
        ror     fpi_w+2
        ror     fpi_w+3
        ror     fpi_w+4
        ldx     fpi_e
        inx
        stx     fpi_e
.below  ldd     fp_fac+2
        bne     .long
        ldaa    fp_fac+4
        bne     .long
        jmp     .short
.long   ldab    #4
        stab    fpi_cnt
        ; estimate q = (top two bytes) / (divisor's top byte), at most 255
.digit  ldaa    fpi_w
        cmpa    fp_fac+1
        bcs     .est
        ldab    #$FF
        bra     .have
.est    ldab    fpi_w+1
        ldx     #8
.qb     asld
        bcs     .qs
        cmpa    fp_fac+1
        bcs     .qn
.qs     suba    fp_fac+1
        incb
.qn     dex
        bne     .qb
.have   stab    fpi_acc+2
        ; remainder -= q x divisor, from the lowest byte up (fpi_acc carries)
        ldaa    fp_fac+4
        mul
        staa    fpi_acc
        ldaa    fpi_w+4
        sba
        staa    fpi_w+4
        ldaa    fpi_acc
        adca    #0
        staa    fpi_acc
        ldaa    fp_fac+3
        ldab    fpi_acc+2
        mul
        addb    fpi_acc
        adca    #0
        staa    fpi_acc
        ldaa    fpi_w+3
        sba
        staa    fpi_w+3
        ldaa    fpi_acc
        adca    #0
        staa    fpi_acc
        ldaa    fp_fac+2
        ldab    fpi_acc+2
        mul
        addb    fpi_acc
        adca    #0
        staa    fpi_acc
        ldaa    fpi_w+2
        sba
        staa    fpi_w+2
        ldaa    fpi_acc
        adca    #0
        staa    fpi_acc
        ldaa    fp_fac+1
        ldab    fpi_acc+2
        mul
        addb    fpi_acc
        adca    #0
        staa    fpi_acc
        ldaa    fpi_w+1
        sba
        staa    fpi_w+1
        ldaa    fpi_acc
        adca    #0
        staa    fpi_acc
        ldaa    fpi_w
        suba    fpi_acc
        staa    fpi_w
        ; below zero: the estimate was too large, give the divisor back
.fix    bpl     .ok
        dec     fpi_acc+2
        ldd     fpi_w+3
        addd    fp_fac+3
        std     fpi_w+3
        ldd     fpi_w+1
        adcb    fp_fac+2
        adca    fp_fac+1
        std     fpi_w+1
        ldaa    fpi_w
        adca    #0
        staa    fpi_w
        bra     .fix
.ok     ldab    fpi_acc+2
        pshb
        ldd     fpi_w+1
        std     fpi_w
        ldd     fpi_w+3
        std     fpi_w+2
        clr     fpi_w+4
        dec     fpi_cnt
        beq     .round
        jmp     .digit
        ; the guard byte says whether the remainder reaches half the divisor
.round  clrb
        asl     fpi_w+3
        rol     fpi_w+2
        rol     fpi_w+1
        rol     fpi_w
        bcs     .half
        ldaa    fpi_w
        cmpa    fp_fac+1
        bne     .cmp
        ldaa    fpi_w+1
        cmpa    fp_fac+2
        bne     .cmp
        ldaa    fpi_w+2
        cmpa    fp_fac+3
        bne     .cmp
        ldaa    fpi_w+3
        cmpa    fp_fac+4
.cmp    bcs     .guard
.half   ldab    #$80
.guard  stab    fp_fac+5
        pula
        staa    fp_fac+4
        pula
        staa    fp_fac+3
        pula
        staa    fp_fac+2
        pula
        staa    fp_fac+1
        jmp     fpi_finish
        ; a divisor of one significant byte (small integers): plain long division by it
.short  ldab    fp_fac+1
        stab    fpi_acc+2
        ldaa    fpi_w
        ldx     #fpi_w+1
.sbyte  ldab    0,x             ; eight quotient bits into B as the byte leaves it
        asld
        bcs     .ss0
        cmpa    fpi_acc+2
        bcs     .sn0
.ss0    suba    fpi_acc+2
        incb
.sn0    = *
        asld
        bcs     .ss1
        cmpa    fpi_acc+2
        bcs     .sn1
.ss1    suba    fpi_acc+2
        incb
.sn1    = *
        asld
        bcs     .ss2
        cmpa    fpi_acc+2
        bcs     .sn2
.ss2    suba    fpi_acc+2
        incb
.sn2    = *
        asld
        bcs     .ss3
        cmpa    fpi_acc+2
        bcs     .sn3
.ss3    suba    fpi_acc+2
        incb
.sn3    = *
        asld
        bcs     .ss4
        cmpa    fpi_acc+2
        bcs     .sn4
.ss4    suba    fpi_acc+2
        incb
.sn4    = *
        asld
        bcs     .ss5
        cmpa    fpi_acc+2
        bcs     .sn5
.ss5    suba    fpi_acc+2
        incb
.sn5    = *
        asld
        bcs     .ss6
        cmpa    fpi_acc+2
        bcs     .sn6
.ss6    suba    fpi_acc+2
        incb
.sn6    = *
        asld
        bcs     .ss7
        cmpa    fpi_acc+2
        bcs     .sn7
.ss7    suba    fpi_acc+2
        incb
.sn7    = *
        stab    0,x
        inx
        cpx     #fpi_w+5
        bne     .sbyte
        clrb
        asla
        bcs     .shalf
        cmpa    fpi_acc+2
        bcs     .sguard
.shalf  ldab    #$80
.sguard stab    fp_fac+5
        ldd     fpi_w+1
        std     fp_fac+1
        ldd     fpi_w+3
        std     fp_fac+3
        jmp     fpi_finish

        endc

        code
; --- Integers ---------------------------------------------------------------------------------

        code
; fpi_trunc: fpi_w .. fpi_w+3 = the integer part of |FAC| (FAC non-zero, exponent <= $A0);
; A = fpi_cnt2 = non-zero when a fraction was cut off. FAC kept. Clobbers B.
fpi_trunc ldd     fp_fac+1
        std     fpi_w
        ldd     fp_fac+3
        std     fpi_w+2
        ldaa    fp_fac_ext
        staa    fpi_w+4
        clr     fpi_cnt2
        ldab    #$A0
        subb    fp_fac
.byte   cmpb    #8
        bcs     .bits
        ldaa    fpi_w+4
        oraa    fpi_cnt2
        staa    fpi_cnt2
        ldaa    fpi_w+3
        staa    fpi_w+4
        ldaa    fpi_w+2
        staa    fpi_w+3
        ldaa    fpi_w+1
        staa    fpi_w+2
        ldaa    fpi_w
        staa    fpi_w+1
        clr     fpi_w
        subb    #8
        bra     .byte
.bits   tstb
        beq     .done
.bit    lsr     fpi_w
        ror     fpi_w+1
        ror     fpi_w+2
        ror     fpi_w+3
        ror     fpi_w+4
        bcc     .nb
        ldaa    #1
        staa    fpi_cnt2
.nb     decb
        bne     .bit
.done   ldaa    fpi_w+4
        oraa    fpi_cnt2
        staa    fpi_cnt2
        rts

        code
        if BASIC8               ; shorter, slower: through fpi_trunc
; fpi_from_w: FAC = the 32-bit integer in fpi_w .. fpi_w+3 with FAC's sign. Clobbers A, B, X.
fpi_from_w ldd     fpi_w
        std     fp_fac+1
        ldd     fpi_w+2
        std     fp_fac+3
        clr     fp_fac_ext
        ldd     #$A0
        std     fpi_e
        jmp     fpi_finish

        code
; fp_int: FAC = INT(FAC), the largest integer not above it. Clobbers A, B, X.
fp_int  ldaa    fp_fac
        beq     .r
        cmpa    #$A0
        bcc     .r
        bsr     fpi_trunc
        tst     fp_fac_sign
        bpl     fpi_from_w
        tsta
        beq     fpi_from_w
        ldd     fpi_w+2
        addd    #1
        std     fpi_w+2
        ldd     fpi_w
        adcb    #0
        adca    #0
        std     fpi_w
        bra     fpi_from_w
.r      rts
        code
        else
; fp_int: FAC = INT(FAC), the largest integer not above it: the fraction bits are cleared in
; place, and a negative number that had some goes one further down. Clobbers A, B, X.
fp_int  ldaa    fp_fac
        beq     .r
        cmpa    #$A0
        bcc     .r
        cmpa    #$81
        bcc     .frac
        tst     fp_fac_sign     ; |x| < 1: 0, or -1 below zero
        bmi     .m1
        jmp     fpi_zero
.m1     ldx     #fp_const_one
        jsr     fp_load_fac
        com     fp_fac_sign
        rts
.frac   ldab    #$A0
        subb    fp_fac          ; fraction bits, 1 .. 31
        ldx     #fp_fac+4
        clr     fpi_cnt2        ; the fraction bits seen
.byte   cmpb    #8
        bcs     .part
        ldaa    0,x
        oraa    fpi_cnt2
        staa    fpi_cnt2
        clr     0,x
        dex
        subb    #8
        bra     .byte
.part   pshx
        ldx     #fpi_masks
        abx
        ldaa    0,x
        pulx
        staa    fpi_acc         ; the integer bits of this byte
        coma
        anda    0,x
        oraa    fpi_cnt2
        staa    fpi_cnt2
        ldaa    0,x
        anda    fpi_acc
        staa    0,x
        tst     fp_fac_sign
        bpl     .r
        tst     fpi_cnt2
        beq     .r
        ldaa    fpi_acc
        nega                    ; one unit of the integer's last place
.inc    adda    0,x
        staa    0,x
        bcc     .r
        ldaa    #1
        dex
        cpx     #fp_fac
        bne     .inc
        ldaa    #$80            ; carried out of the mantissa: the next power of two
        staa    fp_fac+1
        inc     fp_fac
.r      rts

fpi_masks db    $FF,$FE,$FC,$F8,$F0,$E0,$C0,$80

        endc
        code
        if BASIC8
; fp_to_int16: D = INT(FAC) as a 16-bit pattern; INT(FAC) must lie in -32768..65535, else
; jmp fp_err_fc. FAC kept. Clobbers X.
fp_to_int16 ldaa    fp_fac
        beq     .zero
        cmpa    #$90
        bhi     .fc
        jsr     fpi_trunc
        ldd     fpi_w+2
        tst     fp_fac_sign
        bpl     .r
        tst     fpi_cnt2
        beq     .whole
        addd    #1
        bcs     .fc
.whole  subd    #$8001
        bcc     .fc
        addd    #$8001
        coma
        comb
        addd    #1
.r      rts
.zero   clrb
        rts
.fc     jmp     fp_err_fc
        code
        else
; fp_to_int16: D = INT(FAC) as a 16-bit pattern; INT(FAC) must lie in -32768..65535, else
; jmp fp_err_fc. FAC kept. Clobbers X.
fp_to_int16 ldaa    fp_fac
        beq     .zero
        cmpa    #$90
        bhi     .fc
        cmpa    #$81
        bcc     .one
        ldd     #0              ; |x| < 1: 0, or -1 below zero
        tst     fp_fac_sign
        bpl     .r
        ldd     #$FFFF
        rts
.one    ldab    #$90
        subb    fp_fac
        cmpb    #8              ; a positive number below 256 (subscripts, counts): one byte
        bcs     .two
        tst     fp_fac_sign
        bmi     .two
        subb    #8
        ldaa    fp_fac+1
        tstb
        beq     .b0
.bs     lsra
        decb
        bne     .bs
.b0     tab
        clra
        rts
.two    stab    fpi_cnt         ; places to shift the top two mantissa bytes
        ldx     #0              ; counts the one bits shifted out
        ldd     fp_fac+1
        tst     fpi_cnt
        beq     .int
.shift  lsrd
        bcc     .next
        inx
.next   dec     fpi_cnt
        bne     .shift
.int    tst     fp_fac_sign
        bpl     .r
        ; negative with a fraction (bits shifted out or in the low bytes): one further down
        cpx     #0
        bne     .frac
        tst     fp_fac+3
        bne     .frac
        tst     fp_fac+4
        beq     .whole
.frac   addd    #1
        bcs     .fc
.whole  subd    #$8001
        bcc     .fc
        addd    #$8001
        coma
        comb
        addd    #1
.r      rts
.zero   clrb
        rts
.fc     jmp     fp_err_fc

        endc
        code
; fp_to_uint8: B = INT(FAC), which must lie in 0..255, else jmp fp_err_fc. FAC kept.
fp_to_uint8 bsr     fp_to_int16
        tsta
        bne     .fc
        rts
.fc     jmp     fp_err_fc

        code
; fp_from_int16: FAC = D, signed. fp_from_uint16: FAC = D, unsigned, normalised in D (exact,
; nothing to round). fp_from_a: FAC = A, unsigned. Clobber A, B, X.
fp_from_a tab
        clra
        bra     fp_from_uint16
fp_from_int16 tsta
        bpl     fp_from_uint16
        coma
        comb
        addd    #1
        bsr     fp_from_uint16
        com     fp_fac_sign
        rts
fp_from_uint16 std     fp_fac+1
        ldd     #0
        std     fp_fac+3
        std     fp_fac+5        ; extension and sign
        ldd     fp_fac+1
        beq     .z
        ldx     #$90
        tsta
        bne     .b
        tba
        clrb
        ldx     #$88
.b      tsta
        bmi     .d
.s      dex
        asld
        bpl     .s
.d      std     fp_fac+1
        stx     fpi_e
        ldab    fpi_e+1
        stab    fp_fac
        rts
.z      staa    fp_fac
        rts

; --- Powers of ten ----------------------------------------------------------------------------

        code
; fpi_scale10: FAC = FAC x 10^B, B signed, in steps by exact powers of ten (at most 10^13).
; Clobbers A, B, X, ARG.
fpi_scale10 tstb
        bmi     .neg
.mloop  cmpb    #13
        bls     .mlast
        pshb
        ldab    #13
        bsr     .mul
        pulb
        subb    #13
        bra     .mloop
.mlast  tstb
        beq     .r
        bsr     .last
.mul    bsr     .power
        jmp     fpi_mulx
.neg    negb
.dloop  cmpb    #13
        bls     .dlast
        pshb
        ldab    #13
        bsr     .div
        pulb
        subb    #13
        bra     .dloop
.dlast  tstb
        beq     .r
        bsr     .last
.div    pshb
        jsr     fp_fac_to_arg
        pulb
        bsr     .power
        jsr     fp_load_fac
        jmp     fp_div
.last   ldaa    fpi_flag        ; asked for (bit 5): no rounding after the last step
        bita    #$20
        beq     .r
        oraa    #$40
        staa    fpi_flag
        rts
.power  ldaa    #5
        mul
        ldx     #fpi_pow10
        abx
.r      rts

; --- Text to number ---------------------------------------------------------------------------

        code
; fp_from_string: parses the number at X (see the header). Clobbers A, B, ARG.
fpi_skip ldaa    0,x
        cmpa    #' '
        bne     fpi_sr
        inx
        bra     fpi_skip
fpi_sr     rts
fp_from_string pshx
        clra
        clrb
        std     fpi_w           ; the digits as a 40-bit integer, fpi_w .. fpi_w+4
        std     fpi_w+2
        std     fpi_w+4         ; fpi_w+5 stays 0 for the sign byte below
        staa    fpi_dexp
        staa    fpi_flag        ; bit 0 negative, bit 1 point seen, bit 2 digit seen
        bsr     fpi_skip
        cmpa    #'-'
        bne     .plus
        inc     fpi_flag
        bra     .adv
.plus   cmpa    #'+'
        bne     .ch
.adv    inx
.loop   bsr     fpi_skip
.ch     cmpa    #'.'
        bne     .ndot
        ldab    fpi_flag
        bitb    #2
        beq     .pt
        jmp     .end
.pt     orab    #2
        stab    fpi_flag
        inx
        bra     .loop
.ndot   suba    #'0'
        cmpa    #9
        bls     .digit
        bra     .nodig
.digit  inx
        ldab    fpi_flag
        orab    #4
        stab    fpi_flag
        ldab    fpi_w
        cmpb    #$19
        bcc     .full
        bsr     .times10
        ldab    fpi_flag
        bitb    #2
        beq     .loop
        ldab    fpi_dexp
        cmpb    #256-100
        ble     .loop
        dec     fpi_dexp
        bra     .loop
        ; more digits than 40 bits hold: integer digits only scale
.full   ldab    fpi_flag
        bitb    #2
        bne     .loop
        ldab    fpi_dexp
        cmpb    #100
        bge     .loop
        inc     fpi_dexp
        bra     .loop
        ; .times10: fpi_w = fpi_w x 10 + A, byte by byte from the lowest up
.times10 pshx
        ldx     #fpi_w+4
.tbyte  staa    fpi_acc         ; carried into this byte
        ldaa    0,x
        ldab    #10
        mul
        addb    fpi_acc
        adca    #0
        stab    0,x
        dex
        cpx     #fpi_w-1
        bne     .tbyte
        pulx
        rts
.nodig  cmpa    #'E'-'0'
        bne     .end
        ldab    fpi_flag
        bitb    #4
        beq     .end
        inx
        clr     fpi_cnt         ; exponent value
        clr     fpi_cnt2        ; $FF when negative
        jsr     fpi_skip
        cmpa    #'-'
        bne     .eplus
        com     fpi_cnt2
        bra     .eadv
.eplus  cmpa    #'+'
        bne     .edig
.eadv   inx
.eloop  jsr     fpi_skip
.edig   suba    #'0'
        cmpa    #9
        bhi     .eend
        inx
        staa    fpi_acc
        ldaa    fpi_cnt
        cmpa    #24
        bhi     .eloop
        ldab    #10
        mul
        addb    fpi_acc
        stab    fpi_cnt
        bra     .eloop
.eend   ldab    fpi_cnt
        clra
        tst     fpi_cnt2
        beq     .epos
        coma
        comb
        addd    #1
.epos   std     fpi_acc+1
        ldab    fpi_dexp
        clra
        tstb
        bpl     .dpos
        coma
.dpos   addd    fpi_acc+1
        std     fpi_acc+1
        subd    #120
        ble     .nhi
        ldab    #120
        bra     .scale
.nhi    ldd     fpi_acc+1
        addd    #120
        bge     .nlo
        ldab    #256-120
        bra     .scale
.nlo    ldab    fpi_acc+2
        bra     .scale
.end    ldab    fpi_flag
        bitb    #4
        bne     .have
        pulx
        jsr     fpi_zero
        sec
        rts
.have   ldab    fpi_dexp
.scale  ins
        ins
        pshx
        pshb
        ldd     fpi_w
        std     fp_fac+1
        ldd     fpi_w+2
        std     fp_fac+3
        ldd     fpi_w+4
        std     fp_fac+5        ; extension, and the sign byte cleared (fpi_w+5 is 0)
        ldd     #$A8
        std     fpi_e
        jsr     fpi_finish
        pulb
        jsr     fpi_scale10
        ldaa    fpi_flag
        lsra
        bcc     .pos
        jsr     fp_neg
.pos    pulx
        clc
        rts

; --- Number to text ---------------------------------------------------------------------------

        code
; fp_to_string: FAC as text in fp_buffer (see the header); returns X = fp_buffer.
; Clobbers A, B, FAC, ARG.
fp_to_string ldab    fp_fac
        bne     .nz
        ldd     #$2030
        std     fp_buffer
        clr     fp_buffer+2
        ldx     #fp_buffer
        rts
.nz     ldaa    #' '
        tst     fp_fac_sign
        bpl     .s
        ldaa    #'-'
.s      staa    fp_buffer
        clr     fp_fac_sign
        clr     fpi_flag        ; bit 0 exponent form, bit 1 integer, bit 7 a digit is out
        if BASIC8 == 0
        ; an integer below 10^9 prints straight from its bits
        cmpb    #$9E
        bhi     .float
        jsr     fpi_trunc
        tsta
        bne     .float
        ldd     fpi_w
        subd    #$3B9A
        bcs     .int
        bne     .float
        ldd     fpi_w+2
        subd    #$CA00
        bcc     .float
.int    ldaa    #2
        staa    fpi_flag
        ldx     #fp_buffer+1
        ldab    #$7F
        jmp     .point
        endc
        ; the decimal exponent, estimated as log10(2) x (exp - $81 + log2(2m)), taking the
        ; chord 2m - 1 (a little raised) for log2(2m); rarely one off, which the loops below
        ; put right
.float  ldaa    #$20            ; the last scaling step keeps its guard bits
        staa    fpi_flag
        ldaa    fp_fac+1
        anda    #$7F
        ldab    #154
        mul
        staa    fpi_acc
        ldaa    fp_fac
        ldab    #77
        mul
        addb    fpi_acc
        adca    #0
        subd    #129*77-3
        staa    fpi_dexp
        ldab    #8
        subb    fpi_dexp
        jsr     fpi_scale10
        ; bring the value into 10^8 <= x < 10^9
.hi     ldx     #fpi_pow10+45
        jsr     fpi_cmpx
        bgt     .lo
        jsr     fpi_round
        ldab    #$FF
        jsr     fpi_scale10
        inc     fpi_dexp
        bra     .hi
.lo     ldx     #fpi_pow10+40
        jsr     fpi_cmpx
        ble     .round
        jsr     fpi_round
        ldab    #1
        jsr     fpi_scale10
        dec     fpi_dexp
        bra     .lo
.round  jsr     fpi_trunc
        ; round on the first bit cut off (it is the top bit of fpi_w+4 for x in this range);
        ; rounding up may reach 10^9
        tst     fpi_w+4
        bpl     .r9
        ldd     fpi_w+2
        addd    #1
        std     fpi_w+2
        ldd     fpi_w
        adcb    #0
        adca    #0
        std     fpi_w
.r9     ldd     fpi_w
        subd    #$3B9A
        bne     .fmt
        ldd     fpi_w+2
        subd    #$CA00
        bne     .fmt
        ldd     #$05F5
        std     fpi_w
        ldd     #$E100
        std     fpi_w+2
        inc     fpi_dexp
        ; nine digits in fpi_w; fpi_dexp is the power of ten of the first one
.fmt    clr     fpi_flag
        ldx     #fp_buffer+1
        ldab    fpi_dexp
        cmpb    #256-2
        blt     .expo
        cmpb    #8
        bgt     .expo
        incb
        tstb
        bgt     .point
        ldaa    #'.'
        staa    0,x
        inx
        tstb
        beq     .lead
        ldaa    #'0'
        staa    0,x
        inx
.lead   ldab    #$7F
        bra     .point
.expo   inc     fpi_flag
        ldab    #1
.point  stab    fpi_cnt
        stx     fpi_ptr
        ldx     #fpi_dec
.dig    ldaa    #'0'
        staa    fpi_cnt2
.sub    ldd     fpi_w+2
        subd    2,x
        std     fpi_acc+1
        ldab    fpi_w+1
        sbcb    1,x
        ldaa    fpi_w
        sbca    0,x
        bcs     .emit
        staa    fpi_w
        stab    fpi_w+1
        ldd     fpi_acc+1
        std     fpi_w+2
        inc     fpi_cnt2
        bra     .sub
.emit   ldaa    fpi_cnt2
        cmpa    #'0'
        bne     .out
        tst     fpi_flag
        bpl     .lz             ; leading zeros of an integer are not shown
.out    bsr     .put
.lz     inx
        inx
        inx
        inx
        cpx     #fpi_dec+32
        bne     .dig
        ldaa    fpi_w+3
        adda    #'0'
        bsr     .put
        ldx     fpi_ptr
        ldaa    fpi_flag
        bita    #2
        bne     .end
.strip  dex
        ldaa    0,x
        cmpa    #'0'
        beq     .strip
        cmpa    #'.'
        beq     .cut
        inx
.cut    ldaa    fpi_flag
        lsra
        bcc     .end
        ldaa    #'E'
        staa    0,x
        ldab    fpi_dexp
        ldaa    #'+'
        tstb
        bpl     .esign
        negb
        ldaa    #'-'
.esign  staa    1,x
        ldaa    #'0'-1
.tens   inca
        subb    #10
        bcc     .tens
        addb    #'0'+10
        staa    2,x
        stab    3,x
        inx
        inx
        inx
        inx
.end    clr     0,x
        ldx     #fp_buffer
        rts
        ; .put: writes the digit in A at fpi_ptr, then the point when its place comes
.put    ldab    fpi_flag
        orab    #$80
        stab    fpi_flag
        pshx
        ldx     fpi_ptr
        staa    0,x
        inx
        dec     fpi_cnt
        bne     .pr
        ldaa    #'.'
        staa    0,x
        inx
.pr     stx     fpi_ptr
        pulx
        rts

fpi_dec dw      100000000>>16, 100000000&$FFFF
        dw      10000000>>16, 10000000&$FFFF
        dw      1000000>>16, 1000000&$FFFF
        dw      100000>>16, 100000&$FFFF
        dw      0, 10000
        dw      0, 1000
        dw      0, 100
        dw      0, 10

; --- Functions --------------------------------------------------------------------------------

        if BASIC8 == 0          ; the 8 KB BASIC has no LOG and EXP
        code
; fpi_poly: FAC = P(FAC); X -> degree byte, then the coefficients (unpacked) from the
; highest power down. fpi_poly_odd: FAC = x * P(x * x). Clobber A, B, X, ARG (and fpi_t2).
; fpi_poly keeps its argument on the stack unpacked, as storing and loading it would give it
; back (rounded once), under the pointer to the coefficient last taken.
fpi_poly_odd pshx
        jsr     fpi_st2
        jsr     fpi_square      ; (float14.asm)
        pulx
        bsr     fpi_poly
        ldx     #fpi_t2
        jmp     fpi_mulx
fpi_poly jsr     fpi_round       ; (keeps X)
        ldaa    fp_fac+6
        psha
        ldd     fp_fac+4
        pshb
        psha
        ldd     fp_fac+2
        pshb
        psha
        ldd     fp_fac
        pshb
        psha
        ldab    0,x
        stab    fpi_cnt
        ldd     1,x
        std     fp_fac
        ldd     3,x
        std     fp_fac+2
        ldd     5,x
        std     fp_fac+4
        ldaa    7,x
        staa    fp_fac+6
        inx
        pshx
.term   tsx
        ldd     2,x
        std     fp_arg
        ldd     4,x
        std     fp_arg+2
        ldd     6,x
        std     fp_arg+4
        ldaa    8,x
        staa    fp_arg+6
        jsr     fp_mul
        pulx
        ldab    #7
        abx
        ldd     0,x
        std     fp_arg
        ldd     2,x
        std     fp_arg+2
        ldd     4,x
        std     fp_arg+4
        ldaa    6,x
        staa    fp_arg+6
        pshx
        jsr     fp_add
        dec     fpi_cnt
        bne     .term
        tsx                     ; the pointer and the 7 bytes off the stack
        ldab    #9
        abx
        txs
        rts

        endc
        code
; fp_sqr: FAC = square root of FAC (negative: fp_err_fc). Three steps of Newton's iteration
; from (1 + m) / 2 x 2^(e/2), or (1/2 + m) x 2^((e-1)/2) for an odd e, within 6 %.
fp_sqr  ldaa    fp_fac
        beq     .r
        tst     fp_fac_sign
        bpl     .ok
        jmp     fp_err_fc
.ok     jsr     fpi_st1
        lsr     fp_fac+1
        ror     fp_fac+2
        ror     fp_fac+3
        ror     fp_fac+4
        ldab    fp_fac
        ldaa    fp_fac+1
        lsrb
        bcs     .odd
        oraa    #$80
        bra     .exp
.odd    adda    #$40
.exp    staa    fp_fac+1
        ldab    fp_fac
        clra
        addd    #$81
        lsrd
        stab    fp_fac
        ldaa    #3
        staa    fpi_dexp
.it     jsr     fpi_st2
        ldx     #fpi_t1
        jsr     fpi_divx
        ldx     #fpi_t2
        jsr     fpi_addx
        dec     fp_fac
        dec     fpi_dexp
        bne     .it
.r      rts

        if BASIC8 == 0          ; the 8 KB BASIC has no trigonometric functions
        code
; fp_cos: FAC = COS(FAC).  fp_sin: FAC = SIN(FAC). The argument is taken in turns, reduced to
; its fraction and folded into the first quarter turn.
fp_cos  clr     fp_fac_sign
        ldx     #fpi_c_inv2pi
        jsr     fpi_mulx
        ldx     #fpi_c_quarter
        jsr     fpi_addx
        clr     fpi_flag
        bra     fpi_sin_turns
        ; SIN(-x) = -SIN(x): a negative argument would lose its low bits in the reduction
fp_sin  clr     fpi_flag        ; bit 0: negate the result
        ldaa    fp_fac_sign
        beq     .pos
        inc     fpi_flag
        clr     fp_fac_sign
.pos    ldx     #fpi_c_inv2pi
        jsr     fpi_mulx
        ; the fraction of the turns, exactly x - INT(x) for x >= 0 (x rounded first, as
        ; storing it would): the integer bits cleared
fpi_sin_turns jsr     fpi_round
        ldab    fp_fac
        cmpb    #$81
        bcs     .half           ; below 1: itself
        cmpb    #$A0
        bcs     .frac
        jsr     fpi_zero        ; no fraction bits
        bra     .half
.frac   clra
        std     fpi_e
        subb    #$80            ; the integer bits, 1 .. 31
        ldx     #fp_fac+1
.byte   cmpb    #8
        bcs     .part
        clr     0,x
        inx
        subb    #8
        bra     .byte
.part   tstb
        beq     .norm
        pshx
        negb
        addb    #8
        ldx     #fpi_masks
        abx
        ldaa    0,x
        pulx
        coma
        anda    0,x
        staa    0,x
.norm   jsr     fpi_finish
.half   ldx     #fp_const_half
        jsr     fpi_cmpx
        bgt     .q
        jsr     fp_sub
        jsr     fp_neg
        ldaa    fpi_flag
        eora    #1
        staa    fpi_flag
.q      ldx     #fpi_c_quarter
        jsr     fpi_cmpx
        bge     .poly
        ldx     #fp_const_half
        jsr     fpi_subx
.poly   ldx     #fpi_p_sin
        jsr     fpi_poly_odd
        ldaa    fpi_flag
        lsra
        bcc     .r
        jmp     fp_neg
.r      rts

        code
; fp_tan: FAC = TAN(FAC) = SIN / COS; both kept on the stack meanwhile.
fp_tan  des
        des
        des
        des
        des
        tsx
        jsr     fp_store_fac
        jsr     fp_sin
        des
        des
        des
        des
        des
        tsx
        jsr     fp_store_fac
        ldab    #5
        abx
        jsr     fp_load_fac
        jsr     fp_cos
        tsx
        jsr     fpi_divx
        tsx
        ldab    #10
        abx
        txs
        rts

        code
; fp_atn: FAC = ATN(FAC), in -pi/2 .. pi/2. Uses atn(-x) = -atn(x), atn(x) = pi/2 - atn(1/x)
; and atn(x) = pi/6 + atn((x*sqrt(3) - 1) / (x + sqrt(3))).
fp_atn  clr     fpi_flag
        ldaa    fp_fac_sign
        beq     .pos
        inc     fpi_flag
        clr     fp_fac_sign
.pos    ldx     #fp_const_one
        jsr     fpi_cmpx
        bge     .le1
        jsr     fp_div
        ldaa    fpi_flag
        oraa    #2
        staa    fpi_flag
.le1    ldx     #fpi_c_tan15
        jsr     fpi_cmpx
        bge     .small
        jsr     fpi_st1
        ldx     #fpi_c_sqrt3
        jsr     fpi_addx
        jsr     fpi_st2
        jsr     fpi_ld1
        ldx     #fpi_c_sqrt3
        jsr     fpi_mulx
        ldx     #fp_const_one
        jsr     fpi_subx
        jsr     fp_neg
        jsr     fp_fac_to_arg
        jsr     fpi_ld2
        jsr     fp_div
        ldaa    fpi_flag
        oraa    #4
        staa    fpi_flag
.small  ldx     #fpi_p_atn
        jsr     fpi_poly_odd
        ldaa    fpi_flag
        bita    #4
        beq     .n6
        ldx     #fpi_c_pi6
        jsr     fpi_addx
.n6     ldaa    fpi_flag
        bita    #2
        beq     .n2
        ldx     #fpi_c_halfpi
        jsr     fpi_subx
.n2     ldaa    fpi_flag
        lsra
        bcc     .r
        jmp     fp_neg
.r      rts

        endc

        if BASIC8 == 0
        code
; fp_log: FAC = natural logarithm of FAC (zero or negative: fp_err_fc).
; ln(x) = e * ln(2) + ln(m), m in sqrt(1/2) .. sqrt(2).
fp_log  ldaa    fp_fac
        beq     .fc
        tst     fp_fac_sign
        bpl     .ok
.fc     jmp     fp_err_fc
.ok     suba    #$80
        staa    fpi_dexp
        ldaa    #$80
        staa    fp_fac
        ldx     #fpi_c_sqrth
        jsr     fpi_cmpx
        ble     .m
        inc     fp_fac
        dec     fpi_dexp
.m      jsr     fpi_st1
        ldx     #fp_const_one
        jsr     fpi_addx
        jsr     fpi_st2
        jsr     fpi_ld1
        ldx     #fp_const_one
        jsr     fpi_subx
        jsr     fp_neg
        jsr     fp_fac_to_arg
        jsr     fpi_ld2
        jsr     fp_div
        ldx     #fpi_p_log
        jsr     fpi_poly_odd
        jsr     fpi_st1
        ldab    fpi_dexp
        clra
        tstb
        bpl     .e
        coma
.e      jsr     fp_from_int16
        ldx     #fpi_c_ln2
        jsr     fpi_mulx
        ldx     #fpi_t1
        jmp     fpi_addx

        code
; fp_exp: FAC = e ^ FAC (too large: fp_err_ov; very negative: 0). e^x = 2^n x e^r with
; n = the integer nearest x / ln(2) and r = x - n * ln(2), ln(2) taken in two parts so that
; r keeps its precision.
fp_exp  jsr     fpi_st1
        ldx     #fpi_c_log2e
        jsr     fpi_mulx
        ldaa    fp_fac
        cmpa    #$88
        bcs     .ok
        tst     fp_fac_sign
        bmi     .zero
        jmp     fp_err_ov
.zero   jmp     fpi_zero
.ok     ldx     #fp_const_half
        jsr     fpi_addx
        jsr     fp_int
        jsr     fp_to_int16
        pshb
        psha
        jsr     fpi_st2
        ldx     #fpi_c_ln2hi
        jsr     fpi_mulx
        ldx     #fpi_t1
        jsr     fpi_subx
        jsr     fpi_st1
        jsr     fpi_ld2
        ldx     #fpi_c_ln2lo
        jsr     fpi_mulx
        ldx     #fpi_t1
        jsr     fpi_subx
        ldx     #fpi_p_exp
        jsr     fpi_poly
        ldab    fp_fac
        clra
        std     fpi_acc+1
        pula
        pulb
        addd    fpi_acc+1
        ble     .zero
        tsta
        beq     .set
        jmp     fp_err_ov
.set    stab    fp_fac
        rts

        endc
        code
; fp_pow: FAC = ARG ^ FAC. Small integer powers go by repeated squaring, so they are exact
; when the result fits (2^10 = 1024); the others are EXP(y * LOG(|x|)), a negative x being
; allowed for integer powers only (fp_err_fc otherwise). 0 ^ negative: fp_err_div0.
fp_pow  ldaa    fp_fac
        bne     .ynz
        ldx     #fp_const_one
        jmp     fp_load_fac
.ynz    ldaa    fp_arg
        bne     .xnz
        tst     fp_fac_sign
        bpl     .zero
        jmp     fp_err_div0
.zero   jmp     fpi_zero
.xnz    = *
        if BASIC8 == 0
        ; y a whole number 1 .. 255 (K^2): read from its bits, then the squares and products
        ; below as for any integer y, from x as it stands in ARG
        ldab    fp_fac
        subb    #$81
        cmpb    #7
        bhi     .slow           ; |y| < 1 or >= 256
        ldaa    fp_fac_sign
        bmi     .slow
        ldaa    fp_fac+2
        oraa    fp_fac+3
        oraa    fp_fac+4
        oraa    fp_arg_ext      ; x not rounded yet: the general way rounds it first
        bne     .slow
        ldaa    fp_fac+1
        subb    #7
        negb                    ; the fraction bits in the top byte
        beq     .whole
.frac   lsra
        bcs     .slow
        decb
        bne     .frac
.whole  tab
        andb    #1
        aslb
        orab    #1
        stab    fpi_flag        ; as the general way sets it: an integer, odd or not
        cmpa    #2
        bne     .bits
        jsr     fp_arg_to_fac   ; x^2, the one square of the way below
        jmp     fp_mul
.bits   ldab    #8
.top    decb
        asla
        bcc     .top
        incb
        stab    fpi_dexp        ; the bits from the top one down
        psha                    ; those after it, the next one at the top
        jsr     fp_arg_to_fac
        clr     fpi_t2+1        ; y positive
        tsx
        ldaa    0,x
        beq     .x
        jsr     fpi_st1         ; x, for the products
.x      jmp     .lp
.slow   = *
        endc
        jsr     fpi_st2
        jsr     fp_arg_to_fac
        jsr     fpi_st1
        jsr     fpi_ld2
        ; fpi_flag: bit 0 y is an integer, bit 1 y is odd, bit 2 x is negative
        if BASIC8 == 0
        ldaa    #1
        staa    fpi_flag
        endc
        ldaa    fp_fac
        if BASIC8               ; whole powers below 256 only
        cmpa    #$88
        else
        cmpa    #$A0
        endc
        bls     .chk
.genj   bra     .gen
.chk    jsr     fp_int
        ldx     #fpi_t2
        jsr     fpi_cmpx
        beq     .int
        if BASIC8 == 0
        clr     fpi_flag
        endc
        bra     .genj
.int    jsr     fpi_trunc
        if BASIC8 == 0
        ldaa    fpi_w+3
        anda    #1
        asla
        oraa    #1
        staa    fpi_flag
        endc
        if BASIC8 == 0
        ldd     fpi_w
        bne     .gen
        ldaa    fpi_w+2
        bne     .gen
        endc
        ; |y| < 256: square and multiply; for a negative y only when x^|y| stays inside the
        ; range (else 1 / x^|y| is done the other way, to underflow or overflow as it should)
        tst     fpi_t2+1
        bpl     .sq
        ldaa    fpi_t1
        suba    #$80
        bpl     .ep
        nega
.ep     inca
        ldab    fpi_w+3
        mul
        subd    #128
        bcc     .gen
.sq     ldab    fpi_w+3
        pshb
        ldab    #8
        stab    fpi_dexp
.lz     tsx
        asl     0,x
        bcs     .first
        dec     fpi_dexp
        bra     .lz
.first  jsr     fpi_ld1
.lp     dec     fpi_dexp
        beq     .done
        jsr     fp_fac_to_arg
        jsr     fp_mul
        tsx
        asl     0,x
        bcc     .lp
        ldx     #fpi_t1
        jsr     fpi_mulx
        bra     .lp
.done   ins
        tst     fpi_t2+1
        bpl     .r
        jsr     fp_fac_to_arg
        ldx     #fp_const_one
        jsr     fp_load_fac
        jsr     fpi_swap
        jmp     fp_div
        if BASIC8               ; no LOG and EXP: whole powers only
.gen    jmp     st_naerr
        else
.gen    tst     fpi_t1+1
        bpl     .log
        ldaa    fpi_flag
        bne     .neg
        jmp     fp_err_fc
.neg    oraa    #4
        staa    fpi_flag
.log    des
        des
        des
        des
        des
        tsx
        ldd     fpi_t2
        std     0,x
        ldd     fpi_t2+2
        std     2,x
        ldaa    fpi_t2+4
        staa    4,x
        jsr     fpi_ld1
        clr     fp_fac_sign
        jsr     fp_log
        tsx
        jsr     fpi_mulx
        tsx
        ldab    #5
        abx
        txs
        jsr     fp_exp
        ldaa    fpi_flag
        anda    #6
        cmpa    #6
        bne     .r
        jmp     fp_neg
        endc
.r      rts

        code
; fp_rnd: FAC = RND(FAC) (see the header). A linear congruential generator on 32 bits
; (x 1664525 + 1013904223); the number is the seed / 2^32.
fp_rnd  ldaa    fp_fac
        beq     .last
        tst     fp_fac_sign
        bpl     .next
        jsr     fpi_st1
        ldd     fpi_t1+1
        std     fp_rnd_seed
        ldd     fpi_t1+3
        eora    fpi_t1
        std     fp_rnd_seed+2
.next   ldd     fp_rnd_seed
        std     fp_fac+1
        ldd     fp_rnd_seed+2
        std     fp_fac+3
        ldd     #$0019
        std     fp_arg+1
        ldd     #$660D
        std     fp_arg+3
        jsr     fpi_mulmant
        ldd     fpi_w+6
        addd    #$F35F
        std     fp_rnd_seed+2
        ldd     fpi_w+4
        adcb    #$6E
        adca    #$3C
        std     fp_rnd_seed
.last   ldd     fp_rnd_seed
        std     fp_fac+1
        ldd     fp_rnd_seed+2
        std     fp_fac+3
        clr     fp_fac_ext
        clr     fp_fac_sign
        ldd     #$80
        std     fpi_e
        jmp     fpi_finish

        code
; fp_rnd_seed_from_d: mixes D into the seed. Clobbers A, B.
fp_rnd_seed_from_d eora    fp_rnd_seed
        eorb    fp_rnd_seed+1
        std     fp_rnd_seed
        rts

; --- Constants --------------------------------------------------------------------------------
; Polynomials: degree byte, then the coefficients from the highest power down, each unpacked
; as FAC holds it (exponent, mantissa with its top bit, extension 0, sign byte)
        if BASIC8 == 0
; sin(2*pi*f) = f * P(f*f) for 0 <= f <= 1/4
fpi_p_sin    db 5
             db $84,$E6,$4D,$AF,$A6,$00,$FF ; x^5  -14.3939663395
             db $86,$A8,$0A,$03,$96,$00,$00 ; x^4  42.0097793043
             db $87,$99,$68,$97,$5F,$00,$FF ; x^3  -76.7042798698
             db $87,$A3,$35,$E0,$35,$00,$00 ; x^2  81.6052261889
             db $86,$A5,$5D,$E7,$29,$00,$FF ; x^1  -41.3417021185
             db $83,$C9,$0F,$DA,$A2,$00,$00 ; x^0  6.28318530694
; atn(x) = x * P(x*x) for |x| <= tan(pi/12)
fpi_p_atn    db 4
             db $7D,$C5,$2E,$10,$E1,$00,$00 ; x^4  0.0962792700448
             db $7E,$91,$5C,$62,$56,$00,$FF ; x^3  -0.141953979968
             db $7E,$CC,$C6,$D0,$44,$00,$00 ; x^2  0.199977163458
             db $7F,$AA,$AA,$A3,$D5,$00,$FF ; x^1  -0.333333129645
             db $80,$FF,$FF,$FF,$FF,$00,$00 ; x^0  0.999999999767
        endc
        if BASIC8 == 0
; ln(m) = u * P(u*u), u = (m-1)/(m+1), for sqrt(1/2) <= m <= sqrt(2)
fpi_p_log    db 3
             db $7F,$99,$36,$7F,$40,$00,$00 ; x^3  0.29924390465
             db $7F,$CC,$AB,$D6,$09,$00,$00 ; x^2  0.39974850521
             db $80,$AA,$AA,$C3,$9C,$00,$00 ; x^1  0.666668153368
             db $81,$FF,$FF,$FF,$FD,$00,$00 ; x^0  1.9999999986
; e^r = P(r) for |r| <= ln(2)/2
fpi_p_exp    db 7
             db $74,$D0,$BF,$02,$58,$00,$00 ; x^7  0.000199075822366
             db $77,$B6,$D3,$B3,$D2,$00,$00 ; x^6  0.00139485902855
             db $7A,$88,$88,$53,$0C,$00,$00 ; x^5  0.00833328352019
             db $7C,$AA,$AA,$32,$44,$00,$00 ; x^4  0.0416662181378
             db $7E,$AA,$AA,$AA,$BF,$00,$00 ; x^3  0.16666666785
             db $80,$80,$00,$00,$2E,$00,$00 ; x^2  0.50000001071
             db $81,$80,$00,$00,$00,$00,$00 ; x^1  1
             db $81,$80,$00,$00,$00,$00,$00 ; x^0  1
        endc
; Constants
        if BASIC8 == 0
fpi_shr      db $40,$20,$10,$08,$04,$02 ; 2^(8-n) for a shift right by n = 2 .. 7
        endc
fp_const_half db $80,$00,$00,$00,$00 ; 1/2
        if BASIC8 == 0
fpi_c_quarter db $7F,$00,$00,$00,$00 ; 1/4
fpi_c_inv2pi db $7E,$22,$F9,$83,$6E ; 1/(2*pi)
fpi_c_halfpi db $81,$49,$0F,$DA,$A2 ; pi/2
fpi_c_pi6    db $80,$06,$0A,$91,$C1 ; pi/6
fpi_c_tan15  db $7F,$09,$30,$A2,$F5 ; tan(pi/12)
fpi_c_sqrt3  db $81,$5D,$B3,$D7,$43 ; sqrt(3)
        endc
        if BASIC8 == 0
fpi_c_sqrth  db $80,$35,$04,$F3,$34 ; sqrt(1/2)
fpi_c_ln2    db $80,$31,$72,$17,$F8 ; ln(2)
fpi_c_ln2hi  db $80,$31,$72,$17,$00 ; ln(2), first 24 bits: n * this is exact
fpi_c_ln2lo  db $68,$77,$D1,$CF,$7A ; ln(2) - the above
fpi_c_log2e  db $81,$38,$AA,$3B,$29 ; log2(e)
        endc
; Powers of ten 10^0 .. 10^13, all exact
fpi_pow10    db $81,$00,$00,$00,$00 ; 1E0
             db $84,$20,$00,$00,$00 ; 1E1
             db $87,$48,$00,$00,$00 ; 1E2
             db $8A,$7A,$00,$00,$00 ; 1E3
             db $8E,$1C,$40,$00,$00 ; 1E4
             db $91,$43,$50,$00,$00 ; 1E5
             db $94,$74,$24,$00,$00 ; 1E6
             db $98,$18,$96,$80,$00 ; 1E7
             db $9B,$3E,$BC,$20,$00 ; 1E8
             db $9E,$6E,$6B,$28,$00 ; 1E9
             db $A2,$15,$02,$F9,$00 ; 1E10
             db $A5,$3A,$43,$B7,$40 ; 1E11
             db $A8,$68,$D4,$A5,$10 ; 1E12
             db $AC,$11,$84,$E7,$2A ; 1E13

fp_const_one    = fpi_pow10
fp_const_ten    = fpi_pow10+5
