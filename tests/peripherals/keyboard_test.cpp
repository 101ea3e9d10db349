/*
 * Checks how a key press becomes a byte in the machine's I/O page. A press is looked up in the key
 * map by key and modifier state, and its code lands at $8006 with bit 7 set at $8007, where the
 * tests read both back through mem_read. A press that gives no code clears the data byte and bit
 * 7, so at most one key waits at a time.
 */
#include "peripherals/keyboard.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct KeyboardFixture {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    KeyMap map;
    KeyboardFixture() {
        select_configuration(*m, 1, 1);
        clear_memory(*m);
        build_key_map(map);
    }
    uint8_t data() { return mem_read(*m, 0x8006); }
    uint8_t status() { return mem_read(*m, 0x8007); }
};

TEST(Keyboard, KeyTableRowsByModifierState) {
    enum { none = 0, shift = 1, rctrl = 2, shift_rctrl = 3, lctrl = 4 };
    struct Case {
        int vk, state;
        uint8_t code;
    };
    const Case cases[] = {
        {'A', none, 0x41},
        {'A', shift, 0x00},
        {'A', rctrl, 0xC1},
        {'A', lctrl, 0x01},
        {'P', shift, 0x40},
        {'K', shift_rctrl, 0xDB},
        {'0', shift, 0x00},
        {'0', rctrl, 0xB0},
        {'9', shift_rctrl, 0xA9},
        {'Z', lctrl, 0x1A},
        {vk_space, shift_rctrl, 0xC0},
        {vk_oem_plus, shift, 0x2B},
        {vk_oem_plus, shift_rctrl, 0xA1},
        {vk_oem_2, shift_rctrl, 0x00},
        {vk_oem_102, shift, 0x3E},
        {vk_oem_5, rctrl, 0xBB},
        {vk_escape, none, 0x1B},
        {vk_escape, shift_rctrl, 0x1B},
        {vk_escape, lctrl, 0x1B},
        {vk_back, none, 0x08},
        {vk_left, shift, 0x08},
        {vk_down, none, 0x0A},
        {vk_return, rctrl, 0x0D},
        // Left Ctrl with other modifiers counts as left Ctrl alone, inside the key's row.
        {'A', lctrl | shift, 0x01},
        {'L', lctrl | rctrl, 0x0C},
        {'K', 7, 0x0B},
        {'1', lctrl | shift, 0x00},
        {vk_up, 7, 0x0B},
        // Only the low 8 bits of the key and 3 bits of the state are used.
        {0x100 | 'B', none, 0x42},
        {'B', 8 | rctrl, 0xC2},
        // Keys without a row give nothing.
        {vk_f1, none, 0x00},
        {vk_numpad0, none, 0x00},
        {vk_tab, none, 0x00},
    };
    // A new machine for each row, so that no key waits from the row before.
    for (const Case& c : cases) {
        KeyboardFixture f;
        // A code replaces the whole status with $80, so the $0C set here is lost; a press without
        // a code leaves $0C standing. Starting from zero would hide that difference.
        mem_write(*f.m, 0x8007, 0x0C); // bits the interface chip keeps
        press_key(*f.m, f.map, c.vk, c.state);
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.vk << " state " << c.state);
        EXPECT_EQ(f.data(), c.code);
        EXPECT_EQ(f.status(), c.code ? 0x80 : 0x0C);
    }
}

TEST(Keyboard, AnyPressWithdrawsTheWaitingKey) {
    KeyboardFixture f;
    for (int vk : {int(vk_shift), int(vk_control), int(vk_lcontrol), int(vk_f1), int(vk_numpad0),
                   int('A')}) {
        press_key(*f.m, f.map, 'Q', 0);
        // The waiting Q made the status $80, and this makes it $8C. The next press must then clear
        // bit 7 alone to leave $0C.
        f.m->io_page[7] |= 0x0C;
        press_key(*f.m, f.map, vk, key_modifier_shift); // A with Shift gives nothing either
        EXPECT_EQ(f.data(), 0x00) << vk;
        EXPECT_EQ(f.status(), 0x0C) << vk;
    }
}

TEST(Keyboard, TheRomSeesOneKeyUntilItsEchoAcknowledgesIt) {
    KeyboardFixture f;
    mem_write(*f.m, 0x8007, 0x0C);
    press_key(*f.m, f.map, 'B', 0);
    EXPECT_EQ(f.status(), 0x80); // not $8C
    EXPECT_EQ(f.data(), 0x42);
    // Several presses before the ROM looks: only the last one waits.
    press_key(*f.m, f.map, 'C', key_modifier_state(false, true, false));
    press_key(*f.m, f.map, 'D', 0);
    EXPECT_EQ(f.data(), 0x44);
    EXPECT_EQ(f.status(), 0x80);
    // The echo as two bus writes, the character to $8004 and then $3C to $8005. After both the
    // status reads 0, its ready bit gone.
    mem_write(*f.m, 0x8004, f.data());
    mem_write(*f.m, 0x8005, 0x3C);
    EXPECT_EQ(f.status(), 0x00);
}

TEST(Keyboard, BuildingTheMapClearsOldEntries) {
    KeyMap map;
    // With $77 everywhere first, F1 shows that keys without a row are cleared, and A with Shift
    // that empty places inside a row are too.
    for (auto& row : map.codes)
        for (auto& code : row) code = 0x77;
    build_key_map(map);
    EXPECT_EQ(key_map_code(map, vk_f1, 0), 0);
    EXPECT_EQ(key_map_code(map, 'A', key_modifier_shift), 0);
    EXPECT_EQ(key_map_code(map, 'A', 0), 0x41);
}

} // namespace
