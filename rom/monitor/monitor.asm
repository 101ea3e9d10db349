; Kelvane monitor: the 2 KB firmware at $F800-$FFFF beside the 8 KB BASIC.
;
; It owns reset and the vectors, drives the screen, keyboard and cassette for the BASIC, and
; gives the user a small command line. Output goes to a terminal that keeps its own cursor:
; printable codes advance, CR returns to the start of the line, LF goes down a line, 8 goes
; back a cell, 12 clears the screen and homes the cursor.
;
; Commands (one letter, upper or lower case, then hexadecimal arguments separated by spaces):
;   B               BASIC cold start (JMP $C000); "NO BASIC" when no JMP stands there
;   W               BASIC warm start (JMP $C003)
;   D [FROM [TO]]   dump in hex and characters, 8 bytes a line; FROM alone shows 64 bytes,
;                   D alone goes on after the last dump; Esc stops a long dump
;   E ADDR          examine and change: shows "ADDR DD", then a line of bytes stores them there
;                   and on, an empty line steps on, "-" steps back, "." or Esc ends
;   E ADDR DD ...   stores the bytes from ADDR on
;   F FROM TO DD    fills FROM..TO with DD
;   G ADDR          runs the program at ADDR (JSR: its RTS comes back to the prompt); an SWI
;                   shows "A=.. B=.. X=.... S=.... PC=.... CC=.." (PC is the SWI's own address,
;                   S the stack pointer before it) and returns to the prompt
;   G               goes on after the last SWI with the registers it showed
;   S NAME FROM TO  saves FROM..TO on tape as a memory recording named NAME (5 characters kept),
;                   then says SAVED, or NO TAPE or PROTECTED when the tape's check byte ($800A:
;                   bit 0 no tape, bit 1 a byte refused since its last read) says it did not
;                   take the recording
;   L [NAME]        loads the memory recording NAME (or the next one) back where it came from;
;                   other recordings are reported "SKIP name"; Esc abandons the search
;   H               lists the commands
; Errors: "WHAT?" (unknown command or bad argument), "BAD RANGE" (TO before FROM, or all of
; memory), "RESERVED" (the range touches the monitor's RAM at $0080-$01FF), "CHECK ERROR",
; "END OF TAPE", "BREAK" (Esc).
;
; Entry points for the BASIC and for programs (JSR to them):
;   $F800 COLD      cold start, as at reset
;   $F803 MONITOR   back to the monitor's prompt (resets its stack)
;   $F806 PUTCHAR   shows the code in A; all registers kept
;   $F809 NEWLINE   sends CR and LF; all registers kept
;   $F80C GETKEY    waits for a key and returns it in A, without echo; B and X kept
;   $F80F CHECKKEY  no wait: C=1, Z=0 and the code in A when a key was waiting (it is taken),
;                   else C=0, Z=1 and A=0; B and X kept
;   $F812 TAPEOUT   writes A on tape; all registers kept
;   $F815 TAPEIN    reads the next tape byte into A (flags set from it); B and X kept
;   $F818 WRITEHDR  writes a recording header: 40 bytes $00, "TZ", the name at X (ended by a
;                   space, CR or $00; at most 5 characters), CR, then the type byte in A
;   $F81B FINDHDR   searches the tape for a header whose name is the one at X (an empty name
;                   finds any) and whose type is A (0: any type); others are reported
;                   "SKIP name". C=0: found, the tape stands after the type byte, A = type,
;                   X = the name found ($00-ended). C=1: A=1 end of tape, A=2 Esc
;   $F81E TICKS     X = address of the tick counter (a word, high byte first, +1 every frame)
;   $F821 PUTSTR    shows the $00-ended string at X; A and B kept, X past the $00
;   $F824 PUTHEX2   shows A as two hex digits; all registers kept
;   $F827 PUTHEX4   shows X as four hex digits; all registers kept
;   $F830           the key wait: the instruction there tests bit 7 of $8007 and loops; the
;                   one at $F835 loads $8006 and goes on as when a key is seen. Every key the
;                   monitor waits for goes through it, so typed text can be fed there.
; WRITEHDR and FINDHDR use A, B and X. The monitor keeps the tick counter ($00D4-$00D5), a
; key latch ($00D6: a key PUTCHAR took from the port, or 0; the 8 KB BASIC reads both to call
; CHECKKEY only when a key waits) and the tape routines' state in $00D4-$00EF: a BASIC leaves
; that alone.
;
; Tape recordings: 40 bytes $00, "TZ", the name, CR, a type byte, then the type's own data.
; A memory recording has type $CD, then the start address and the length (words, high byte
; first), a header check (the low byte of the sum of the type and these four bytes), the
; data, and a data check (the sum of the data bytes, a word, high byte first). A BASIC
; recording begins with the program's length, high byte first: its "type" is below $80, so
; the two kinds are never taken for each other.
;
; RAM: $00D4-$00EF always (see above); while the prompt runs also $0080-$0091, the command
; line at $0100-$017F and the stack from $01FF down. Programs started with G get that stack.

        cpu     6803

; --- RAM ----------------------------------------------------------------------------------
; Kept while the BASIC runs (the frame tick, the key latch, the tape routines' state), in a
; part of page 0 that the BASIC leaves free:
ticks   = $D4                   ; word, +1 at every frame interrupt
keylatch = $D6                  ; a key taken from $8007 before an output strobe, or $00
tsum    = $D7                   ; data check being built
zrun    = $D9                   ; zero bytes in a row during a search
tname   = $DB                   ; name found on tape: up to 5 characters, $00 (6 bytes)
wname   = $E1                   ; name searched for: up to 5 characters, $00 (6 bytes)
ttype   = $E7                   ; type searched for
tstart  = $E8                   ; memory recording: start
tlen    = $EA                   ;   length
tend    = $EC                   ;   last address
tnptr   = $EE                   ; the name of a save or load

; Used only while the prompt runs, where the BASIC keeps nothing between two of its lines
; (the end of the number-to-text buffer, the string collector's scratch, the line buffer and
; the processor stack):
ptr     = $80                   ; parse position in the command line
addr1   = $82
addr2   = $84
val     = $86
dnext   = $88                   ; where D alone goes on
stkbase = $8A                   ; the prompt's stack pointer: below an SWI's frame after one
swiflag = $8C                   ; 1 while the last SWI can be continued
count   = $8D
rest    = $8E                   ; word: bytes left to dump after this line, minus one
line    = $0100                 ; command line, $00-ended
linemax = 127                   ; two screen lines: a 16-byte E line fits
stacktop = $01FF

reserved_lo = $0080             ; the monitor's RAM, kept out of fills, loads and changes
reserved_hi = $01FF

; --- I/O ----------------------------------------------------------------------------------
chardata = $8004
charctl  = $8005
keydata  = $8006
keystat  = $8007
tapestat = $8008
tapedata = $8009
tapechk = $800A                 ; bit 0 no tape, bit 1 a byte refused since the last read

basic_cold = $C000
basic_warm = $C003
op_jmp   = $7E
cr       = $0D
lf       = $0A
esc      = $1B
bs       = $08
ctrl_z   = $1A
ff       = $0C
type_mem = $CD                  ; memory recordings; BASIC programs start below $80
zero_limit = $4000              ; zero bytes in a row that mean the tape has ended

; --- Entry points -------------------------------------------------------------------------
        * = $F800
        code
        jmp     cold
        jmp     warm
        jmp     putc
        jmp     newline
        jmp     getkey
        jmp     chkkey
        jmp     tapeout
        jmp     tapein
        jmp     wheader
        jmp     fheader
        jmp     tickadr
        jmp     puts
        jmp     puthex2
        jmp     puthex4

; The key wait, at a fixed address.
        * = $F830
keywait tst     keystat         ; $F830
        bpl     keywait
keyread ldaa    keydata         ; $F835
        clr     keystat         ; taken without echo
        rts

; A key kept by putc comes first.
getkey  ldaa    keylatch
        beq     keywait
        clr     keylatch
        rts

msg_prot asc    "PROTECTED\0"    ; (S: instead of SAVED; kept where there is room)

        if      * > $F84E
        fail    code runs into the interrupt entries
        endc

; --- Interrupt entries --------------------------------------------------------------------
        * = $F84E
        jmp     irqent           ; IRQ: the frame tick
        * = $F853
        jmp     swient           ; SWI: registers, then the prompt
        * = $F858
        rti                     ; NMI: never raised

        code
irqent  ldx     ticks
        inx
        stx     ticks
        rti

tickadr ldx     #ticks
        rts

chkkey  ldaa    keylatch
        beq     .port
        clr     keylatch
        bra     .got
.port   tst     keystat
        bpl     .none
        clr     keystat
        ldaa    keydata
.got    tsta
        sec
        rts
.none   clra
        rts

; --- Output -------------------------------------------------------------------------------
; Every strobe clears $8007: a key waiting there is kept in keylatch first, for getkey and
; chkkey, so that a key pressed during output (Esc in a long dump) is not lost. Only a key
; that comes in the few cycles between that test and the strobe is.
        code
putc    staa    chardata
        pshb
        ldab    #$3C
        tst     keystat         ; as near the strobe as can be
        bpl     .out
        psha
        ldaa    keydata
        staa    keylatch
        pula
.out    stab    charctl
        ldab    #4
.wait   decb
        bne     .wait
        ldab    #$34
        stab    charctl
        pulb
        rts

newline psha
        ldaa    #cr
        bsr     putc
        ldaa    #lf
        bsr     putc
        pula
        rts

space   psha
        ldaa    #' '
        bsr     putc
        pula
        rts

        code
puts    psha
.next   ldaa    0,x
        inx
        tsta
        beq     .end
        bsr     putc
        bra     .next
.end    pula
        rts

; A message at X, then a new line.
putln   bsr     puts
        bra     newline

        code
puthex2 psha
        lsra
        lsra
        lsra
        lsra
        bsr     .digit
        pula
        psha
        anda    #$0F
        bsr     .digit
        pula
        rts
.digit  adda    #'0'
        cmpa    #'9'
        bls     .show
        adda    #'A'-'9'-1
.show   bra     putc

puthex4 psha
        pshb
        pshx
        pula
        pulb
        bsr     puthex2
        tba
        bsr     puthex2
        pulb
        pula
        rts

; --- Tape ---------------------------------------------------------------------------------
        code
tapeout psha
.wait   ldaa    tapestat
        bita    #2              ; transmitter ready
        beq     .wait
        pula
        staa    tapedata
        rts

tapein  ldaa    tapestat
        bita    #1              ; a byte received
        beq     tapein
        ldaa    tapedata
        rts

; The name at X (ended by any code up to a space, at most 5 characters) into wname, $00-ended.
        code
setname clrb
.next   ldaa    0,x
        cmpa    #' '
        bls     .end
        cmpb    #5
        beq     .end
        pshx
        ldx     #wname
        abx
        staa    0,x
        pulx
        inx
        incb
        bra     .next
.end    ldx     #wname
        abx
        clr     0,x
        rts

        code
wheader psha
        bsr     setname
        clra
        ldab    #40
.lead   bsr     tapeout
        decb
        bne     .lead
        ldaa    #'T'
        bsr     tapeout
        ldaa    #'Z'
        bsr     tapeout
        ldx     #wname
.name   ldaa    0,x
        beq     .end
        bsr     tapeout
        inx
        bra     .name
.end    ldaa    #cr
        bsr     tapeout
        pula
        bra     tapeout

        code
fheader staa    ttype
        bsr     setname
        ldx     #0
        stx     zrun
.scan   jsr     chkkey
        bcc     .byte
        cmpa    #esc
        beq     .esc
.byte   bsr     tapein
        bne     .some
        ldx     zrun
        inx
        stx     zrun
        cpx     #zero_limit
        bne     .scan
        ldaa    #1              ; end of tape
        sec
        rts
.esc    ldaa    #2
        sec
        rts
.some   ldx     #0
        stx     zrun
.t      cmpa    #'T'
        bne     .scan
        jsr     tapein
        cmpa    #'Z'
        bne     .t
        ldx     #tname          ; the name, up to CR
        clrb
.name   jsr     tapein
        cmpa    #cr
        beq     .named
        cmpb    #5
        beq     .scan           ; too long for a name: not a header
        staa    0,x
        inx
        incb
        bra     .name
.named  clr     0,x
        jsr     tapein          ; the type
        psha
        tst     wname           ; an empty name finds any
        beq     .type
        clrb                    ; compare the names up to their end
.cmp    ldx     #wname
        abx
        ldaa    0,x
        ldx     #tname
        abx
        cmpa    0,x
        bne     .skip
        incb
        tsta
        bne     .cmp
.type   pula
        ldab    ttype
        beq     .found
        cba
        beq     .found
        psha
.skip   ldx     #msg_skip
        jsr     puts
        ldx     #tname
        jsr     putln
        pula
        cmpa    #type_mem       ; a memory recording is passed over whole
        bne     .again
        bsr     rdmhdr
        bcs     .again
        ldx     tlen
.pass   jsr     tapein
        dex
        bne     .pass
        jsr     tapein          ; and its check
        jsr     tapein
.again  jmp     .scan
.found  ldx     #tname
        clc
        rts

; A added to the data check.
addsum  adda    tsum+1
        staa    tsum+1
        bcc     .done
        inc     tsum
.done   rts

; Reads the rest of a memory recording's header into tstart, tlen, tend. C=1 when its check
; fails or the range does not fit in memory.
        code
rdmhdr  ldx     #tstart
        ldab    #type_mem
.next   jsr     tapein
        staa    0,x
        aba
        tab
        inx
        cpx     #tstart+4
        bne     .next
        jsr     tapein
        cba
        bne     .bad
        ldd     tlen
        beq     .bad
        subd    #1
        addd    tstart
        bcs     .bad
        std     tend
        clc
        rts
.bad    sec
        rts

; --- Keyboard and line entry --------------------------------------------------------------
; A lower-case letter ($C1-$DA) to upper case; other codes unchanged.
        code
upper   cmpa    #$C1
        bcs     .done
        cmpa    #$DA
        bhi     .done
        suba    #$80
.done   rts

; Reads a line into `line`, $00-ended, with echo. Back-space erases a character, Ctrl-Z the
; whole line. Return ends it (C=0, echoed as a new line); Esc abandons it (C=1).
        code
getline clrb
.key    jsr     getkey
        cmpa    #cr
        beq     .cr
        cmpa    #esc
        beq     .esc
        cmpa    #bs
        beq     .bs
        cmpa    #ctrl_z
        beq     .all
        cmpa    #' '
        bcs     .key            ; other control codes do nothing
        cmpb    #linemax
        beq     .key            ; the line is full
        ldx     #line
        abx
        staa    0,x
        incb
        jsr     putc
        bra     .key
.bs     bsr     .erase
        bra     .key
.all    bsr     .erase
        tstb
        bne     .all
        bra     .key
.erase  tstb
        beq     .none
        decb
        ldaa    #bs
        jsr     putc
        jsr     space
        jsr     putc
.none   rts
.cr     ldx     #line
        abx
        clr     0,x
        jsr     newline
        clc
        rts
.esc    jsr     newline
        sec
        rts

; --- Parsing ------------------------------------------------------------------------------
; Skips spaces at ptr. A = the code there, Z=1 at the end of the line; X = ptr.
        code
skipsp  ldx     ptr
.next   ldaa    0,x
        cmpa    #' '
        bne     .done
        inx
        bra     .next
.done   stx     ptr
        tsta
        rts

; The end of the line must come now.
endline bsr     skipsp
        bne     what
        rts

; A hexadecimal digit in A to its value, C=0; C=1 when A is no digit.
        code
hexdig  bsr     upper
        cmpa    #'0'
        bcs     .no
        cmpa    #'9'
        bls     .dec
        cmpa    #'A'
        bcs     .no
        cmpa    #'F'
        bhi     .no
        suba    #'A'-10
        rts
.dec    suba    #'0'
        rts
.no     sec
        rts

; A number of up to 4 hex digits at ptr into D (and val); C=1 when there is none. A longer
; one, or one that runs into other characters, is an error.
        code
gethex  bsr     skipsp
        bsr     hexdig
        bcs     .none
        ldx     #0
        stx     val
        clrb
.digit  cmpb    #4
        beq     what
        incb
        pshb
        psha
        ldd     val
        asld
        asld
        asld
        asld
        std     val
        pula
        oraa    val+1
        staa    val+1
        pulb
        ldx     ptr
        inx
        stx     ptr
        ldaa    0,x
        bsr     hexdig
        bcc     .digit
        ldaa    0,x
        beq     .ok
        cmpa    #' '
        bne     what
.ok     ldd     val
        clc
.none   rts

; A number that must be there.
needhex bsr     gethex
        bcs     what
        rts

; A byte that must be there, into B.
needbyte bsr    needhex
        tsta
        bne     what
        rts

; Errors: the message, then the prompt.
what    ldx     #msg_what
failmsg jsr     putln
        bra     prompt
badrange ldx    #msg_range
        bra     failmsg

; The range addr1..addr2 must run upwards and keep out of the monitor's RAM.
        code
range   ldd     addr2
        subd    addr1
        bcs     badrange
        ldx     addr1
        ldd     addr2
; The range X..D (X <= D) must keep out of the monitor's RAM.
chkres  cpx     #reserved_hi+1
        bcc     .ok
        subd    #reserved_lo
        bcs     .ok
        ldx     #msg_resv
        bra     failmsg
.ok     rts

; --- The command loop ---------------------------------------------------------------------
        code
warm    ldx     #stacktop
        stx     stkbase
        clr     swiflag
        jsr     newline
prompt  lds     stkbase
        cli
        ldaa    #'>'
        jsr     putc
        jsr     getline
        bcs     prompt
        ldx     #line
        stx     ptr
        jsr     skipsp
        beq     prompt
        jsr     upper
        inx
        stx     ptr
        ldx     #commands
.find   ldab    0,x
        beq     what
        cba
        beq     .run
        inx
        inx
        inx
        bra     .find
.run    ldx     1,x
        jsr     0,x
        bra     prompt


; --- BASIC --------------------------------------------------------------------------------
        code
cmd_b   jsr     endline
        ldx     #basic_cold
        bra     .go
cmd_w   jsr     endline
        ldx     #basic_warm
.go     ldaa    0,x
        cmpa    #op_jmp
        bne     .none
        jmp     0,x
.none   ldx     #msg_nobasic
        jmp     putln

; --- Dump ---------------------------------------------------------------------------------
        code
cmd_d   jsr     gethex
        bcs     .cont
        std     addr1
        jsr     gethex
        bcc     .to
        ldd     addr1
        addd    #63
        bcc     .to
        ldd     #$FFFF
.to     std     addr2
        jsr     endline
        ldd     addr2
        subd    addr1
        bcc     .go
        jmp     badrange
.cont   jsr     endline
        ldd     dnext
        std     addr1
        addd    #63
        bcc     .end
        ldd     #$FFFF
.end    std     addr2
        subd    addr1
.go     std     rest            ; D = last - first
.line   ldx     addr1
        jsr     puthex4
        jsr     space
        ldab    #8              ; bytes on this line
        ldaa    rest
        bne     .full
        ldaa    rest+1
        cmpa    #7
        bcc     .full
        tab
        incb
.full   stab    count
.hex    ldaa    0,x
        jsr     puthex2
        jsr     space
        inx
        decb
        bne     .hex
        ldaa    #8
        suba    count
        beq     .chars
        tab
.pad    jsr     space
        jsr     space
        jsr     space
        decb
        bne     .pad
.chars  jsr     space
        ldx     addr1
        ldab    count
.char   ldaa    0,x
        cmpa    #' '
        bcs     .dot
        cmpa    #$5F
        bls     .show
.dot    ldaa    #'.'
.show   jsr     putc
        inx
        decb
        bne     .char
        jsr     newline
        stx     dnext
        stx     addr1
        ldd     rest
        subd    #8
        std     rest
        bcs     .done
        jsr     chkkey          ; Esc stops the dump
        cmpa    #esc
        bne     .line
.done   rts

; --- Examine and change -------------------------------------------------------------------
        code
cmd_e   jsr     needhex
        std     addr1
        jsr     skipsp
        bne     store
.show   ldx     addr1
        jsr     puthex4
        jsr     space
        ldaa    0,x
        jsr     puthex2
        jsr     space
        jsr     getline
        bcs     .done
        ldx     #line
        stx     ptr
        jsr     skipsp
        beq     .step
        cmpa    #'.'
        beq     .done
        cmpa    #'-'
        bne     .bytes
        ldx     addr1
        dex
        stx     addr1
        bra     .show
.bytes  bsr     store
        bra     .show
.step   ldx     addr1
        inx
        stx     addr1
        bra     .show
.done   rts

; Stores the bytes on the line from addr1 on; addr1 ends past the last.
store   jsr     needbyte
        ldx     addr1
        pshb
        pshx
        pula
        pulb
        jsr     chkres
        pulb
        ldx     addr1
        stab    0,x
        inx
        stx     addr1
        jsr     skipsp
        bne     store
        rts

; --- Fill ---------------------------------------------------------------------------------
        code
cmd_f   jsr     needhex
        std     addr1
        jsr     needhex
        std     addr2
        jsr     needbyte
        stab    count
        jsr     endline
        jsr     range
        ldx     addr1
        ldaa    count
.next   staa    0,x
        cpx     addr2
        beq     .done
        inx
        bra     .next
.done   rts

; --- Go, and the SWI that comes back ------------------------------------------------------
        code
cmd_g   jsr     gethex
        bcs     .cont
        jsr     endline
        ldx     #stacktop
        stx     stkbase
        clr     swiflag
        ldx     val
        lds     #stacktop
        jsr     0,x
        ldx     #stacktop
        stx     stkbase
nlprmt  jsr     newline
        jmp     prompt
.cont   jsr     endline
        tst     swiflag
        bne     .resume
        jmp     what
.resume clr     swiflag
        lds     stkbase
        rti

swient  sts     stkbase         ; the prompt goes on below the frame
        ldaa    #1
        staa    swiflag
        jsr     newline
        ldx     #msg_a
        jsr     puts
        ldx     stkbase
        ldaa    3,x
        jsr     puthex2
        ldx     #msg_b
        jsr     puts
        ldx     stkbase
        ldaa    2,x
        jsr     puthex2
        ldx     #msg_x
        jsr     puts
        ldx     stkbase
        ldx     4,x
        jsr     puthex4
        ldx     #msg_s
        jsr     puts
        ldd     stkbase
        addd    #7
        std     val
        ldx     val
        jsr     puthex4
        ldx     #msg_pc
        jsr     puts
        ldx     stkbase
        ldx     6,x
        dex
        jsr     puthex4
        ldx     #msg_cc
        jsr     puts
        ldx     stkbase
        ldaa    1,x
        jsr     puthex2
        bra     nlprmt

; --- Save and load ------------------------------------------------------------------------
; The name at ptr: X = its start, ptr past it. Z=1 when the line has ended.
        code
getname jsr     skipsp
        beq     .done
.skip   inx
        ldaa    0,x
        cmpa    #' '
        bhi     .skip
        pshx
        ldx     ptr
        pula
        pulb
        std     ptr
        clrb                    ; Z=0
        incb
.done   rts

        code
cmd_s   bsr     getname
        bne     .named
        jmp     what
.named  stx     tnptr
        jsr     needhex
        std     addr1
        jsr     needhex
        std     addr2
        jsr     endline
        ldd     addr2
        subd    addr1
        bcs     .bad
        addd    #1
        bcs     .bad            ; all 64 KB do not fit a length
        std     tlen
        ldx     tnptr
        ldaa    #type_mem
        jsr     wheader
        ldab    #type_mem       ; start, length and their check
        ldx     #addr1
        bsr     .pair
        ldx     #tlen
        bsr     .pair
        tba
        jsr     tapeout
        ldx     #0
        stx     tsum
        ldx     addr1
.data   ldaa    0,x
        jsr     tapeout
        jsr     addsum
        cpx     addr2
        beq     .check
        inx
        bra     .data
.check  ldx     #tsum
        bsr     .pair
        ldx     #msg_saved      ; unless the tape did not take it
        ldaa    tapechk
        lsra
        bcs     .nt
        lsra
        bcc     .say
        ldx     #msg_prot
        bra     .say
.nt     ldx     #msg_notape
.say    jmp     putln
.bad    jmp     badrange
; The word at X on tape, high byte first, both bytes added to B.
.pair   ldaa    0,x
        jsr     tapeout
        aba
        tab
        ldaa    1,x
        jsr     tapeout
        aba
        tab
        rts

        code
cmd_l   jsr     getname
        stx     tnptr
        jsr     endline
        ldx     #msg_search
        jsr     putln
.find   ldx     tnptr
        ldaa    #type_mem
        jsr     fheader
        bcs     .fail
        jsr     rdmhdr
        bcs     .find           ; "TZ" inside other data
        ldx     #msg_found
        jsr     puts
        ldx     #tname
        jsr     putln
        ldx     tstart
        ldd     tend
        jsr     chkres
        ldx     #0
        stx     tsum
        ldx     tstart
        stx     addr1
.data   jsr     tapein
        staa    0,x
        jsr     addsum
        cpx     tend
        beq     .check
        inx
        bra     .data
.check  jsr     tapein
        cmpa    tsum
        bne     .bad
        jsr     tapein
        cmpa    tsum+1
        bne     .bad
        ldx     #msg_loaded
        jsr     puts
        ldx     tstart
        jsr     puthex4
        ldaa    #'-'
        jsr     putc
        ldx     tend
        jsr     puthex4
        jmp     newline
.bad    ldx     #msg_check
        bra     .say
.fail   ldx     #msg_eot
        cmpa    #1
        beq     .say
        ldx     #msg_break
.say    jmp     putln

; The help text (H).
msg_help asc    "B  W        BASIC COLD, WARM START\0"
        asc     "D [A [B]]   DUMP\0"
        asc     "E A [DD..]  EXAMINE, CHANGE\0"
        asc     "F A B DD    FILL\0"
        asc     "G [A]       GO, GO ON\0"
        asc     "S NAME A B  SAVE\0"
        asc     "L [NAME]    LOAD\0"
        db      0

        if      * > $FECC
        fail    code runs into the reset entry
        endc

; --- Reset --------------------------------------------------------------------------------
        * = $FECC
        code
cold    lds     #stacktop
        clr     keystat         ; the I/O page comes up as $FF
        clr     keylatch
        ldx     #0
        stx     ticks
        ldx     #stacktop
        stx     stkbase
        clr     swiflag
        ldx     #$0200
        stx     dnext
        ldaa    #ff
        jsr     putc
        ldx     #msg_banner
        jsr     putln
        ldaa    $4000           ; 32K when $4000 keeps what is written there
        tab
        comb
        stab    $4000
        ldx     #msg_ram16
        cmpb    $4000
        bne     .small
        ldx     #msg_ram32
.small  staa    $4000
        jmp     failmsg

; --- Help, the command table and the messages (beside the reset code, where there is room)
        code
cmd_h   jsr     endline
        ldx     #msg_help
.next   tst     0,x
        beq     .done
        jsr     putln
        bra     .next
.done   rts

; The commands: letter, routine.
commands db     'B'
        dw      cmd_b
        db      'W'
        dw      cmd_w
        db      'D'
        dw      cmd_d
        db      'E'
        dw      cmd_e
        db      'F'
        dw      cmd_f
        db      'G'
        dw      cmd_g
        db      'S'
        dw      cmd_s
        db      'L'
        dw      cmd_l
        db      'H'
        dw      cmd_h
        db      0

; "Marbeck" with the machine's lower-case codes ($C1-$DA).
msg_banner db      'M','a'+$60,'r'+$60,'b'+$60,'e'+$60,'c'+$60,'k'+$60
        asc     " III  KELVANE MONITOR 1.0\0"
msg_ram16 asc   "16K RAM\0"
msg_ram32 asc   "32K RAM\0"
msg_what asc    "WHAT?\0"
msg_range asc   "BAD RANGE\0"
msg_resv asc    "RESERVED\0"
msg_nobasic asc "NO BASIC\0"
msg_search asc  "SEARCHING\0"
msg_found asc   "FOUND \0"
msg_skip asc    "SKIP \0"
msg_loaded asc  "LOADED \0"
msg_check asc   "CHECK ERROR\0"
msg_eot asc     "END OF TAPE\0"
msg_break asc   "BREAK\0"
msg_saved asc   "SAVED\0"
msg_notape asc  "NO TAPE\0"      ; (S: instead of SAVED)
msg_a   asc     "A=\0"
msg_b   asc     " B=\0"
msg_x   asc     " X=\0"
msg_s   asc     " S=\0"
msg_pc  asc     " PC=\0"
msg_cc  asc     " CC=\0"


        if      * > $FFF0
        fail    code runs into the vectors
        endc

        * = $FFF8
        dw      $F84E, $F853, $F858, cold
