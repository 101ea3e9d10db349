; Calls the monitor's entry points the way the BASIC will, leaving what they return from
; $0300 on; the tests read it back.
        cpu     6803
putchar  = $F806
newline  = $F809
getkey   = $F80C
checkkey = $F80F
ticks    = $F81E
putstr   = $F821
puthex2  = $F824
puthex4  = $F827

        * = $0200
        code
start   ldaa    #'A'
        ldab    #$5A
        ldx     #$1234
        jsr     putchar         ; keeps A, B and X
        staa    $0300
        stab    $0301
        stx     $0302
        jsr     newline
        ldaa    #$3C
        jsr     puthex2
        ldx     #$BEEF
        jsr     puthex4
        stx     $0304
        ldx     #text
        jsr     putstr
        stx     $0306           ; past the string's $00
        jsr     ticks
        stx     $0308
        jsr     checkkey        ; the test leaves a key waiting
        staa    $030A
        tpa
        staa    $030B
        ldaa    $8007
        staa    $030C
        jsr     checkkey        ; nothing waits now
        staa    $030D
        tpa
        staa    $030E
        jsr     getkey          ; the test types one
        staa    $030F
        rts
text    asc     " OK\0"

; At $0280: a recording header and one byte, then back to the prompt through MONITOR.
writehdr = $F818
findhdr  = $F81B
tapeout  = $F812
tapein   = $F815
monitor  = $F803

        * = $0280
        code
        ldx     #name1
        ldaa    #$01
        jsr     writehdr
        ldaa    #$55
        jsr     tapeout
        jmp     monitor
name1   asc     "AB CD\0"

; At $02A0: finds that recording and reads its byte, then looks for one that is not there.
        * = $02A0
        code
        ldx     #name2
        clra                    ; any type
        jsr     findhdr
        staa    $0310
        tpa
        staa    $0311
        stx     $0312
        jsr     tapein
        staa    $0314
        ldx     #name3
        ldaa    #$01
        jsr     findhdr
        staa    $0315
        tpa
        staa    $0316
        rts
name2   asc     "AB\0"
name3   asc     "ZZ\0"
