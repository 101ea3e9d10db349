// Recording and playing back the inputs of a run.
#include "shell/replay.h"

#include "core/state_format.h"
#include "shell/system_state.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint8_t, 8> replay_magic = {'K', 'V', 'R', 'E', 'P', 'L', 'A', 'Y'};
// Limit handed to the blob reads of replay_decode, for the start state and for the data of each
// event: 80 * 1048576 = 83886080 bytes.
constexpr size_t replay_max_data = size_t{80} << 20;

// Saves the whole system and digests the result, so an event costs a full save both when it is
// recorded and when it is checked. Recording and playback have to take their digests the same way,
// or they could not be compared.
uint64_t digest_of(const System& s) {
    return state_machine_digest(system_save_state(s));
}

const char* kind_name(ReplayEventKind k) {
    switch (k) {
    case ReplayEventKind::key_press: return "key press";
    case ReplayEventKind::key_release: return "key release";
    case ReplayEventKind::program_reset: return "program reset";
    case ReplayEventKind::hard_reset: return "hard reset";
    case ReplayEventKind::tape_mount: return "tape mount";
    case ReplayEventKind::tape_unload: return "tape unload";
    case ReplayEventKind::tape_wind: return "tape wind";
    case ReplayEventKind::protection: return "write protection";
    case ReplayEventKind::typing_feed: return "typing";
    case ReplayEventKind::end: return "end";
    }
    return "event";
}

} // namespace

void replay_record_start(ReplayRecorder& r, const System& s) {
    r.replay = Replay{};
    r.replay.start_state = system_save_state(s);
    // Digested from the bytes just saved; digest_of would save the system a second time.
    r.replay.start_digest = state_machine_digest(r.replay.start_state);
    // Sets the baseline for replay_record_outside_changes. Without it the first look would compare
    // with an empty recorder and record a tape that was mounted all along as a new mount.
    replay_record_seen(r, s);
}

void replay_record_event(ReplayRecorder& r, const System& s, ReplayEvent event,
                         std::optional<uint64_t> cycle) {
    // Cycle and digest are overwritten here, so callers fill in just the kind, a, b and the data.
    event.cycle = cycle ? *cycle : s.machine.cycle_count;
    event.digest = digest_of(s);
    r.replay.events.push_back(std::move(event));
}

void replay_record_seen(ReplayRecorder& r, const System& s) {
    r.seen_mounted = s.tape.mounted;
    r.seen_path = tape_path(s.tape);
    r.seen_length = s.tape.length;
    r.seen_position = s.tape.position;
    r.seen_protect = s.settings.tape_write_protect;
}

void replay_record_outside_changes(ReplayRecorder& r, const System& s) {
    std::string path = tape_path(s.tape);
    // A different length under the same path counts as a new mount too, so an image that changed
    // size behind an unchanged name is noticed.
    if (s.tape.mounted != r.seen_mounted || path != r.seen_path || s.tape.length != r.seen_length) {
        ReplayEvent e;
        if (s.tape.mounted) {
            e.kind = ReplayEventKind::tape_mount;
            e.data.assign(path.begin(), path.end());
        } else {
            e.kind = ReplayEventKind::tape_unload;
        }
        replay_record_event(r, s, std::move(e));
        // The remembered position belonged to the previous tape. Comparing with 0 instead makes
        // the check further down record a wind when the new tape stands anywhere else.
        r.seen_position = 0;
    }
    if (s.settings.tape_write_protect != r.seen_protect) {
        ReplayEvent e;
        e.kind = ReplayEventKind::protection;
        e.a = s.settings.tape_write_protect;
        replay_record_event(r, s, std::move(e));
    }
    if (s.tape.mounted && s.tape.position != r.seen_position) {
        ReplayEvent e;
        e.kind = ReplayEventKind::tape_wind;
        // The 64-bit position is split into halves that replay_apply_event joins again: position
        // 4294967301 is stored as a = 5 and b = 1.
        e.a = int32_t(uint32_t(uint64_t(s.tape.position)));
        e.b = int32_t(uint32_t(uint64_t(s.tape.position) >> 32));
        replay_record_event(r, s, std::move(e));
    }
    replay_record_seen(r, s);
}

Replay replay_record_finish(ReplayRecorder& r, const System& s) {
    // Pending tape and protection changes go in first, because the end event has to be the last
    // one and replay_decode refuses any other order. A default ReplayEvent is of kind end.
    replay_record_outside_changes(r, s);
    replay_record_event(r, s, ReplayEvent{});
    // The recording is moved out, so the recorder has to go through replay_record_start before it
    // is used again.
    return std::move(r.replay);
}

std::vector<uint8_t> replay_encode(const Replay& r) {
    std::vector<uint8_t> out(replay_magic.begin(), replay_magic.end());
    StateWriter w{out};
    w.u16(replay_format_version);
    w.u16(0);
    w.u32(0); // length, filled in below
    w.blob(r.start_state);
    w.u64(r.start_digest);
    w.u32(uint32_t(r.events.size()));
    for (const ReplayEvent& e : r.events) {
        w.u64(e.cycle);
        w.u8(uint8_t(e.kind));
        w.i32(e.a);
        w.i32(e.b);
        w.blob(e.data);
        w.u64(e.digest);
    }
    // The 4 added bytes are the checksum still to be written. The length goes in low byte first at
    // offset 12, after 8 bytes of magic, 2 of version and 2 of zero, and before the checksum is
    // computed, since that covers it.
    uint32_t length = uint32_t(out.size() + 4);
    for (int i = 0; i < 4; ++i) out[12 + size_t(i)] = uint8_t(length >> (8 * i));
    w.u32(state_crc32(out));
    return out;
}

std::optional<Replay> replay_decode(std::span<const uint8_t> bytes, std::string& why) {
    auto refuse = [&why](std::string text) -> std::optional<Replay> {
        why = "The replay cannot be played: " + std::move(text) + ".";
        return std::nullopt;
    };
    if (bytes.size() < replay_magic.size() ||
        !std::equal(replay_magic.begin(), replay_magic.end(), bytes.begin()))
        return refuse("not a Kelvane replay");
    StateReader r{bytes};
    r.bytes(replay_magic.size());
    uint16_t version = r.u16();
    r.u16();
    uint32_t length = r.u32();
    if (r.failed) return refuse("truncated");
    if (version != replay_format_version)
        return refuse("made with another replay format (version " + std::to_string(version) + ")");
    // 20 is the 16 bytes of the head plus the 4 of the checksum. Anything shorter would leave a
    // body below that does not even hold the head.
    if (bytes.size() < length || length < 20) return refuse("truncated");
    if (bytes.size() > length) return refuse("damaged: there are bytes after its end");
    size_t body = bytes.size() - 4;
    StateReader tail{bytes.subspan(body)};
    // Checked before the contents are parsed, so ordinary damage is reported as such and not as
    // whichever field happens to look wrong first.
    if (state_crc32(bytes.first(body)) != tail.u32())
        return refuse("damaged: its checksum does not match its contents");

    // This reader goes on where the head ended and stops short of the checksum, so a blob or an
    // event that would run into it fails as cut short.
    StateReader in{bytes.first(body)};
    in.at = r.at;
    Replay out;
    auto state = in.blob(replay_max_data);
    out.start_state.assign(state.begin(), state.end());
    out.start_digest = in.u64();
    uint32_t count = in.u32();
    if (in.failed) return refuse("damaged: its start is cut short");
    StateFile start = state_file_parse(out.start_state);
    if (start.error != StateFileError::none)
        return refuse("its start state is " + state_file_error_text(start));
    uint64_t last_cycle = 0;
    // The count is not used to reserve memory: one that is too large ends at the first event that
    // is cut short.
    for (uint32_t i = 0; i < count; ++i) {
        ReplayEvent e;
        e.cycle = in.u64();
        uint8_t kind = in.u8();
        e.a = in.i32();
        e.b = in.i32();
        auto data = in.blob(replay_max_data);
        e.data.assign(data.begin(), data.end());
        e.digest = in.u64();
        if (in.failed) return refuse("damaged: event " + std::to_string(i + 1) + " is cut short");
        // The range is checked on the raw byte, before the cast, so that the switches over the
        // kind see named values for a decoded replay.
        if (kind < 1 || kind > uint8_t(ReplayEventKind::end))
            return refuse("event " + std::to_string(i + 1) + " is of an unknown kind");
        e.kind = ReplayEventKind(kind);
        // Equal cycles are accepted, since several events can be applied while the machine stands
        // still.
        if (e.cycle < last_cycle)
            return refuse("event " + std::to_string(i + 1) + " goes back in time");
        bool last = i + 1 == count;
        // Catches both an early end mark and a last event of another kind: with a count of 3,
        // event 3 must be the end and events 1 and 2 must not.
        if ((e.kind == ReplayEventKind::end) != last)
            return refuse("its end mark is missing or misplaced");
        last_cycle = e.cycle;
        out.events.push_back(std::move(e));
    }
    // With no events the loop never got to its end mark check.
    if (count == 0) return refuse("its end mark is missing or misplaced");
    if (!in.at_end()) return refuse("damaged: there are bytes after its last event");
    return out;
}

bool replay_run_to(System& s, uint64_t cycle) {
    while (s.machine.cycle_count < cycle) {
        uint64_t left = cycle - s.machine.cycle_count;
        // The distance is 64-bit but the slice takes an int, so long stretches are split into
        // budgets of at most 1,000,000,000 cycles and the loop asks for the rest.
        int budget = int(std::min<uint64_t>(left, 1'000'000'000));
        run_slice(s.machine, budget, false);
    }
    // Equality matters: a machine that stepped over the cycle is not at the point where the event
    // was recorded, and replay_play reports it as parted.
    return s.machine.cycle_count == cycle;
}

void replay_apply_event(System& s, const ReplayEvent& e) {
    switch (e.kind) {
    case ReplayEventKind::key_press: press_key(s.machine, s.key_map, e.a, e.b); break;
    case ReplayEventKind::key_release: break;
    case ReplayEventKind::program_reset: program_reset(s.machine); break;
    case ReplayEventKind::hard_reset:
        // The settings take the recorded configuration as well, so that they agree with the one
        // handed to hard_reset.
        s.settings.basic_variant = e.a;
        s.settings.ram_option = e.b;
        hard_reset(s.machine, e.a, e.b);
        break;
    case ReplayEventKind::tape_mount: {
        std::string path(e.data.begin(), e.data.end());
        // Folder and name have to be in place before tape_mount, which is given no path of its
        // own.
        settings_split_tape_path(path, s.program_folder, s.tape.folder, s.tape.name);
        tape_mount(s.tape, s.settings, TapeMount::reload);
        break;
    }
    case ReplayEventKind::tape_unload: tape_unload(s.tape, s.settings); break;
    case ReplayEventKind::tape_wind:
        // Going through uint32_t keeps a negative low half from spreading its sign into the high
        // one: a = -1 with b = 0 gives 4294967295, not -1.
        tape_set_position(s.tape, int64_t(uint64_t(uint32_t(e.a)) | uint64_t(uint32_t(e.b)) << 32));
        break;
    case ReplayEventKind::protection: s.settings.tape_write_protect = e.a; break;
    case ReplayEventKind::typing_feed: {
        // A temporary simulation hands over the recorded characters, so the system's own
        // keyboard_simulation is not involved. Its text is given a closing zero when the recorded
        // data lacks one.
        KeyboardSimulation sim;
        sim.chars_per_feed = e.a;
        sim.text = e.data;
        if (sim.text.empty() || sim.text.back() != 0) sim.text.push_back(0);
        sim.state = KeyboardSimulationState::running;
        keyboard_feed(sim, s.machine, e.b);
        break;
    }
    case ReplayEventKind::end: break;
    }
}

ReplayPlayResult replay_play(System& s, const Replay& r) {
    ReplayPlayResult out;
    StateLoadResult loaded = system_load_state(s, r.start_state);
    if (!loaded.loaded) {
        out.error = loaded.error;
        return out;
    }
    // The typing comes from the recorded feeds, not from the text the state carried.
    keyboard_simulation_stop(s.keyboard_simulation);
    // A state can load with a warning and still differ from the recorded one. The warning, when
    // there is one, then serves as the reason shown.
    if (digest_of(s) != r.start_digest) {
        out.error =
            "The replay does not start from this machine: " +
            (loaded.warning.empty() ? std::string("its start state differs") : loaded.warning);
        return out;
    }
    for (size_t i = 0; i < r.events.size(); ++i) {
        const ReplayEvent& e = r.events[i];
        std::string where = "event " + std::to_string(i + 1) + " (" + kind_name(e.kind) +
                            ", cycle " + std::to_string(e.cycle) + ")";
        // Same order as in recording: reach the cycle, apply the event, then take the digest. On a
        // mismatch the system is left where it parted, and events_checked counts the events that
        // matched before it.
        if (!replay_run_to(s, e.cycle)) {
            out.error = "The playback parted from the recording before " + where +
                        ": the machine passed that cycle at " +
                        std::to_string(s.machine.cycle_count);
            return out;
        }
        replay_apply_event(s, e);
        if (digest_of(s) != e.digest) {
            out.error = "The playback parted from the recording at " + where;
            return out;
        }
        ++out.events_checked;
    }
    out.ok = true;
    return out;
}
