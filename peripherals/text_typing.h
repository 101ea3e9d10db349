// Following a text while the keyboard simulation types it: how far it has gone, and stopping
// it cleanly at the end of the line being typed.
#pragma once

#include "peripherals/keyboard_simulation.h"

#include <cstddef>

// Texts longer than this are typed only after the user agrees (they take minutes).
constexpr size_t typing_confirm_bytes = size_t{1} << 20;

struct TypingProgress {
    bool active = false; // a text is being typed
    size_t typed = 0;    // characters of the text passed so far
    size_t total = 0;    // characters of the text, its end marker not counted
};

TypingProgress typing_progress(const KeyboardSimulation& sim);

// Ends the text after the line being typed: the rest of that line still goes in, with its
// Return, and nothing after it. At the start of a line the typing stops at once.
void typing_stop_at_line_end(KeyboardSimulation& sim);
