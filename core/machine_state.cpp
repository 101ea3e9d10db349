// The machine's sections of a saved state.
#include "core/machine_state.h"

#include <algorithm>
#include <cstring>

// Packs a machine into a fixed-length run of bytes and back, and compares the ROM images a state
// was saved with against those at hand. Writer and decoder share one field order with no tags, so
// a field added, moved or widened in one must change alike in the other and in
// machine_state_payload_bytes. Decoding fills and checks a separate MachineImage, which
// machine_state_apply then copies over without tests of its own. ROM identities go through their
// own writer and decoder, and rom_identities_check returns an empty text on a match.
void machine_state_write(const Machine& m, StateWriter& w) {
    w.u8(m.regs.a);
    w.u8(m.regs.b);
    w.u16(m.regs.x);
    w.u16(m.regs.s);
    w.u16(m.regs.pc);
    w.u8(m.regs.cc);
    w.u16(m.ea);
    w.i32(m.subframe_accumulator);
    w.i32(m.subframe_counter);
    w.i32(m.blink_accumulator);
    w.i32(m.blink_period);
    // All three fields are written even with no such opcode, then as zeros, because the payload
    // has one fixed length.
    w.u8(m.last_illegal_opcode ? 1 : 0);
    w.u8(m.last_illegal_opcode ? m.last_illegal_opcode->opcode : 0);
    w.u16(m.last_illegal_opcode ? m.last_illegal_opcode->address : 0);
    w.u64(m.cycle_count);
    w.i32(m.ram_top);
    w.i32(m.rom_config);
    w.u16(m.watch_address);
    w.i32(m.watch_hit);
    w.bytes({m.io_page, io_page_bytes});
    w.bytes({m.ram, machine_state_ram_bytes});
}

std::optional<MachineImage> machine_state_decode(std::span<const uint8_t> payload,
                                                 std::string& why) {
    if (payload.size() != machine_state_payload_bytes) {
        why = "its machine section has the wrong size";
        return std::nullopt;
    }
    StateReader r{payload};
    MachineImage i;
    i.regs.a = r.u8();
    i.regs.b = r.u8();
    i.regs.x = r.u16();
    i.regs.s = r.u16();
    i.regs.pc = r.u16();
    i.regs.cc = r.u8();
    i.ea = r.u16();
    i.subframe_accumulator = r.i32();
    i.subframe_counter = r.i32();
    i.blink_accumulator = r.i32();
    i.blink_period = r.i32();
    uint8_t illegal = r.u8();
    uint8_t opcode = r.u8();
    uint16_t address = r.u16();
    if (illegal) i.last_illegal_opcode = IllegalOpcode{opcode, address};
    i.cycle_count = r.u64();
    i.ram_top = r.i32();
    i.rom_config = r.i32();
    i.watch_address = r.u16();
    i.watch_hit = r.i32();
    auto io = r.bytes(io_page_bytes);
    auto ram = r.bytes(machine_state_ram_bytes);
    // Catches the reads above and the size constant drifting apart, before the copies below take
    // the lengths of io and ram as they are.
    if (r.failed || !r.at_end()) {
        why = "its machine section has the wrong size";
        return std::nullopt;
    }
    std::copy(io.begin(), io.end(), i.io_page.begin());
    std::copy(ram.begin(), ram.end(), i.ram.begin());
    // The sub-frame counter runs 0 to 15 because the frame event comes every 16 sub-frames.
    // rom_config passes with any value: select_configuration maps no ROM for anything but 0 and 1.
    bool good = (i.ram_top == 0x4000 || i.ram_top == 0x8000) && illegal <= 1 && i.watch_hit >= 0 &&
                i.watch_hit <= 3 && i.subframe_accumulator >= 0 && i.subframe_counter >= 0 &&
                i.subframe_counter <= 15 && i.blink_accumulator >= 0 && i.blink_period >= 0;
    if (!good) {
        why = "its machine section holds impossible values";
        return std::nullopt;
    }
    return i;
}

void machine_state_apply(Machine& m, const MachineImage& i) {
    // Turns ram_top back into the option it came from, $4000 to 0 and $8000 to 1. This call sets
    // rom_config and ram_top, so neither is copied below, and the key map is rebuilt while
    // registers and RAM still hold their old values.
    select_configuration(m, i.rom_config, i.ram_top == 0x4000 ? 0 : 1);
    m.regs = i.regs;
    m.ea = i.ea;
    m.subframe_accumulator = i.subframe_accumulator;
    m.subframe_counter = i.subframe_counter;
    m.blink_accumulator = i.blink_accumulator;
    m.blink_period = i.blink_period;
    m.last_illegal_opcode = i.last_illegal_opcode;
    m.cycle_count = i.cycle_count;
    m.watch_address = i.watch_address;
    m.watch_hit = i.watch_hit;
    // Copied straight into the latches, not through io_write, so a saved $3C at $8005 prints no
    // character and clears no key status.
    std::memcpy(m.io_page, i.io_page.data(), io_page_bytes);
    std::memcpy(m.ram, i.ram.data(), machine_state_ram_bytes);
    std::memset(m.ram + machine_state_ram_bytes, 0, sizeof m.ram - machine_state_ram_bytes);
}

RomIdentity rom_identity(const uint8_t* bytes, size_t size, bool user_dump) {
    RomIdentity id;
    // A missing image keeps size and hash at 0, so two missing ones compare as equal in
    // rom_identities_check.
    if (!bytes || size == 0) return id;
    id.present = true;
    id.user_dump = user_dump;
    id.size = uint32_t(size);
    id.hash = state_hash64({bytes, size});
    return id;
}

void rom_identities_write(const RomIdentities& ids, StateWriter& w) {
    for (const RomIdentity& id : ids) {
        w.u8(id.present ? 1 : 0);
        w.u8(id.user_dump ? 1 : 0);
        w.u32(id.size);
        w.u64(id.hash);
    }
}

std::optional<RomIdentities> rom_identities_decode(std::span<const uint8_t> payload) {
    // A record is 1 + 1 + 4 + 8 = 14 bytes, so four slots make 56.
    if (payload.size() != size_t(rom_slots) * 14) return std::nullopt;
    StateReader r{payload};
    RomIdentities ids;
    for (RomIdentity& id : ids) {
        uint8_t present = r.u8();
        uint8_t dump = r.u8();
        id.size = r.u32();
        id.hash = r.u64();
        if (present > 1 || dump > 1) return std::nullopt;
        id.present = present;
        id.user_dump = dump;
    }
    return ids;
}

const char* rom_slot_name(RomSlot slot) {
    switch (slot) {
    case RomSlot::basic14: return "the 14 KB BASIC";
    case RomSlot::basic8: return "the 8 KB BASIC";
    case RomSlot::monitor: return "the monitor";
    case RomSlot::charset: return "the character generator";
    }
    return "";
}

std::string rom_identities_check(const RomIdentities& saved, const RomIdentities& available,
                                 int32_t rom_config) {
    // Starts with the set for a configuration without ROM. Slots outside the set are not compared:
    // with rom_config 1, a different monitor does not matter.
    std::vector<RomSlot> needed{RomSlot::charset};
    if (rom_config == 0) needed = {RomSlot::basic8, RomSlot::monitor, RomSlot::charset};
    if (rom_config == 1) needed = {RomSlot::basic14, RomSlot::charset};
    for (RomSlot slot : needed) {
        const RomIdentity& want = saved[size_t(slot)];
        const RomIdentity& have = available[size_t(slot)];
        // user_dump is left out of the comparison: the same bytes match whether built in or
        // dumped, and the flag only words the message.
        if (want.present == have.present && want.size == have.size && want.hash == have.hash)
            continue;
        std::string origin = !want.present    ? "no image"
                             : want.user_dump ? "a user's ROM dump"
                                              : "the built-in firmware of another Kelvane build";
        return std::string("it was saved with ") + rom_slot_name(slot) + " from " + origin +
               ", which is not available here" +
               (have.present ? std::string(" (the image here is ") +
                                   (have.user_dump ? "a user's dump" : "the built-in one") +
                                   " with other contents)"
                             : std::string(" (there is no such image here)"));
    }
    return "";
}
