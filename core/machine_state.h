// The machine's share of a saved state: the "MACH" section (processor, run-loop counters,
// RAM, I/O page, memory configuration) and the "ROMS" section (which ROM images the machine
// ran with; the images themselves are never stored).
//
// "MACH" payload, little-endian, 32,836 bytes:
//   u8 A, u8 B, u16 X, u16 S, u16 PC, u8 CC, u16 effective address
//   i32 sub-frame accumulator, i32 sub-frame counter, i32 blink accumulator, i32 blink period
//   u8 last undefined opcode present (0/1), u8 its opcode, u16 its address
//   u64 cycle count
//   i32 ram_top ($4000 or $8000), i32 rom_config, u16 watch_address, i32 watch_hit (0..3)
//   u8[32] I/O page, u8[32768] RAM $0000-$7FFF
// The RAM array above $7FFF is never reachable through the memory map and is not stored; it
// is cleared on restore.
//
// "ROMS" payload: four records, 14 bytes each, for the 14 KB BASIC, the 8 KB BASIC, the
// monitor and the character generator, in that order:
//   u8 present (0: no image), u8 origin (0 built-in firmware, 1 a user's dump),
//   u32 size, u64 state_hash64 of the bytes
// A state is restored only when every image its configuration maps, and the character
// generator, is available with the same hash.
//
// Restoring is in two steps so that nothing is touched before everything is known good:
// machine_state_decode checks a payload and returns the values, machine_state_apply puts
// them into a machine (mapping its ROM window for the saved configuration).
#pragma once

#include "core/machine.h"
#include "core/state_format.h"

#include <array>
#include <optional>
#include <string>

constexpr size_t machine_state_ram_bytes = 0x8000;
constexpr size_t machine_state_payload_bytes = 1 + 1 + 2 + 2 + 2 + 1 + 2 + 4 * 4 + 4 + 8 + 4 + 4 +
                                               2 + 4 + io_page_bytes + machine_state_ram_bytes;

void machine_state_write(const Machine& m, StateWriter& w);

// The decoded section, or a reason why it is refused.
struct MachineImage {
    Registers regs;
    uint16_t ea = 0;
    int32_t subframe_accumulator = 0, subframe_counter = 0;
    int32_t blink_accumulator = 0, blink_period = 0;
    std::optional<IllegalOpcode> last_illegal_opcode;
    uint64_t cycle_count = 0;
    int32_t ram_top = 0, rom_config = 0;
    uint16_t watch_address = 0;
    int32_t watch_hit = 0;
    std::array<uint8_t, io_page_bytes> io_page{};
    std::array<uint8_t, machine_state_ram_bytes> ram{};
};

// nullopt with `why` filled when the payload is not a valid machine section.
std::optional<MachineImage> machine_state_decode(std::span<const uint8_t> payload,
                                                 std::string& why);

// Puts the image into `m`: configuration (ROM window from m.roms, key map rebuilt), then
// registers, counters, memory. The devices are not called otherwise.
void machine_state_apply(Machine& m, const MachineImage& image);

// --- ROM identity -----------------------------------------------------------------------------

enum class RomSlot { basic14 = 0, basic8 = 1, monitor = 2, charset = 3 };
constexpr int rom_slots = 4;

struct RomIdentity {
    bool present = false;
    bool user_dump = false;
    uint32_t size = 0;
    uint64_t hash = 0;
};
using RomIdentities = std::array<RomIdentity, rom_slots>;

// The identity of one image (null or empty: not present).
RomIdentity rom_identity(const uint8_t* bytes, size_t size, bool user_dump);

void rom_identities_write(const RomIdentities& ids, StateWriter& w);
std::optional<RomIdentities> rom_identities_decode(std::span<const uint8_t> payload);

// "the 14 KB BASIC", "the character generator", ...
const char* rom_slot_name(RomSlot slot);

// Empty when every image that configuration `rom_config` needs (and the character
// generator) is available as saved; otherwise the message saying which is missing.
std::string rom_identities_check(const RomIdentities& saved, const RomIdentities& available,
                                 int32_t rom_config);
