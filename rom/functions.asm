; Functions. Each is entered with txtptr on the character after its token (chrget done) and
; returns its value in FAC or strdsc with valtyp set; all clobber A, B, X and the scratch words.

        if BASIC8
fntab   dw f_sgn, f_int, f_abs, f_sqr, naerr, naerr, naerr, naerr, naerr, naerr, f_rnd
        else
fntab   dw f_sgn, f_int, f_abs, f_sqr, f_log, f_exp, f_cos, f_sin, f_tan, f_atn, f_rnd
        endc
        if BASIC8
        dw naerr, f_fre, naerr, f_peek, f_len, f_str, f_val, f_asc, f_chr, naerr
        else
        dw f_usr, f_fre, f_pos, f_peek, f_len, f_str, f_val, f_asc, f_chr, f_inkey
        endc
        dw f_left, f_right, f_mid

f_sgn   jsr parnum
        jmp fp_sgn
f_int   jsr parnum
        jmp fp_int
f_abs   jsr parnum
        jmp fp_abs
f_sqr   jsr parnum
        jmp fp_sqr
        if BASIC8 == 0
f_log   jsr parnum
        jmp fp_log
f_exp   jsr parnum
        jmp fp_exp
f_cos   jsr parnum
        jmp fp_cos
f_sin   jsr parnum
        jmp fp_sin
f_tan   jsr parnum
        jmp fp_tan
f_atn   jsr parnum
        jmp fp_atn
        endc
f_rnd   jsr parnum
        jmp fp_rnd

        if BASIC8 == 0          ; the 8 KB BASIC has no USR and no POS
; USR(x): call the machine-code routine whose address is at $00FA with x in FAC; its result
; is what it leaves in FAC.
f_usr   jsr parnum
        ldx usrvec
        jmp 0,x

        endc

; FRE(x): free bytes between the arrays and the strings, after collecting garbage. (The 8 KB
; BASIC takes a number only.)
        if BASIC8
f_fre   jsr parnum
        else
f_fre   bsr parany
        endc
        jsr gc
        ldd fretop
        subd strend
        jmp fp_from_uint16

        if BASIC8 == 0
; POS(x): the cursor's column.
f_pos   bsr parany
        jsr column
        jmp fp_from_a
        endc

        if BASIC8 == 0
; parany: "(" any expression ")"; a string is dropped. Leaves valtyp 0.
parany  jsr chkopen
        jsr frmevl
        tst valtyp
        beq .n
        ldx strdsc
        jsr freetmp
.n      clr valtyp
        jmp chkclos
        endc

; PEEK(a).
f_peek  jsr parnum
        jsr fp_to_int16
        pshb
        psha
        pulx
        ldaa 0,x
        jmp fp_from_a

; LEN(s$).
f_len   jsr parstr
        ldx strdsc
        jsr freetmp
        clr valtyp
        ldaa 0,x
        jmp fp_from_a

; ASC(s$): the code of the first character; ILLEGAL QUANTITY for "".
        code
f_asc   jsr parstr
        ldx strdsc
        jsr freetmp
        clr valtyp
        tst 0,x
        beq .fc
        ldx 1,x
        ldaa 0,x
        jmp fp_from_a
.fc     jmp fcerr

; CHR$(n).
f_chr   jsr parnum
        jsr fp_to_uint8
        pshb
        ldab #1
        jsr stralloc
        pula
        staa 0,x
        ldab #1
        jmp mktemp

        if BASIC8 == 0          ; the 8 KB BASIC has no INKEY$
; INKEY$: the key waiting, taken without waiting and without echo, or "". Esc is not given to
; the program: it stops it at the next statement, as everywhere.
        code
f_inkey clrb
        tst keyflg
        bpl .hw
        ldaa keybuf
        cmpa #$1B
        beq .none           ; Esc stays latched for the break at the next statement
        clr keyflg
        bra .key
.hw     ldaa io_key
        beq .none
        clr io_kstat
        clr io_key
        cmpa #$1B
        bne .key
        staa keybuf         ; Esc: latched for the break, not given to the program
        ldaa #$80
        staa keyflg
        bra .none
.key    psha
        incb
        jsr stralloc
        pula
        staa 0,x
        ldab #1
        jmp mktemp
.none   jmp mktemp
        endc

; STR$(x): the number as PRINT shows it, without the trailing space.
        code
f_str   jsr parnum
        jsr fp_to_string
        stx u0
        clrb
.l      tst 0,x
        beq .e
        inx
        incb
        bra .l
.e      stab u2
        jsr stralloc
        stx u3
        stx mvdst
        ldx u0
        stx mvsrc
        ldab u2
        clra
        std mvcnt
        jsr movedn
        ldab u2
        ldx u3
        jmp mktemp

; VAL(s$): the number at the start of the string (0 when there is none). The text is copied
; to free memory to be terminated.
        code
f_val   jsr parstr
        ldx strdsc
        ldab 0,x
        clra
        addd #1
        jsr getspace        ; may collect: the string is still a live temporary here
        ldx strdsc
        ldab 0,x
        clra
        std mvcnt
        ldx 1,x
        stx mvsrc
        ldx strend
        stx mvdst
        jsr movedn
        ldx mvdst
        clr 0,x
        ldx strdsc
        jsr freetmp
        clr valtyp
        ldx strend
        jmp fp_from_string

; LEFT$(s$, n), RIGHT$(s$, n), MID$(s$, m[, n]): substrings.
        code
f_left  bsr strarg
        clr u1              ; from the start
        bra substr
f_right bsr strarg
        ldx u0
        ldaa 0,x
        suba u2             ; len - n (n already cut to len)
        staa u1
        bra substr
f_mid   jsr chkopen
        jsr frmevl
        jsr chkstr
        ldx strdsc
        pshx
        jsr chkcomm
        jsr getbyte
        tstb
        beq .fc
        decb
        pshb
        ldab #255
        jsr chrgot
        cmpa #','
        bne .nn
        jsr chrget
        jsr getbyte
.nn     stab u2
        jsr chkclos
        pula
        staa u1
        pulx
        stx u0
        ldaa 0,x            ; what is left after the offset
        suba u1
        bcc .ok
        clra
.ok     cmpa u2
        bcc substr
        staa u2
        bra substr
.fc     jmp fcerr
; strarg: "(" string "," n ")" -> u0 = descriptor, u2 = n cut to the length.
        code
strarg  jsr chkopen
        jsr frmevl
        jsr chkstr
        ldx strdsc
        pshx
        jsr chkcomm
        jsr getbyte
        stab u2
        jsr chkclos
        pulx
        stx u0
        ldaa 0,x
        cmpa u2
        bcc .r
        staa u2
.r      rts
; substr: the u2 characters from offset u1 of the string described at u0.
        code
substr  ldab u2
        beq .empty
        jsr stralloc
        stx u3
        stx mvdst
        ldx u0
        ldab u1
        ldx 1,x
        abx
        stx mvsrc
        ldab u2
        clra
        std mvcnt
        jsr movedn
        ldx u0
        jsr frtmp2
        ldab u2
        ldx u3
        jmp mktemp
.empty  ldx u0
        jsr freetmp
        clrb
        jmp mktemp

        if BASIC8 == 0
; FNx(e): run the expression given by DEF FNx with its parameter set to e; the parameter's
; own value is kept and put back.
        code
fncall  jsr chrget
        jsr fnname
        jsr simvar
        cpx #zero5
        beq .uf
        pshx
        jsr parnum
        pulx
        ldd 0,x
        std t1              ; where the expression is
        ldd 2,x
        std varnam
        jsr simvar          ; the parameter (DEF created it)
        ldab #5
.sv     ldaa 4,x
        psha
        dex
        decb
        bne .sv
        inx
        inx
        inx
        inx
        inx
        pshx
        ldd t1
        ldx txtptr
        pshx
        std txtptr
        tsx
        ldx 2,x
        jsr fp_store_fac
        jsr chrget
        jsr frmnum
        pulx
        stx txtptr
        pulx
        ldab #5
.rs     pula
        staa 0,x
        inx
        decb
        bne .rs
        rts
.uf     ldab #err_uf
        jmp error
        endc
