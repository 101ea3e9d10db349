// The debugger's two text views of emulated memory: one 6803 instruction as a fixed-width
// disassembly line, and 16 bytes as a hexadecimal dump line with a character column.
//
// What is modelled: the MC6801/MC6803 instruction set (220 defined opcodes; the 36 undefined
// ones show as "????" and take one byte), with the mnemonics and modes of the processor's
// opcode table (core/opcode_table.h) and this debugger's own operand notation: direct
// addresses written "/$xx", indexed offsets unsigned "$xx,X", branch targets as full addresses.
// What is left out: where lines start, how many are made, upper-casing for display: the
// debugger's lists decide that.
//
// How it is driven: the caller passes a machine, a buffer of at least `line_buffer_size`
// characters and an address. Every byte is read with `mem_peek`: a listing shows what the
// processor would read without disturbing anything (a line over $8009 shows the tape's next
// byte but leaves it on the tape; the watch hook sees nothing).
#pragma once

#include "core/machine.h"
#include "core/opcode_table.h"

#include <cstdint>

constexpr int disassembly_line_length = 30;
constexpr int dump_line_length = 71;
constexpr int dump_line_bytes = 16;
constexpr int line_buffer_size = 80; // what callers supply, terminator included

// Bytes one line covers: the instruction's length, and 1 for an undefined opcode (the
// processor itself steps over the operand bytes of the undefined $6x and $7x opcodes, see
// core/opcode_table.h, but the listing goes on at the next byte).
int disassembly_length(uint8_t opcode);

// Writes the 30-character line for the instruction at the low 16 bits of `address` into
// `line` (terminated) and returns address + the instruction's length, not reduced: at the top
// of memory the result can exceed $FFFF, and passing it back in continues at $0000.
int32_t disassemble_line(Machine& m, char* line, int32_t address);

// Writes the 71-character dump line for address .. address + 15 (each reduced modulo 65536)
// into `line` (terminated): "%04x", sixteen "\t%02x", then a tab, two spaces and the character
// column, where $20-$7F stand for themselves and every other byte is ".". Returns 16.
int format_dump_line(Machine& m, char* line, int32_t address);
