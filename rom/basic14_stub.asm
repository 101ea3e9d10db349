; The 14 KB image built with the temporary floating-point stand-in (float_stub.asm), used only
; while float.asm is not in the tree.
        cpu 6803
        ilist on
fp_real = 0
        include body14.asm
