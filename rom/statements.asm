; Start-up, the command loop, the run loop, errors and the statements. The statement handlers
; (st_*) are entered from st_dostmt with ev_chrget done past their keyword (A = the next character,
; its flags); they leave txtptr at the end of their statement and clobber A, B, X and the
; scratch words.

; st_start: the reset handler's work. A cold start (RAM not yet marked by `warm`) finds the top of
; RAM, clears the screen and shows the banner and the free memory; a warm start (the reset
; button) keeps the program and variables and returns to the prompt.
        code
        if BASIC8 == 0          ; the 8 KB BASIC's cold and warm starts are its entry points
st_start lds #stktop
        clr io_kstat
        clr io_key
        clr keyflg
        ldx warm
        cpx #$A55A
        beq st_warmst
        endc
        if BASIC8               ; 16 KB or 32 KB: unmapped reads give 0
st_cold ldx #$4000
        ldaa #$55
        staa 0,x
        cmpa 0,x
        bne .top
        clr 0,x
        ldx #$8000
        else
st_cold ldx #ctlbase        ; probe RAM a page at a time
.pr     ldaa #$55
        staa 0,x
        cmpa 0,x
        bne .top
        ldaa #$AA
        staa 0,x
        cmpa 0,x
        bne .top
        clr 0,x
        stx zp_t0
        inc zp_t0           ; next page
        ldx zp_t0
        cpx #$8000
        bne .pr
        endc
.top    stx memsiz          ; the first page that does not answer
        if BASIC8 == 0          ; (no USR in the 8 KB BASIC)
        ldx #st_intro
        stx usrvec
        endc
        jsr pg_newprg
        ldx #$A55A
        stx warm
        jsr co_clrscr
        ldx #st_banner
        jsr co_outstr
        ldd memsiz
        subd vartab
        jsr co_outnum
        jsr co_outinl
        asc " BYTES FREE"
        db 13
        db 0
        bra st_ready

; st_warmst: back to the prompt keeping the program: Esc in the editor, NMI, the reset button.
st_warmst lds #stktop
        if BASIC8 == 0          ; the monitor looks after the keyboard
        clr io_kstat
        clr io_key
        clr keyflg
        clr tpdir               ; (the 8 KB BASIC never loads in the program's place)
        endc
        if BASIC8 == 0          ; the 8 KB BASIC comes back from the monitor: what it showed
        jsr co_clrscr           ; stays on the screen
        endc
        bra st_ready

        if BASIC8
st_banner asc "KELVANE 8K BASIC 1.0"
        else
st_banner asc "MARBECK III  KELVANE BASIC 1.0"
        endc
        db 13
        db 0

        if BASIC8 == 0
; st_intro: what USR calls until a program sets its address at $00FA.
st_intro jmp st_fcerr
        endc

; st_ready: print READY and read lines from the keyboard: a numbered line goes into the program,
; any other is run at once.
        code
st_ready lds #stktop
        bsr st_resetrun
        jsr co_freshl
        jsr co_outinl
        asc "READY"
        db 13
        db 0
st_main lds #stktop
        cli
        jsr kb_getline
        bcs st_ready        ; Esc: back to the prompt
        ldd tick            ; the typing's timing stirs the random numbers
        jsr fp_rnd_seed_from_d
        jsr pg_crunch
        ldx #buf-1
        stx txtptr
        jsr ev_chrget
        bcs .num
        tsta
        beq st_main
        bra st_direct
.num    jsr pg_linget
        ldx txtptr          ; the text after the number, spaces skipped
.sp     ldaa 0,x
        cmpa #' '
        bne .ins
        inx
        bra .sp
.ins    jsr pg_insline
        if BASIC8 == 0          ; (st_clearv has done it)
        ldx #0
        stx oldtxt
        endc
        bra st_main
st_direct ldx #$FFFF
        stx curlin
        ldx #buf-1
        stx txtptr
        if BASIC8 == 0          ; (only a break in INPUT goes back to it)
        stx stmptr
        endc
        jsr ev_chrget
        beq .e              ; an empty statement: the run loop passes over it
        jsr st_dostmt
.e      bra st_newstt

; st_resetrun: empty the temporaries, back to direct mode. The control stack stays: CONT goes on
; inside the loops and subroutines a break left. Clobbers X.
st_resetrun ldx #tempst
        stx tmpidx
        ldx #$FFFF
        stx curlin
        clr crflag
        clr dimflg
        rts

; st_clearv: forget all variables and strings, RESTORE; CONT is no longer possible. Clobbers X.
st_clearv ldx #0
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
        if BASIC8 == 0          ; the variables are gone: so is what ev_ptrget remembers of them
        ldx #0
        stx varcl
        stx varcl+2
        stx varcl+4
        stx varcl+6
        endc
        rts

; --- The run loop -----------------------------------------------------------------------------
; st_newstt: run statements from txtptr (on the ':' or the zero ending the last one) until the
; end of the direct line or of the program. Esc breaks.
        code
        if BASIC8
st_newstt ldaa mon_keylatch  ; a key kept by the monitor's output, or one at the port
        bne .key
        ldaa io_kstat
        bmi .key
        else
st_newstt ldaa io_key        ; a key not yet taken (see strobe)
        bne .key
        ldaa keyflg         ; (loads: quicker than tst here)
        bmi .key
        endc
.go     ldx #tempst
        stx tmpidx
        ldx txtptr
        ldaa 0,x
        beq st_eol
        cmpa #':'
        beq .stmt
        cmpa #tok_else
        beq .else
        jmp st_synerr
.stmt   = *
        if BASIC8 == 0          ; (only a break in INPUT goes back to it)
        stx stmptr
        endc
        jsr ev_chrget
        beq st_newstt
        bsr st_dostmt
        bra st_newstt
.else   jsr st_skipln
        bra st_newstt
.key    jsr kb_escchk
        tsta
        beq .go
        jmp st_break
; st_eol: at the zero ending a line: on to the next program line.
st_eol  cpx #progbase-1
        bcs .dir            ; the direct line is done
        ldd 1,x
        beq st_endprg
        ldd 3,x
        std curlin
        ldab #4
        abx
        stx txtptr
        if BASIC8 == 0          ; (only a break in INPUT goes back to it)
        stx stmptr
        endc
        jsr ev_chrget
        beq st_newstt
        bsr st_dostmt
        bra st_newstt
.dir    jmp st_ready
st_endprg jsr st_savecont
        jmp st_ready

; st_dostmt: run one statement. Takes A = its first character (ev_chrget flags).
        code
st_dostmt tsta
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
        ldx #st_table
        abx
        ldx 0,x
.go     pshx
        jmp ev_getrom       ; the statement starts after its keyword
        if BASIC8               ; (st_let sees the letter)
.let    jmp st_let
        else
.let    jsr ev_isalpha
        bcs .sn
        jmp st_let
        endc
.sn     bra st_synerr

st_table dw st_end, st_for, st_next, st_data, st_input, st_dim, st_read, st_let
        dw st_goto, st_run, st_if, st_restore, st_gosub, st_return, st_rem, st_stop
        if BASIC8
        dw st_on, st_naerr, st_poke, st_print, st_cont, st_list, st_clear, st_new
        else
        dw st_on, st_def, st_poke, st_print, st_cont, st_list, st_clear, st_new
        endc
        dw st_cls, st_csave, st_cload, st_else

; st_skipln: move txtptr to the zero ending the line (REM, ELSE, IF that fails). Keeps B.
        code
st_rem = *
st_else = *
st_skipln ldx txtptr
.l      tst 0,x
        beq .r
        inx
        bra .l
.r      stx txtptr
        rts

; st_skipst: move txtptr to the end of the statement (':' or zero outside quotes). Keeps B.
        code
st_data = *
st_skipst ldx txtptr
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
st_ovferr ldab #err_ov
        db $8C
fp_err_div0 = *
st_dzerr ldab #err_dz
        db $8C
fp_err_fc = *
st_fcerr ldab #err_fc
        db $8C
st_synerr ldab #err_sn
        db $8C
st_tmerr ldab #err_tm
        db $8C
st_omerr ldab #err_om
        db $8C
st_iderr ldab #err_id
        db $8C
        if BASIC8
st_naerr ldab #err_na
        db $8C
        endc
st_ulerr ldab #err_ul

; st_error: report error B ("?TEXT" and " IN line" when a program runs) and return to the
; prompt. The program and the variables stay as they are; CONT is no longer possible.
        code
st_error lds #stktop
        ldx #0
        stx oldtxt
        ldx #ctlbase
        stx ctlsp
        jsr co_freshl
        ldaa #'?'
        jsr co_outch
        ldx #st_errtab
        if BASIC8               ; a two-letter code, then ERROR
        aslb
        abx
        ldaa 0,x
        jsr co_outch
        ldaa 1,x
        jsr co_outch
        else
        tstb
        beq .p
.s      ldaa 0,x
        inx
        tsta
        bne .s
        decb
        bne .s
.p      jsr co_outstr
        endc
        jsr co_outinl       ; every message ends the same way: ?NAME ERROR (IN n)
        asc " ERROR"
        db 0
        bsr st_inline
        jsr co_crlf
        jmp st_ready

; st_inline: print " IN n" when a program line runs. Clobbers A, B, X, zp_t0, zp_t1.
        code
st_inline ldd curlin
        cmpa #$FF
        bne .p
        cmpb #$FF
        beq .r
.p      jsr co_outinl
        asc " IN "
        db 0
        ldd curlin
        jmp co_outnum
.r      rts

        if BASIC8
st_errtab asc "NFSNRGODFCOVOMULBSDD/0IDTMOSLSSTCNUFTCTENL"
        asc "NA"                    ; not in the 8 KB BASIC
        asc "NTTP"
        else
st_errtab asc "NEXT WITHOUT FOR"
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

; st_savecont: remember where the program stopped, for CONT (only when a program line runs).
        code
st_savecont = *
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

; st_break: Esc while running, STOP: "BREAK IN n" and back to the prompt; CONT goes on.
st_break bsr st_savecont
st_break_list = *
        jsr co_freshl
        jsr co_outinl
        asc "BREAK"
        db 0
        if BASIC8               ; (near enough for a branch there)
        bsr st_inline
        else
        jsr st_inline
        endc
        jsr co_crlf
        jmp st_ready
        if BASIC8
; st_breakin: Esc while INPUT waits: a break that CONT cannot go on from.
st_breakin ldx #0
        stx oldtxt
        bra st_break_list
        else
; st_breakin: Esc while INPUT waits: CONT asks again.
st_breakin bsr st_inpcont
        bra st_break_list
; st_inpcont: CONT is to start the statement (an INPUT) over.
st_inpcont bsr st_savecont
        ldx stmptr
        stx oldtxt
        ldaa #1
        staa contmd
        rts
        endc
        if BASIC8 == 0          ; the monitor owns SWI in the 8 KB configuration
st_swi_break = *
        lds #stktop
        ldx #0
        stx oldtxt
        bra st_break_list
        endc

; --- Statements -------------------------------------------------------------------------------

; END: stop; CONT goes on after it. STOP: the same with BREAK IN n.
st_end     bsr st_savecont
        jmp st_ready
st_stop    bra st_break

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
        jmp st_newstt
        if BASIC8 == 0
.again  clr contmd
        jsr ev_chrget
        jsr st_dostmt
        jmp st_newstt
        endc
.cn     ldab #err_cn
        jmp st_error

; NEW: forget the program.
st_new     lds #stktop
        jsr pg_newprg
        if BASIC8 == 0          ; (st_clearv has done it)
        ldx #0
        stx oldtxt
        endc
        jmp st_ready

; CLEAR [n]: forget the variables (n, the old string space size, is accepted and ignored:
; strings use all free memory).
        code
st_clear   beq .c
        jsr ev_frmnum
.c      = *
        if BASIC8 == 0          ; (st_clearv has done it)
        ldx #0
        stx oldtxt
        endc
        jmp st_clearv

; RUN [n]: clear the variables and run from the first line or from line n.
        code
st_run     jsr st_clearv
        if BASIC8 == 0          ; (st_clearv has done it)
        ldx #0
        stx oldtxt
        endc
        jsr ev_chrgot
        beq .first
        jsr pg_linget
        bsr st_golin
        bra .go
.first  ldx txttab
        dex
        stx txtptr
.go     lds #stktop
        jmp st_newstt

; CLS: clear the screen.
st_cls     jmp co_clrscr

; GOTO n.
        if BASIC8
st_goto    jsr pg_linget
        else
st_goto    ldx txtptr       ; (on the digits: st_dostmt has passed the spaces)
        jsr st_linrx
        dex
        stx txtptr
        rts
        endc
; st_golin: txtptr to just before line lineno (so the run loop enters it). UNDEFINED LINE else.
; st_lnfind (14 KB BASIC): X = line lineno itself, txtptr unchanged.
        code
st_golin = *
        if BASIC8 == 0
        bsr st_lnfind
        dex
        stx txtptr
        rts
st_lnfind = *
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
        jsr pg_findfrom
        bra .chk
.all    ldd lineno
        endc
        jsr pg_findline
.chk    bne .ul
        if BASIC8
        dex
        stx txtptr
        endc
        rts
.ul     jmp st_ulerr

        if BASIC8 == 0
; st_linref: the line number at txtptr (as pg_linget; st_linrx: with X = txtptr on its digits) and X = the line it names (as st_lnfind), txtptr
; past the number. The last one read from the program is remembered where it stands: a GOTO
; or THEN n in a loop reads its number and searches the line once (st_clearv forgets it).
st_linref jsr ev_chrgot     ; X = where the digits stand
st_linrx cpx jkey           ; (the same with X = txtptr, on the digits)
        bne .miss
        ldx jend
        stx txtptr
        ldx jdst
        rts
.miss   pshx
        jsr pg_linget
        bsr st_lnfind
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
st_gosub   jsr pg_linget
st_gosub2 ldd ctlsp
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
        bra st_golin
.om     jmp st_omerr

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
        jmp st_error

; ON e GOTO/GOSUB n1, n2, ...: the e-th line; nothing when e is 0 or past the list.
        code
st_on      jsr ev_getbyte
        stab zp_u0
        jsr ev_chrgot
        cmpa #tok_goto
        beq .ok
        cmpa #tok_gosub
        bne .sn
.ok     staa zp_u0+1
.n      jsr ev_chrget       ; a line number
        bcc .sn
        dec zp_u0
        beq .this
        jsr pg_linget
        jsr ev_chrgot
        cmpa #','
        beq .n
        rts                 ; past the list: on to the next statement
.this   jsr pg_linget
        jsr st_skipst       ; the return point is after the whole list
        ldaa zp_u0+1
        cmpa #tok_gosub
        beq st_gosub2
        jmp st_golin
.sn     jmp st_synerr

; IF e THEN n / statements [ELSE n / statements]; IF e GOTO n. IFs may nest on a line, each
; ELSE going with the nearest IF before it that has none yet.
        code
st_if      jsr ev_frmevl
        ldab valtyp         ; (a load: quicker than tst on page 0)
        beq .num
        ldx strdsc          ; a string is true when not empty
        jsr sr_freetmp
        ldab 0,x
        bra .tst
.num    jsr fp_test
        tab
.tst    pshb
        jsr ev_chrgot
        cmpa #tok_goto
        beq .ok
        ldaa #tok_then
        jsr ev_synchr
.ok     pulb
        tstb
        beq .false
.true   jsr ev_chrgot
        bcs .line
        jmp st_dostmt
        if BASIC8
.line   jsr pg_linget
        jmp st_golin
        else
.line   jsr st_linrx    ; (ev_chrgot has just been done)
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
        jsr ev_chrget
        bra .true
.q      ldaa 0,x
        beq .none
        inx
        cmpa #'"'
        bne .q
        bra .f
.none   stx txtptr
        jmp st_skipln

; LET v = e. (The 8 KB BASIC: A = the first character, ev_chrgot done, as st_dostmt leaves it
; for a LET without its keyword.)
        code
        if BASIC8
st_let  jsr ev_isalpha
        bcs st_snj
        ldab #1
        stab crflag
        jsr ev_ptrgl        ; (the letter is in A)
        else
st_let     ldaa #1
        staa crflag
        jsr ev_ptrget
        endc
        clr crflag
        pshx
        ldaa valtyp
        psha
        ldaa #'='
        jsr ev_synchr
        jsr ev_frmevl
        pula
        pulx
        cmpa valtyp
        bne st_tmj
; st_assign: store the value just computed into the variable at X (type already checked).
st_assign ldab valtyp       ; (a load: quicker than tst on page 0)
        bne .s
        jmp fp_store_fac
.s      jmp sr_strasg
st_tmj  jmp st_tmerr
        if BASIC8
st_snj  jmp st_synerr
        endc

; FOR v = a TO b [STEP c].
        code
st_for     ldaa #1
        staa crflag
        jsr ev_ptrname      ; a simple variable: an array element is refused
        cmpa #'('
        if BASIC8               ; (near enough for a branch there)
        beq st_snj
        else
        bne .simple
        jmp st_synerr
        endc
.simple jsr ev_simvar
        clr crflag
        tst valtyp
        bne st_tmj
        stx forptr
        pshx
        ldaa #'='
        jsr ev_synchr
        jsr ev_frmnum
        pulx
        pshx
        jsr fp_store_fac
        ldaa #tok_to
        jsr ev_synchr
        jsr ev_frmnum
        des                 ; the limit
        des
        des
        des
        des
        tsx
        jsr fp_store_fac
        jsr ev_chrgot
        cmpa #tok_step
        bne .one
        jsr ev_chrget
        jsr ev_frmnum
        bra .st
.one    ldx #st_one5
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
        ldab #5             ; (X = ctlsp + 3) the limit, pulled from the processor stack
        abx
.cp     pula
        staa 0,x
        inx
        decb
        bne .cp
        ins                 ; and the variable's address
        ins
        rts
.om     jmp st_omerr
        if BASIC8 == 0
st_one5 db $81,0,0,0,0      ; 1 (the 8 KB BASIC takes fp_const_one, see basic8.asm)
        endc

; NEXT [v[, w...]].
        code
st_next    beq .any
.var    jsr ev_ptrget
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
        jmp st_error
.got    stx ctlsp           ; loops inside it are dropped
        stx forptr
        if BASIC8 == 0
        jsr qk_nextq        ; the quick way, when it applies
        ldx forptr
        tsta
        beq .next0
        bmi .done
        bra .loop
.next0  = *
        endc
        ldx 1,x
        stx varptr
        jsr fp_load_arg     ; (the variable in ARG: usually the larger, as fp_add wants it)
        ldx forptr
        inx
        inx
        inx
        jsr fp_load_fac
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
        jsr ev_chrgot
        cmpa #','
        bne .r
        jsr ev_chrget
        jmp .var
.r      rts

; DIM v(n[,m...])[, ...].
        code
st_dim     ldaa #1
        staa dimflg
        jsr ev_ptrget
        clr dimflg
        jsr ev_chrgot
        cmpa #','
        bne .r
        jsr ev_chrget
        bra st_dim
.r      rts

; POKE a, v.
st_poke    jsr ev_getint
        pshb
        psha
        jsr ev_chkcomm
        jsr ev_getbyte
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
        jsr ev_synchr
        bsr st_fnname
        ldaa #1
        staa crflag
        jsr ev_simvar
        stx zp_u0
        jsr ev_chkopen
        jsr ev_ptrget       ; the parameter (created now, so calls create nothing)
        tst valtyp
        bne .tm
        jsr ev_chkclos
        ldx zp_u0
        ldd varnam
        std 2,x
        ldaa #'='
        jsr ev_synchr
        ldx txtptr          ; the expression starts at the current character
        dex
        stx zp_t0
        ldx zp_u0
        ldd zp_t0
        std 0,x
        clr crflag
        jmp st_skipst
.id     jmp st_iderr
.tm     jmp st_tmerr

; st_fnname: read the name after FN into varnam, flagged as a function. Clobbers A, B, X.
        code
st_fnname clr crflag
        jsr ev_ptrname
        ldaa varnam
        oraa #name_fn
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
        jmp st_naerr        ; no cursor to place on a teletype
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
        jsr ev_frmevl
        tst valtyp
        bne .str
        jsr fp_to_string
        jsr co_outstr
        jsr co_outspc
        bra .next
.str    ldx strdsc
        jsr sr_freetmp
        if BASIC8               ; (near enough for a branch there)
        bsr st_outdsc
        else
        jsr st_outdsc
        endc
.next   jsr ev_chrgot
        bne .item
.nl     jmp co_crlf
.semi   jsr ev_chrget
.semt   bne .item
        rts
.comma  jsr co_column
        cmpa #56
        bcs .zone
        jsr co_crlf
        bra .semi
.zone   jsr co_outspc
        jsr co_column
.z      suba #14
        beq .semi
        bcc .z
        bra .zone
        if BASIC8 == 0
.at     jsr ev_chrget
        jsr ev_getint
        cmpa #4
        bcc .fc
        std cursor
        clr wrapped
        jsr ev_chrgot
        beq .r0
        cmpa #','
        beq .semi
        cmpa #';'
        beq .semi
        jmp .item
.r0     rts
.fc     jmp st_fcerr
        endc
.tab    jsr ev_chrget
        jsr ev_getbyte
        jsr ev_chkclos
        stab zp_t0
        jsr co_column
        cmpa zp_t0
        bcc .tsn
        jsr co_outspc
        jsr co_column
.tl     cmpa zp_t0
        bcc .tsn
        jsr co_outspc
        inca
        bra .tl
.spc    jsr ev_chrget
        jsr ev_getbyte
        jsr ev_chkclos
        tstb
        beq .tsn
.sl     jsr co_outspc
        decb
        bne .sl
.tsn    jsr ev_chrgot       ; like ; and , a TAB( or SPC( at the end keeps the line going
        bra .semt

        if BASIC8 == 0
.key    psha
        jsr kb_escchk
        tsta
        beq .nokey
        jmp st_breakin      ; CONT prints the statement again
.nokey  pula
        jmp .it
        endc

; st_outdsc: print the string described at X. Clobbers A, B, X.
        code
st_outdsc ldab 0,x
        beq .r
        ldx 1,x
.l      ldaa 0,x
        inx
        jsr co_outch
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
        jmp st_iderr
.run    ldx txtptr
        stx inpst           ; REDO starts the statement over, prompt included
        tsx
        stx inpsp           ; with this stack
st_inpagn jsr ev_chrgot
        cmpa #'"'
        bne .np
        jsr sr_strlit
        ldaa #';'           ; (a wrong separator stops before anything is shown)
        jsr ev_synchr
        ldx strdsc
        jsr sr_freetmp
        bsr st_outdsc
.np     jsr co_outinl
        asc "? "
        db 0
        clr rdflag
        bsr st_inline2
        bsr st_getvals
        ldx savtxt
        tst 0,x             ; what is left of the answer ("5,6" or "5:6" for one value)
        beq .r
        jsr co_outinl
        if BASIC8
        asc "?EXTRA"
        else
        asc "?EXTRA IGNORED"
        endc
        db 13
        db 0
.r      rts
; st_inline2: read an answer line; the answer is read from savtxt. Return alone stops the
; program there, as END would (CONT asks again; the 8 KB BASIC cannot go on, as after a break).
st_inline2 jsr kb_getline
        bcc .ok
        jmp st_breakin
.ok     ldx #buf
        stx savtxt
        tst 0,x
        beq .stop
        rts
        if BASIC8
.stop   ldx #0
        stx oldtxt
        else
.stop   jsr st_inpcont
        endc
        jmp st_ready
; st_redo: a bad number was typed.
st_redo ldx inpsp
        txs
        jsr co_outinl
        if BASIC8
        asc "?REDO"
        else
        asc "?REDO FROM START"
        endc
        db 13
        db 0
        ldx inpst
        stx txtptr
        bra st_inpagn

; READ v[, v...]: the next values from the DATA statements.
        code
st_read    ldaa #1
        staa rdflag
        ldx datptr
        stx savtxt
        bsr st_getvals
        ldx savtxt
        stx datptr
        rts

; st_getvals: for each variable of the list at txtptr, take the next item from savtxt (the answer
; for INPUT, the DATA position for READ) and assign it. Returns savtxt after the last item.
        code
st_getvals clr itemct       ; items taken
.var    ldaa #1
        staa crflag
        jsr ev_ptrget
        clr crflag
        pshx
        ldaa valtyp
        psha
        ldx txtptr          ; switch to the data
        stx pgmtxt
        ldx savtxt
        stx txtptr
        jsr ev_chrgot
        tst rdflag
        bne .rd
        tst itemct
        beq .item
        cmpa #','
        beq .comma
        tsta
        bne .bad
        jsr co_outinl       ; more values wanted
        asc "?? "
        db 0
        bsr st_inline2
        ldx savtxt
        stx txtptr
        jsr ev_chrgot
        bra .item
.rd     cmpa #','
        beq .comma
        if BASIC8               ; (near enough for branches there)
        bsr st_datfind
        bra .item
.bad    tst rdflag
        beq st_redo
        else
        jsr st_datfind
        bra .item
.bad    tst rdflag
        beq .redo
        endc
        ldx datlin
        stx curlin
        jmp st_synerr
        if BASIC8 == 0
.redo   jmp st_redo
        endc
.comma  jsr ev_chrget
.item   pula                ; the variable's type
        staa valtyp
        tsta
        bne .str
        ldx txtptr
        jsr fp_from_string
        bcs .none
        stx txtptr
.end    jsr ev_chrgot
        beq .nok
        cmpa #','
        bne .bad
.nok    clr valtyp
        bra .asg
.str    jsr ev_chrgot
        cmpa #'"'
        bne .uq
        jsr sr_strlit
        jsr ev_chrgot
        bra .asg
.uq     ldx txtptr          ; up to a comma, a colon or the end
        stx zp_t1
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
        ldx zp_t1
        jsr sr_mktemp
.asg    pulx
        jsr st_assign
        inc itemct
        ldx txtptr          ; back to the program
        stx savtxt
        ldx pgmtxt
        stx txtptr
        jsr ev_chrgot
        cmpa #','
        bne .r
        jsr ev_chrget
        jmp .var
.r      rts
.none   ldx txtptr          ; an empty item, or a lone point, reads as 0 (FAC is 0)
        jsr ev_skipdot
        stx txtptr
        bra .end

; st_datfind: move txtptr (in the program) to the first item of the next DATA statement.
; Errors: OUT OF DATA.
        code
st_datfind ldx txtptr
        ldaa 0,x
        bne .st
        ldd 1,x
        beq .od
        ldd 3,x
        std datlin
        ldab #4
        abx
        stx txtptr
.st     jsr ev_chrget
        cmpa #tok_data
        beq .f
        cmpa #tok_rem
        beq .rem
        jsr st_skipst
        bra st_datfind
.rem    jsr st_skipln
        bra st_datfind
.f      jmp ev_getrom
.od     ldab #err_od
        jmp st_error
