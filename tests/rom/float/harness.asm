; A bench for the floating-point package: the test stores "jmp routine" at $0210, sets the
; registers and starts at `start`; the routine returns to `done`, an endless loop the test
; stops on. The package's error exits store a code at $0213 and stop at `done` as well:
; 1 overflow, 2 division by zero, 3 illegal quantity.
        cpu     6803
BASIC8  = 0                     ; the whole package, functions included
        * = $C800

        code
start   jsr     $0210
done    bra     done
fp_err_ov ldaa  #1
        bra     error
fp_err_div0 ldaa #2
        bra     error
fp_err_fc ldaa  #3
error   staa    $0213
        bra     done

        ilist   on
        include ../../../rom/float.asm
        include ../../../rom/float14.asm
