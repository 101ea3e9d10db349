; A stand-in for the 8 KB BASIC: its cold and warm entries load a mark into A and stop on
; an SWI, which shows the registers.
        cpu     6803
        * = $C000
        code
        jmp     cold
        jmp     warm
        * = $C0C0
cold    ldaa    #$C0
        swi
        * = $C0D0
warm    ldaa    #$D0
        swi
