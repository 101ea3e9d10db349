; A stand-in for the 14 KB BASIC in typing tests. Its key routine has the firmware's layout:
; the polling loop at $C9CD and the instruction that loads the key at $C9C8. Every key it
; gets is echoed and stored from $0200 on; the word at $0100 points past the last one.
        cpu     6803
        * = $C800
        code

reset   lds     #$7EFF
        clr     $8007
        ldx     #$0200
        stx     $0100
main    jsr     getkey
        bra     main

; At $C820: a program that reads no keys for about 400,000 cycles, then goes back to them.
        * = $C820
busy    ldx     #$FFFF
.spin   dex
        bne     .spin
        bra     main

; At $C830: a program that never reads a key.
        * = $C830
forever bra     forever

        * = $C9C5
getkey  bra     wait
        nop
got     ldaa    $8006           ; $C9C8
        bra     echo
wait    tst     $8007           ; $C9CD
        bpl     wait
        bra     got
echo    staa    $8004
        ldab    #$3C
        stab    $8005
        ldab    #$34
        stab    $8005
        ldx     $0100
        staa    0,x
        inx
        stx     $0100
        rts

        * = $FFF8
        dw      reset, reset, reset, reset
