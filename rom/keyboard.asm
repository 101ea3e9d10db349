; The key routine and the line editor. Every key the BASIC waits for goes through `kb_getkey`,
; whose polling loop is at $C9CD; the instruction at $C9C8 reads the key code and carries on as
; when the loop sees a key (keyboard simulation relies on both addresses).

        if BASIC8 == 0          ; the 8 KB BASIC takes keys from the monitor (basic8/tty.asm)
; $C9C8: a key has come: read it.
kb_keyin ldaa io_key        ; $C9C8
        bra kb_keytake      ; $C9CB
kb_keyloop tst io_kstat     ; $C9CD: bit 7 set when a key is waiting
        bpl kb_keyloop
        bra kb_keyin
kb_keytake clr io_kstat     ; acknowledge it
        clr io_key          ; and mark it taken (see strobe)
        rts
; kb_getkey: wait for a key. Returns A = its code (a key latched while output was going on, or
; one whose flag a strobe cleared, comes first); the key is acknowledged. Keeps B, X.
kb_getkey tst keyflg
        bpl .hw
        clr keyflg
        ldaa keybuf
        rts
.hw     tst io_key
        beq kb_keyloop
        bra kb_keyin

        endc

; kb_getline: read one line into buf with echo. Back-space erases the last character, Ctrl-Z
; ($1A) erases everything typed, Return ends the line, Esc abandons it; other control codes are
; ignored. Lines hold up to 128 characters.
; Returns buf zero-terminated, B = its length and carry clear; carry set after Esc.
; Clobbers A, B, X.
        code
kb_getline clrb
.loop   bsr kb_getkey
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
        jsr co_outch
        bra .loop
.bs     tstb
        beq .loop
        bsr kb_rubout
        decb
        bra .loop
.clr    tstb
        beq .loop
        bsr kb_rubout
        decb
        bra .clr
.cr     ldx #buf
        abx
        clr 0,x
        jsr co_crlf
        clc
        rts
.esc    clr buf
        clrb
        jsr co_crlf
        sec
        rts

        if BASIC8 == 0
; kb_rubout: move the cursor shadow one cell back and blank that cell. Keeps B. Clobbers A, X.
        code
kb_rubout pshb
        clr wrapped
        ldx cursor
        beq .r
        dex
        stx cursor
        ldaa #' '
        jsr co_strobe
.r      pulb
        rts

; kb_escchk: A = $1B when Esc is waiting or was latched (the key is then taken), else A = 0.
; Other keys are left waiting. Keeps B, X.
        code
kb_escchk tst keyflg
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
        endc
