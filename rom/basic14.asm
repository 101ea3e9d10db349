; KELVANE BASIC, the Marbeck III's 14 KB BASIC in ROM at $C800-$FFFF.
;
; This top file holds the memory map, the fixed points the machine relies on (the key loop at
; $C9C8/$C9CD and the four handlers at $CB88, $DA9A, $DE9F and $D52B) and the vectors; the
; interpreter itself is spread over the included files by concern:
;   console.asm     screen output on the cursor shadow at $00FC
;   keyboard.asm    the key routine and the line editor
;   program.asm     tokenizer, program store, LIST
;   quick.asm       quick ways: number constants, NEXT with a step of 1
;   eval.asm        expression evaluator and variables
;   strings.asm     string space, garbage collection, string functions
;   statements.asm  the run loop, statements, errors
;   functions.asm   numeric and other functions
;   tape.asm        CSAVE and CLOAD
;   float.asm       the floating-point package (its own zero page at $0040-$008F)
;   float14.asm     its squaring, kept in the segment of functions.asm, which has room
;   memmap.asm      the memory map, I/O addresses, error numbers and tokens they all share
;
; RAM as the interpreter uses it:
;   $0000-$003F, $0090-$00FB  interpreter variables (below)
;   $0040-$008F               floating-point package
;   $00FC-$00FD               cursor shadow: the screen cell of the next character
;   $0100-$0180               line buffer (typed lines, INPUT answers)
;   $0181-$019F               temporary string descriptors
;   $01A0-$02FF               processor stack
;   $0300-$04FF               control stack (FOR and GOSUB frames), grows down from $0500
;   $0500                     a zero byte, then the program from $0501, simple variables,
;                             arrays, free space, and strings downwards from the top of RAM.
;
; I/O the firmware uses: $8004/$8005 the screen, $8006/$8007 the keys, $8009 the tape's data
; ($8008 always reads 3) and $800A the tape check, read only: bit 0 set while no tape is mounted,
; bit 1 set once a byte written to $8009 was refused (protected or full tape) since $800A was
; last read. CSAVE reads it before and after recording and ends with ?NO TAPE ERROR or
; ?TAPE PROTECTED ERROR when the tape did not take the program.
;
; What the machine does besides BASIC: a cold start (RAM not marked by `warm`) probes the RAM
; a page at a time and shows the banner and the free bytes; the reset button, NMI and Esc in
; the line editor are warm starts (program and variables kept, back to READY). The IRQ (frame
; event) counts `tick`, which stirs the random numbers whenever a line is typed. SWI stops a
; program the way a break does, without CONT (for machine code called by USR, whose address
; is the word at $00FA). Esc while a program runs or LIST lists gives BREAK (IN n); CONT
; goes on, and after a break in INPUT asks again.

        cpu 6803
        ilist on

BASIC8  = 0             ; the shared sources build the 14 KB image

        include memmap.asm


; --- $C800: console output ---------------------------------------------------------------------
        * = $C800
        include console.asm
        if * > $C9C8
        fail "console code runs into the key routine at $C9C8"
        endc

; --- $C9C8: the key routine (fixed) and the line editor ----------------------------------------
        * = $C9C8
        include keyboard.asm
        if * > $CB88
        fail "code runs into the IRQ handler at $CB88"
        endc

; --- $CB88: IRQ, the frame event: count ticks ---------------------------------------------------
        * = $CB88
irq_h   ldx tick
        inx
        stx tick
        rti

        include program.asm
        include quick.asm
        include tape.asm
        if * > $D52B
        fail "code runs into the reset handler at $D52B"
        endc

; --- $D52B: RESET -----------------------------------------------------------------------------
        * = $D52B
reset_h sei
        jmp st_start

        include strings.asm
        if * > $DA9A
        fail "code runs into the SWI handler at $DA9A"
        endc

; --- $DA9A: SWI: a machine-code routine stopping with SWI ends the program as Esc would -------
        * = $DA9A
swi_h   sei
        jmp st_swi_break

        include functions.asm
        include float14.asm
        if * > $DE9F
        fail "code runs into the NMI handler at $DE9F"
        endc

; --- $DE9F: NMI (never raised by the machine): warm start ---------------------------------------
        * = $DE9F
nmi_h   sei
        jmp st_warmst

        include eval.asm
        include statements.asm
        include float.asm
        if qk_w-fpi_w
        fail "quick.asm names the floating-point work bytes wrongly"
        endc
        if ev_facsign-fp_fac_sign
        fail "eval.asm names the floating-point sign byte wrongly"
        endc
        if fq_fac-fp_fac
        fail "float14.asm names FAC wrongly"
        endc
        if fq_sign-fp_fac_sign
        fail "float14.asm names FAC's sign byte wrongly"
        endc
        if fq_e-fpi_e
        fail "float14.asm names the working exponent wrongly"
        endc
        if fq_w-fpi_w
        fail "float14.asm names the floating-point work bytes wrongly"
        endc
        if * > $FFF0
        fail "code runs into the vectors"
        endc

; --- Vectors ----------------------------------------------------------------------------------
        * = $FFF0
        dw reset_h, reset_h, reset_h, reset_h
        dw irq_h, swi_h, nmi_h, reset_h
