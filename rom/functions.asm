; Functions. Each is entered with txtptr on the character after its token (ev_chrget done) and
; returns its value in FAC or strdsc with valtyp set; all clobber A, B, X and the scratch words.

        if BASIC8               ; fn_num marks those that take "(" number ")" first (ev_term
fn_num  = $2000                 ; reads it; no address in the image has this bit)
fn_table dw fp_sgn+fn_num, fp_int+fn_num, fp_abs+fn_num, fp_sqr+fn_num, st_naerr, st_naerr
        dw st_naerr, st_naerr, st_naerr, st_naerr, fp_rnd+fn_num
        dw st_naerr, f_fre+fn_num, st_naerr, f_peek+fn_num, f_len, f_str+fn_num, f_val, f_asc
        dw f_chr+fn_num, st_naerr
        else
fn_table dw f_sgn, f_int, f_abs, f_sqr, f_log, f_exp, f_cos, f_sin, f_tan, f_atn, f_rnd
        dw f_usr, f_fre, f_pos, f_peek, f_len, f_str, f_val, f_asc, f_chr, f_inkey
        endc
        dw f_left, f_right, f_mid

        if BASIC8 == 0
f_sgn   jsr ev_parnum
        jmp fp_sgn
f_int   jsr ev_parnum
        jmp fp_int
f_abs   jsr ev_parnum
        jmp fp_abs
f_sqr   jsr ev_parnum
        jmp fp_sqr
f_log   jsr ev_parnum
        jmp fp_log
f_exp   jsr ev_parnum
        jmp fp_exp
f_cos   jsr ev_parnum
        jmp fp_cos
f_sin   jsr ev_parnum
        jmp fp_sin
f_tan   jsr ev_parnum
        jmp fp_tan
f_atn   jsr ev_parnum
        jmp fp_atn
f_rnd   jsr ev_parnum
        jmp fp_rnd
        endc

        if BASIC8 == 0          ; the 8 KB BASIC has no USR and no POS
; USR(x): call the machine-code routine whose address is at $00FA with x in FAC; its result
; is what it leaves in FAC.
f_usr   jsr ev_parnum
        ldx usrvec
        jmp 0,x

        endc

; FRE(x): free bytes between the arrays and the strings, after collecting garbage. (The 8 KB
; BASIC takes a number only.)
        if BASIC8
f_fre   jsr sr_gc   ; (the number read by ev_term)
        else
f_fre   bsr fn_parany
        jsr sr_gc
        endc
        ldd fretop
        subd strend
        jmp fp_from_uint16

        if BASIC8 == 0
; POS(x): the cursor's column.
f_pos   bsr fn_parany
        jsr co_column
        jmp fp_from_a
        endc

        if BASIC8 == 0
; fn_parany: "(" any expression ")"; a string is dropped. Leaves valtyp 0.
fn_parany jsr ev_chkopen
        jsr ev_frmevl
        tst valtyp
        beq .n
        ldx strdsc
        jsr sr_freetmp
.n      clr valtyp
        jmp ev_chkclos
        endc

; PEEK(a).
        if BASIC8
f_peek  jsr fp_to_int16   ; (the number read by ev_term)
        else
f_peek  jsr ev_parnum
        jsr fp_to_int16
        endc
        pshb
        psha
        pulx
        ldaa 0,x
        jmp fp_from_a

; fn_parstrf: "(" string ")": X = its descriptor, valtyp 0, the temporary given back (its text
; stays until the next string is made). fn_strfre: the same for the string just read.
fn_parstrf jsr ev_parstr
fn_strfre ldx strdsc
        jsr sr_freetmp
        clr valtyp
        rts

; LEN(s$).
f_len   bsr fn_parstrf
        ldaa 0,x
        jmp fp_from_a

; ASC(s$): the code of the first character; ILLEGAL QUANTITY for "".
        code
f_asc   bsr fn_parstrf
        tst 0,x
        beq .fc
        ldx 1,x
        ldaa 0,x
        jmp fp_from_a
.fc     jmp st_fcerr

; CHR$(n).
        if BASIC8
f_chr   jsr fp_to_uint8   ; (the number read by ev_term)
        else
f_chr   jsr ev_parnum
        jsr fp_to_uint8
        endc
        pshb
        ldab #1
        jsr sr_stralloc
        pula
        staa 0,x
        ldab #1
        jmp sr_mktemp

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
        jsr sr_stralloc
        pula
        staa 0,x
        ldab #1
        jmp sr_mktemp
.none   jmp sr_mktemp
        endc

; STR$(x): the number as PRINT shows it, without the trailing space.
        code
        if BASIC8
f_str   jsr fp_to_string   ; (the number read by ev_term)
        else
f_str   jsr ev_parnum
        jsr fp_to_string
        endc
        stx zp_u0
        clrb
.l      tst 0,x
        beq .e
        inx
        incb
        bra .l
.e      stab zp_u2
        jsr sr_stralloc
        stx zp_u3
        stx mvdst
        ldx zp_u0
        stx mvsrc
        ldab zp_u2
        clra
        std mvcnt
        jsr pg_movedn
        ldab zp_u2
        ldx zp_u3
        jmp sr_mktemp

; VAL(s$): the number at the start of the string (0 when there is none). The text is copied
; to free memory to be terminated.
        code
f_val   jsr ev_parstr
        ldx strdsc
        ldab 0,x
        clra
        addd #1
        jsr ev_getspace     ; may collect: the string is still a live temporary here
        ldx strend
        stx mvdst
        ldx strdsc
        jsr sr_copy
        ldx mvdst
        clr 0,x
        if BASIC8               ; (near enough for a branch there)
        bsr fn_strfre
        else
        jsr fn_strfre
        endc
        ldx strend
        jmp fp_from_string

; LEFT$(s$, n), RIGHT$(s$, n), MID$(s$, m[, n]): substrings.
        code
f_left  bsr fn_strarg
        clr zp_u1           ; from the start
        bra fn_substr
f_right bsr fn_strarg
        ldx zp_u0
        ldaa 0,x
        suba zp_u2          ; len - n (n already cut to len)
        staa zp_u1
        bra fn_substr
f_mid   bsr fn_strn
        tstb
        beq .fc
        decb
        pshb
        ldab #255
        jsr ev_chrgot
        cmpa #','
        bne .nn
        jsr ev_chrget
        jsr ev_getbyte
.nn     stab zp_u2
        jsr ev_chkclos
        pula
        staa zp_u1
        pulx
        stx zp_u0
        ldaa 0,x            ; what is left after the offset
        suba zp_u1
        bcc .ok
        clra
.ok     cmpa zp_u2
        bcc fn_substr
        staa zp_u2
        bra fn_substr
.fc     jmp st_fcerr
; fn_strn: "(" string "," n: B = n, and the string's descriptor pushed under the return
; address (the caller pulls it).
        code
fn_strn jsr ev_chkopen
        jsr ev_frmevl
        jsr ev_chkstr
        pulx                ; the return address
        ldd strdsc
        pshb
        psha
        pshx
        jsr ev_chkcomm
        jmp ev_getbyte
; fn_strarg: "(" string "," n ")" -> zp_u0 = descriptor, zp_u2 = n cut to the length.
        code
fn_strarg bsr fn_strn
        stab zp_u2
        if BASIC8               ; (near enough for a branch there)
        bsr ev_chkclos
        else
        jsr ev_chkclos
        endc
        pulx
        stx zp_u0
        ldaa 0,x
        cmpa zp_u2
        bcc .r
        staa zp_u2
.r      rts
; fn_substr: the zp_u2 characters from offset zp_u1 of the string described at zp_u0.
        code
fn_substr ldab zp_u2
        beq .empty
        jsr sr_stralloc
        stx zp_u3
        stx mvdst
        ldx zp_u0
        ldab zp_u1
        ldx 1,x
        abx
        stx mvsrc
        ldab zp_u2
        clra
        std mvcnt
        jsr pg_movedn
        ldx zp_u0
        jsr sr_frtmp2
        ldab zp_u2
        ldx zp_u3
        jmp sr_mktemp
.empty  ldx zp_u0
        jsr sr_freetmp
        clrb
        jmp sr_mktemp

        if BASIC8 == 0
; FNx(e): run the expression given by DEF FNx with its parameter set to e; the parameter's
; own value is kept and put back.
        code
fn_fncall jsr ev_chrget
        jsr st_fnname
        jsr ev_simvar
        cpx #ev_zero5
        beq .uf
        pshx
        jsr ev_parnum
        pulx
        ldd 0,x
        std zp_t1           ; where the expression is
        ldd 2,x
        std varnam
        jsr ev_simvar       ; the parameter (DEF created it)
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
        ldd zp_t1
        ldx txtptr
        pshx
        std txtptr
        tsx
        ldx 2,x
        jsr fp_store_fac
        jsr ev_chrget
        jsr ev_frmnum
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
        jmp st_error
        endc
