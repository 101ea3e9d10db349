; KELVANE BASIC, the Marbeck III's 14 KB BASIC in ROM at $C800-$FFFF.
;
; This top file holds the memory map, the fixed points the machine relies on (the key loop at
; $C9C8/$C9CD and the four handlers at $CB88, $DA9A, $DE9F and $D52B) and the vectors; the
; interpreter itself is spread over the included files by concern:
;   console.asm     screen output on the cursor shadow at $00FC
;   keyboard.asm    the key routine and the line editor
;   program.asm     tokenizer, program store, LIST
;   eval.asm        expression evaluator and variables
;   strings.asm     string space, garbage collection, string functions
;   statements.asm  the run loop, statements, errors
;   functions.asm   numeric and other functions
;   tape.asm        CSAVE and CLOAD
;   float.asm       the floating-point package (its own zero page at $0040-$008F)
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

        cpu 6803
        ilist on
fp_real = 1
        include body14.asm
