// Keyboard simulation: types a text (a file's bytes or the clipboard's) into the machine as if
// the user typed it, one character each time the firmware waits for a key.
//
// How it works: each character is translated by a fixed rule (not through the key map), the
// processor is run (instruction by instruction, with no periodic events) until it stands at the
// firmware's loop that waits for bit 7 of $8007
// ($C9CD in the 14 KB BASIC, $F830 in the 8 KB configuration's monitor, see key_loop), then
// the code goes to $8006 with $80 at $8007 and the processor is moved to the instruction that
// loads $8006 ($C9C8, $F835). Characters below $20 other than carriage return are
// dropped; $60-$7E become $C0-$DE (lower-case letters become the machine's $C1-$DA); the rest
// goes as it is. A feed sends up to `chars_per_feed` characters (1 or 40) and ends early after
// a carriage return, so that each typed line is drawn before the next.
//
// The wait is bounded: a feed steps the processor for `max_wait_cycles` in all (the last
// instruction may pass it by a few cycles). When the machine does not come to the key loop in
// that time (a program running that reads no keys, or a firmware without such a loop), the
// feed stops, keeps the
// character for the next feed and reports `waiting`; an undefined opcode met while waiting
// ends the feed the same way. The cycles a feed runs are added to the machine's `cycle_count`.
//
// Driving it: load a text (keyboard_simulation_start_file / _start_text), then at each timer
// tick call keyboard_simulation_tick, which makes up to ten feeds and says whether the tick
// should still run its ordinary slice: yes when there is nothing to type or when the machine
// is busy elsewhere, so that a running program keeps its normal speed and interrupts while
// the text waits. keyboard_simulation_stop ends the typing (closing the dialog). What is left
// out: the dialog, the file chooser and the clipboard itself (whose text arrives as bytes in
// the machine's 8-bit character set).
#pragma once

#include "core/machine.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr uint16_t key_wait_loop_address = 0xC9CD;         // tests bit 7 of $8007
constexpr uint16_t key_read_address = 0xC9C8;              // loads $8006
constexpr uint16_t monitor_key_wait_loop_address = 0xF830; // the same in the 8 KB monitor
constexpr uint16_t monitor_key_read_address_8k = 0xF835;

// Where the firmware waits for a key: the instruction that tests bit 7 of $8007, and the one
// that loads $8006 and carries on exactly as when the loop sees a key.
struct KeyLoop {
    uint16_t wait = 0;
    uint16_t read = 0;
};

// The 14 KB BASIC's loop at $C9CD/$C9C8. In the 8 KB configuration the monitor's loop at
// $F830/$F835, provided the monitor mapped there has it (the bytes there are TST $8007 and
// LDAA $8006: a user's own monitor dump may hold anything at those addresses). None otherwise.
std::optional<KeyLoop> key_loop(const Machine& m);
constexpr int keyboard_feeds_per_tick = 10;
// About a tenth of a second of the machine at its usual 1 MHz, a few milliseconds of host
// time: more than any line entry needs, little enough to keep the window responsive.
constexpr int64_t keyboard_feed_wait_cycles = 100000;
constexpr size_t keyboard_text_max_bytes = size_t{64} << 20;

enum class KeyboardSimulationState { idle = 0, running = 1, feeding = 2 };

struct KeyboardSimulation {
    std::vector<uint8_t> text; // ends with a zero byte when there is a text; empty: none
    size_t index = 0;          // next character
    int chars_per_feed = 40;   // 1: the screen is drawn after every character
    KeyboardSimulationState state = KeyboardSimulationState::idle;
    std::string text_file_path; // the last file typed, kept for the dialog
};

enum class KeyboardFeedResult {
    idle,    // no text (any more): the simulation has stopped
    fed,     // characters went in; the screen was drawn
    waiting, // the machine did not come to the key loop within the bound; the text is kept
};

// Replace the text by a file's bytes (zero bytes become spaces) or by a text up to its first
// zero byte. A file that cannot be read, or an empty text, leaves no text. They return whether
// there is a text now.
bool keyboard_simulation_load_file(KeyboardSimulation& sim, const std::string& path);
bool keyboard_simulation_load_text(KeyboardSimulation& sim, std::string_view bytes);

// The Simulate buttons: load, then start typing from the first character. The simulation
// runs even when nothing could be loaded; its next feed then finds no text and stops.
void keyboard_simulation_start_file(KeyboardSimulation& sim, const std::string& path);
void keyboard_simulation_start_text(KeyboardSimulation& sim, std::string_view bytes);

// Drops the text and stops.
void keyboard_simulation_stop(KeyboardSimulation& sim);

// The code a text character is typed as.
inline uint8_t keyboard_simulation_code(uint8_t c) {
    return c >= 0x60 && c <= 0x7E ? uint8_t(c + 0x60) : c;
}

// One feed: up to chars_per_feed characters, then the machine's present_frame.
KeyboardFeedResult keyboard_feed(KeyboardSimulation& sim, Machine& m,
                                 int64_t max_wait_cycles = keyboard_feed_wait_cycles);

// The timer tick's share: up to ten feeds while the simulation runs (stopping at the first
// that does not feed). Returns true when the tick should run its ordinary slice as well (if
// the machine is not paused): when the simulation is idle or the machine is busy elsewhere.
// `max_cycles` bounds the cycles the feeds run in all (a caller with a budget of its own); the
// last instruction may pass it by a few cycles. A feed cut short by it keeps its character.
bool keyboard_simulation_tick(KeyboardSimulation& sim, Machine& m,
                              int64_t max_cycles = std::numeric_limits<int64_t>::max());
