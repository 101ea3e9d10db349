// The built-in firmware images, assembled from the 6803 sources in this folder at build time.
//
// builtin_basic14: KELVANE BASIC, the 14 KB image for $C800-$FFFF (configuration 1). Its
// listing with the symbol table is kept in the build folder as rom/basic14.lst. The 8 KB BASIC
// and the 2 KB monitor of configuration 0 will sit beside it.
//
// Besides the fixed points, the firmware reads the tape check byte at $800A (see core/machine.h):
// CSAVE and the monitor's S report a recording the tape did not take.
#pragma once

#include <cstdint>

constexpr int builtin_basic14_bytes = 14336;
extern const unsigned char builtin_basic14[builtin_basic14_bytes];

// Where both BASICs keep the program they hold (the same RAM map, rom/memmap.asm), so that the
// emulator can read it: the word at $0004 (txttab, high byte first) is the address of its first
// line, $0501 once a BASIC has started; the word at $0006 (vartab) is the first byte after the
// program's end marker, where the simple variables begin. The bytes between are the program
// exactly as CSAVE records it (lines of [link][number][text][0], then a zero link; see
// peripherals/recordings/basic_program.h). Until a BASIC has started both words are 0 (the
// 8 KB configuration's monitor leaves them alone).
constexpr uint16_t basic_program_start_word = 0x0004; // txttab
constexpr uint16_t basic_program_end_word = 0x0006;   // vartab
