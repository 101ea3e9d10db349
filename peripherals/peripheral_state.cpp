// The tape's and the keyboard simulation's sections of a saved state.
#include "peripherals/peripheral_state.h"

// With no tape mounted the result keeps its zero fields and empty path, and the tape's data is not
// touched.
TapeIdentity tape_identity(const Tape& t) {
    TapeIdentity id;
    id.mounted = t.mounted;
    if (!t.mounted) return id;
    id.length = t.length;
    id.position = t.position;
    id.hash = state_hash64({t.data.get(), t.length});
    id.path = tape_path(t);
    // The decoder reads at most this many bytes. The comparison in tape_state_matches also goes
    // through this function, so an overlong path is cut the same way on both sides and still
    // matches.
    if (id.path.size() > tape_state_max_path) id.path.resize(tape_state_max_path);
    return id;
}

void tape_state_write(const TapeIdentity& id, StateWriter& w) {
    w.u8(id.mounted ? 1 : 0);
    w.u64(id.length);
    w.u64(id.position);
    w.u64(id.hash);
    w.text(id.path);
}

std::optional<TapeIdentity> tape_state_decode(std::span<const uint8_t> payload, std::string& why) {
    StateReader r{payload};
    TapeIdentity id;
    uint8_t mounted = r.u8();
    id.length = r.u64();
    id.position = r.u64();
    id.hash = r.u64();
    id.path = r.text(tape_state_max_path);
    id.mounted = mounted == 1;
    // The reads above are judged together here, before any value is handed out. For a length of
    // 100, position 101 is the last one accepted and 102 is refused.
    if (r.failed || !r.at_end() || mounted > 1 || id.position > id.length + 1) {
        why = "its tape section is damaged";
        return std::nullopt;
    }
    return id;
}

bool tape_state_matches(const Tape& t, const TapeIdentity& saved) {
    TapeIdentity here = tape_identity(t);
    if (!here.mounted || !saved.mounted) return here.mounted == saved.mounted;
    // The position is left out on purpose of the comparison: the same tape wound elsewhere is
    // still the same tape.
    return here.path == saved.path && here.length == saved.length && here.hash == saved.hash;
}

void keyboard_simulation_state_write(const KeyboardSimulation& sim, StateWriter& w) {
    bool typing = sim.state != KeyboardSimulationState::idle;
    w.u8(typing ? 1 : 0);
    w.u32(uint32_t(sim.chars_per_feed));
    // Only what is still to be typed is saved: with 6 bytes of text and index 4, the last 2 are
    // written. The clamp keeps subspan within the text when the index has run past its end.
    size_t from = sim.index < sim.text.size() ? sim.index : sim.text.size();
    if (typing)
        w.blob(std::span(sim.text).subspan(from));
    else
        w.u32(0);
}

std::optional<KeyboardSimulationImage>
keyboard_simulation_state_decode(std::span<const uint8_t> payload, std::string& why) {
    StateReader r{payload};
    KeyboardSimulationImage i;
    uint8_t state = r.u8();
    uint32_t per_feed = r.u32();
    auto text = r.blob(keyboard_text_max_bytes + 1);
    // An empty text passes even when the state says running; any other text must end with its zero
    // byte.
    if (r.failed || !r.at_end() || state > 1 || per_feed < 1 || per_feed > 40 ||
        (!text.empty() && text.back() != 0)) {
        why = "its keyboard simulation section is damaged";
        return std::nullopt;
    }
    i.state = state ? KeyboardSimulationState::running : KeyboardSimulationState::idle;
    i.chars_per_feed = int(per_feed);
    i.text.assign(text.begin(), text.end());
    return i;
}

void keyboard_simulation_state_apply(KeyboardSimulation& sim, KeyboardSimulationImage image) {
    sim.state = image.state;
    sim.chars_per_feed = image.chars_per_feed;
    sim.text = std::move(image.text);
    // The saved text was already cut at the old index, so typing restarts at 0; keeping the
    // previous index would skip characters.
    sim.index = 0;
}
