; KELVANE BASIC, the Marbeck III's 14 KB BASIC in ROM at $C800-$FFFF.
;
; This top file holds the memory map, the fixed points the machine relies on (the key loop at
; $C9C8/$C9CD and the four handlers at $CB88, $DA9A, $DE9F and $D52B) and the vectors; the
; interpreter itself is spread over the included files by concern:
;   console.asm     screen output on the cursor shadow at $00FC
;   keyboard.asm    the key routine and the line editor
;   program.asm     tokenizer, program store, LIST
;   eval.asm        expression evaluator and variables
;   strings.asm     string space, garbage collection, string functions
;   statements.asm  the run loop, statements, errors
;   functions.asm   numeric and other functions
;   tape.asm        CSAVE and CLOAD
;   float.asm       the floating-point package (its own zero page at $0040-$008F)
;
; RAM as the interpreter uses it:
;   $0000-$003F, $0090-$00FB  interpreter variables (below)
;   $0040-$008F               floating-point package
;   $00FC-$00FD               cursor shadow: the screen cell of the next character
;   $0100-$0180               line buffer (typed lines, INPUT answers)
;   $0181-$019F               temporary string descriptors
;   $01A0-$02FF               processor stack
;   $0300-$04FF               control stack (FOR and GOSUB frames), grows down from $0500
;   $0500                     a zero byte, then the program from $0501, simple variables,
;                             arrays, free space, and strings downwards from the top of RAM.

        cpu 6803
        ilist on

; --- Zero page ---------------------------------------------------------------------------------
txtptr  = $00   ; current position in the text being run (points at the current character)
curlin  = $02   ; line being run, $FFFF in direct mode
txttab  = $04   ; first program line
vartab  = $06   ; simple variables (just after the program's end marker)
arytab  = $08   ; arrays
strend  = $0A   ; end of arrays: first free byte
fretop  = $0C   ; lowest byte used by strings
memsiz  = $0E   ; top of RAM (first address above it)
ctlsp   = $10   ; control stack pointer (lowest byte of the top frame)
datptr  = $12   ; READ position (like txtptr)
datlin  = $14   ; line of the DATA being read
oldlin  = $16   ; CONT: line
oldtxt  = $18   ; CONT: text position, 0 when CONT is not possible
tmpidx  = $1A   ; next free temporary string descriptor
valtyp  = $1C   ; type of the last value: 0 number, $FF string
crflag  = $1D   ; nonzero: ptrget creates missing simple variables
strdsc  = $1E   ; the last string value's descriptor address
varnam  = $20   ; name being looked up (second byte bit 7: string; first byte bit 7: FN)
varptr  = $22   ; address of a variable's value
forptr  = $24   ; control stack frame being worked on
t0      = $26   ; scratch words, never kept across calls of other routines
t1      = $28
t2      = $2A
t3      = $2C
t4      = $2E
tick    = $30   ; incremented by every IRQ (frame event)
dimflg  = $32   ; nonzero while DIM creates arrays
opid    = $33   ; operator being taken by the evaluator
opprec  = $34   ; its precedence
lineno  = $35   ; line number parsed by linget
mvsrc   = $37   ; block moves: source, destination, count
mvdst   = $39
mvcnt   = $3B
contmd  = $3D   ; CONT: 0 resume at a statement end, 1 restart the statement
stmptr  = $3E   ; start of the statement being run (for CONT after a break in INPUT)

; $0040-$008F belongs to the floating-point package.

salen   = $90   ; string allocation: length, block size, new block
sasz    = $91
sanew   = $93
gcdone  = $95
gcscan  = $96   ; garbage collector pointers
gcdst   = $98
gcend   = $9A
listlo  = $9C   ; LIST range
listhi  = $9E
inflag  = $A0   ; tokenizer state: bit 0 in quotes, bit 1 REM, bit 2 DATA
crsrc   = $A1   ; tokenizer read pointer
crdst   = $A3   ; tokenizer write pointer
kwptr   = $A5   ; keyword table pointer
kwtok   = $A7   ; token number being tried
savtxt  = $A8   ; saved txtptr (INPUT, READ, FN)
rdflag  = $AA   ; 0 INPUT, 1 READ
inpst   = $AB   ; INPUT: statement text position to restart from
u0      = $AD   ; more scratch words for routines that call the ones using t0-t4
u1      = $AF
u2      = $B1
u3      = $B3
tpsum   = $B5   ; tape check sum
tpname  = $B7   ; tape: requested name (6 bytes, zero-terminated)
tpfound = $BE   ; tape: name found on tape (6 bytes)
mula    = $C6   ; umul16 scratch
mulr    = $C8
gctmp   = $CA   ; collector scratch
pgmtxt  = $CC   ; INPUT/READ: program position while items are read
inpsp   = $CE   ; INPUT: stack pointer to restart from
itemct  = $D0   ; INPUT/READ: items taken
keybuf  = $D2   ; a key latched by the output routine, and its flag (bit 7)
keyflg  = $D3
warm    = $C4   ; $A55A once the machine has been started: a reset is then a warm start
usrvec  = $FA   ; USR: address of the machine-code routine (FAC in, FAC out)
cursor  = $FC   ; cursor shadow (fixed by the hardware)

; --- RAM areas ---------------------------------------------------------------------------------
buf     = $0100 ; line buffer, 128 characters and a zero
maxline = 128
tempst  = $0181 ; 10 temporary descriptors of 3 bytes
tempend = $019F
stklim  = $01E0 ; the evaluator refuses to go deeper (calls and the FP package need room)
stktop  = $02FF ; initial stack pointer
ctllim  = $0300 ; control stack bottom
ctlbase = $0500 ; control stack empty
progbase = $0501 ; first program line ($0500 holds a zero)

; --- I/O ---------------------------------------------------------------------------------------
io_char  = $8004 ; character to display
io_ctl   = $8005 ; output strobe: $3C then $34
io_key   = $8006 ; key code
io_kstat = $8007 ; bit 7: a key is waiting
io_tstat = $8008 ; tape status
io_tape  = $8009 ; tape data

; --- Control stack frames ----------------------------------------------------------------------
frm_for   = 1   ; type, var(2), step(5), limit(5), line(2), text(2)
frm_gosub = 2   ; type, line(2), text(2)
forsize   = 17
gosubsize = 5

; --- Error numbers (index into errtab) ---------------------------------------------------------
err_nf  = 0     ; NEXT WITHOUT FOR
err_sn  = 1     ; SYNTAX ERROR
err_rg  = 2     ; RETURN WITHOUT GOSUB
err_od  = 3     ; OUT OF DATA
err_fc  = 4     ; ILLEGAL QUANTITY
err_ov  = 5     ; OVERFLOW ERROR
err_om  = 6     ; OUT OF MEMORY
err_ul  = 7     ; UNDEFINED LINE
err_bs  = 8     ; BAD SUBSCRIPT
err_dd  = 9     ; REDIMENSIONED ARRAY
err_dz  = 10    ; DIVISION BY ZERO
err_id  = 11    ; ILLEGAL DIRECT
err_tm  = 12    ; TYPE MISMATCH
err_os  = 13    ; OUT OF STRING SPACE
err_ls  = 14    ; STRING TOO LONG
err_st  = 15    ; FORMULA TOO COMPLEX
err_cn  = 16    ; CAN'T CONTINUE
err_uf  = 17    ; UNDEFINED FUNCTION
err_tc  = 18    ; TAPE CHECK ERROR
err_te  = 19    ; END OF TAPE

        include tokens.asm

; --- $C800: console output ---------------------------------------------------------------------
        * = $C800
        include console.asm
        if * > $C9C8
        fail "console code runs into the key routine at $C9C8"
        endc

; --- $C9C8: the key routine (fixed) and the line editor ----------------------------------------
        * = $C9C8
        include keyboard.asm
        if * > $CB88
        fail "code runs into the IRQ handler at $CB88"
        endc

; --- $CB88: IRQ, the frame event: count ticks ---------------------------------------------------
        * = $CB88
irq_h   ldx tick
        inx
        stx tick
        rti

        include program.asm
        if * > $D52B
        fail "code runs into the reset handler at $D52B"
        endc

; --- $D52B: RESET -----------------------------------------------------------------------------
        * = $D52B
reset_h sei
        jmp start

        include strings.asm
        if * > $DA9A
        fail "code runs into the SWI handler at $DA9A"
        endc

; --- $DA9A: SWI: a machine-code routine stopping with SWI ends the program as Esc would -------
        * = $DA9A
swi_h   sei
        jmp swi_break

        include functions.asm
        if * > $DE9F
        fail "code runs into the NMI handler at $DE9F"
        endc

; --- $DE9F: NMI (never raised by the machine): warm start ---------------------------------------
        * = $DE9F
nmi_h   sei
        jmp warmst

        include eval.asm
        include statements.asm
        include tape.asm
        include float.asm
        if * > $FFF0
        fail "code runs into the vectors"
        endc

; --- Vectors ----------------------------------------------------------------------------------
        * = $FFF0
        dw reset_h, reset_h, reset_h, reset_h
        dw irq_h, swi_h, nmi_h, reset_h
