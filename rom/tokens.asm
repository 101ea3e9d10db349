; Token numbers. Keywords are stored in the program as one byte from $80; the order here is the
; order of the keyword table `kwtab` in program.asm and of the dispatch tables.

; Statements ($80-$9B), dispatched through stmtab.
tok_end     = $80
tok_for     = $81
tok_next    = $82
tok_data    = $83
tok_input   = $84
tok_dim     = $85
tok_read    = $86
tok_let     = $87
tok_goto    = $88
tok_run     = $89
tok_if      = $8A
tok_restore = $8B
tok_gosub   = $8C
tok_return  = $8D
tok_rem     = $8E
tok_stop    = $8F
tok_on      = $90
tok_def     = $91
tok_poke    = $92
tok_print   = $93
tok_cont    = $94
tok_list    = $95
tok_clear   = $96
tok_new     = $97
tok_cls     = $98
tok_csave   = $99
tok_cload   = $9A
tok_else    = $9B
tok_lastst  = $9B
; Other keywords.
tok_tab     = $9C
tok_to      = $9D
tok_fn      = $9E
tok_spc     = $9F
tok_then    = $A0
tok_not     = $A1
tok_step    = $A2
tok_and     = $A3
tok_or      = $A4
; Functions ($A5-$BC): $A5-$AF take one number and call the floating-point package.
tok_sgn     = $A5
tok_int     = $A6
tok_abs     = $A7
tok_sqr     = $A8
tok_log     = $A9
tok_exp     = $AA
tok_cos     = $AB
tok_sin     = $AC
tok_tan     = $AD
tok_atn     = $AE
tok_rnd     = $AF
tok_usr     = $B0
tok_fre     = $B1
tok_pos     = $B2
tok_peek    = $B3
tok_len     = $B4
tok_str     = $B5
tok_val     = $B6
tok_asc     = $B7
tok_chr     = $B8
tok_inkey   = $B9
tok_left    = $BA
tok_right   = $BB
tok_mid     = $BC
tok_firstfn = $A5
tok_lastfn  = $BC
        if BASIC8
tok_mon     = $BD   ; MON: the 8 KB BASIC's way back to the monitor
tok_last    = $BD
        else
tok_last    = $BC
        endc
