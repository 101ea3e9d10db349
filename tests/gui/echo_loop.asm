; A stand-in for the 14 KB BASIC in the window's typing test. Its key routine has the
; firmware's layout (the polling loop at $C9CD, the load of the key at $C9C8); every key is
; echoed at the cursor word $00FC-$00FD, which then advances, and a carriage return moves it
; to the start of the next line.
        cpu     6803
        * = $C800
        code

reset   lds     #$7EFF
        clr     $8007
        ldx     #$0000
        stx     $00FC
main    jsr     getkey
        bra     main

        * = $C9C5
getkey  bra     wait
        nop
got     ldaa    $8006           ; $C9C8
        bra     echo
wait    tst     $8007           ; $C9CD
        bpl     wait
        bra     got
echo    cmpa    #$0D
        beq     newline
        staa    $8004
        ldab    #$3C
        stab    $8005
        ldab    #$34
        stab    $8005
        ldx     $00FC
        inx
        stx     $00FC
        rts
newline clr     $8007           ; not echoed: take the key down by hand
        ldd     $00FC
        orab    #$3F
        addd    #$0001
        std     $00FC
        rts

        * = $FFF8
        dw      reset, reset, reset, reset
