; KELVANE BASIC for the 8 KB configuration: $C000-$DFFF beside the 2 KB monitor, which owns
; the reset, the vectors and the key loop. The parts are the 14 KB BASIC's (see basic14.asm);
; `basic8` selects where they differ: the terminal keeps its own cursor (CR and LF are sent),
; keys come through the monitor, the monitor counts the frames, and there is no PRINT @.
;
; Not built yet: with every part and the floating-point package the image runs to $EB00, about
; 11 KB. Fitting 8 KB takes about 3 KB less: a smaller floating-point package, shorter error
; messages, the tape header code of the monitor (WRITEHDR, FINDHDR) instead of tape.asm's own,
; and parts left out of this configuration (the keyword index tables, ELSE, INKEY$, ...).
; Assemble it by hand (crasm basic8.asm) to see where it stands.
        cpu 6803
        ilist on
basic8  = 1
        include memmap.asm

mon_getkey = $F80C      ; the monitor's key wait (A = the key, B and X kept)
mon_ticks  = $F81E      ; X = address of the monitor's frame counter

        * = $C000
        jmp cold            ; the monitor's B command
        jmp warmst          ; and its W command
        include console.asm
        include keyboard.asm
        include program.asm
        include strings.asm
        include functions.asm
        include eval.asm
        include statements.asm
        include tape.asm
        include float.asm
        if * > $E000
        fail "the 8 KB BASIC does not fit"
        endc
