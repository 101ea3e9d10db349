; Cassette: CSAVE and CLOAD. A recording is 40 bytes $00, "TZ", the name (at most 5
; characters, spaces left out), $0D, then the program: its length (2 bytes, high first), its
; bytes as they are in memory, and a check (the 16-bit sum of the length and program bytes).

; tp_getnm: read the optional name after CSAVE / CLOAD into tpname (zero-terminated), spaces
; left out. Errors: NAME TOO LONG beyond 5 characters (a name is never cut: two names would
; become one).
        code
tp_getnm clr tpname
        jsr ev_chrgot
        beq .r
        jsr ev_frmevl
        jsr ev_chkstr
        ldx strdsc
        jsr sr_freetmp
        ldab 0,x
        ldx 1,x
        stx zp_t0
        ldx #tpname
        stx zp_t1
.l      tstb
        beq .r
        ldx zp_t0
        ldaa 0,x
        inx
        stx zp_t0
        decb
        cmpa #' '
        beq .l
        ldx zp_t1
        cpx #tpname+5
        beq .long
        staa 0,x
        clr 1,x
        inx
        stx zp_t1
        bra .l
.r      rts
.long   ldab #err_nl        ; a name the tape cannot hold whole is refused, not cut
        jmp st_error

; tp_out: record the byte in A and add it to tpsum. tp_add: only add it. Keep A, B, X.
        if BASIC8
tp_out  jsr mon_tapeout
        else
tp_out  staa io_tape
        endc
tp_add  psha
        pshb
        tab
        clra
        addd tpsum
        std tpsum
        pulb
        pula
        rts

; CSAVE ["name"]: record the program, then ask the tape whether it took it all (io_tapest,
; read once before to forget what an earlier write left there): ?NO TAPE, ?TAPE PROTECTED.
        code
st_csave bsr tp_getnm
        tst io_tapest
        if BASIC8
        ldd vartab          ; the monitor writes the header; its type byte is the
        subd txttab         ; length's high byte
        std zp_t0
        ldx #tpname
        jsr mon_wrhdr
        clra
        ldab zp_t0
        std tpsum
        ldaa zp_t0+1
        bsr tp_out
        else
        ldab #40
        clra
.z      staa io_tape
        decb
        bne .z
        ldaa #'T'
        staa io_tape
        ldaa #'Z'
        staa io_tape
        ldx #tpname
.n      ldaa 0,x
        beq .ne
        staa io_tape
        inx
        bra .n
.ne     ldaa #$0D
        staa io_tape
        ldx #0
        stx tpsum
        ldd vartab
        subd txttab
        std zp_t0
        bsr tp_out
        tba
        bsr tp_out
        endc
        ldx txttab
.b      cpx vartab
        beq .end
        ldaa 0,x
        bsr tp_out
        inx
        bra .b
.end    ldd tpsum
        if BASIC8
        bsr tp_out
        tba
        bsr tp_out
        else
        staa io_tape
        stab io_tape
        endc
; tp_chk: an error when the tape did not take what was recorded. Clobbers A, B.
tp_chk  ldaa io_tapest
        ldab #err_nt
        lsra
        bcs .e
        incb
        lsra
        bcs .e
        rts
.e      jmp st_error

; tp_in: the next byte from tape in A, added to tpsum; Esc breaks. Keeps B, X.
        code
        if BASIC8               ; (Esc is seen while the monitor searches)
tp_in   jsr mon_tapein
        else
tp_in   jsr kb_escchk
        tsta
        bne .brk
        ldaa io_tape
        endc
        bra tp_add
        if BASIC8 == 0
.brk    ldx #0
        stx oldtxt
        tst tpdir           ; Esc while loading in the program's place: drop the half
        beq .b
        clr tpdir
        jsr pg_newprg
.b      jmp st_break_list
        endc

; CLOAD ["name"]: find the named recording (or the next one), say what is found and skipped,
; load and check it: its check sum, then its lines (see pg_rechk). Recordings that are no BASIC program (a memory dump from the monitor)
; are passed over with "SKIPPING name (NOT BASIC)". Messages: ?TAPE CHECK ERROR, ?END OF TAPE
; (no recording follows). The recording is loaded into free memory when it fits and only then
; moved into place, so a bad check or an Esc keeps the program that was there (and, when there
; was room enough, the variables).
        code
st_cload jsr tp_getnm
        if BASIC8
.seek   ldx #tpname         ; the monitor finds the header (any type) and reports
        clra                ; the names it passes over
        jsr mon_findhdr
        bcc .hdr
        cmpa #2
        bne .eot
        jmp st_breakin      ; Esc: a break CONT cannot go on from
.hdr    staa tptype
        stx tpfptr          ; the name found, in the monitor's RAM
        tsta
        bpl .take
        bra .other
        else
.seek   clr zp_t2           ; zeros in a row (counted to 8 and more)
        ldx #0
        stx zp_t3           ; zeros in a row overall, to give up at the end of the tape
.s      bsr tp_in
        tsta
        bne .nz
        ldx zp_t3
        inx
        stx zp_t3
        cpx #600
        bcs *+5
        jmp .eot
        ldab zp_t2
        cmpb #8
        bcc .s
        inc zp_t2
        bra .s
.nz     ldab zp_t2
        cmpb #8
        bcs .seek
        cmpa #'T'
        bne .seek
        bsr tp_in
        cmpa #'Z'
        bne .seek
        ldx #tpfound
.nm     bsr tp_in
        cmpa #$0D
        beq .nme
        cpx #tpfound+5
        beq .seek           ; too long for a name: not a header
        staa 0,x
        inx
        bra .nm
.nme    clr 0,x
        bsr tp_in           ; a program's length starts below $80; other kinds of recording
        staa tptype         ; (the monitor's memory dumps, $CD) start with their type
        bpl .prog
        bra .other
.prog   ldx #tpname         ; the one asked for?
        tst 0,x
        beq .take
        ldab #0
.cmp    ldx #tpname
        abx
        ldaa 0,x
        ldx #tpfound
        abx
        cmpa 0,x
        bne .skip
        tsta
        beq .take
        incb
        bra .cmp
.skip   jsr co_outinl
        asc "SKIPPING "
        db 0
        ldx #tpfound
        jsr co_outstr
        jsr co_crlf
        ldaa tptype         ; pass over the data and its check
        staa zp_t0
        jsr tp_in
        staa zp_t0+1
.pass   ldx zp_t0
        inx
        inx
.sk     jsr tp_in
        dex
        bne .sk
        jmp .seek
        endc
.other  = *
        if BASIC8               ; not a program: said as the monitor says it
        jsr co_outinl
        asc "SKIP "
        db 0
        ldx tpfptr
        jsr co_outstr
        jsr co_crlf
        bra .seek           ; the monitor's search passes over its data
        else
        jsr co_outinl       ; not a program: say so and pass over it
        asc "SKIPPING "
        db 0
        ldx #tpfound
        jsr co_outstr
        jsr co_outinl
        asc " (NOT BASIC)"
        db 13
        db 0
        ldaa tptype
        cmpa #$CD           ; a memory dump: start, length, header check, data, data check
        beq .mem
        jmp .seek           ; unknown: look for the next header
.mem    jsr tp_in2
        jsr tp_in2          ; the length
        jsr tp_in
        bra .pass
        endc
.eot    ldab #err_te
        jmp st_error
.take   jsr co_outinl
        asc "FOUND "
        db 0
        if BASIC8
        ldx tpfptr
        else
        ldx #tpfound
        endc
        jsr co_outstr
        jsr co_crlf
        if BASIC8               ; loaded in the program's place: a bad one leaves no program
        jsr pg_newprg
        ldab tptype         ; the length, its high byte already read, counts in the check
        clra
        std tpsum
        stab zp_t0
        bsr tp_in
        staa zp_t0+1
        ldd zp_t0
        subd #2
        bcs .bad
        ldd zp_t0
        addd txttab
        bcs .om
        subd memsiz
        bcc .om
        ldx txttab
        stx zp_t1
.ld     ldx zp_t0
        beq .chk
        dex
        stx zp_t0
        bsr tp_in
        ldx zp_t1
        staa 0,x
        inx
        stx zp_t1
        bra .ld
.chk    ldd tpsum
        std zp_t2
        bsr tp_in2
        subd zp_t2
        bne .bad
        ldd zp_t1
        std vartab
        ldx txttab
        jsr pg_relink       ; which checks that the lines form a program
        bcs .bad
        jmp st_clearv
.bad    jsr pg_newprg
        ldab #err_tc
        jmp st_error
.om     jsr pg_newprg
        jmp st_omerr
        else
        ldab tptype         ; the length, its high byte already read, counts in the check
        clra
        std tpsum
        stab zp_t0
        jsr tp_in
        staa zp_t0+1
        ldd zp_t0
        std tplen
        subd #2
        bcc *+5
        jmp .bad
        ldd txttab          ; a program that cannot fit at all is refused before anything
        addd tplen          ; in memory is touched
        bcc *+5
        jmp .om
        subd memsiz
        bcs *+5
        jmp .om
        ldd strend          ; load into free memory when it fits, so that a bad recording
        addd tplen          ; or an Esc leaves the program in memory as it was
        bcs .v
        subd fretop
        bcs .at
.v      jsr st_clearv       ; or where the variables were
        ldd vartab
        addd tplen
        bcs .p
        subd memsiz
        bcs .atv
.p      jsr pg_newprg       ; or in the program's place
        ldd txttab
        addd tplen
        bcs .om
        subd memsiz
        bcc .om
        inc tpdir
        ldx txttab
        bra .go
.atv    ldx vartab
        bra .go
.at     ldx strend
.go     stx tpstart
        stx zp_t1
.ld     ldx zp_t0
        beq .chk
        dex
        stx zp_t0
        jsr tp_in
        ldx zp_t1
        staa 0,x
        inx
        stx zp_t1
        bra .ld
.chk    ldd tpsum
        std zp_t2
        bsr tp_in2
        subd zp_t2
        bne .bad
        ldd zp_t1           ; the lines must form a program, up to the end marker
        subd #2
        std zp_t2
        ldx tpstart
        jsr pg_rechk
        bcs .bad
        clr tpdir
        ldx tpstart         ; into place
        stx mvsrc
        ldx txttab
        stx mvdst
        ldd tplen
        std mvcnt
        jsr pg_movedn
        ldd txttab
        addd tplen
        std vartab
        ldx txttab
        jsr pg_relink
        jmp st_clearv
.bad    tst tpdir
        beq .kept
        jsr pg_newprg       ; a half-loaded program is dropped
.kept   clr tpdir
        ldab #err_tc
        jmp st_error
.om     jmp st_omerr
        endc

; tp_in2: read a 2-byte number (high first) into zp_t0 and D. Clobbers A, B.
tp_in2  jsr tp_in
        staa zp_t0
        jsr tp_in
        staa zp_t0+1
        ldd zp_t0
        rts
