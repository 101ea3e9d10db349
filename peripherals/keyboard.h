// The keyboard port: two bytes of the I/O page, the key code at $8006 and the status at $8007
// (bit 7: a key is waiting), and the table that turns a PC key press into a machine code.
//
// What is modelled: one key press at a time, translated at once through the key map by its
// virtual-key code (Windows numbering, see data/keys/key_list.h) and the modifier state. The
// keyboard bytes hold at most one key; a new press replaces or withdraws a waiting one. Key
// releases and auto-repeat timing play no part (each repeat is a press). What is left out: a
// key matrix, and the translation of host key events into virtual-key codes and modifier
// bits, which belongs to the window.
//
// Modifier state: +1 Shift (either), +2 right Ctrl, +4 left Ctrl. The key map has five
// columns (states 0 to 4). Left Ctrl held with Shift or right Ctrl (states 5 to 7) counts as
// left Ctrl alone, so that a control code stays a control code while another modifier is down.
//
// Driving it: build_key_map once per hard reset (the machine's build_key_map seam), then
// press_key for every key press the window does not keep for itself. The ROM polls $8007 and
// reads $8006; the character echo's strobe (or the ROM itself) clears $8007.
#pragma once

#include "core/machine.h"
#include "data/keys/key_list.h"

#include <cstdint>

enum : int {
    key_modifier_shift = 1,
    key_modifier_right_ctrl = 2,
    key_modifier_left_ctrl = 4,
};

struct KeyMap {
    uint8_t codes[256][key_columns] = {}; // by virtual-key code and modifier column
};

// Clears the map, then copies every row of the built-in key list into it.
void build_key_map(KeyMap& map);

inline int key_modifier_state(bool shift, bool right_ctrl, bool left_ctrl) {
    return (shift ? key_modifier_shift : 0) | (right_ctrl ? key_modifier_right_ctrl : 0) |
           (left_ctrl ? key_modifier_left_ctrl : 0);
}

// The machine code for a key press (0: none). Only the low 8 bits of the virtual-key code and
// the low 3 bits of the modifier state count.
uint8_t key_map_code(const KeyMap& map, int virtual_key, int modifier_state);

// Delivers one key press: withdraws any waiting key ($8006 = $00, bit 7 of $8007 cleared),
// then, when the key gives a code, stores it at $8006 with $80 at $8007.
void press_key(Machine& m, const KeyMap& map, int virtual_key, int modifier_state);
