// The key map and the keyboard bytes of the I/O page.
#include "peripherals/keyboard.h"

#include <cstring>

namespace {
constexpr int key_data = 0x8006 - io_page_base;
constexpr int key_status = 0x8007 - io_page_base;
} // namespace

void build_key_map(KeyMap& map) {
    // Rows from an earlier build must go, because a key without an entry has to give code 0, which
    // press_key takes as no key.
    std::memset(map.codes, 0, sizeof map.codes);
    for (const KeyListEntry& e : key_list)
        std::memcpy(map.codes[e.virtual_key], e.codes, sizeof e.codes);
}

uint8_t key_map_code(const KeyMap& map, int virtual_key, int modifier_state) {
    int state = modifier_state & 7;
    // States 0 to 3 index their column directly, while Shift with left Ctrl (1 + 4 = 5) goes to
    // the left Ctrl column.
    int column = state & key_modifier_left_ctrl ? key_column_left_ctrl : state;
    return map.codes[virtual_key & 0xFF][column];
}

void press_key(Machine& m, const KeyMap& map, int virtual_key, int modifier_state) {
    // Clearing comes before the lookup so that a press without a code still withdraws the waiting
    // key.
    m.io_page[key_data] = 0x00;
    m.io_page[key_status] &= 0x7F;
    uint8_t code = key_map_code(map, virtual_key, modifier_state);
    if (code == 0) return;
    m.io_page[key_data] = code;
    m.io_page[key_status] = 0x80;
}
