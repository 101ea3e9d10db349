; KELVANE 8K BASIC, the Marbeck III's 8 KB BASIC in ROM at $C000-$DFFF, beside the 2 KB
; monitor at $F800-$FFFF. It is built from the same sources as the 14 KB BASIC (BASIC8 = 1
; selects what differs) with the screen and keys of tty.asm, which go through the monitor; the
; monitor owns reset, the vectors, the frame tick ($00D4) and the tape header routines.
;
; The same dialect within 8 KB. Left out, each giving ?NA ERROR (with IN n when a program
; runs) rather than doing anything half-way: SIN, COS, TAN, ATN, LOG, EXP, ^ with an exponent
; that is not a whole number below 256 in size, DEF and FN, INKEY$, USR, POS, and PRINT @ (a
; glass teletype has no cursor to place). The keywords are still read and listed, and programs
; are stored with the same tokens, so a recording made by either BASIC loads in the other.
; Shorter: errors are two-letter codes (?SN ERROR IN 20: NF SN RG OD FC OV OM UL BS DD /0 ID TM
; OS LS ST CN UF TC TE NL NA NT TP), a bad INPUT answer gives ?REDO, values left over in an
; answer ?EXTRA, FRE takes a number. Keys: Esc breaks between statements (other keys typed
; while a program runs are dropped); a break or Return alone in INPUT cannot be continued (?CN).
; Tape (the check byte at $800A as in the 14 KB BASIC: ?NT and ?TP after CSAVE):
; the monitor's header search reports the names it passes over as SKIP name (a memory dump
; found by its name too), and a load that fails (?TC) leaves no program.
; Added: MON, back to the monitor's prompt (from which W comes back, program kept, and CONT
; goes on after a MON in a program). The reset button is the monitor's cold start; an SWI in a
; machine-code routine shows the registers at the monitor's prompt, and its G goes on.
; Slower than the 14 KB image where its shorter routines cost time (division, aligning the
; operands of an addition, number printing, no caches of variables and lines): about 1.5
; times on loops of arithmetic.
;
; Entry points: $C000 cold start (the monitor's B: a new program, the banner and the free
; memory), $C003 warm start (W: program and variables kept; a cold start when BASIC has not
; been started yet). RAM is used as by the 14 KB BASIC (memmap.asm), clear of the monitor's
; $00D4-$00EF; $00FC holds the column the output has reached; $00F0-$00FB hold jumps to the
; four routines called most (a JSR to page 0 is a byte shorter), set again at both entry
; points; the run loop reads the monitor's key latch ($00D6) to call its key check only when
; a key waits.

        cpu 6803
        ilist on

BASIC8  = 1

        include memmap.asm

ttycol  = $FC   ; column of the terminal's cursor, as counted by co_outch
mon_keylatch = $D6 ; the monitor's key latch: a key its output took from the port, or 0

; --- The monitor's entry points --------------------------------------------------------------
mon_monitor = $F803 ; back to its prompt
mon_putc    = $F806 ; show A; all registers kept
mon_newline = $F809 ; CR LF; all registers kept
mon_getkey  = $F80C ; wait for a key (its loop is at $F830): A; B, X kept
mon_chkkey  = $F80F ; C set and A = a key that was waiting, else C clear and A = 0; B, X kept
mon_tapeout = $F812 ; record A; all registers kept
mon_tapein  = $F815 ; A = the next tape byte; B, X kept
mon_wrhdr   = $F818 ; header: zeros, "TZ", the name at X, CR, type byte A
mon_findhdr = $F81B ; find the header named at X of type A (0: any): C clear, A = its type,
                    ; X = the name found; C set, A = 1 end of tape, 2 Esc

; --- $C000: entry points ---------------------------------------------------------------------
        * = $C000
        jmp cold8
        jmp warm8

cold8   lds #stktop
        bsr b8_zpinit
        jmp st_cold
warm8   bsr b8_zpinit
        ldx warm
        cpx #$A55A
        bne cold8
        jmp st_warmst

; b8_zpinit: the page-0 jumps through which the most frequent calls go (memmap.asm), set at
; both entries: nothing else writes there, but a program or the monitor's E may have.
b8_zpinit ldaa #$7E         ; jmp
        staa ev_chrget
        staa ev_chrgot
        staa sr_freetmp
        staa co_outinl
        ldx #ev_getrom
        stx ev_chrget+1
        ldx #ev_gotrom
        stx ev_chrgot+1
        ldx #sr_frtrom
        stx sr_freetmp+1
        ldx #co_inlrom
        stx co_outinl+1
        rts

; MON: back to the monitor's prompt; CONT goes on after it when it stood in a program.
st_mon  jsr st_savecont
        jmp mon_monitor     ; (its prompt starts on a new line)

        include console.asm
        include basic8/tty.asm
        include keyboard.asm
        include program.asm
        include strings.asm
        include functions.asm
        include eval.asm
        include statements.asm
        include tape.asm
        include float.asm

st_one5 = fp_const_one  ; FOR's default step (equated after its definition: crasm keeps an
                        ; equate to a symbol not yet defined at 0)

        if * > $E000
        fail "the 8 KB BASIC does not fit"
        endc
