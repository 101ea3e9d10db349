; The program store: tokenizing typed lines, keeping numbered lines in order, LIST.
;
; A program line is [link to the next line, 2 bytes][line number, 2 bytes][text][0]; the last
; line is followed by a zero link. The text holds keywords as one-byte tokens ($80-$BC, see
; tokens.asm); string literals and REM text keep the typed characters as they are.

; The keyword table (kwtab, its labels kw80..., and the 14 KB BASIC's index kwaddr, kwidx,
; kwfirst), generated from the keyword list data/tokens/tokens.txt like the token numbers.
        include keywords.asm

; pg_upcase: fold a lower-case letter code ($C1-$DA, or ASCII $61-$7A) to upper case.
; Takes and returns A. Keeps B, X.
        code
pg_upcase cmpa #$C1
        bcs .asc
        cmpa #$DA
        bhi .r
        suba #$80
        rts
        if BASIC8               ; (the keyboard gives no ASCII lower case)
.asc    = *
        else
.asc    cmpa #$61
        bcs .r
        cmpa #$7A
        bhi .r
        suba #$20
        endc
.r      rts

; pg_crunch: tokenize the zero-terminated line in buf in place. Keywords are recognised wherever
; they stand, spaces or not; '?' stands for PRINT. Inside quotes, after REM and in DATA text
; (up to a colon outside quotes) the characters are kept as typed; elsewhere lower case becomes
; upper case and graphic codes are dropped.
; Clobbers A, B, X, crsrc, crdst, kwptr, kwtok, inflag.
        code
pg_crunch ldx #buf
        stx crsrc
        stx crdst
        clr inflag
.next   ldx crsrc
        ldaa 0,x
        beq .end
        ldab inflag
        bitb #in_quote+in_rem ; in quotes or REM: copy as it is
        beq .plain
        bitb #in_rem
        bne .copy1
        cmpa #'"'
        bne .copy1
        andb #$FF-in_quote  ; closing quote
        stab inflag
        bra .copy1
.plain  cmpa #'"'
        bne .nq
        ldab inflag
        orab #in_quote
        stab inflag
        bra .copy1
.nq     cmpa #' '
        beq .copy1
        bitb #in_data
        beq .up
        cmpa #':'           ; DATA text is kept as typed; it ends at a colon
        bne .copy1
        clr inflag
        bra .copy1
.up     bsr pg_upcase
        tsta
        bmi .drop           ; graphic code outside quotes
.kw     cmpa #'?'
        bne .try
        ldaa #tok_print
        inx
        stx crsrc
        bra .put
.try    jsr ev_isalpha      ; keywords start with a letter
        bcs .copy
        psha
        bsr kwmatch         ; C set: A = token, X past the keyword
        bcs .tok
        pula
        bra .copy
.tok    ins
        stx crsrc
        cmpa #tok_rem
        bne .nrem
        ldab #in_rem
        stab inflag
.nrem   cmpa #tok_data
        bne .put
        ldab #in_data
        stab inflag
        bra .put
.drop   inx
        stx crsrc
        bra .next
.copy1  ldaa 0,x
.copy   ldx crsrc
        inx
        stx crsrc
.put    ldx crdst
        staa 0,x
        inx
        stx crdst
        bra .next
.end    ldx crdst
        clr 0,x
        rts

; kwmatch: try the keywords starting with the letter A (upper case) at crsrc. Returns carry
; set, A = token and X past the keyword on a match; carry clear otherwise. Clobbers B, zp_t0, zp_t1.
        if BASIC8               ; every keyword in token order: the first match is the same
        code
kwmatch ldx #kw80
        ldaa #$80
        staa kwtok
.cand   stx zp_t1           ; the keyword's text
        tst 0,x
        beq .none           ; the end of the table
        ldx crsrc
        stx zp_t0           ; the source
.cmp    ldx zp_t0
        ldaa 0,x
        inx
        stx zp_t0
        jsr pg_upcase
        tab
        ldx zp_t1
        ldaa 0,x
        inx
        stx zp_t1
        tsta
        bmi .last
        cba
        beq .cmp
        ldx zp_t1           ; on past this keyword's last character
.sk     ldaa 0,x
        inx
        tsta
        bpl .sk
        bra .next
.last   anda #$7F
        cba
        beq .hit
        ldx zp_t1
.next   inc kwtok
        bra .cand
.hit    ldaa kwtok
        ldx zp_t0
        sec
        rts
.none   clc
        rts
        else
        code
kwmatch suba #'A'
        tab
        ldx #kwidx
        abx
        ldab 0,x
        ldx #kwfirst
        abx
        stx kwptr           ; the candidates
.cand   ldx kwptr
        ldaa 0,x
        beq .none
        inx
        stx kwptr
        staa kwtok
        anda #$7F
        asla
        tab
        ldx #kwaddr
        abx
        ldx 0,x
        stx zp_t1           ; the keyword's text
        ldx crsrc
        stx zp_t0           ; the source
.cmp    ldx zp_t0
        ldaa 0,x
        inx
        stx zp_t0
        jsr pg_upcase
        tab
        ldx zp_t1
        ldaa 0,x
        inx
        stx zp_t1
        tsta
        bmi .last
        cba
        beq .cmp
        bra .cand
.last   anda #$7F
        cba
        bne .cand
        ldaa kwtok
        ldx zp_t0
        sec
        rts
.none   clc
        rts
        endc

; pg_linget: read a line number at txtptr (the current character, a digit). Spaces between its
; digits and after it are passed over ("GOTO 1 0" is line 10). Returns D and lineno; txtptr on
; the first character after them. Numbers above 63999 are a syntax error.
; Clobbers A, B, X, zp_t0.
        code
pg_linget jsr ev_chrgot     ; X = txtptr, spaces skipped
        clr lineno
        clr lineno+1
.dig    ldab 0,x
        subb #'0'
        bcs .done
        cmpb #10
        bcc .done
        pshb
        ldd lineno
        cmpa #25            ; 6400 * 10 would pass 63999
        bcc .big
        asld
        std zp_t0
        asld
        asld
        addd zp_t0          ; x 10
        std lineno
        pulb
        clra
        addd lineno
        std lineno
        inx
        bra .dig
.big    jmp st_synerr
.done   cmpb #$F0           ; a space (' ' - '0')
        bne .end
        inx
        bra .dig
.end    stx txtptr
        ldd lineno
        rts

; pg_findline: find the first line whose number is >= D. Returns X = that line (or the end
; marker) and Z set when its number is exactly D. pg_findfrom: the same from the line at X on.
; Clobber A, B, zp_t4.
        code
pg_findline ldx txttab
pg_findfrom std zp_t4
.l      ldd 0,x
        beq .end
        ldd 2,x
        subd zp_t4
        bcc .r
        ldx 0,x
        bra .l
.end    ldab #1             ; Z clear: not found
.r      rts

; pg_relink: rebuild the link of every line from X on (X = a line start) up to the end marker at
; vartab - 2; pg_rechk: the same up to an end marker at zp_t2. On the way they check that the lines
; form a program: each line ends with its zero before the end marker, the line numbers ascend
; and the end marker is 0 (what the old links said does not count). C set when they do not (the links
; are then partly rebuilt). Clobbers A, B, X, zp_t0, zp_t1 (and zp_t2 for pg_relink).
        code
pg_relink ldd vartab
        subd #2
        std zp_t2
pg_rechk ldd #0
        std zp_t1           ; the smallest number the next line may have
.l      cpx zp_t2
        beq .end
        ldd 2,x
        subd zp_t1
        bcs .bad
        addd zp_t1
        addd #1
        std zp_t1
        stx zp_t0
        inx
        inx
        inx
        inx
.s      cpx zp_t2           ; the text must end before the end marker
        bcc .bad
        ldaa 0,x
        inx
        tsta
        bne .s
        pshx
        pula
        pulb
        ldx zp_t0
        std 0,x
        ldx 0,x
        bra .l
.end    ldd 0,x             ; (C is clear: cpx found them equal)
        beq .r
.bad    sec
.r      rts

; pg_moveup: copy mvcnt bytes from mvsrc upwards to mvdst (mvdst > mvsrc, overlapping allowed),
; starting with the last bytes. pg_movedn: the same downwards (mvdst < mvsrc), first bytes first.
; Both copy two bytes a step. Clobber A, B, X, mvsrc, mvdst, mvcnt.
        if BASIC8               ; a byte a step
        code
pg_moveup ldd mvsrc
        addd mvcnt
        std mvsrc
        ldd mvdst
        addd mvcnt
        std mvdst
.l      ldx mvcnt
        beq .r
        dex
        stx mvcnt
        ldx mvsrc
        dex
        stx mvsrc
        ldaa 0,x
        ldx mvdst
        dex
        stx mvdst
        staa 0,x
        bra .l
.r      rts
        code
pg_movedn ldx mvcnt
        beq .r
        dex
        stx mvcnt
        ldx mvsrc
        ldaa 0,x
        inx
        stx mvsrc
        ldx mvdst
        staa 0,x
        inx
        stx mvdst
        bra pg_movedn
.r      rts
        else
        code
pg_moveup ldd mvsrc
        addd mvcnt
        std mvsrc
        ldd mvdst
        addd mvcnt
        std mvdst
        ldd mvcnt
        lsrd
        std mvcnt           ; words
        bcc .w
        ldx mvsrc           ; the odd byte
        dex
        stx mvsrc
        ldaa 0,x
        ldx mvdst
        dex
        stx mvdst
        staa 0,x
.w      ldx mvcnt
        beq .r
.l      ldx mvsrc
        dex
        dex
        stx mvsrc
        ldd 0,x
        ldx mvdst
        dex
        dex
        stx mvdst
        std 0,x
        ldx mvcnt
        dex
        stx mvcnt
        bne .l
.r      rts
        code
pg_movedn ldd mvcnt
        lsrd
        std mvcnt           ; words
        bcc .w
        ldx mvsrc           ; the odd byte
        ldaa 0,x
        inx
        stx mvsrc
        ldx mvdst
        staa 0,x
        inx
        stx mvdst
.w      ldx mvcnt
        beq .r
.l      ldx mvsrc
        ldd 0,x
        inx
        inx
        stx mvsrc
        ldx mvdst
        std 0,x
        inx
        inx
        stx mvdst
        ldx mvcnt
        dex
        stx mvcnt
        bne .l
.r      rts
        endc

; pg_insline: store line lineno with the tokenized text at X (zero-terminated, leading spaces
; already skipped): replaces a line of that number, and an empty text deletes it. Variables are
; cleared. Errors: OUT OF MEMORY, found before anything is changed.
        code
pg_insline stx zp_u0        ; text
        clrb                ; its length
.len    ldaa 0,x
        beq .lend
        inx
        incb
        bne .len
.lend   stab zp_u1
        ldd lineno
        jsr pg_findline
        bne .nf
        stx zp_u2           ; where the line is
        ldd 0,x
        subd zp_u2          ; the size of the line it replaces
        bra .sz
.nf     stx zp_u2           ; where the line goes
        ldd #0
.sz     std zp_u3
        ldab zp_u1          ; room for the new line, less the old one?
        beq .del
        clra
        addd #5             ; link, number, text, zero
        subd zp_u3
        bcs .del            ; no longer than the old one
        addd vartab
        bcs .om
        subd memsiz
        bcc .om
.del    ldd zp_u3           ; take the old line out: what follows moves down
        beq .ins
        ldx zp_u2
        stx mvdst
        ldd zp_u2
        addd zp_u3
        std mvsrc
        ldd vartab
        subd mvsrc
        std mvcnt
        bsr pg_movedn
        ldd vartab
        subd zp_u3
        std vartab
.ins    ldab zp_u1
        beq .done
        clra
        addd #5
        std zp_u3           ; now the new line's size
        ldx zp_u2
        stx mvsrc
        ldd zp_u2
        addd zp_u3
        std mvdst
        ldd vartab
        subd zp_u2
        std mvcnt
        jsr pg_moveup
        ldd vartab
        addd zp_u3
        std vartab
        ldx zp_u2
        ldd #$FFFF          ; any nonzero link until pg_relink
        std 0,x
        ldd lineno
        std 2,x
        inx
        inx
        inx
        inx
        stx mvdst
        ldx zp_u0
        stx mvsrc
        ldab zp_u1
        incb
        clra
        std mvcnt
        jsr pg_movedn
.done   ldx zp_u2           ; the lines before keep their links
        jsr pg_relink
        jmp st_clearv
.om     jmp st_omerr

; pg_newprg: forget the program and the variables. Clobbers A, B, X.
pg_newprg ldx #progbase
        stx txttab
        clr 0,x
        clr 1,x
        clr -1+progbase
        inx
        inx
        stx vartab
        jmp st_clearv

; --- LIST ------------------------------------------------------------------------------------
; LIST [n][-[m]]: list the lines from n to m. Esc stops it.
        code
st_list ldx #0
        stx listlo
        dex
        stx listhi
        jsr ev_chrgot
        bcc .nolo
        jsr pg_linget
        std listlo
        std listhi
        jsr ev_chrgot
        cmpa #'-'
        bne .go
        ldx #$FFFF
        stx listhi
.nolo   cmpa #'-'
        bne .go
        jsr ev_chrget
        bcc .go
        jsr pg_linget
        std listhi
.go     jsr ev_chrgot       ; nothing may follow the range
        beq .list
        jmp st_synerr
.list   ldx txttab
.line   ldd 0,x
        beq .end
        ldd 2,x
        subd listlo
        bcs .nxt
        ldd listhi
        subd 2,x
        bcs .end
        stx zp_u0
        jsr kb_escchk
        tsta
        bne .brk
        ldd 2,x
        jsr co_outnum
        jsr co_outspc
        ldx zp_u0
        inx
        inx
        inx
        inx
        bsr pg_listtxt
        jsr co_crlf
        ldx zp_u0
.nxt    ldx 0,x
        bra .line
.end    rts
.brk    jmp st_break_list

; pg_listtxt: print the tokenized text at X up to its zero, keywords spelled out.
; Clobbers A, B, X, zp_u1.
        code
pg_listtxt clr zp_u1        ; the tokenizer's state bits: in_quote, in_rem, in_data
.l      ldaa 0,x
        beq .r
        inx
        ldab zp_u1
        bne .raw
        cmpa #'"'
        bne .nq
        inc zp_u1           ; 0 to in_quote
        bra .out
.nq     tsta
        bpl .out
        cmpa #tok_last
        bhi .out
        ldab #in_rem
        cmpa #tok_rem
        beq .mode
        ldab #in_data
        cmpa #tok_data
        bne .kw
.mode   stab zp_u1
.kw     pshx
        bsr pg_putkw
        pulx
        bra .l
.raw    bitb #in_rem        ; REM: the rest of the line as it is
        bne .out
        cmpa #'"'
        bne .col
        eorb #in_quote      ; a quote opens or closes a string
        stab zp_u1
        bra .out
.col    cmpa #':'           ; a colon outside quotes ends DATA
        bne .out
        cmpb #in_data
        bne .out
        clr zp_u1
.out    jsr co_outch
        bra .l
.r      rts

; pg_putkw: print the keyword of token A. Clobbers A, B, X.
        code
pg_putkw anda #$7F
        if BASIC8
        tab
        ldx #kw80           ; pass over the keywords before it
.f      tstb
        beq .p
.s      ldaa 0,x
        inx
        tsta
        bpl .s
        decb
        bra .f
        else
        asla
        tab
        ldx #kwaddr
        abx
        ldx 0,x
        endc
.p      ldaa 0,x
        inx
        tab
        anda #$7F
        jsr co_outch
        tstb
        bpl .p
        rts
