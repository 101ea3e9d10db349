/*
 * Measures and cuts short the text a KeyboardSimulation is typing, relying on its index and on the
 * single 0 byte that closes the text.
 */
#include "peripherals/text_typing.h"

TypingProgress typing_progress(const KeyboardSimulation& sim) {
    TypingProgress p;
    if (sim.state == KeyboardSimulationState::idle || sim.text.empty()) return p;
    p.active = true;
    p.total = sim.text.size() - 1;
    p.typed = sim.index < p.total ? sim.index : p.total;
    return p;
}

void typing_stop_at_line_end(KeyboardSimulation& sim) {
    if (sim.text.empty()) return;
    size_t end = sim.index;
    bool line_start = sim.index == 0 || sim.text[sim.index - 1] == 0x0D;
    if (!line_start) {
        while (end < sim.text.size() && sim.text[end] != 0 && sim.text[end] != 0x0D) ++end;
        if (end < sim.text.size() && sim.text[end] == 0x0D) ++end; // its Return too
    }
    if (end >= sim.text.size()) return;
    // With "AB", Return, "CD" and index 1, end is 3 here.
    sim.text.resize(end);
    sim.text.push_back(0);
}
