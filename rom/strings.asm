; Strings. String space runs from fretop up to memsiz (the top of RAM) and grows downwards.
; Each block is the characters followed by a 3-byte trailer [length][owner high][owner low];
; the owner field is only meaningful while the collector runs. Every block belongs to at most
; one descriptor (assignment copies a string that another variable owns), so collection is a
; linear pass: clear the owners, let every live descriptor mark its block, then slide the
; marked blocks to the top of memory. Literals stay in the program text; the empty string has
; no block.
;
; Temporary descriptors (results of string expressions) live in tempst, a stack of 10 entries
; emptied at the start of every statement.

; strlit: the string literal at txtptr (on its opening quote) becomes a temporary descriptor
; pointing into the text. Returns strdsc, valtyp $FF, txtptr after the closing quote.
        code
strlit  ldx txtptr
        inx
        stx t0              ; first character
        clrb
.l      ldaa 0,x
        beq .end
        cmpa #'"'
        beq .q
        inx
        incb
        bra .l
.q      inx
.end    stx txtptr
        ldx t0
; mktemp: push a temporary descriptor of B characters at X. Returns strdsc = it, valtyp $FF.
; Errors: FORMULA TOO COMPLEX when all 10 are in use. Clobbers A, X.
mktemp  stx t0
        ldx tmpidx
        cpx #tempend
        bcc .full
        stab 0,x
        ldaa t0
        staa 1,x
        ldaa t0+1
        staa 2,x
        stx strdsc
        inx
        inx
        inx
        stx tmpidx
        ldaa #$FF
        staa valtyp
        rts
.full   ldab #err_st
        jmp error

; istemp: carry clear when X is a temporary descriptor. Keeps A, B, X.
        code
istemp  cpx #tempst
        bcs .no
        cpx #tempend
        bcc .no
        clc
        rts
.no     sec
        rts

; freetmp: the string described at X is no longer needed. When X is the newest temporary it is
; popped, and when its block is the newest one, the block is given back.
; Returns X unchanged. Keeps B. Clobbers A.
        code
freetmp pshb
        stx t4
        bsr istemp
        bcs .r
        ldx tmpidx
        dex
        dex
        dex
        cpx t4
        bne .r2
        stx tmpidx
        ldab 0,x
        beq .r2
        ldx 1,x
        cpx fretop
        bne .r2
        abx
        inx
        inx
        inx
        stx fretop
.r2     ldx t4
.r      pulb
        rts

; stralloc: a new block of B characters (1-255) at the bottom of string space, collecting
; garbage when space is short. Returns X = the characters. Errors: OUT OF STRING SPACE.
; Clobbers A, B, salen, sasz, sanew.
        code
stralloc stab salen
        clr gcdone
.try    ldab salen
        clra
        addd #3
        std sasz
        ldd fretop
        subd sasz
        bcs .full
        std sanew
        subd strend
        bcs .full
        ldx sanew
        stx fretop
        ldab salen
        abx
        stab 0,x
        clr 1,x
        clr 2,x
        ldx sanew
        rts
.full   tst gcdone
        bne .os
        inc gcdone
        bsr gc
        bra .try
.os     ldab #err_os
        jmp error

; gc: collect garbage strings (see above). Keeps t0-t4 and u0-u3. Clobbers A, B, X, gcscan,
; gcdst, gcend.
        code
gc      ldx memsiz          ; 1. clear every block's owner
.c      cpx fretop
        beq .mark
        dex
        dex
        dex
        clr 1,x
        clr 2,x
        stx gcscan
        ldd gcscan
        subb 0,x
        sbca #0
        std gcscan
        ldx gcscan
        bra .c
.mark   ldx vartab          ; 2. simple string variables
.mv     cpx arytab
        beq .ma
        tst 0,x
        bmi .nv             ; a function
        tst 1,x
        bpl .nv
        inx
        inx
        jsr gcmark
        dex
        dex
.nv     ldab #7
        abx
        bra .mv
.ma     cpx strend          ; string arrays
        beq .mt
        ldd 2,x
        stx gcscan
        addd gcscan
        std gcend           ; end of this array
        tst 1,x
        bpl .na
        ldab 4,x
        aslb
        addb #5
        abx
.me     cpx gcend
        beq .na
        bsr gcmark
        inx
        inx
        inx
        bra .me
.na     ldx gcend
        bra .ma
.mt     ldx #tempst         ; temporaries
.mtl    cpx tmpidx
        bcc .move
        bsr gcmark
        inx
        inx
        inx
        bra .mtl
.move   ldx memsiz          ; 3. slide the marked blocks up
        stx gcscan          ; end of the block being looked at
        stx gcdst           ; where the next live block ends
.s      ldx gcscan
        cpx fretop
        beq .end
        dex
        dex
        dex                 ; its trailer
        ldd 1,x
        std gcend           ; owner
        ldab 0,x
        stab gctmp
        stx mvsrc
        ldd mvsrc
        subb gctmp
        sbca #0
        std mvsrc           ; start of the block
        ldd gcend
        beq .dead
        ldd gcscan
        subd mvsrc
        std mvcnt
        ldd gcdst
        subd mvcnt
        std gcdst
        std mvdst
        ldx gcend
        std 1,x             ; the owner learns the new address
        ldd mvsrc
        std gcscan
        ldd mvdst
        subd mvsrc
        beq .s              ; already in place
        jsr moveup
        bra .s
.dead   ldd mvsrc
        std gcscan
        bra .s
.end    ldx gcdst
        stx fretop
        rts

; gcmark: X = a descriptor; when it points into string space, mark its block's owner.
; Keeps X. Clobbers A, B.
        code
gcmark  ldab 0,x
        beq .r
        stx gctmp
        pshx
        ldx 1,x
        cpx fretop
        bcs .out
        cpx memsiz
        bcc .out
        abx
        ldd gctmp
        std 1,x
.out    pulx
.r      rts

; applys: string operation opid between the left string (descriptor X) and the right one
; (strdsc): + concatenates, relations compare. Errors: TYPE MISMATCH, STRING TOO LONG.
        code
applys  ldaa opid
        cmpa #1
        beq concat
        cmpa #$10
        bcs .tm
        stx u0              ; compare the two strings
        ldx strdsc
        stx u1
        jsr freetmp
        ldx u0
        jsr freetmp
        ldx u0
        ldaa 0,x
        staa t0             ; left length
        ldx 1,x
        stx t1              ; left text
        ldx u1
        ldaa 0,x
        staa t0+1           ; right length
        ldx 1,x
        stx t2
.c      tst t0
        beq .lend
        tst t0+1
        beq .gt             ; right ended first: left is greater
        ldx t1
        ldaa 0,x
        inx
        stx t1
        ldx t2
        ldab 0,x
        inx
        stx t2
        cba
        bcs .lt
        bne .gt
        dec t0
        dec t0+1
        bra .c
.lend   tst t0+1
        beq .eq
.lt     ldaa #$FF
        bra .res
.gt     ldaa #1
        bra .res
.eq     clra
.res    jmp relres
.tm     jmp tmerr

; concat: strdsc = left (X) + right (strdsc).
        code
concat  stx u0
        ldx strdsc
        stx u1
        ldab 0,x
        ldx u0
        addb 0,x
        bcs .ls
        stab u2             ; total length
        beq .empty
        jsr stralloc        ; may move both strings: use the descriptors only afterwards
        stx u3
        stx mvdst
        ldx u0
        ldab 0,x
        clra
        std mvcnt
        ldx 1,x
        stx mvsrc
        jsr movedn
        ldx u1
        ldab 0,x
        clra
        std mvcnt
        ldx 1,x
        stx mvsrc
        jsr movedn
        ldx u1
        bsr frtmp2
        ldx u0
        bsr frtmp2
        ldab u2
        ldx u3
        jmp mktemp
.empty  ldx u1
        jsr freetmp
        ldx u0
        jsr freetmp
        clrb
        jmp mktemp
.ls     ldab #err_ls
        jmp error

; frtmp2: pop X when it is the newest temporary (its block is kept). Keeps B. Clobbers A.
        code
frtmp2  jsr istemp
        bcs .r
        stx t4
        ldx tmpidx
        dex
        dex
        dex
        cpx t4
        bne .r
        stx tmpidx
.r      rts

; strasg: store the string strdsc into the descriptor at X (a variable or an array element).
; A temporary's block is handed over; a string another variable owns, or one in the line
; buffer, is copied; literals in the program are pointed at.
        code
strasg  stx u0
        ldx strdsc
        stx u1
        ldab 0,x
        beq .share
        ldx 1,x
        cpx #buf
        bcs .nobuf
        cpx #buf+maxline+1
        bcs .copy           ; in the line buffer
.nobuf  cpx fretop
        bcs .share          ; program text
        cpx memsiz
        bcc .share
        ldx u1
        jsr istemp
        bcc .share          ; a temporary's own block
.copy   ldx u1
        ldab 0,x
        stab u2
        jsr stralloc
        stx mvdst
        stx u3
        ldx u1
        ldab 0,x
        clra
        std mvcnt
        ldx 1,x
        stx mvsrc
        jsr movedn
        ldx u0
        ldab u2
        stab 0,x
        ldd u3
        std 1,x
        ldx u1
        bra frtmp2
.share  ldx u1
        ldaa 0,x
        ldx 1,x
        stx t0
        ldx u0
        staa 0,x
        ldd t0
        std 1,x
        ldx u1
        jsr istemp
        bcs .r
        clr 0,x             ; a temporary left behind must not claim the block any more
        bra frtmp2
.r      rts
