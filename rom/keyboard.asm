; The key routine and the line editor. Every key the BASIC waits for goes through `getkey`,
; whose polling loop is at $C9CD; the instruction at $C9C8 reads the key code and carries on as
; when the loop sees a key (keyboard simulation relies on both addresses).

        if basic8
; getkey: wait for a key through the monitor (its key loop is the one typed text is fed to).
; Returns A = its code (a key latched while output was going on comes first). Keeps B, X.
getkey  tst keyflg
        bpl .mon
        clr keyflg
        ldaa keybuf
        rts
.mon    jsr mon_getkey
        clr io_key          ; taken (see strobe)
        rts
        else
; $C9C8: a key has come: read it.
keyin   ldaa io_key         ; $C9C8
        bra keytake         ; $C9CB
keyloop tst io_kstat        ; $C9CD: bit 7 set when a key is waiting
        bpl keyloop
        bra keyin
keytake clr io_kstat        ; acknowledge it
        clr io_key          ; and mark it taken (see strobe)
        rts
; getkey: wait for a key. Returns A = its code (a key latched while output was going on, or
; one whose flag a strobe cleared, comes first); the key is acknowledged. Keeps B, X.
getkey  tst keyflg
        bpl .hw
        clr keyflg
        ldaa keybuf
        rts
.hw     tst io_key
        beq keyloop
        bra keyin
        endc

; getline: read one line into buf with echo. Back-space erases the last character, Ctrl-Z
; ($1A) erases everything typed, Return ends the line, Esc abandons it; other control codes are
; ignored. Lines hold up to 128 characters.
; Returns buf zero-terminated, B = its length and carry clear; carry set after Esc.
; Clobbers A, B, X.
        code
getline clrb
.loop   bsr getkey
        cmpa #$0D
        beq .cr
        cmpa #$1B
        beq .esc
        cmpa #$08
        beq .bs
        cmpa #$1A
        beq .clr
        cmpa #$20
        bcs .loop
        cmpb #maxline
        bcc .loop
        ldx #buf
        abx
        staa 0,x
        incb
        jsr outch
        bra .loop
.bs     tstb
        beq .loop
        bsr rubout
        decb
        bra .loop
.clr    tstb
        beq .loop
        bsr rubout
        decb
        bra .clr
.cr     ldx #buf
        abx
        clr 0,x
        jsr crlf
        clc
        rts
.esc    clr buf
        clrb
        jsr crlf
        sec
        rts

; rubout: move the cursor shadow one cell back and blank that cell. Keeps B. Clobbers A, X.
        code
rubout  pshb
        clr wrapped
        ldx cursor
        beq .r
        dex
        stx cursor
        if basic8
        ldaa #$08           ; the terminal's own cursor: back, blank, back
        jsr strobe
        ldaa #' '
        jsr strobe
        ldaa #$08
        jsr strobe
        else
        ldaa #' '
        jsr strobe
        endc
.r      pulb
        rts

; escchk: A = $1B when Esc is waiting or was latched (the key is then taken), else A = 0.
; Other keys are left waiting. Keeps B, X.
        code
escchk  tst keyflg
        bpl .hw
        ldaa keybuf
        cmpa #$1B
        bne .hw
        clr keyflg
        rts
.hw     ldaa io_key         ; nonzero: a key not yet taken
        beq .r
        cmpa #$1B
        bne .no
        clr io_kstat
        clr io_key
        rts
.no     clra
.r      rts
