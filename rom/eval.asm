; The expression evaluator and the variables.
;
; Values: a number is in the floating-point accumulator FAC (valtyp 0); a string (valtyp $FF)
; is the address of a 3-byte descriptor [length][address high][address low] in strdsc: a
; variable's, an array element's or a temporary one (strings.asm).
;
; Variables live from vartab: 7 bytes each, a 2-byte name and a 5-byte value (a packed number,
; or a descriptor and 2 spare bytes). Names keep their first two characters; bit 7 of the second
; byte marks a string, bit 7 of the first a function defined by DEF FN. Arrays follow from
; arytab: name(2), total size(2), dimension count(1), the size of each dimension(2 each), then
; the elements (5 bytes each, or 3 for strings), the first subscript varying fastest.

; ev_chrget: advance txtptr and read the character there, skipping spaces.
; ev_chrgot: read the character at txtptr, skipping spaces.
; Return A = the character, X = txtptr, Z set at the end of a statement (0, ':' or ELSE), carry
; set for a digit. Keep B.
; (In the 8 KB BASIC callers reach them through jumps in page 0, ev_chrget and ev_chrgot there:
; a 2-byte call. ev_getrom and ev_gotrom are the routines themselves in both.)
        code
        if BASIC8
ev_getrom ldx txtptr
        else
ev_chrget ldx txtptr
        endc
        inx
        stx txtptr
        if BASIC8
ev_gotrom ldx txtptr
        else
ev_chrgot ldx txtptr
ev_getrom = ev_chrget
ev_gotrom = ev_chrgot
        endc
.l      ldaa 0,x
        cmpa #':'           ; letters and keywords first, the most frequent
        bcs .lo
        beq .r
        cmpa #tok_else
        clc
.r      rts
.lo     cmpa #' '
        beq .sp
        cmpa #'0'
        bcs .nd
        tsta
        sec
        rts
.nd     tsta
        rts
.sp     inx
        stx txtptr
        bra .l

; ev_synchr: the current character must be A (else SYNTAX ERROR); move past it.
; Returns as ev_chrget. Keeps B.
ev_synchr pshx
        ldx txtptr
        cmpa 0,x
        pulx
        bne ev_synerr2
        bra ev_getrom
ev_synerr2 jmp st_synerr

; ev_chkopen / ev_chkclos / ev_chkcomm: the current character must be '(' / ')' / ','.
ev_chkopen ldaa #'('
        bra ev_synchr
ev_chkclos ldaa #')'
        bra ev_synchr
ev_chkcomm ldaa #','
        bra ev_synchr

; ev_isalpha: carry clear when A is a letter A-Z. Keeps A, B, X.
        code
ev_isalpha cmpa #'A'
        bcs .no
        cmpa #'Z'+1
        bcc .no2
        clc
        rts
.no2    sec
.no     rts

; ev_frmnum: evaluate a numeric expression (else TYPE MISMATCH). ev_frmevl: any expression.
; Start at the current character; end with txtptr on the first character after it.
; Result in FAC or strdsc, type in valtyp. Clobber A, B, X and the scratch words.
ev_frmnum bsr ev_frmevl
ev_chknum tst valtyp
        bne ev_tmerr2
        rts
ev_chkstr tst valtyp
        beq ev_tmerr2
        rts
ev_tmerr2 jmp st_tmerr

ev_frmevl clrb

; ev_eval: evaluate operators of precedence above B (see optab) and their operands.
        code
ev_eval tsx
        cpx #stklim
        bcc *+5
        jmp .deep
        pshb                ; the floor, at 0,x below
        jsr ev_term
        if BASIC8
.loop   bsr ev_gotrom
        beq .end            ; end of statement: the usual case, no table scan
        else
.loop   ldx txtptr          ; (ev_chrgot only for a space: the end of a statement, 0, ':' or
        ldaa 0,x            ; ELSE, finds no operator below)
        cmpa #' '
        bne .lc
        bsr ev_chrgot
.lc     = *
        endc
        cmpa #'*'
        bcc .scan           ; ) and the signs below * are no operators
.end    ins
        rts
.scan   cmpa #'>'+1
        bcc .hi
        suba #'*'           ; * + , - . / digits : ; < = >
        tab
        ldx #ev_opmap
        abx
        ldaa 0,x
        if BASIC8
        bne .got
        else
        beq .none
        ldab ev_opprc-ev_opmap,x ; its precedence, from the table beside
        bra .pr
        endc
.none   ins
        rts
.hi     cmpa #'^'
        bne .h2
        ldaa #5
        bra .got
.h2     cmpa #tok_and
        bne .h3
        ldaa #6
        bra .got
.h3     cmpa #tok_or
        bne .none
        ldaa #7
.got    ldab #4             ; relations
        cmpa #$10
        bcc .pr
        ldx #ev_prectab-1
        psha
        tab
        abx
        pula
        ldab 0,x
.pr     tsx
        cmpb 0,x
        bls .done
        staa opid
        stab opprec
        cmpa #$10
        bcs .take
        ldx txtptr          ; a relation: gather < = > into the mask
.rl     ldaa 0,x
        ldab #1
        cmpa #'<'
        beq .rm
        ldab #2
        cmpa #'='
        beq .rm
        ldab #4
        cmpa #'>'
        bne .push
.rm     orab opid
        stab opid
        jsr ev_chrget
        bra .rl
.take   jsr ev_chrget
.push   ldab valtyp         ; (a load: quicker than tst on page 0)
        bne .pstr
        des
        des
        des
        des
        des
        tsx
        jsr fp_store_fac
        clra
        psha
        bra .right
.pstr   ldx strdsc
        pshx
        ldaa #$FF
        psha
.right  ldaa opid
        psha
        ldab opprec
        jsr ev_eval
        pula
        staa opid
        pula
        tsta
        bne .lstr
        ldab valtyp
        bne .tm
        tsx
        jsr fp_load_arg
        ins
        ins
        ins
        ins
        ins
        bsr ev_applyn
        jmp .loop
.lstr   pulx
        tst valtyp
        beq .tm
        jsr sr_applys
        jmp .loop
.done   ins
        rts
.deep   ldab #err_st
        jmp st_error
.tm     jmp st_tmerr

; ev_opmap: the operator id of the characters $2A-$3E (0: none); ids 1-7 are + - * / ^ AND OR,
; relations are gathered into a mask (1 <, 2 =, 4 >) added to $10. ev_prectab: the precedence of
; ids 1-7 (relations have 4).
ev_opmap db 3,1,0,2,0,4, 0,0,0,0,0,0,0,0,0,0, 0,0, $11,$12,$14
ev_prectab db 5,5,6,6,8,2,1
        if BASIC8 == 0
ev_opprc db 6,5,0,5,0,6, 0,0,0,0,0,0,0,0,0,0, 0,0, 4,4,4  ; ev_opmap's precedences
        endc

; ev_applyn: FAC = ARG (op opid) FAC for numbers.
        code
ev_applyn ldaa opid
        if BASIC8               ; + - * / ^ through a table
        cmpa #6
        bcc .n5
        asla
        tab
        ldx #.ops-2
        abx
        ldx 0,x
        jmp 0,x
.ops    dw fp_add, fp_sub, fp_mul, fp_div, fp_pow
        else
        cmpa #1
        bne .n1
        jmp fp_add
.n1     cmpa #2
        bne .n2
        jmp fp_sub
.n2     cmpa #3
        bne .n3
        jmp fp_mul
.n3     cmpa #4
        bne .n4
        jmp fp_div
.n4     cmpa #5
        bne .n5
        jmp fp_pow
        endc
.n5     cmpa #$10
        bcc .rel
        jsr ev_toint        ; AND, OR on 16-bit integers
        std zp_t3
        jsr fp_arg_to_fac
        jsr ev_toint
        psha
        ldaa opid
        cmpa #6
        pula
        bne .or
        anda zp_t3
        andb zp_t3+1
        jmp fp_from_int16
.or     oraa zp_t3
        orab zp_t3+1
        jmp fp_from_int16
.rel    jsr fp_cmp          ; $FF ARG < FAC, 0 equal, 1 ARG > FAC
; ev_relres: A = comparison result as fp_cmp gives it; FAC = -1 when the relation in opid holds.
ev_relres ldab #2
        tsta
        beq .m
        ldab #1
        tsta
        bmi .m
        ldab #4
.m      andb opid
        beq .f
        ldd #$FFFF
        bra .s
.f      ldd #0
.s      clr valtyp
        jmp fp_from_int16

        if BASIC8
; ev_numlit: the number at txtptr (ev_term's case, FAC = it, txtptr past it). Whole numbers
; below 64000, the most frequent constants, are read without the general parsing; those with a
; point, an exponent or digits after a space go through fp_from_string. Clobbers zp_t0.
        code
ev_numlit ldx txtptr         ; whole numbers below 64000, the most frequent constants, without
        clra                ; the general parsing; with a point, an exponent or digits after
        clrb                ; a space, through fp_from_string
.dg     std zp_t0
        ldab 0,x
        subb #'0'
        cmpb #10
        bcc .de
        inx
        ldaa zp_t0
        cmpa #25            ; 6400 x 10 would pass 16 bits
        bcc .gen
        pshb
        ldd zp_t0
        asld
        asld
        addd zp_t0
        asld
        std zp_t0
        pulb
        clra
        addd zp_t0
        bra .dg
.de     cpx txtptr          ; no digit (a point first)
        beq .gen
        jsr fpi_skip
        cmpa #'.'
        beq .gen
        cmpa #'E'
        beq .gen
        suba #'0'
        cmpa #10
        bcs .gen
        stx txtptr
        ldd zp_t0
        jmp fp_from_uint16
.gen    ldx txtptr
        jsr fp_from_string
        bcc .got
        jsr ev_skipdot      ; no digit: a lone point is 0 too
.got    stx txtptr
        rts
        endc

; ev_term: one operand: a number, a string literal, a variable, a function, (expression), or
; unary -, + or NOT applied to one.
        code
        if BASIC8
ev_term clr valtyp
        jsr ev_chrgot
        bcs .num
        cmpa #'A'           ; a variable: the most frequent operand
        bcs .nv
        cmpa #'Z'
        bls .var
        else
ev_term clr valtyp
        ldx txtptr          ; (ev_chrgot only for a space)
        ldaa 0,x
        cmpa #' '
        bne .t1
        jsr ev_chrgot
.t1     cmpa #'A'           ; a variable: the most frequent operand
        bcs .nl
        cmpa #'Z'
        bls .var
.nl     cmpa #'0'
        bcs .nv
        cmpa #'9'
        bls .num
        endc
.nv     cmpa #'.'
        beq .num
        cmpa #'"'
        beq .str
        cmpa #'-'
        beq .neg
        cmpa #'+'
        beq .plus
        if BASIC8               ; (near enough for branches there)
        cmpa #'('
        beq .par
        cmpa #tok_not
        beq .not
        cmpa #tok_fn
        beq .fn
        else
        cmpa #'('
        bne *+5
        jmp .par
        cmpa #tok_not
        beq .not
        cmpa #tok_fn
        bne *+5
        jmp .fn
        endc
        cmpa #tok_firstfn
        bcs .nf
        cmpa #tok_lastfn
        bls .func
.nf     jmp st_synerr
.var    clr crflag
        if BASIC8
        jsr ev_ptrgl        ; (the letter is in A)
        else
        jsr ev_ptrget
        endc
        ldab valtyp         ; (a load: quicker than tst on page 0)
        bne .sv
        jmp fp_load_fac
.sv     stx strdsc
        rts
        if BASIC8 == 0
.sn     jmp st_synerr
        endc
        if BASIC8
.num    = ev_numlit
        else
.num    jmp qk_numlit
        endc
.str    jmp sr_strlit
.plus   jsr ev_chrget
        if BASIC8               ; (near enough for a branch there)
        bra ev_term
        else
        jmp ev_term
        endc
.neg    jsr ev_chrget
        ldab #7
        jsr ev_eval
        jsr ev_chknum
        jmp fp_neg
.not    jsr ev_chrget
        ldab #3
        jsr ev_eval
        jsr ev_chknum
        bsr ev_toint
        coma
        comb
        jmp fp_from_int16
.par    jsr ev_chrget
        jsr ev_frmevl
        jmp ev_chkclos
        if BASIC8
.fn     jmp st_naerr
        else
.fn     jmp fn_fncall
        endc
.func   suba #tok_firstfn
        asla
        tab
        ldx #fn_table
        abx
        if BASIC8
        ldd 0,x
        bita #fn_num>>8
        beq .fgo
        anda #$DF           ; (fn_num cleared)
        pshb                ; the function, after its "(" number ")"
        psha
        jsr ev_chrget
        bra ev_parnum
.fgo    pshb
        psha
        else
        ldx 0,x
        pshx
        endc
        jmp ev_getrom       ; the function starts at the character after its token


; ev_toint: D = INT(FAC) for AND, OR and NOT, which must lie in -32768..32767, else
; ILLEGAL QUANTITY. Clobbers A, B, X.
        if BASIC8 == 0
ev_facsign = $46        ; fp_fac_sign, named again here: a use of the package's name before
                        ; the package defines it would give it full addresses everywhere
        endc
        code
ev_toint jsr fp_to_int16
        tsta
        bpl .r
        if BASIC8
        tst fp_fac_sign     ; a pattern above $7FFF from a positive number is out of range
        else
        tst ev_facsign      ; a pattern above $7FFF from a positive number is out of range
        endc
        bne .r
        jmp st_fcerr
.r      rts

; ev_skipdot: X on a number without digits (a lone point, with or without an exponent): returns
; X past it; X unchanged when there is no point. Keeps B.
        code
        if BASIC8               ; (shorter: any signs and digits after the E are passed over)
ev_skipdot ldaa 0,x
        cmpa #'.'
        bne .r
        inx
        ldaa 0,x
        cmpa #'E'
        bne .r
.e      inx
        ldaa 0,x
        cmpa #'+'
        beq .e
        cmpa #'-'
        beq .e
        suba #'0'
        cmpa #10
        bcs .e
.r      rts
        else
ev_skipdot ldaa 0,x
        cmpa #'.'
        bne .r
        inx
        ldaa 0,x
        cmpa #'E'
        bne .r
        inx
        ldaa 0,x
        cmpa #'+'
        beq .sg
        cmpa #'-'
        bne .dg
.sg     inx
.dg     ldaa 0,x
        suba #'0'
        cmpa #10
        bcc .r
        inx
        bra .dg
.r      rts
        endc

; ev_parnum: "(" numeric expression ")". ev_parstr: the same for a string.
ev_parnum jsr ev_chkopen
        jsr ev_frmnum
        jmp ev_chkclos
ev_parstr jsr ev_chkopen
        jsr ev_frmevl
        jsr ev_chkstr
        jmp ev_chkclos

; ev_getint: numeric expression -> D (fp_to_int16 rules). ev_getbyte: -> B (0-255).
ev_getint jsr ev_frmnum
        jmp fp_to_int16
ev_getbyte jsr ev_frmnum
        jmp fp_to_uint8

; --- Variables -------------------------------------------------------------------------------

; ev_ptrget: read a variable name at the current character, with '$' and subscripts if present.
; Returns X = address of its value, valtyp set, txtptr after the name. A missing simple
; variable is created when crflag is nonzero; otherwise X points at a zero value. Arrays are
; created with 11 elements per dimension when first used (or by DIM, dimflg set).
; Clobbers A, B, the scratch words.
; ev_ptrgl: the same with the name's letter in A at txtptr (ev_term has looked; valtyp 0).
        code
        if BASIC8
ev_ptrgl bsr ev_ptrnl
        bra ev_ptrg2
ev_ptrget bsr ev_ptrname
ev_ptrg2 = *
        else
ev_ptrget ldx txtptr        ; a one-letter number variable, the most frequent: straight on
        ldaa 0,x
        cmpa #'A'
        bcs .gen
        cmpa #'Z'
        bhi .gen
        ldab 1,x            ; what follows may not carry the name on, nor make it a string
        cmpb #'0'           ; or an array
        bcs .lo
        cmpb #'9'
        bls .gen
        cmpb #'A'
        bcs .one            ; (: ; < = >, the most frequent)
        cmpb #'Z'
        bls .gen
        bra .one
.lo     cmpb #'('
        beq .gen
        cmpb #'$'
        beq .gen
        cmpb #' '
        beq .gen
.one    staa varnam
        clrb
        stab varnam+1
        stab valtyp
        inx
        stx txtptr
        tab                 ; found lately? (simple variables stay where they are until
        andb #7             ; st_clearv forgets them all)
        ldx #varcl
        abx
        cmpa 0,x
        bne .miss
        aslb
        ldx #varca
        abx
        ldx 0,x
        rts
.miss   pshb
        jsr ev_simvar       ; X = the value
        pulb
        cpx #ev_zero5       ; not there and not created: nothing to remember
        beq .r
        stx zp_t0
        ldaa varnam
        ldx #varcl
        abx
        staa 0,x
        aslb
        ldx #varca
        abx
        ldd zp_t0
        std 0,x
        ldx zp_t0
.r      rts
.gen    bsr ev_ptrname
        endc
        cmpa #'('
        bne ev_simvar
        jmp ev_array

; ev_ptrname: read a variable name into varnam and its type into valtyp. Returns A = the
; character after it (ev_chrgot). Errors: SYNTAX ERROR when no letter is there.
        code
        if BASIC8               ; (shorter: through ev_chrget)
ev_ptrname jsr ev_chrgot
        jsr ev_isalpha
        bcs .sn
ev_ptrnl clr valtyp
        staa varnam
        clr varnam+1
        jsr ev_chrget
        bcs .two
        jsr ev_isalpha
        bcs .end
.two    staa varnam+1
.more   jsr ev_chrget
        bcs .more
        jsr ev_isalpha
        bcc .more
.end    cmpa #'$'
        bne .r
        ldab varnam+1
        orab #name_str
        stab varnam+1
        com valtyp
        jmp ev_getrom
.r      rts
.sn     jmp st_synerr
        else
ev_ptrname clr valtyp
        jsr ev_chrgot       ; X = txtptr
        cmpa #'A'
        bcs .sn
        cmpa #'Z'
        bhi .sn
        staa varnam
        clr varnam+1
        bsr .next           ; the rest is read straight from the text (spaces skipped)
        bcs .end
        staa varnam+1
.more   bsr .next
        bcc .more
.end    stx txtptr
        cmpa #'$'
        bne .r
        ldab varnam+1
        orab #name_str
        stab varnam+1
        com valtyp
        jmp ev_getrom
.r      cmpa #':'           ; flags as ev_chrgot gives them: no space or digit can be here
        beq .rz
        cmpa #tok_else
        beq .rz
        tsta
.rz     rts
.sn     jmp st_synerr
; the next character past spaces: A, X on it, carry clear for a letter or a digit
.next   inx
        ldaa 0,x
        cmpa #' '
        beq .next
        cmpa #'0'
        bcs .no
        cmpa #'9'
        bls .yes
        cmpa #'A'
        bcs .no
        cmpa #'Z'
        bhi .no
.yes    clc
        rts
.no     sec
        rts
        endc

; ev_simvar: find or create the simple variable named varnam. Returns X = its value.
        code
ev_simvar ldx vartab
.s      cpx arytab
        beq .nf
        ldd 0,x
        subd varnam
        beq .f
        ldab #7
        abx
        bra .s
.f      inx
        inx
        rts
.nf     tst crflag
        bne ev_mkvar
        ldx #ev_zero5
        rts
; ev_mkvar: create simple variable varnam (value zero) at arytab; arrays move up 7 bytes.
ev_mkvar ldd #7
        bsr ev_getspace
        ldd arytab
        std mvsrc
        addd #7
        std mvdst
        ldd strend
        subd arytab
        std mvcnt
        jsr pg_moveup
        ldd strend
        addd #7
        std strend
        ldx arytab
        ldd arytab
        addd #7
        std arytab
        ldd varnam
        std 0,x
        inx
        inx
        clr 0,x
        clr 1,x
        clr 2,x
        clr 3,x
        clr 4,x
        rts
ev_zero5 db 0,0,0,0,0

; ev_getspace: make sure D more bytes fit between strend and fretop (collecting garbage
; strings if needed), else OUT OF MEMORY. Keeps X. Clobbers A, B.
        code
ev_getspace pshx
        addd strend
        bcs .om
        std zp_t4
        subd fretop
        bcs .ok
        pshx
        jsr sr_gc
        pulx
        ldd zp_t4
        subd fretop
        bcc .om
.ok     pulx
        rts
.om     jmp st_omerr

; ev_array: txtptr at '(' after an array's name (varnam, valtyp set). Returns X = the element.
        code
ev_array ldx varnam
        pshx
        ldaa valtyp
        psha
        ldaa dimflg
        psha
        clr dimflg
        clra                ; subscript count
        psha
.sub    jsr ev_chrget
        jsr ev_frmnum
        jsr fp_to_int16
        tsta
        bmi .fc             ; a negative subscript, or one past 32767
        std zp_t0
        pula
        inca
        ldx zp_t0
        pshx
        psha
        jsr ev_chrgot
        cmpa #','
        beq .sub
        jsr ev_chkclos
        pula
        staa zp_u0          ; count n
        tsx
        tab
        aslb
        abx                 ; X -> dimflg saved, then valtyp, name
        ldaa 0,x
        staa dimflg
        ldaa 1,x
        staa valtyp
        ldd 2,x
        std varnam
        ; find the array
        ldx arytab
.f      cpx strend
        beq .new
        ldd 0,x
        subd varnam
        beq .got
        ldd 2,x
        stx zp_t0
        addd zp_t0
        std zp_t0
        ldx zp_t0
        bra .f
.got    tst dimflg
        bne .dd
        ldaa 4,x
        cmpa zp_u0
        beq .elem
.bs     ldab #err_bs
        jmp st_error
.fc     jmp st_fcerr
.dd     ldab #err_dd
        jmp st_error
.new    bsr ev_mkarr        ; X = the new array
        tst dimflg
        beq .elem
        ; DIM: drop the subscripts and the saved bytes
        ldab zp_u0
        aslb
        addb #4
.drop   ins
        decb
        bne .drop
        clr dimflg
        rts
.elem   stx zp_u1           ; array header
        ldab zp_u0
        aslb
        addb #3
        abx                 ; X -> size of the last dimension (low byte at +1... see below)
        stx zp_u2           ; pointer to the current dimension's size, walking backwards
        ldd #0
        std zp_u3           ; index
.el     tsx
        ldd 0,x             ; next subscript (last one first)
        std zp_t1
        ldx zp_u2
        ldd 0,x
        std zp_t0           ; its dimension size
        ldd zp_t1
        subd zp_t0
        bcc .bs
        ldd zp_u3
        if BASIC8 == 0
        beq .z              ; (the first, the only one of a vector: nothing to multiply)
        endc
        jsr ev_umul16       ; index * size
        bcs .bs
.z      addd zp_t1
        std zp_u3
        ins
        ins
        ldx zp_u2
        dex
        dex
        stx zp_u2
        dec zp_u0
        bne .el
        ins                 ; dimflg, valtyp, name
        ins
        ins
        ins
        ; element address = header + 5 + 2n + index * element size
        ldx zp_u1
        ldab 4,x
        aslb
        addb #5
        abx
        stx zp_t0
        ldd zp_u3
        asld
        tst valtyp
        bne .s3
        asld
        addd zp_u3          ; x 5
        bra .add
.s3     addd zp_u3          ; x 3
.add    addd zp_t0
        std zp_t0
        ldx zp_t0
        rts

; ev_mkarr: create the array varnam at strend with the zp_u0 subscripts on the stack (above the
; caller's return address and this routine's): each dimension is subscript + 1 with DIM,
; 11 otherwise. Returns X = its header. Errors: OUT OF MEMORY, BAD SUBSCRIPT.
        code
ev_mkarr ldx strend
        stx zp_u1
        ldab zp_u0
        aslb
        addb #5
        clra
        std zp_t2           ; header size
        jsr ev_getspace
        ldx zp_u1
        ldd varnam
        std 0,x
        ldaa zp_u0
        staa 4,x
        ; dimensions: the subscripts sit at 4,s.. (last first); dimension i at 5+2(i-1)
        ldab zp_u0
        aslb
        addb #3
        abx
        stx zp_t3           ; last dimension's slot
        tsx
        inx
        inx                 ; skip the return address
        stx zp_t1
        ldd #1
        std zp_u2           ; element count
        ldaa zp_u0
        staa zp_u3
.d      ldx zp_t1
        ldd 0,x
        inx
        inx
        stx zp_t1
        tst dimflg
        beq .auto
        addd #1
        bra .st
.auto   ldd #11
.st     ldx zp_t3
        std 0,x
        dex
        dex
        stx zp_t3
        std zp_t0
        ldd zp_u2
        bsr ev_umul16
        bcs .om
        std zp_u2
        dec zp_u3
        bne .d
        ; total size = header + count * (5 or 3)
        ldd zp_u2
        asld
        bcs .om
        tst valtyp
        bne .e3
        asld
        bcs .om
.e3     addd zp_u2
        bcs .om
        addd zp_t2
        bcs .om
        std zp_t0
        jsr ev_getspace
        ldx zp_u1
        ldd zp_t0
        std 2,x
        addd zp_u1
        std strend
        ; clear the elements
        ldab 4,x
        aslb
        addb #5
        abx
.clr    cpx strend
        beq .r
        clr 0,x
        inx
        bra .clr
.r      ldx zp_u1
        rts
.om     jmp st_omerr

; ev_umul16: D = D * zp_t0 (unsigned 16 bits), carry set on overflow. Clobbers mula, mulr.
        code
ev_umul16 std mula
        tsta
        beq .a0
        tst zp_t0
        bne .ovf            ; both high bytes nonzero
.a0     ldaa mula
        ldab zp_t0+1
        mul
        std mulr
        ldaa mula+1
        ldab zp_t0
        mul
        addd mulr
        tsta
        bne .ovf
        stab mulr
        ldaa mula+1
        ldab zp_t0+1
        mul
        adda mulr
        bcs .ovf
        rts
.ovf    sec
        rts
