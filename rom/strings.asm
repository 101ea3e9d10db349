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

; sr_strlit: the string literal at txtptr (on its opening quote) becomes a temporary descriptor
; pointing into the text. Returns strdsc, valtyp $FF, txtptr after the closing quote.
        code
sr_strlit ldx txtptr
        inx
        stx zp_t0           ; first character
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
        ldx zp_t0
; sr_mktemp: push a temporary descriptor of B characters at X. Returns strdsc = it, valtyp $FF.
; Errors: FORMULA TOO COMPLEX when all 10 are in use. Clobbers A, X.
sr_mktemp stx zp_t0
        ldx tmpidx
        cpx #tempend
        bcc .full
        stab 0,x
        ldaa zp_t0
        staa 1,x
        ldaa zp_t0+1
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
        jmp st_error

; sr_istemp: carry clear when X is a temporary descriptor. Keeps A, B, X.
        code
sr_istemp cpx #tempst
        bcs .no
        cpx #tempend
        bcc .no
        clc
        rts
.no     sec
        rts

; sr_freetmp: the string described at X is no longer needed. When X is the newest temporary it is
; popped, and when its block is the newest one, the block is given back.
; Returns X unchanged. Keeps B. Clobbers A. (The 8 KB BASIC calls it through page 0, as
; ev_chrget.)
        code
        if BASIC8
sr_frtrom pshb
        else
sr_freetmp pshb
        endc
        stx zp_t4
        bsr sr_istemp
        bcs .r
        ldx tmpidx
        dex
        dex
        dex
        cpx zp_t4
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
.r2     ldx zp_t4
.r      pulb
        rts

; sr_stralloc: a new block of B characters (1-255) at the bottom of string space, collecting
; garbage when space is short. Returns X = the characters. Errors: OUT OF STRING SPACE.
; Clobbers A, B, salen, sasz, sanew.
        code
sr_stralloc stab salen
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
        bsr sr_gc
        bra .try
.os     ldab #err_os
        jmp st_error

; sr_gc: collect garbage strings (see above). Keeps zp_t0-zp_t4 and zp_u0-zp_u3. Clobbers A, B, X, gcscan,
; gcdst, gcend.
        code
sr_gc   ldx memsiz          ; 1. clear every block's owner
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
        jsr sr_gcmark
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
        bsr sr_gcmark
        inx
        inx
        inx
        bra .me
.na     ldx gcend
        bra .ma
.mt     ldx #tempst         ; temporaries
.mtl    cpx tmpidx
        bcc .move
        bsr sr_gcmark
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
        jsr pg_moveup
        bra .s
.dead   ldd mvsrc
        std gcscan
        bra .s
.end    ldx gcdst
        stx fretop
        rts

; sr_gcmark: X = a descriptor; when it points into string space, mark its block's owner.
; Keeps X. Clobbers A, B.
        code
sr_gcmark ldab 0,x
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

; sr_applys: string operation opid between the left string (descriptor X) and the right one
; (strdsc): + concatenates, relations compare. Errors: TYPE MISMATCH, STRING TOO LONG.
        code
sr_applys ldaa opid
        cmpa #1
        beq sr_concat
        cmpa #$10
        bcs .tm
        stx zp_u0           ; compare the two strings
        ldx strdsc
        stx zp_u1
        jsr sr_freetmp
        ldx zp_u0
        jsr sr_freetmp
        ldx zp_u0
        ldaa 0,x
        staa zp_t0          ; left length
        ldx 1,x
        stx zp_t1           ; left text
        ldx zp_u1
        ldaa 0,x
        staa zp_t0+1        ; right length
        ldx 1,x
        stx zp_t2
.c      tst zp_t0
        beq .lend
        tst zp_t0+1
        beq .gt             ; right ended first: left is greater
        ldx zp_t1
        ldaa 0,x
        inx
        stx zp_t1
        ldx zp_t2
        ldab 0,x
        inx
        stx zp_t2
        cba
        bcs .lt
        bne .gt
        dec zp_t0
        dec zp_t0+1
        bra .c
.lend   tst zp_t0+1
        beq .eq
.lt     ldaa #$FF
        bra .res
.gt     ldaa #1
        bra .res
.eq     clra
.res    jmp ev_relres
.tm     jmp st_tmerr

; sr_copy: the string described at X copied to mvdst (pg_movedn: mvdst ends past it).
; Clobbers A, B, X.
        code
sr_copy ldab 0,x
        clra
        std mvcnt
        ldx 1,x
        stx mvsrc
        jmp pg_movedn

; sr_concat: strdsc = left (X) + right (strdsc).
        code
sr_concat stx zp_u0
        ldx strdsc
        stx zp_u1
        ldab 0,x
        ldx zp_u0
        addb 0,x
        bcs .ls
        stab zp_u2          ; total length
        beq .empty
        jsr sr_stralloc     ; may move both strings: use the descriptors only afterwards
        stx zp_u3
        stx mvdst
        ldx zp_u0
        bsr sr_copy
        ldx zp_u1
        bsr sr_copy
        ldx zp_u1
        bsr sr_frtmp2
        ldx zp_u0
        bsr sr_frtmp2
        ldab zp_u2
        ldx zp_u3
        jmp sr_mktemp
.empty  ldx zp_u1
        jsr sr_freetmp
        ldx zp_u0
        jsr sr_freetmp
        clrb
        jmp sr_mktemp
.ls     ldab #err_ls
        jmp st_error

; sr_frtmp2: pop X when it is the newest temporary (its block is kept). Keeps B. Clobbers A.
        code
sr_frtmp2 jsr sr_istemp
        bcs .r
        stx zp_t4
        ldx tmpidx
        dex
        dex
        dex
        cpx zp_t4
        bne .r
        stx tmpidx
.r      rts

; sr_strasg: store the string strdsc into the descriptor at X (a variable or an array element).
; A temporary's block is handed over; a string another variable owns, or one in the line
; buffer, is copied; literals in the program are pointed at.
        code
sr_strasg stx zp_u0
        ldx strdsc
        stx zp_u1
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
        ldx zp_u1
        jsr sr_istemp
        bcc .share          ; a temporary's own block
.copy   ldx zp_u1
        ldab 0,x
        stab zp_u2
        jsr sr_stralloc
        stx mvdst
        stx zp_u3
        ldx zp_u1
        jsr sr_copy
        ldx zp_u0
        ldab zp_u2
        stab 0,x
        ldd zp_u3
        std 1,x
        ldx zp_u1
        bra sr_frtmp2
.share  ldx zp_u1
        ldaa 0,x
        ldx 1,x
        stx zp_t0
        ldx zp_u0
        staa 0,x
        ldd zp_t0
        std 1,x
        ldx zp_u1
        jsr sr_istemp
        bcs .r
        clr 0,x             ; a temporary left behind must not claim the block any more
        bra sr_frtmp2
.r      rts
