; Screen and keys of the 8 KB BASIC, through the monitor's entry points. In this configuration
; the terminal keeps its own cursor like a glass teletype (printable codes advance and wrap at
; column 64, 13 returns to the start of the line, 10 goes down and scrolls from the last line,
; 8 goes back a cell, 12 clears and homes), so the BASIC only counts the column it has reached
; (`ttycol`) for TAB, SPC, the comma zones and the fresh line before its messages. Keys
; come from the monitor's get and check key, so a key waited for is waited for in the
; monitor's key loop at $F830, where typed text is fed in.

; co_outch: show one character and count the column. A full line leaves the terminal's cursor at
; the start of the next one, so the new line that ends it is taken as done (`wrapped`) and a
; line of 64 characters is followed by one line break, not two.
; Takes A: $20-$FF printable, $0D new line (CR LF), $0C clear screen, $08 back a cell; other
; codes are sent as they are and leave the count alone. Keeps A, B, X.
        code
co_outch pshb
        ldab wrapped
        clr wrapped
        cmpa #$20
        bcs .ctl
        jsr mon_putc
        ldab ttycol
        incb
        andb #63
        stab ttycol
        bne .done
        inc wrapped         ; a full line: the new line that ends it is already made
.done   pulb
        rts
.ctl    cmpa #$0D
        bne .ff
        tstb
        bne .done           ; right after a full line
        jsr mon_newline
        clr ttycol
        bra .done
.ff     cmpa #$0C
        bne .bs
        clr ttycol
        bra .send
.bs     cmpa #$08
        bne .send
        ldab ttycol         ; from column 0 back to the end of the line above
        decb
        andb #63
        stab ttycol
.send   jsr mon_putc
        bra .done

; co_freshl: new line unless the cursor is already at column 0. Keeps A, B, X.
co_freshl tst ttycol
        bne co_crlf
        rts

; co_clrscr: clear the screen and put the cursor at the top left. Keeps A, B, X.
co_clrscr psha
        ldaa #$0C
        bsr co_outch
        pula
        rts

; co_column: A = the cursor's column (0-63). Keeps B, X.
co_column ldaa ttycol
        rts

; kb_escchk: A = $1B when Esc was pressed, else A = 0. The monitor's check takes any key that is
; waiting: keys other than Esc pressed while a program runs or lists are dropped. Keeps B, X.
        code
kb_escchk jsr mon_chkkey
        bcc .r              ; nothing: A = 0
        cmpa #$1B
        beq .r
        clra
.r      rts

; kb_getkey: wait for a key, in the monitor's key loop, without echo. Returns A. Keeps B, X.
kb_getkey jmp mon_getkey

; kb_rubout: erase the character before the cursor (back, space, back). Keeps B. Clobbers A.
kb_rubout clr wrapped
        ldaa #$08
        bsr co_outch
        ldaa #' '
        jsr mon_putc
        ldaa #$08
        jmp mon_putc
