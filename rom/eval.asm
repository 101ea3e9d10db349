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

; chrget: advance txtptr and read the character there, skipping spaces.
; chrgot: read the character at txtptr, skipping spaces.
; Return A = the character, X = txtptr, Z set at the end of a statement (0, ':' or ELSE), carry
; set for a digit. Keep B.
        code
chrget  ldx txtptr
        inx
        stx txtptr
chrgot  ldx txtptr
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

; synchr: the current character must be A (else SYNTAX ERROR); move past it.
; Returns as chrget. Keeps B.
synchr  pshx
        ldx txtptr
        cmpa 0,x
        pulx
        bne synerr2
        bra chrget
synerr2 jmp synerr

; chkopen / chkclose / chkcomma: the current character must be '(' / ')' / ','.
chkopen ldaa #'('
        bra synchr
chkclos ldaa #')'
        bra synchr
chkcomm ldaa #','
        bra synchr

; isalpha: carry clear when A is a letter A-Z. Keeps A, B, X.
        code
isalpha cmpa #'A'
        bcs .no
        cmpa #'Z'+1
        bcc .no2
        clc
        rts
.no2    sec
.no     rts

; frmnum: evaluate a numeric expression (else TYPE MISMATCH). frmevl: any expression.
; Start at the current character; end with txtptr on the first character after it.
; Result in FAC or strdsc, type in valtyp. Clobber A, B, X and the scratch words.
frmnum  bsr frmevl
chknum  tst valtyp
        bne tmerr2
        rts
chkstr  tst valtyp
        beq tmerr2
        rts
tmerr2  jmp tmerr

frmevl  clrb

; eval: evaluate operators of precedence above B (see optab) and their operands.
        code
eval    tsx
        cpx #stklim
        bcc *+5
        jmp .deep
        pshb                ; the floor, at 0,x below
        jsr term
        if BASIC8
.loop   bsr chrgot
        beq .end            ; end of statement: the usual case, no table scan
        else
.loop   ldx txtptr          ; (chrgot only for a space: the end of a statement, 0, ':' or
        ldaa 0,x            ; ELSE, finds no operator below)
        cmpa #' '
        bne .lc
        bsr chrgot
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
        ldx #opmap
        abx
        ldaa 0,x
        if BASIC8
        bne .got
        else
        beq .none
        ldab opprc-opmap,x  ; its precedence, from the table beside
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
        ldx #prectab-1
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
        jsr chrget
        bra .rl
.take   jsr chrget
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
        jsr eval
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
        bsr applyn
        jmp .loop
.lstr   pulx
        tst valtyp
        beq .tm
        jsr applys
        jmp .loop
.done   ins
        rts
.deep   ldab #err_st
        jmp error
.tm     jmp tmerr

; opmap: the operator id of the characters $2A-$3E (0: none); ids 1-7 are + - * / ^ AND OR,
; relations are gathered into a mask (1 <, 2 =, 4 >) added to $10. prectab: the precedence of
; ids 1-7 (relations have 4).
opmap   db 3,1,0,2,0,4, 0,0,0,0,0,0,0,0,0,0, 0,0, $11,$12,$14
prectab db 5,5,6,6,8,2,1
        if BASIC8 == 0
opprc   db 6,5,0,5,0,6, 0,0,0,0,0,0,0,0,0,0, 0,0, 4,4,4   ; opmap's precedences
        endc

; applyn: FAC = ARG (op opid) FAC for numbers.
        code
applyn  ldaa opid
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
        jsr toint           ; AND, OR on 16-bit integers
        std t3
        jsr fp_arg_to_fac
        jsr toint
        psha
        ldaa opid
        cmpa #6
        pula
        bne .or
        anda t3
        andb t3+1
        jmp fp_from_int16
.or     oraa t3
        orab t3+1
        jmp fp_from_int16
.rel    jsr fp_cmp          ; $FF ARG < FAC, 0 equal, 1 ARG > FAC
; relres: A = comparison result as fp_cmp gives it; FAC = -1 when the relation in opid holds.
relres  ldab #2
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

; term: one operand: a number, a string literal, a variable, a function, (expression), or
; unary -, + or NOT applied to one.
        code
        if BASIC8
term    clr valtyp
        jsr chrgot
        bcs .num
        cmpa #'A'           ; a variable: the most frequent operand
        bcs .nv
        cmpa #'Z'
        bls .var
        else
term    clr valtyp
        ldx txtptr          ; (chrgot only for a space)
        ldaa 0,x
        cmpa #' '
        bne .t1
        jsr chrgot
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
.nf     jmp synerr
.var    clr crflag
        jsr ptrget
        tst valtyp
        bne .sv
        jmp fp_load_fac
.sv     stx strdsc
        rts
        if BASIC8 == 0
.sn     jmp synerr
        endc
        if BASIC8
.num    ldx txtptr
        jsr fp_from_string
        bcc .got
        bsr skipdot         ; no digit: a lone point is 0 too
.got    stx txtptr
        rts
        else
.num    jmp numlit
        endc
.str    jmp strlit
.plus   jsr chrget
        jmp term
.neg    jsr chrget
        ldab #7
        jsr eval
        jsr chknum
        jmp fp_neg
.not    jsr chrget
        ldab #3
        jsr eval
        jsr chknum
        bsr toint
        coma
        comb
        jmp fp_from_int16
.par    jsr chrget
        jsr frmevl
        jmp chkclos
        if BASIC8
.fn     jmp naerr
        else
.fn     jmp fncall
        endc
.func   suba #tok_firstfn
        asla
        tab
        ldx #fntab
        abx
        ldx 0,x
        pshx
        jmp chrget          ; the function starts at the character after its token


; toint: D = INT(FAC) for AND, OR and NOT, which must lie in -32768..32767, else
; ILLEGAL QUANTITY. Clobbers A, B, X.
        code
toint   jsr fp_to_int16
        tsta
        bpl .r
        tst fp_fac_sign     ; a pattern above $7FFF from a positive number is out of range
        bne .r
        jmp fcerr
.r      rts

; skipdot: X on a number without digits (a lone point, with or without an exponent): returns
; X past it; X unchanged when there is no point. Keeps B.
        code
        if BASIC8               ; (shorter: any signs and digits after the E are passed over)
skipdot ldaa 0,x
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
skipdot ldaa 0,x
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

; parnum: "(" numeric expression ")". parstr: the same for a string.
parnum  jsr chkopen
        jsr frmnum
        jmp chkclos
parstr  jsr chkopen
        jsr frmevl
        jsr chkstr
        jmp chkclos

; getint: numeric expression -> D (fp_to_int16 rules). getbyte: -> B (0-255).
getint  jsr frmnum
        jmp fp_to_int16
getbyte jsr frmnum
        jmp fp_to_uint8

; --- Variables -------------------------------------------------------------------------------

; ptrget: read a variable name at the current character, with '$' and subscripts if present.
; Returns X = address of its value, valtyp set, txtptr after the name. A missing simple
; variable is created when crflag is nonzero; otherwise X points at a zero value. Arrays are
; created with 11 elements per dimension when first used (or by DIM, dimflg set).
; Clobbers A, B, the scratch words.
        code
        if BASIC8
ptrget  bsr ptrname
        else
ptrget  ldx txtptr          ; a one-letter number variable, the most frequent: straight on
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
        andb #7             ; clearv forgets them all)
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
        jsr simvar          ; X = the value
        pulb
        cpx #zero5          ; not there and not created: nothing to remember
        beq .r
        stx t0
        ldaa varnam
        ldx #varcl
        abx
        staa 0,x
        aslb
        ldx #varca
        abx
        ldd t0
        std 0,x
        ldx t0
.r      rts
.gen    bsr ptrname
        endc
        cmpa #'('
        bne simvar
        jmp array

; ptrname: read a variable name into varnam and its type into valtyp. Returns A = the
; character after it (chrgot). Errors: SYNTAX ERROR when no letter is there.
        code
        if BASIC8               ; (shorter: through chrget)
ptrname clr valtyp
        jsr chrgot
        jsr isalpha
        bcs .sn
        staa varnam
        clr varnam+1
        jsr chrget
        bcs .two
        jsr isalpha
        bcs .end
.two    staa varnam+1
.more   jsr chrget
        bcs .more
        jsr isalpha
        bcc .more
.end    cmpa #'$'
        bne .r
        ldab varnam+1
        orab #$80
        stab varnam+1
        com valtyp
        jmp chrget
.r      rts
.sn     jmp synerr
        else
ptrname clr valtyp
        jsr chrgot          ; X = txtptr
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
        orab #$80
        stab varnam+1
        com valtyp
        jmp chrget
.r      cmpa #':'           ; flags as chrgot gives them: no space or digit can be here
        beq .rz
        cmpa #tok_else
        beq .rz
        tsta
.rz     rts
.sn     jmp synerr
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

; simvar: find or create the simple variable named varnam. Returns X = its value.
        code
simvar  ldx vartab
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
        bne mkvar
        ldx #zero5
        rts
; mkvar: create simple variable varnam (value zero) at arytab; arrays move up 7 bytes.
mkvar   ldd #7
        bsr getspace
        ldd arytab
        std mvsrc
        addd #7
        std mvdst
        ldd strend
        subd arytab
        std mvcnt
        jsr moveup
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
zero5   db 0,0,0,0,0

; getspace: make sure D more bytes fit between strend and fretop (collecting garbage
; strings if needed), else OUT OF MEMORY. Keeps X. Clobbers A, B.
        code
getspace pshx
        addd strend
        bcs .om
        std t4
        subd fretop
        bcs .ok
        pshx
        jsr gc
        pulx
        ldd t4
        subd fretop
        bcc .om
.ok     pulx
        rts
.om     jmp omerr

; array: txtptr at '(' after an array's name (varnam, valtyp set). Returns X = the element.
        code
array   ldx varnam
        pshx
        ldaa valtyp
        psha
        ldaa dimflg
        psha
        clr dimflg
        clra                ; subscript count
        psha
.sub    jsr chrget
        jsr frmnum
        jsr fp_to_int16
        tsta
        bmi .fc             ; a negative subscript, or one past 32767
        std t0
        pula
        inca
        ldx t0
        pshx
        psha
        jsr chrgot
        cmpa #','
        beq .sub
        jsr chkclos
        pula
        staa u0             ; count n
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
        stx t0
        addd t0
        std t0
        ldx t0
        bra .f
.got    tst dimflg
        bne .dd
        ldaa 4,x
        cmpa u0
        bne .bs
        bra .elem
.bs     ldab #err_bs
        jmp error
.fc     jmp fcerr
.dd     ldab #err_dd
        jmp error
.new    bsr mkarr           ; X = the new array
        tst dimflg
        beq .elem
        ; DIM: drop the subscripts and the saved bytes
        ldab u0
        aslb
        addb #4
.drop   ins
        decb
        bne .drop
        clr dimflg
        rts
.elem   stx u1              ; array header
        ldab u0
        aslb
        addb #3
        abx                 ; X -> size of the last dimension (low byte at +1... see below)
        stx u2              ; pointer to the current dimension's size, walking backwards
        ldd #0
        std u3              ; index
.el     tsx
        ldd 0,x             ; next subscript (last one first)
        std t1
        ldx u2
        ldd 0,x
        std t0              ; its dimension size
        ldd t1
        subd t0
        bcc .bs
        ldd u3
        if BASIC8 == 0
        beq .z              ; (the first, the only one of a vector: nothing to multiply)
        endc
        jsr umul16          ; index * size
        bcs .bs
.z      addd t1
        std u3
        ins
        ins
        ldx u2
        dex
        dex
        stx u2
        dec u0
        bne .el
        ins                 ; dimflg, valtyp, name
        ins
        ins
        ins
        ; element address = header + 5 + 2n + index * element size
        ldx u1
        ldab 4,x
        aslb
        addb #5
        abx
        stx t0
        ldd u3
        asld
        tst valtyp
        bne .s3
        asld
        addd u3             ; x 5
        bra .add
.s3     addd u3             ; x 3
.add    addd t0
        std t0
        ldx t0
        rts

; mkarr: create the array varnam at strend with the u0 subscripts on the stack (above the
; caller's return address and this routine's): each dimension is subscript + 1 with DIM,
; 11 otherwise. Returns X = its header. Errors: OUT OF MEMORY, BAD SUBSCRIPT.
        code
mkarr   ldx strend
        stx u1
        ldab u0
        aslb
        addb #5
        clra
        std t2              ; header size
        jsr getspace
        ldx u1
        ldd varnam
        std 0,x
        ldaa u0
        staa 4,x
        ; dimensions: the subscripts sit at 4,s.. (last first); dimension i at 5+2(i-1)
        ldab u0
        aslb
        addb #3
        abx
        stx t3              ; last dimension's slot
        tsx
        inx
        inx                 ; skip the return address
        stx t1
        ldd #1
        std u2              ; element count
        ldaa u0
        staa u3
.d      ldx t1
        ldd 0,x
        inx
        inx
        stx t1
        tst dimflg
        beq .auto
        addd #1
        bra .st
.auto   ldd #11
.st     ldx t3
        std 0,x
        dex
        dex
        stx t3
        std t0
        ldd u2
        bsr umul16
        bcs .om
        std u2
        dec u3
        bne .d
        ; total size = header + count * (5 or 3)
        ldd u2
        asld
        bcs .om
        tst valtyp
        bne .e3
        asld
        bcs .om
.e3     addd u2
        bcs .om
        addd t2
        bcs .om
        std t0
        jsr getspace
        ldx u1
        ldd t0
        std 2,x
        addd u1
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
.r      ldx u1
        rts
.om     jmp omerr

; umul16: D = D * t0 (unsigned 16 bits), carry set on overflow. Clobbers mula, mulr.
        code
umul16  std mula
        tsta
        beq .a0
        tst t0
        bne .ovf            ; both high bytes nonzero
.a0     ldaa mula
        ldab t0+1
        mul
        std mulr
        ldaa mula+1
        ldab t0
        mul
        addd mulr
        tsta
        bne .ovf
        stab mulr
        ldaa mula+1
        ldab t0+1
        mul
        adda mulr
        bcs .ovf
        rts
.ovf    sec
        rts
