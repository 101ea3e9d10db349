// The built-in monitor of the 8 KB configuration: 2,048 bytes mapped at $F800-$FFFF, assembled
// from rom/monitor/monitor.asm at build time. The command summary and the entry points are
// documented at the top of that source; the fixed addresses callers rely on are below.
#pragma once

#include <cstdint>

extern const unsigned char builtin_monitor[2048];

constexpr uint16_t monitor_base = 0xF800;
constexpr uint16_t monitor_key_wait_address = 0xF830;     // tests bit 7 of $8007 and loops
constexpr uint16_t monitor_key_read_address = 0xF835;     // loads $8006, as when a key is seen
constexpr uint16_t monitor_tick_counter_address = 0x00D4; // word, high byte first
