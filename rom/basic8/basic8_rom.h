// The built-in 8 KB BASIC of the 8 KB configuration: 8,192 bytes mapped at $C000-$DFFF beside
// the monitor, assembled from rom/basic8/basic8.asm and the 14 KB BASIC's shared sources at
// build time. Its listing with the symbol table is kept in the build folder as
// rom/basic8/basic8.lst. The monitor's B and W commands enter it at $C000 and $C003.
#pragma once

#include <cstdint>

extern const unsigned char builtin_basic8[8192];

constexpr uint16_t basic8_cold_start_address = 0xC000; // JMP to the cold start
constexpr uint16_t basic8_warm_start_address = 0xC003; // JMP to the warm start
