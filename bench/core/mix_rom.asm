; The same instruction mix as mix.asm, run from the 14 KB ROM's place; its data stays in RAM.
        cpu     6803
mix_org =       $C800
        * =     mix_org
        include mix_body.inc
