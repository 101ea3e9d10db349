// The labels of the built-in firmware images, taken from their assembler listings at build time
// (code and data labels only, not constants). They name addresses of the built-in images only:
// the debugger uses them while one of these images is mapped, never for a user's ROM dump.
#pragma once

#include "debugger/symbols.h"

extern const BuiltinSymbol builtin_basic14_symbols[];
extern const int builtin_basic14_symbols_count;
extern const BuiltinSymbol builtin_basic8_symbols[];
extern const int builtin_basic8_symbols_count;
extern const BuiltinSymbol builtin_monitor_symbols[];
extern const int builtin_monitor_symbols_count;
