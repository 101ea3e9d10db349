; Screen output. The terminal draws each printable code at the cell held in the cursor shadow
; (`cursor`, 0-1023 = line x 64 + column) at the moment of the strobe and never moves the
; cursor itself: these routines move the shadow after every code. The terminal scrolls by itself
; when a printable code lands in cell 1023 (output then goes on at 960) and when a line feed is
; sent from the last line.

        if BASIC8 == 0          ; the 8 KB BASIC prints through the monitor (basic8/tty.asm)
; co_strobe: hand the code in A to the terminal ($8004, then $3C and $34 to $8005). The $3C
; strobe also clears the key flag ($8007), so a key is first latched in keybuf: the firmware
; zeroes $8006 whenever it takes a key, so a nonzero $8006 is a key not yet taken, even one
; whose flag an earlier strobe cleared (Esc is never lost while a program prints).
; Takes A. Keeps A, X. Clobbers B.
        code
co_strobe staa io_char
        ldab io_key
        bne .latch
.go     ldab #$3C
        stab io_ctl
        nop
        nop
        ldab #$34
        stab io_ctl
        rts
.latch  stab keybuf
        ldab #$80
        stab keyflg
        clr io_key
        bra .go

; co_outch: show one character and move the cursor shadow. A full line moves the cursor to the
; next one at once (the screen needs it there), and the new line that ends it is then taken
; as done, so a line of 64 characters is followed by one line break, not two (`wrapped`).
; Takes A: $20-$FF printable, $0D new line, $0C clear screen, $08 / $09 / $0A / $0B back,
; forward, down, up; other codes are sent and do not move the cursor. Keeps A, B, X.
        code
co_outch pshb
        pshx
        ldab wrapped
        clr wrapped
        cmpa #$20
        bcs .ctl
        bsr co_strobe
        ldx cursor
        cpx #1023
        bne .adv
        ldx #959            ; the terminal scrolled: go on at the start of the last line
.adv    inx
        stx cursor
        ldab cursor+1
        andb #63
        bne .done
        inc wrapped         ; a full line: the new line that ends it is already made
.done   pulx
        pulb
        rts
.ctl    cmpa #$0D
        bne .c
        tstb
        bne .done           ; right after a full line
.c      psha
        bsr co_outctl
        pula
        bra .done

; co_outctl: a control code for co_outch. Takes A. Clobbers A, B, X.
        code
co_outctl ldx cursor
        cmpa #$0D
        beq .cr
        cmpa #$0A
        beq .down
        cmpa #$0C
        bne .bs
        bsr co_strobe
        ldx #0
        stx cursor
        rts
.bs     cmpa #$08           ; back a cell (the terminal shows it before the shadow moves)
        bne .rt
        cpx #0
        beq .r
        bsr co_strobe
        dex
        stx cursor
.r      rts
.rt     cmpa #$09           ; forward a cell
        bne .up
        cpx #1023
        beq .r
        inx
        stx cursor
        rts
.up     cmpa #$0B           ; up a line
        bne .send
        cpx #64
        bcs .r
        ldd cursor
        subd #64
        std cursor
        rts
.send   jmp co_strobe
.cr     ldd cursor          ; new line: column 0, then down
        andb #$C0
        std cursor
.down   ldd cursor
        subd #960
        bcs .dn
        ldaa #$0A           ; on the last line: line feed scrolls the screen
        jmp co_strobe
.dn     ldd cursor
        addd #64
        std cursor
        rts

        endc

; co_outspc: one space. co_crlf: new line. Keep A, B, X.
co_outspc psha
        ldaa #' '
        bra co_crlf2
co_crlf psha
        ldaa #$0D
        if BASIC8               ; (near enough for a branch there)
co_crlf2 bsr co_outch
        else
co_crlf2 jsr co_outch
        endc
        pula
        rts

        if BASIC8 == 0
; co_freshl: new line unless the cursor is already at column 0. Keeps A, B, X.
        code
co_freshl psha
        ldaa cursor+1
        anda #63
        pula
        beq .r
        bsr co_crlf
.r      rts

        endc

; co_outstr: print the zero-terminated text at X. Returns X past the zero. Clobbers A.
        code
co_outstr ldaa 0,x
        inx
        tsta
        beq .r
        if BASIC8               ; (near enough for a branch there)
        bsr co_outch
        else
        jsr co_outch
        endc
        bra co_outstr
.r      rts

; co_outinl: print the zero-terminated text placed just after the JSR, return after it.
; Clobbers A, X. (The 8 KB BASIC calls it through page 0, as ev_chrget.)
        if BASIC8
co_inlrom pulx
        else
co_outinl pulx
        endc
        bsr co_outstr
        pshx
        rts

        if BASIC8
; co_outnum: print D as an unsigned decimal number. Clobbers A, B, X and FAC.
co_outnum jsr fp_from_uint16
        jsr fp_to_string
        inx                 ; no sign
        bra co_outstr
        else
; co_outnum: print D as an unsigned decimal number without leading zeros.
; Takes D. Clobbers A, B, X, zp_t0, zp_t1.
        code
co_outnum ldx #co_pow10
        clr zp_t0           ; set once a digit has been printed
.dig    stx zp_t1
        clr zp_t0+1         ; the digit
.sub    subd 0,x
        bcs .neg
        inc zp_t0+1
        bra .sub
.neg    addd 0,x
        psha
        ldaa zp_t0+1
        bne .pr
        tst zp_t0
        bne .pr
        cpx #co_pow10+8     ; the units digit is always printed
        bne .skip
.pr     adda #'0'
        jsr co_outch
        inc zp_t0
.skip   pula
        ldx zp_t1
        inx
        inx
        cpx #co_pow10+10
        bne .dig
        rts
co_pow10 dw 10000,1000,100,10,1
        endc

        if BASIC8 == 0
; co_clrscr: clear the screen and put the cursor at the top left. Keeps A, B, X.
co_clrscr psha
        ldaa #$0C
        jsr co_outch
        pula
        rts

; co_column: A = the cursor's column (0-63). Keeps B, X.
co_column ldaa cursor+1
        anda #63
        rts
        endc
