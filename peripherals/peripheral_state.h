// The peripherals' share of a saved state: the "TAPE" and "KSIM" sections. The keyboard's
// latch is part of the I/O page ($8006, $8007) and travels with the machine; its key map is
// fixed data rebuilt from the key list.
//
// "TAPE" payload, little-endian: what was mounted, by identity, and where it stood. The
// tape's bytes are not stored: a state does not change the tape file, and the position is
// restored only onto the same tape.
//   u8 mounted (0/1), u64 length, u64 position (0..length + 1), u64 state_hash64 of the
//   length bytes, u32 n + n bytes: the image's path (at most 4,096 bytes)
//
// "KSIM" payload: the keyboard simulation's typing in progress.
//   u8 state (0 idle, 1 running), u32 characters per feed (1..40),
//   u32 n + n bytes: the text still to type, ending with its zero byte (empty when idle)
#pragma once

#include "core/state_format.h"
#include "peripherals/keyboard_simulation.h"
#include "peripherals/tape.h"

#include <optional>
#include <string>

constexpr size_t tape_state_max_path = 4096;

struct TapeIdentity {
    bool mounted = false;
    uint64_t length = 0;
    uint64_t position = 0;
    uint64_t hash = 0;
    std::string path;
};

// The mounted tape as a state records it (the hash covers the bytes in memory, unsaved
// changes included).
TapeIdentity tape_identity(const Tape& t);

void tape_state_write(const TapeIdentity& id, StateWriter& w);
std::optional<TapeIdentity> tape_state_decode(std::span<const uint8_t> payload, std::string& why);

// Whether `saved` is the tape `t` holds: both unmounted, or the same path, length and hash.
bool tape_state_matches(const Tape& t, const TapeIdentity& saved);

void keyboard_simulation_state_write(const KeyboardSimulation& sim, StateWriter& w);

struct KeyboardSimulationImage {
    KeyboardSimulationState state = KeyboardSimulationState::idle;
    int chars_per_feed = 40;
    std::vector<uint8_t> text;
};

std::optional<KeyboardSimulationImage>
keyboard_simulation_state_decode(std::span<const uint8_t> payload, std::string& why);

// The text goes on from its first byte; the file path shown by the dialog is kept.
void keyboard_simulation_state_apply(KeyboardSimulation& sim, KeyboardSimulationImage image);
