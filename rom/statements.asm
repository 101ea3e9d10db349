; Start-up, the command loop, the run loop, errors and the statements. The statement handlers
; (st_*) are entered from dostmt with chrget done past their keyword (A = the next character,
; its flags); they leave txtptr at the end of their statement and clobber A, B, X and the
; scratch words.

; start: the reset handler's work. A cold start (RAM not yet marked by `warm`) finds the top of
; RAM, clears the screen and shows the banner and the free memory; a warm start (the reset
; button) keeps the program and variables and returns to the prompt.
        code
        if BASIC8 == 0          ; the 8 KB BASIC's cold and warm starts are its entry points
start   lds #stktop
        clr io_kstat
        clr io_key
        clr keyflg
        ldx warm
        cpx #$A55A
        beq warmst
        endc
        if BASIC8               ; 16 KB or 32 KB: unmapped reads give 0
cold    ldx #$4000
        ldaa #$55
        staa 0,x
        cmpa 0,x
        bne .top
        clr 0,x
        ldx #$8000
        else
cold    ldx #ctlbase        ; probe RAM a page at a time
.pr     ldaa #$55
        staa 0,x
        cmpa 0,x
        bne .top
        ldaa #$AA
        staa 0,x
        cmpa 0,x
        bne .top
        clr 0,x
        stx t0
        inc t0              ; next page
        ldx t0
        cpx #$8000
        bne .pr
        endc
.top    stx memsiz          ; the first page that does not answer
        if BASIC8 == 0          ; (no USR in the 8 KB BASIC)
        ldx #intro
        stx usrvec
        endc
        jsr newprg
        ldx #$A55A
        stx warm
        jsr clrscr
        ldx #banner
        jsr outstr
        ldd memsiz
        subd vartab
        jsr outnum
        jsr outinl
        asc " BYTES FREE"
        db 13
        db 0
        bra ready

; warmst: back to the prompt keeping the program: Esc in the editor, NMI, the reset button.
warmst  lds #stktop
        if BASIC8 == 0          ; the monitor looks after the keyboard
        clr io_kstat
        clr io_key
        clr keyflg
        endc
        clr tpdir
        if BASIC8 == 0          ; the 8 KB BASIC comes back from the monitor: what it showed
        jsr clrscr              ; stays on the screen
        endc
        bra ready

        if BASIC8
banner  asc "KELVANE 8K BASIC 1.0"
        else
banner  asc "MARBECK III  KELVANE BASIC 1.0"
        endc
        db 13
        db 0

        if BASIC8 == 0
; intro: what USR calls until a program sets its address at $00FA.
intro   jmp fcerr
        endc

; ready: print READY and read lines from the keyboard: a numbered line goes into the program,
; any other is run at once.
        code
ready   lds #stktop
        bsr resetrun
        jsr freshl
        jsr outinl
        asc "READY"
        db 13
        db 0
main    lds #stktop
        cli
        jsr getline
        bcs ready           ; Esc: back to the prompt
        ldd tick            ; the typing's timing stirs the random numbers
        jsr fp_rnd_seed_from_d
        jsr crunch
        ldx #buf-1
        stx txtptr
        jsr chrget
        bcs .num
        tsta
        beq main
        bra direct
.num    jsr linget
        ldx txtptr          ; the text after the number, spaces skipped
.sp     ldaa 0,x
        cmpa #' '
        bne .ins
        inx
        bra .sp
.ins    jsr insline
        if BASIC8 == 0          ; (clearv has done it)
        ldx #0
        stx oldtxt
        endc
        bra main
direct  ldx #$FFFF
        stx curlin
        ldx #buf-1
        stx txtptr
        if BASIC8 == 0          ; (only a break in INPUT goes back to it)
        stx stmptr
        endc
        jsr chrget
        beq .e              ; an empty statement: the run loop passes over it
        jsr dostmt
.e      bra newstt

; resetrun: empty the temporaries, back to direct mode. The control stack stays: CONT goes on
; inside the loops and subroutines a break left. Clobbers X.
resetrun ldx #tempst
        stx tmpidx
        ldx #$FFFF
        stx curlin
        clr crflag
        clr dimflg
        rts

; clearv: forget all variables and strings, RESTORE; CONT is no longer possible. Clobbers X.
clearv  ldx #0
        stx oldtxt
        if BASIC8 == 0
        stx jkey            ; the program may have changed: its lines with it
        endc
        ldx vartab
        stx arytab
        stx strend
        ldx memsiz
        stx fretop
        ldx txttab
        dex
        stx datptr
        ldx #ctlbase
        stx ctlsp
        ldx #tempst
        stx tmpidx
        if BASIC8 == 0          ; the variables are gone: so is what ptrget remembers of them
        ldx #0
        stx varcl
        stx varcl+2
        stx varcl+4
        stx varcl+6
        endc
        rts

; --- The run loop -----------------------------------------------------------------------------
; newstt: run statements from txtptr (on the ':' or the zero ending the last one) until the
; end of the direct line or of the program. Esc breaks.
        code
        if BASIC8
newstt  bra .key            ; the monitor's key check is quick enough
        else
newstt  ldaa io_key          ; a key not yet taken (see strobe)
        bne .key
        ldaa keyflg         ; (loads: quicker than tst here)
        bmi .key
        endc
.go     ldx #tempst
        stx tmpidx
        ldx txtptr
        ldaa 0,x
        beq eol
        cmpa #':'
        beq .stmt
        cmpa #tok_else
        beq .else
        jmp synerr
.stmt   = *
        if BASIC8 == 0          ; (only a break in INPUT goes back to it)
        stx stmptr
        endc
        jsr chrget
        beq newstt
        bsr dostmt
        bra newstt
.else   jsr skipln
        bra newstt
.key    jsr escchk
        tsta
        beq .go
        jmp break
; eol: at the zero ending a line: on to the next program line.
eol     cpx #progbase-1
        bcs .dir            ; the direct line is done
        ldd 1,x
        beq endprg
        ldd 3,x
        std curlin
        ldab #4
        abx
        stx txtptr
        if BASIC8 == 0          ; (only a break in INPUT goes back to it)
        stx stmptr
        endc
        jsr chrget
        beq newstt
        bsr dostmt
        bra newstt
.dir    jmp ready
endprg  jsr savecont
        jmp ready

; dostmt: run one statement. Takes A = its first character (chrget flags).
        code
dostmt  tsta
        bpl .let
        if BASIC8
        cmpa #tok_mon
        bne .tab
        ldx #st_mon
        bra .go
.tab    = *
        endc
        cmpa #tok_lastst
        bhi .sn
        suba #$80
        asla
        tab
        ldx #stmtab
        abx
        ldx 0,x
.go     pshx
        jmp chrget          ; the statement starts after its keyword
.let    jsr isalpha
        bcs .sn
        jmp st_let
.sn     bra synerr

stmtab  dw st_end, st_for, st_next, st_data, st_input, st_dim, st_read, st_let
        dw st_goto, st_run, st_if, st_restore, st_gosub, st_return, st_rem, st_stop
        if BASIC8
        dw st_on, naerr, st_poke, st_print, st_cont, st_list, st_clear, st_new
        else
        dw st_on, st_def, st_poke, st_print, st_cont, st_list, st_clear, st_new
        endc
        dw st_cls, st_csave, st_cload, st_else

; skipln: move txtptr to the zero ending the line (REM, ELSE, IF that fails). Keeps B.
        code
st_rem = *
st_else = *
skipln  ldx txtptr
.l      tst 0,x
        beq .r
        inx
        bra .l
.r      stx txtptr
        rts

; skipst: move txtptr to the end of the statement (':' or zero outside quotes). Keeps B.
        code
st_data = *
skipst  ldx txtptr
.l      ldaa 0,x
        beq .r
        cmpa #':'
        beq .r
        inx
        cmpa #'"'
        bne .l
.q      ldaa 0,x
        beq .r
        inx
        cmpa #'"'
        bne .q
        bra .l
.r      stx txtptr
        rts

; --- Errors and breaks ------------------------------------------------------------------------
; (each $8C, the opcode of cpx immediate, passes over the next entry's ldab)
fp_err_ov = *
ovferr  ldab #err_ov
        db $8C
fp_err_div0 = *
dzerr   ldab #err_dz
        db $8C
fp_err_fc = *
fcerr   ldab #err_fc
        db $8C
synerr  ldab #err_sn
        db $8C
tmerr   ldab #err_tm
        db $8C
omerr   ldab #err_om
        db $8C
iderr   ldab #err_id
        db $8C
        if BASIC8
naerr   ldab #err_na
        db $8C
        endc
ulerr   ldab #err_ul

; error: report error B ("?TEXT" and " IN line" when a program runs) and return to the
; prompt. The program and the variables stay as they are; CONT is no longer possible.
        code
error   lds #stktop
        ldx #0
        stx oldtxt
        ldx #ctlbase
        stx ctlsp
        jsr freshl
        ldaa #'?'
        jsr outch
        ldx #errtab
        if BASIC8               ; a two-letter code, then ERROR
        aslb
        abx
        ldaa 0,x
        jsr outch
        ldaa 1,x
        jsr outch
        else
        tstb
        beq .p
.s      ldaa 0,x
        inx
        tsta
        bne .s
        decb
        bne .s
.p      jsr outstr
        endc
        jsr outinl          ; every message ends the same way: ?NAME ERROR (IN n)
        asc " ERROR"
        db 0
        bsr inline
        jsr crlf
        jmp ready

; inline: print " IN n" when a program line runs. Clobbers A, B, X, t0, t1.
        code
inline  ldd curlin
        cmpa #$FF
        bne .p
        cmpb #$FF
        beq .r
.p      jsr outinl
        asc " IN "
        db 0
        ldd curlin
        jmp outnum
.r      rts

        if BASIC8
errtab  asc "NFSNRGODFCOVOMULBSDD/0IDTMOSLSSTCNUFTCTENL"
        asc "NA"                    ; not in the 8 KB BASIC
        asc "NTTP"
        else
errtab  asc "NEXT WITHOUT FOR"
        db 0
        asc "SYNTAX"
        db 0
        asc "RETURN WITHOUT GOSUB"
        db 0
        asc "OUT OF DATA"
        db 0
        asc "ILLEGAL QUANTITY"
        db 0
        asc "OVERFLOW"
        db 0
        asc "OUT OF MEMORY"
        db 0
        asc "UNDEFINED LINE"
        db 0
        asc "BAD SUBSCRIPT"
        db 0
        asc "REDIMENSIONED ARRAY"
        db 0
        asc "DIVISION BY ZERO"
        db 0
        asc "ILLEGAL DIRECT"
        db 0
        asc "TYPE MISMATCH"
        db 0
        asc "OUT OF STRING SPACE"
        db 0
        asc "STRING TOO LONG"
        db 0
        asc "FORMULA TOO COMPLEX"
        db 0
        asc "CAN'T CONTINUE"
        db 0
        asc "UNDEFINED FUNCTION"
        db 0
        asc "TAPE CHECK"
        db 0
        asc "END OF TAPE"
        db 0
        asc "NAME TOO LONG"
        db 0
        db 0                        ; (NA: every keyword is there)
        asc "NO TAPE"
        db 0
        asc "TAPE PROTECTED"
        db 0
        endc

; savecont: remember where the program stopped, for CONT (only when a program line runs).
        code
savecont = *
        if BASIC8 == 0
        clr contmd
        endc
        ldx txtptr
        cpx #progbase-1
        bcc .ok
        ldx #0
.ok     stx oldtxt
        ldx curlin
        stx oldlin
        rts

; break: Esc while running, STOP: "BREAK IN n" and back to the prompt; CONT goes on.
break   bsr savecont
break_list = *
        jsr freshl
        jsr outinl
        asc "BREAK"
        db 0
        jsr inline
        jsr crlf
        jmp ready
        if BASIC8
; breakin: Esc while INPUT waits: a break that CONT cannot go on from.
breakin ldx #0
        stx oldtxt
        bra break_list
        else
; breakin: Esc while INPUT waits: CONT asks again.
breakin bsr inpcont
        bra break_list
; inpcont: CONT is to start the statement (an INPUT) over.
inpcont bsr savecont
        ldx stmptr
        stx oldtxt
        ldaa #1
        staa contmd
        rts
        endc
        if BASIC8 == 0          ; the monitor owns SWI in the 8 KB configuration
swi_break = *
        lds #stktop
        ldx #0
        stx oldtxt
        bra break_list
        endc

; --- Statements -------------------------------------------------------------------------------

; END: stop; CONT goes on after it. STOP: the same with BREAK IN n.
st_end     bsr savecont
        jmp ready
st_stop    bra break

; CONT: go on where the program stopped.
        code
st_cont    ldx oldtxt
        beq .cn
        ldx ctlsp           ; drop the loops and GOSUBs typed in direct mode since the break
.drop   cpx #ctlbase
        beq .go
        ldab #forsize
        ldaa 0,x
        cmpa #frm_for
        bne .gs
        ldaa 15,x           ; a FOR's text position
        bra .where
.gs     ldab #gosubsize
        ldaa 3,x            ; a GOSUB's
.where  cmpa #progbase>>8
        bcc .go             ; in the program: keep it and what lies under it
        abx
        stx ctlsp
        bra .drop
.go     ldx oldtxt
        stx txtptr
        ldx oldlin
        stx curlin
        lds #stktop
        if BASIC8 == 0
        tst contmd
        bne .again
        endc
        jmp newstt
        if BASIC8 == 0
.again  clr contmd
        jsr chrget
        jsr dostmt
        jmp newstt
        endc
.cn     ldab #err_cn
        jmp error

; NEW: forget the program.
st_new     lds #stktop
        jsr newprg
        if BASIC8 == 0          ; (clearv has done it)
        ldx #0
        stx oldtxt
        endc
        jmp ready

; CLEAR [n]: forget the variables (n, the old string space size, is accepted and ignored:
; strings use all free memory).
        code
st_clear   beq .c
        jsr frmnum
.c      = *
        if BASIC8 == 0          ; (clearv has done it)
        ldx #0
        stx oldtxt
        endc
        jmp clearv

; RUN [n]: clear the variables and run from the first line or from line n.
        code
st_run     jsr clearv
        if BASIC8 == 0          ; (clearv has done it)
        ldx #0
        stx oldtxt
        endc
        jsr chrgot
        beq .first
        jsr linget
        bsr golin
        bra .go
.first  ldx txttab
        dex
        stx txtptr
.go     lds #stktop
        jmp newstt

; CLS: clear the screen.
st_cls     jmp clrscr

; GOTO n.
        if BASIC8
st_goto    jsr linget
        else
st_goto    ldx txtptr       ; (on the digits: dostmt has passed the spaces)
        jsr linrx
        dex
        stx txtptr
        rts
        endc
; golin: txtptr to just before line lineno (so the run loop enters it). UNDEFINED LINE else.
; lnfind (14 KB BASIC): X = line lineno itself, txtptr unchanged.
        code
golin   = *
        if BASIC8 == 0
        bsr lnfind
        dex
        stx txtptr
        rts
lnfind  = *
        endc
        ldd lineno
        if BASIC8 == 0
        subd curlin         ; a later line than this one: searched from the next one on
        bls .all            ; (an earlier one, or in direct mode: from the first)
        ldx txtptr
.z      ldaa 0,x
        inx
        tsta
        bne .z
        ldd lineno
        jsr findfrom
        bra .chk
.all    ldd lineno
        endc
        jsr findline
.chk    bne .ul
        if BASIC8
        dex
        stx txtptr
        endc
        rts
.ul     jmp ulerr

        if BASIC8 == 0
; linref: the line number at txtptr (as linget; linrx: with X = txtptr on its digits) and X = the line it names (as lnfind), txtptr
; past the number. The last one read from the program is remembered where it stands: a GOTO
; or THEN n in a loop reads its number and searches the line once (clearv forgets it).
linref  jsr chrgot          ; X = where the digits stand
linrx   cpx jkey            ; (the same with X = txtptr, on the digits)
        bne .miss
        ldx jend
        stx txtptr
        ldx jdst
        rts
.miss   pshx
        jsr linget
        bsr lnfind
        pula
        pulb
        cmpa #progbase>>8   ; a typed line is not remembered (the line buffer is reused)
        bcs .r
        std jkey
        stx jdst
        ldd txtptr
        std jend
.r      rts
        endc

; GOSUB n: push the return point, then as GOTO.
        code
st_gosub   jsr linget
gosub2  ldd ctlsp
        subd #gosubsize
        cmpa #ctllim>>8
        bcs .om
        std ctlsp
        ldx ctlsp
        ldaa #frm_gosub
        staa 0,x
        ldd curlin
        std 1,x
        ldd txtptr
        std 3,x
        bra golin
.om     jmp omerr

; RETURN: back after the last GOSUB, dropping the loops opened since.
        code
st_return  ldx ctlsp
.l      cpx #ctlbase
        beq .rg
        ldaa 0,x
        cmpa #frm_gosub
        beq .f
        ldab #forsize
        abx
        bra .l
.f      ldd 1,x
        std curlin
        ldd 3,x
        std txtptr
        ldab #gosubsize
        abx
        stx ctlsp
        rts
.rg     ldab #err_rg
        jmp error

; ON e GOTO/GOSUB n1, n2, ...: the e-th line; nothing when e is 0 or past the list.
        code
st_on      jsr getbyte
        stab u0
        jsr chrgot
        cmpa #tok_goto
        beq .ok
        cmpa #tok_gosub
        bne .sn
.ok     staa u0+1
.n      jsr chrget          ; a line number
        bcc .sn
        dec u0
        beq .this
        jsr linget
        jsr chrgot
        cmpa #','
        beq .n
        rts                 ; past the list: on to the next statement
.this   jsr linget
        jsr skipst          ; the return point is after the whole list
        ldaa u0+1
        cmpa #tok_gosub
        beq gosub2
        jmp golin
.sn     jmp synerr

; IF e THEN n / statements [ELSE n / statements]; IF e GOTO n. IFs may nest on a line, each
; ELSE going with the nearest IF before it that has none yet.
        code
st_if      jsr frmevl
        tst valtyp
        beq .num
        ldx strdsc          ; a string is true when not empty
        jsr freetmp
        ldab 0,x
        bra .tst
.num    jsr fp_test
        tab
.tst    pshb
        jsr chrgot
        cmpa #tok_goto
        beq .ok
        ldaa #tok_then
        jsr synchr
.ok     pulb
        tstb
        beq .false
.true   jsr chrgot
        bcs .line
        jmp dostmt
        if BASIC8
.line   jsr linget
        jmp golin
        else
.line   jsr linrx       ; (chrgot has just been done)
        dex
        stx txtptr
        rts
        endc
.false  clrb                ; look for this IF's ELSE on the rest of the line: an ELSE
        ldx txtptr          ; belongs to the nearest IF before it that has none yet
.f      ldaa 0,x
        beq .none
        inx
        cmpa #'"'
        beq .q
        cmpa #tok_rem
        beq .none
        cmpa #tok_if
        bne .e
        incb
        bra .f
.e      cmpa #tok_else
        bne .f
        tstb
        beq .mine
        decb
        bra .f
.mine   dex
        stx txtptr
        jsr chrget
        bra .true
.q      ldaa 0,x
        beq .none
        inx
        cmpa #'"'
        bne .q
        bra .f
.none   stx txtptr
        jmp skipln

; LET v = e.
        code
st_let     ldaa #1
        staa crflag
        jsr ptrget
        clr crflag
        pshx
        ldaa valtyp
        psha
        ldaa #'='
        jsr synchr
        jsr frmevl
        pula
        pulx
        cmpa valtyp
        bne .tm
; assign: store the value just computed into the variable at X (type already checked).
assign  tst valtyp
        bne .s
        jmp fp_store_fac
.s      jmp strasg
.tm     jmp tmerr

; FOR v = a TO b [STEP c].
        code
st_for     ldaa #1
        staa crflag
        jsr ptrname         ; a simple variable: an array element is refused
        cmpa #'('
        bne .simple
        jmp synerr
.simple jsr simvar
        clr crflag
        tst valtyp
        beq *+5
        jmp .tm
        stx forptr
        pshx
        ldaa #'='
        jsr synchr
        jsr frmnum
        pulx
        pshx
        jsr fp_store_fac
        ldaa #tok_to
        jsr synchr
        jsr frmnum
        des                 ; the limit
        des
        des
        des
        des
        tsx
        jsr fp_store_fac
        jsr chrgot
        cmpa #tok_step
        bne .one
        jsr chrget
        jsr frmnum
        bra .st
.one    ldx #one5
        jsr fp_load_fac
.st     tsx                 ; drop a loop already running on this variable, and those inside
        ldd 5,x
        std forptr
        ldx ctlsp
.l      cpx #ctlbase
        beq .new
        ldaa 0,x
        cmpa #frm_gosub
        beq .new
        ldd 1,x
        subd forptr
        bne .nx
        ldab #forsize
        abx
        stx ctlsp
        bra .new
.nx     ldab #forsize
        abx
        bra .l
.new    ldd ctlsp
        subd #forsize
        cmpa #ctllim>>8
        bcs .om
        std ctlsp
        ldx ctlsp
        ldaa #frm_for
        staa 0,x
        ldd forptr
        std 1,x
        ldd curlin
        std 13,x
        ldd txtptr
        std 15,x
        inx
        inx
        inx
        jsr fp_store_fac    ; the step
        ldx ctlsp           ; the limit, from the processor stack
        ldab #8
        abx
        stx t0
        tsx
        ldab #5
.cp     ldaa 0,x
        inx
        pshx
        ldx t0
        staa 0,x
        inx
        stx t0
        pulx
        decb
        bne .cp
        ins
        ins
        ins
        ins
        ins
        ins                 ; and the variable's address
        ins
        rts
.tm     jmp tmerr
.om     jmp omerr
        if BASIC8 == 0
one5    db $81,0,0,0,0      ; 1 (the 8 KB BASIC takes fp_const_one, see basic8.asm)
        endc

; NEXT [v[, w...]].
        code
st_next    beq .any
.var    jsr ptrget
        stx varptr
        bra .find
.any    ldx #0
        stx varptr
.find   ldx ctlsp
.l      cpx #ctlbase
        beq .nf
        ldaa 0,x
        cmpa #frm_for
        bne .nf
        ldd varptr
        beq .got
        ldd 1,x
        subd varptr
        beq .got
        ldab #forsize
        abx
        bra .l
.nf     ldab #err_nf
        jmp error
.got    stx ctlsp           ; loops inside it are dropped
        stx forptr
        if BASIC8 == 0
        jsr nextq           ; the quick way, when it applies
        ldx forptr
        tsta
        beq .next0
        bmi .done
        bra .loop
.next0  = *
        endc
        ldx 1,x
        stx varptr
        jsr fp_load_fac
        ldx forptr
        inx
        inx
        inx
        jsr fp_load_arg
        jsr fp_add
        ldx varptr
        jsr fp_store_fac
        ldx forptr
        ldab #8
        abx
        jsr fp_load_arg
        jsr fp_cmp          ; limit against the variable
        ldx forptr
        tst 3,x
        beq .zero
        tst 4,x
        bmi .neg
.pos    cmpa #$FF           ; done when limit < variable
        beq .done
        bra .loop
.zero   tsta                ; step 0: done when the variable equals the limit
        beq .done
        bra .loop
.neg    cmpa #1             ; done when limit > variable
        beq .done
.loop   ldd 13,x
        std curlin
        ldd 15,x
        std txtptr
        rts
.done   ldab #forsize
        abx
        stx ctlsp
        jsr chrgot
        cmpa #','
        bne .r
        jsr chrget
        jmp .var
.r      rts

; DIM v(n[,m...])[, ...].
        code
st_dim     ldaa #1
        staa dimflg
        jsr ptrget
        clr dimflg
        jsr chrgot
        cmpa #','
        bne .r
        jsr chrget
        bra st_dim
.r      rts

; POKE a, v.
st_poke    jsr getint
        pshb
        psha
        jsr chkcomm
        jsr getbyte
        pulx
        stab 0,x
        rts

; RESTORE: READ starts again at the first DATA.
st_restore ldx txttab
        dex
        stx datptr
        rts

        if BASIC8 == 0          ; the 8 KB BASIC has no DEF FN
; DEF FNx(v) = e: the function's value records where its expression is and its parameter.
        code
st_def     ldx curlin
        inx
        beq .id
        ldaa #tok_fn
        jsr synchr
        bsr fnname
        ldaa #1
        staa crflag
        jsr simvar
        stx u0
        jsr chkopen
        jsr ptrget          ; the parameter (created now, so calls create nothing)
        tst valtyp
        bne .tm
        jsr chkclos
        ldx u0
        ldd varnam
        std 2,x
        ldaa #'='
        jsr synchr
        ldx txtptr          ; the expression starts at the current character
        dex
        stx t0
        ldx u0
        ldd t0
        std 0,x
        clr crflag
        jmp skipst
.id     jmp iderr
.tm     jmp tmerr

; fnname: read the name after FN into varnam, flagged as a function. Clobbers A, B, X.
        code
fnname  clr crflag
        jsr ptrname
        ldaa varnam
        oraa #$80
        staa varnam
        rts
        endc

; --- PRINT -------------------------------------------------------------------------------------
; PRINT [@ p,] items: expressions side by side or separated by ';' (nothing) and ','
; (next 14-column zone); TAB(n) and SPC(n). A new line at the end unless it ends with ; or ,.
        code
st_print   beq .nl
.item   = *
        if BASIC8 == 0          ; (the 8 KB BASIC sees Esc between statements)
        tst io_key          ; Esc stops even a PRINT that does not end
        beq *+5
        jmp .key
        tst keyflg
        bpl *+5
        jmp .key
        endc
.it     cmpa #','
        beq .comma
        cmpa #';'
        beq .semi
        cmpa #'@'
        if BASIC8
        bne *+5
        jmp naerr           ; no cursor to place on a teletype
        else
        beq .at
        endc
        cmpa #tok_tab
        beq .tab
        cmpa #tok_spc
        if BASIC8               ; (near enough for a branch there)
        beq .spc
        else
        bne *+5
        jmp .spc
        endc
        jsr frmevl
        tst valtyp
        bne .str
        jsr fp_to_string
        jsr outstr
        jsr outspc
        bra .next
.str    ldx strdsc
        jsr freetmp
        jsr outdsc
.next   jsr chrgot
        bne .item
.nl     jmp crlf
.semi   jsr chrget
        bne .item
        rts
.comma  jsr column
        cmpa #56
        bcs .zone
        jsr crlf
        bra .semi
.zone   jsr outspc
        jsr column
.z      suba #14
        beq .semi
        bcc .z
        bra .zone
        if BASIC8 == 0
.at     jsr chrget
        jsr getint
        cmpa #4
        bcc .fc
        std cursor
        clr wrapped
        jsr chrgot
        beq .r0
        cmpa #','
        beq .semi
        cmpa #';'
        beq .semi
        jmp .item
.r0     rts
.fc     jmp fcerr
        endc
.tab    jsr chrget
        jsr getbyte
        jsr chkclos
        stab t0
        jsr column
        cmpa t0
        bcc .tsn
        jsr outspc
        jsr column
.tl     cmpa t0
        bcc .tsn
        jsr outspc
        inca
        bra .tl
.spc    jsr chrget
        jsr getbyte
        jsr chkclos
        tstb
        beq .tsn
.sl     jsr outspc
        decb
        bne .sl
.tsn    jsr chrgot          ; like ; and , a TAB( or SPC( at the end keeps the line going
        beq .r1
        jmp .item
.r1     rts

        if BASIC8 == 0
.key    psha
        jsr escchk
        tsta
        beq .nokey
        jmp breakin         ; CONT prints the statement again
.nokey  pula
        jmp .it
        endc

; outdsc: print the string described at X. Clobbers A, B, X.
        code
outdsc  ldab 0,x
        beq .r
        ldx 1,x
.l      ldaa 0,x
        inx
        jsr outch
        decb
        bne .l
.r      rts

; --- INPUT and READ ----------------------------------------------------------------------------
; INPUT ["prompt";] v[, v...]: ask with "? " and read typed values, separated by commas; "??"
; asks for more, a bad number gives ?REDO FROM START and asks again, values left over give
; ?EXTRA IGNORED. Esc breaks (CONT asks again).
        code
st_input   ldx curlin
        inx
        bne .run
        jmp iderr
.run    ldx txtptr
        stx inpst           ; REDO starts the statement over, prompt included
        tsx
        stx inpsp           ; with this stack
inpagn  jsr chrgot
        cmpa #'"'
        bne .np
        jsr strlit
        ldaa #';'           ; (a wrong separator stops before anything is shown)
        jsr synchr
        ldx strdsc
        jsr freetmp
        bsr outdsc
.np     jsr outinl
        asc "? "
        db 0
        clr rdflag
        bsr inline2
        bsr getvals
        ldx savtxt
        tst 0,x             ; what is left of the answer ("5,6" or "5:6" for one value)
        beq .r
        jsr outinl
        if BASIC8
        asc "?EXTRA"
        else
        asc "?EXTRA IGNORED"
        endc
        db 13
        db 0
.r      rts
; inline2: read an answer line; the answer is read from savtxt. Return alone stops the
; program there, as END would (CONT asks again; the 8 KB BASIC cannot go on, as after a break).
inline2 jsr getline
        bcc .ok
        jmp breakin
.ok     ldx #buf
        stx savtxt
        tst 0,x
        beq .stop
        rts
        if BASIC8
.stop   ldx #0
        stx oldtxt
        else
.stop   jsr inpcont
        endc
        jmp ready
; redo: a bad number was typed.
redo    ldx inpsp
        txs
        jsr outinl
        if BASIC8
        asc "?REDO"
        else
        asc "?REDO FROM START"
        endc
        db 13
        db 0
        ldx inpst
        stx txtptr
        bra inpagn

; READ v[, v...]: the next values from the DATA statements.
        code
st_read    ldaa #1
        staa rdflag
        ldx datptr
        stx savtxt
        bsr getvals
        ldx savtxt
        stx datptr
        rts

; getvals: for each variable of the list at txtptr, take the next item from savtxt (the answer
; for INPUT, the DATA position for READ) and assign it. Returns savtxt after the last item.
        code
getvals clr itemct          ; items taken
.var    ldaa #1
        staa crflag
        jsr ptrget
        clr crflag
        pshx
        ldaa valtyp
        psha
        ldx txtptr          ; switch to the data
        stx pgmtxt
        ldx savtxt
        stx txtptr
        jsr chrgot
        tst rdflag
        bne .rd
        tst itemct
        beq .item
        cmpa #','
        beq .comma
        tsta
        beq *+5
        jmp .bad
        jsr outinl          ; more values wanted
        asc "?? "
        db 0
        bsr inline2
        ldx savtxt
        stx txtptr
        jsr chrgot
        bra .item
.rd     cmpa #','
        beq .comma
        jsr datfind
        bra .item
.comma  jsr chrget
.item   pula                ; the variable's type
        staa valtyp
        tsta
        bne .str
        ldx txtptr
        jsr fp_from_string
        bcs .none
        stx txtptr
.end    jsr chrgot
        beq .nok
        cmpa #','
        bne .bad
.nok    clr valtyp
        bra .asg
.str    jsr chrgot
        cmpa #'"'
        bne .uq
        jsr strlit
        jsr chrgot
        bra .asg
.uq     ldx txtptr          ; up to a comma, a colon or the end
        stx t1
        clrb
.ul     ldaa 0,x
        beq .ue
        cmpa #':'
        beq .ue
        cmpa #','
        beq .ue
        inx
        incb
        bra .ul
.ue     stx txtptr
        ldx t1
        jsr mktemp
.asg    pulx
        jsr assign
        inc itemct
        ldx txtptr          ; back to the program
        stx savtxt
        ldx pgmtxt
        stx txtptr
        jsr chrgot
        cmpa #','
        bne .r
        jsr chrget
        jmp .var
.r      rts
.none   ldx txtptr          ; an empty item, or a lone point, reads as 0 (FAC is 0)
        jsr skipdot
        stx txtptr
        bra .end
.bad    tst rdflag
        beq .redo
        ldx datlin
        stx curlin
        jmp synerr
.redo   jmp redo

; datfind: move txtptr (in the program) to the first item of the next DATA statement.
; Errors: OUT OF DATA.
        code
datfind ldx txtptr
        ldaa 0,x
        bne .st
        ldd 1,x
        beq .od
        ldd 3,x
        std datlin
        ldab #4
        abx
        stx txtptr
.st     jsr chrget
        cmpa #tok_data
        beq .f
        cmpa #tok_rem
        beq .rem
        jsr skipst
        bra datfind
.rem    jsr skipln
        bra datfind
.f      jmp chrget
.od     ldab #err_od
        jmp error
