// The built-in firmware images, assembled from the 6803 sources in this folder at build time.
//
// builtin_basic14: KELVANE BASIC, the 14 KB image for $C800-$FFFF (configuration 1). Its
// listing with the symbol table is kept in the build folder as rom/basic14.lst. The 8 KB BASIC
// and the 2 KB monitor of configuration 0 will sit beside it.
//
// Besides the fixed points, the firmware reads the tape check byte at $800A (see core/machine.h):
// CSAVE and the monitor's S report a recording the tape did not take.
#pragma once

constexpr int builtin_basic14_bytes = 14336;
extern const unsigned char builtin_basic14[builtin_basic14_bytes];
