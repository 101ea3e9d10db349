// The keyboard's built-in key list: for each PC key that the machine knows, its virtual-key
// code (the Windows numbering, which a host toolkit's key events are translated into) and the
// machine code it gives in each of the five modifier columns. A code of 0 means no key.
#pragma once

#include <cstdint>

// Modifier columns of the key list.
enum : int {
    key_column_none = 0,
    key_column_shift = 1,
    key_column_right_ctrl = 2, // the machine's "HERE IS" key
    key_column_shift_right_ctrl = 3,
    key_column_left_ctrl = 4, // control codes
    key_columns = 5,
};

// Virtual-key codes. Digits and letters are their ASCII codes ('0'..'9', 'A'..'Z').
enum : uint8_t {
    vk_back = 0x08,
    vk_tab = 0x09,
    vk_return = 0x0D,
    vk_shift = 0x10,
    vk_control = 0x11,
    vk_menu = 0x12,
    vk_escape = 0x1B,
    vk_space = 0x20,
    vk_left = 0x25,
    vk_up = 0x26,
    vk_right = 0x27,
    vk_down = 0x28,
    vk_numpad0 = 0x60,
    vk_f1 = 0x70,
    vk_lshift = 0xA0,
    vk_rshift = 0xA1,
    vk_lcontrol = 0xA2,
    vk_rcontrol = 0xA3,
    vk_oem_plus = 0xBB,   // = + on the French layout
    vk_oem_comma = 0xBC,  // , ?
    vk_oem_period = 0xBE, // ; .
    vk_oem_2 = 0xBF,      // : /
    vk_oem_5 = 0xDC,      // * (the key left of Enter)
    vk_oem_102 = 0xE2,    // < >
};

struct KeyListEntry {
    uint8_t virtual_key;
    uint8_t codes[key_columns];
};

constexpr int key_list_size = 50;
extern const KeyListEntry key_list[key_list_size];
