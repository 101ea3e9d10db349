; A stand-in for the 14 KB firmware, just enough to drive kelvane-run in tests: it prints a
; banner, then echoes every key and records it on the tape. Its key routine has the real
; firmware's shape: the polling loop at $C9CD, the read of $8006 at $C9C8.
        cpu 6803
shadow  = $FC                   ; cursor shadow (high byte first)

        * = $C800
reset   lds #$01FF
        clr $8007
        ldx #0
        stx shadow
        ldaa #$0C               ; clear the screen
        jsr putc
        ldx #banner
.next   ldaa 0,x
        beq echo
        pshx
        jsr putc
        pulx
        inx
        bra .next
echo    ldaa #$0D
        jsr putc
.loop   jsr getkey
        staa $8009              ; record it
        jsr putc
        bra .loop

; putc: shows A at the cursor shadow and moves the shadow (CR goes to the next line).
; Clobbers B, X.
putc    staa $8004
        ldab #$3C
        stab $8005
        ldab #$34
        stab $8005
        cmpa #$0D
        beq .cr
        cmpa #$20
        bcs .done
        ldx shadow
        inx
        stx shadow
.done   rts
.cr     psha
        ldd shadow
        andb #$C0
        addd #64
        std shadow
        pula
        rts

banner  asc "KELVANE TEST ROM\0"

        * = $C9C6
getkey  bra poll
        ldaa $8006              ; $C9C8: a key is waiting
        rts
        nop
poll    tst $8007               ; $C9CD
        bpl poll
        bra getkey+2

        * = $FFFE
        dw reset
