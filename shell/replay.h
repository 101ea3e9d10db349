// Replays: the inputs of a run, recorded from a machine state with the cycle at which the
// machine saw each of them, and played back from that state to reproduce the run exactly.
//
// What is recorded: key presses and releases, program and hard resets (with the
// configuration), tape mounts, unloads and windings, the write protection, and every feed of
// the keyboard simulation (the characters it handed over). Each event carries a digest of the
// machine state just after it (state_machine_digest), and the recording ends with an event
// that carries the final cycle and digest: playing back checks the machine at every one of
// these points and stops at the first that differs. Not recorded: changes made from the
// debugger (memory patches, register edits, binary loads); a run that had them does not play
// back and says where it parted.
//
// The replay file (".kvr"), little-endian, fixed widths:
//   8 bytes  magic "KVREPLAY"
//   u16      version (replay_format_version), u16 zero
//   u32      length of the whole file, checksum included
//   u32 n + n bytes: the machine state the recording starts from (a whole ".kvs" file)
//   u64      digest of that state
//   u32      number of events, then each event:
//              u64 cycle, u8 kind, i32 a, i32 b, u32 n + n bytes of data, u64 digest
//   u32      CRC-32 of every byte before it
// Event kinds and their fields:
//   1 key press      a virtual-key code, b modifier state
//   2 key release    a virtual-key code (no effect on this machine; kept for the record)
//   3 program reset
//   4 hard reset     a basic_variant, b ram_option
//   5 tape mount     data: the image's path
//   6 tape unload
//   7 tape wind      a, b: the position's low and high 32 bits
//   8 protection     a: tape_write_protect (0/1)
//   9 typing feed    a: characters per feed, b: the cycles it could wait for the key loop;
//                    data: the text the feed looked at
//  10 end            the last event, at the cycle the recording stopped
// A file is refused (with the reason) when any of this does not hold: magic, version,
// length, checksum, known kinds, cycles never going back, the end event last and only there,
// a start state that is itself well formed.
#pragma once

#include "shell/system.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr uint16_t replay_format_version = 1;
constexpr const char* replay_file_extension = ".kvr";

enum class ReplayEventKind : uint8_t {
    key_press = 1,
    key_release = 2,
    program_reset = 3,
    hard_reset = 4,
    tape_mount = 5,
    tape_unload = 6,
    tape_wind = 7,
    protection = 8,
    typing_feed = 9,
    end = 10,
};

struct ReplayEvent {
    uint64_t cycle = 0;
    ReplayEventKind kind = ReplayEventKind::end;
    int32_t a = 0;
    int32_t b = 0;
    std::vector<uint8_t> data;
    uint64_t digest = 0;
};

struct Replay {
    std::vector<uint8_t> start_state;
    uint64_t start_digest = 0;
    std::vector<ReplayEvent> events;
};

// A recording in progress. The front end points System::recorder at it; the system's input
// operations then add their events (nothing is done per instruction or per slice).
struct ReplayRecorder {
    Replay replay;
    // The tape and its protection as last seen, to notice what the tape unit changed.
    bool seen_mounted = false;
    std::string seen_path;
    size_t seen_length = 0;
    size_t seen_position = 0;
    int seen_protect = 0;
};

// Starts a recording from the system as it is now.
void replay_record_start(ReplayRecorder& r, const System& s);

// Adds an event that has just been applied to `s`: its digest is taken from `s`, its cycle
// too unless given (a typing feed is stamped with the cycle at which it began).
void replay_record_event(ReplayRecorder& r, const System& s, ReplayEvent event,
                         std::optional<uint64_t> cycle = std::nullopt);

// Records what changed the tape or its protection since the last look (the tape unit's
// buttons act between two ticks, while the machine stands still), then remembers the tape as
// it is now; replay_record_seen only remembers it (after the machine ran).
void replay_record_outside_changes(ReplayRecorder& r, const System& s);
void replay_record_seen(ReplayRecorder& r, const System& s);

// Adds the end event and returns the finished recording.
Replay replay_record_finish(ReplayRecorder& r, const System& s);

std::vector<uint8_t> replay_encode(const Replay& r);

// The recording, or nullopt with `why` saying what is wrong with the bytes.
std::optional<Replay> replay_decode(std::span<const uint8_t> bytes, std::string& why);

struct ReplayPlayResult {
    bool ok = false;
    std::string error;         // why it stopped (refused start state, parted at event n, ...)
    size_t events_checked = 0; // points at which the machine matched the recording
};

// Loads the start state into `s`, then runs the machine from event to event, applying each
// and checking the digest after it. `s` must be set up (system_init) with the same ROMs.
ReplayPlayResult replay_play(System& s, const Replay& r);

// Applies one event to `s` (for replay_play, and for tools that step through a replay).
void replay_apply_event(System& s, const ReplayEvent& e);

// Runs `s` until its cycle count reaches `cycle` (exactly, when it lies on an instruction
// boundary of this run); false when the machine is already past it.
bool replay_run_to(System& s, uint64_t cycle);
