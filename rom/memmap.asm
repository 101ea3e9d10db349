; The interpreter's memory map, I/O addresses, frame layouts, error numbers and tokens: what
; every part of the BASIC shares. It generates no code, so a differently laid-out image (the
; 8 KB BASIC beside the monitor) can include it with the same parts. Page 0 stays clear of
; $00D4-$00EF, which the monitor of the 8 KB configuration keeps for itself.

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
crflag  = $1D   ; nonzero: ev_ptrget creates missing simple variables
strdsc  = $1E   ; the last string value's descriptor address
varnam  = $20   ; name being looked up (second byte bit 7: string; first byte bit 7: FN)
name_str = $80  ; varnam+1 bit 7: a string name (A$)
name_fn = $80   ; varnam bit 7: a function name (FN A)
varptr  = $22   ; address of a variable's value
forptr  = $24   ; control stack frame being worked on
zp_t0   = $26   ; scratch words, short-lived (routines say which they clobber)
zp_t1   = $28
zp_t2   = $2A
zp_t3   = $2C
zp_t4   = $2E
        if BASIC8
tick    = $D4   ; the monitor's frame counter
        else
tick    = $30   ; incremented by every IRQ (frame event)
        endc
dimflg  = $32   ; nonzero while DIM creates arrays
opid    = $33   ; operator being taken by the evaluator
opprec  = $34   ; its precedence
lineno  = $35   ; line number parsed by pg_linget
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
inflag  = $A0   ; tokenizer state: the bits below (LIST keeps the same bits in zp_u1)
in_quote = 1    ; inside quotes
in_rem  = 2     ; after REM: the rest of the line as typed
in_data = 4     ; in DATA text, up to a colon outside quotes
crsrc   = $A1   ; tokenizer read pointer
crdst   = $A3   ; tokenizer write pointer
kwptr   = $A5   ; keyword table pointer
kwtok   = $A7   ; token number being tried
savtxt  = $A8   ; saved txtptr (INPUT, READ, FN)
rdflag  = $AA   ; 0 INPUT, 1 READ
inpst   = $AB   ; INPUT: statement text position to restart from
zp_u0   = $AD   ; more scratch words for routines that call the ones using zp_t0-zp_t4
zp_u1   = $AF
zp_u2   = $B1
zp_u3   = $B3
tpsum   = $B5   ; tape check sum
tpname  = $B7   ; tape: requested name (6 bytes, zero-terminated)
tpfound = $BE   ; tape: name found on tape (6 bytes)
tpfptr  = $BE   ; 8 KB BASIC: where the monitor left the name it found
mula    = $C6   ; ev_umul16 scratch
mulr    = $C8
gctmp   = $CA   ; collector scratch
pgmtxt  = $CC   ; INPUT/READ: program position while items are read
inpsp   = $CE   ; INPUT: stack pointer to restart from
itemct  = $D0   ; INPUT/READ: items taken
wrapped = $BD   ; set after a full line, see co_outch
tptype  = $D1   ; tape: the byte after a recording's header
keybuf  = $D2   ; a key latched by the output routine, and its flag (bit 7)
keyflg  = $D3
warm    = $C4   ; $A55A once the machine has been started: a reset is then a warm start
        if BASIC8 == 0          ; (the 8 KB configuration's monitor owns $D4-$EF)
varcl   = $D4   ; one-letter number variables found lately: 8 letters (0: none), by the
varca   = $DC   ; letter's low 3 bits, and the addresses of their values ($DC-$EB)
jkey    = $EC   ; the line number read last by st_linref from the program: where its digits
jend    = $EE   ; stand (0: none), where they end, and the line it names
jdst    = $F5
        endc
        if BASIC8               ; jumps to the routines called most, a 2-byte JSR away
ev_chrget = $F0 ; (jmp ev_getrom)  set by b8_zpinit at every entry from the monitor: the
ev_chrgot = $F3 ; (jmp ev_gotrom)  monitor and the BASIC leave $F0-$FB alone otherwise
sr_freetmp = $F6 ; (jmp sr_frtrom)
co_outinl = $F9 ; (jmp co_inlrom)
        else
tpdir   = $F0   ; CLOAD: nonzero while loading over the program itself
tpstart = $F1   ; CLOAD: where the recording is loaded, and its length
tplen   = $F3
usrvec  = $FA   ; USR: address of the machine-code routine (FAC in, FAC out)
        endc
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
io_tapest = $800A ; tape check (read only): bit 0 no tape mounted, bit 1 a byte written was
                 ; refused (protected or full tape) since the last read, which clears it

; --- Control stack frames ----------------------------------------------------------------------
frm_for   = 1   ; type, var(2), step(5), limit(5), line(2), text(2)
frm_gosub = 2   ; type, line(2), text(2)
forsize   = 17
gosubsize = 5

; --- Error numbers (index into st_errtab) ---------------------------------------------------------
err_nf  = 0     ; NEXT WITHOUT FOR
err_sn  = 1     ; SYNTAX
err_rg  = 2     ; RETURN WITHOUT GOSUB
err_od  = 3     ; OUT OF DATA
err_fc  = 4     ; ILLEGAL QUANTITY
err_ov  = 5     ; OVERFLOW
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
err_nl  = 20    ; NAME TOO LONG (tape names have at most 5 characters)
err_na  = 21    ; a keyword the 8 KB BASIC leaves out
err_nt  = 22    ; NO TAPE (CSAVE without a tape mounted)
err_tp  = 23    ; TAPE PROTECTED (the tape refused what CSAVE recorded)

; The token numbers (tok_*), generated from the keyword list data/tokens/tokens.txt.
        include tokens.asm
