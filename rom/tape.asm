; Cassette: CSAVE and CLOAD. A recording is 40 bytes $00, "TZ", the name (at most 5
; characters, spaces left out), $0D, then the program: its length (2 bytes, high first), its
; bytes as they are in memory, and a check (the 16-bit sum of the length and program bytes).

; tpgetnm: read the optional name after CSAVE / CLOAD into tpname (zero-terminated), spaces
; left out. Errors: NAME TOO LONG beyond 5 characters (a name is never cut: two names would
; become one).
        code
tpgetnm clr tpname
        jsr chrgot
        beq .r
        jsr frmevl
        jsr chkstr
        ldx strdsc
        jsr freetmp
        ldab 0,x
        ldx 1,x
        stx t0
        ldx #tpname
        stx t1
.l      tstb
        beq .r
        ldx t0
        ldaa 0,x
        inx
        stx t0
        decb
        cmpa #' '
        beq .l
        ldx t1
        cpx #tpname+5
        beq .long
        staa 0,x
        clr 1,x
        inx
        stx t1
        bra .l
.r      rts
.long   ldab #err_nl        ; a name the tape cannot hold whole is refused, not cut
        jmp error

; tpout: record the byte in A and add it to tpsum. tpadd: only add it. Keep A, B, X.
        if BASIC8
tpout   jsr mon_tapeout
        else
tpout   staa io_tape
        endc
tpadd   psha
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
st_csave bsr tpgetnm
        tst io_tapest
        if BASIC8
        ldd vartab          ; the monitor writes the header; its type byte is the
        subd txttab         ; length's high byte
        std t0
        ldx #tpname
        jsr mon_wrhdr
        clra
        ldab t0
        std tpsum
        ldaa t0+1
        bsr tpout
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
        std t0
        bsr tpout
        tba
        bsr tpout
        endc
        ldx txttab
.b      cpx vartab
        beq .end
        ldaa 0,x
        bsr tpout
        inx
        bra .b
.end    ldd tpsum
        if BASIC8
        bsr tpout
        tba
        bsr tpout
        else
        staa io_tape
        stab io_tape
        endc
; tpchk: an error when the tape did not take what was recorded. Clobbers A, B.
tpchk   ldaa io_tapest
        ldab #err_nt
        lsra
        bcs .e
        incb
        lsra
        bcs .e
        rts
.e      jmp error

; tpin: the next byte from tape in A, added to tpsum; Esc breaks. Keeps B, X.
        code
        if BASIC8               ; (Esc is seen while the monitor searches)
tpin    jsr mon_tapein
        else
tpin    jsr escchk
        tsta
        bne .brk
        ldaa io_tape
        endc
        bra tpadd
        if BASIC8 == 0
.brk    ldx #0
        stx oldtxt
        tst tpdir           ; Esc while loading in the program's place: drop the half
        beq .b
        clr tpdir
        jsr newprg
.b      jmp break_list
        endc

; CLOAD ["name"]: find the named recording (or the next one), say what is found and skipped,
; load and check it: its check sum, then its lines (see rechk). Recordings that are no BASIC program (a memory dump from the monitor)
; are passed over with "SKIPPING name (NOT BASIC)". Messages: ?TAPE CHECK ERROR, ?END OF TAPE
; (no recording follows). The recording is loaded into free memory when it fits and only then
; moved into place, so a bad check or an Esc keeps the program that was there (and, when there
; was room enough, the variables).
        code
st_cload jsr tpgetnm
        if BASIC8
.seek   ldx #tpname         ; the monitor finds the header (any type) and reports
        clra                ; the names it passes over
        jsr mon_findhdr
        bcc .hdr
        cmpa #2
        bne .eot
        jmp breakin         ; Esc: a break CONT cannot go on from
.hdr    staa tptype
        stx tpfptr          ; the name found, in the monitor's RAM
        tsta
        bpl .take
        bra .other
        else
.seek   clr t2              ; zeros in a row (counted to 8 and more)
        ldx #0
        stx t3              ; zeros in a row overall, to give up at the end of the tape
.s      bsr tpin
        tsta
        bne .nz
        ldx t3
        inx
        stx t3
        cpx #600
        bcs *+5
        jmp .eot
        ldab t2
        cmpb #8
        bcc .s
        inc t2
        bra .s
.nz     ldab t2
        cmpb #8
        bcs .seek
        cmpa #'T'
        bne .seek
        bsr tpin
        cmpa #'Z'
        bne .seek
        ldx #tpfound
.nm     bsr tpin
        cmpa #$0D
        beq .nme
        cpx #tpfound+5
        beq .seek           ; too long for a name: not a header
        staa 0,x
        inx
        bra .nm
.nme    clr 0,x
        bsr tpin            ; a program's length starts below $80; other kinds of recording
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
.skip   jsr outinl
        asc "SKIPPING "
        db 0
        ldx #tpfound
        jsr outstr
        jsr crlf
        ldaa tptype         ; pass over the data and its check
        staa t0
        jsr tpin
        staa t0+1
.pass   ldx t0
        inx
        inx
.sk     jsr tpin
        dex
        bne .sk
        jmp .seek
        endc
.other  = *
        if BASIC8               ; not a program: said as the monitor says it
        jsr outinl
        asc "SKIP "
        db 0
        ldx tpfptr
        jsr outstr
        jsr crlf
        bra .seek           ; the monitor's search passes over its data
        else
        jsr outinl          ; not a program: say so and pass over it
        asc "SKIPPING "
        db 0
        ldx #tpfound
        jsr outstr
        jsr outinl
        asc " (NOT BASIC)"
        db 13
        db 0
        ldaa tptype
        cmpa #$CD           ; a memory dump: start, length, header check, data, data check
        beq .mem
        jmp .seek           ; unknown: look for the next header
.mem    jsr tpin2
        jsr tpin2           ; the length
        jsr tpin
        bra .pass
        endc
.eot    ldab #err_te
        jmp error
.take   jsr outinl
        asc "FOUND "
        db 0
        if BASIC8
        ldx tpfptr
        else
        ldx #tpfound
        endc
        jsr outstr
        jsr crlf
        if BASIC8               ; loaded in the program's place: a bad one leaves no program
        jsr newprg
        ldab tptype         ; the length, its high byte already read, counts in the check
        clra
        std tpsum
        stab t0
        bsr tpin
        staa t0+1
        ldd t0
        subd #2
        bcs .bad
        ldd t0
        addd txttab
        bcs .om
        subd memsiz
        bcc .om
        ldx txttab
        stx t1
.ld     ldx t0
        beq .chk
        dex
        stx t0
        jsr tpin
        ldx t1
        staa 0,x
        inx
        stx t1
        bra .ld
.chk    ldd tpsum
        std t2
        bsr tpin2
        subd t2
        bne .bad
        ldd t1
        std vartab
        ldx txttab
        jsr relink          ; which checks that the lines form a program
        bcs .bad
        jmp clearv
.bad    jsr newprg
        ldab #err_tc
        jmp error
.om     jsr newprg
        jmp omerr
        else
        ldab tptype         ; the length, its high byte already read, counts in the check
        clra
        std tpsum
        stab t0
        jsr tpin
        staa t0+1
        ldd t0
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
.v      jsr clearv          ; or where the variables were
        ldd vartab
        addd tplen
        bcs .p
        subd memsiz
        bcs .atv
.p      jsr newprg          ; or in the program's place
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
        stx t1
.ld     ldx t0
        beq .chk
        dex
        stx t0
        jsr tpin
        ldx t1
        staa 0,x
        inx
        stx t1
        bra .ld
.chk    ldd tpsum
        std t2
        bsr tpin2
        subd t2
        bne .bad
        ldd t1              ; the lines must form a program, up to the end marker
        subd #2
        std t2
        ldx tpstart
        jsr rechk
        bcs .bad
        clr tpdir
        ldx tpstart         ; into place
        stx mvsrc
        ldx txttab
        stx mvdst
        ldd tplen
        std mvcnt
        jsr movedn
        ldd txttab
        addd tplen
        std vartab
        ldx txttab
        jsr relink
        jmp clearv
.bad    tst tpdir
        beq .kept
        jsr newprg          ; a half-loaded program is dropped
.kept   clr tpdir
        ldab #err_tc
        jmp error
.om     jmp omerr
        endc

; tpin2: read a 2-byte number (high first) into t0 and D. Clobbers A, B.
tpin2   jsr tpin
        staa t0
        jsr tpin
        staa t0+1
        ldd t0
        rts
