// Host key events to virtual keys and modifier states, for AZERTY, QWERTY and other layouts.
#include "peripherals/keyboard.h"
#include "shell/key_translation.h"

#include <gtest/gtest.h>

#include <Qt>
#include <utility>

namespace {

// The machine's own key map: the lookup by printed character searches it.
uint8_t fixture_code(int vk, int state) {
    // Built once, on the first call, then shared by every test here. translate_key receives this
    // function as its lookup, so the expected keys depend on the real map and change with it.
    static const KeyMap map = [] {
        KeyMap m;
        build_key_map(m);
        return m;
    }();
    return key_map_code(map, vk, state);
}

// A key press as X11 reports it. Nothing here is derived: the caller must give a Qt key, scan code
// and text that agree with `shift`. Ctrl, Alt and keypad keep their defaults, and a test that
// needs them sets them on the result.
HostKey x_key(int qt_key, uint32_t scan, uint32_t text, bool shift = false, bool alt_gr = false) {
    HostKey k;
    k.alt_gr = alt_gr;
    k.qt_key = qt_key;
    k.scan_code = scan;
    k.native_codes = true;
    k.text = text;
    k.shift = shift;
    return k;
}

// One host key and the machine key it must give. `state` is the state sent to the machine, which
// can differ from the host's Shift: 0 is plain, 1 is shifted.
struct Case {
    const char* what;
    HostKey key;
    int vk;
    int state;
};

// The expected state follows the character, not the finger on Shift. QWERTY minus is typed without
// Shift but sits on a shifted machine key, so it gives vk_oem_5 in state 1; QWERTY Shift + comma
// prints <, which the machine has unshifted, so it gives vk_oem_102 in state 0.
TEST(KeyTranslation, LayoutsGiveTheMachineKeys) {
    const Case cases[] = {
        // AZERTY: the digit row by position, the legends of the key list by character.
        {"AZERTY e-acute key gives digit 2", x_key(Qt::Key_Eacute, 11, 0xE9), '2', 0},
        {"AZERTY Shift + 2 gives the machine's sign", x_key(Qt::Key_2, 11, '2', true), '2', 1},
        {"AZERTY minus on the 6 key stays digit 6", x_key(Qt::Key_Minus, 15, '-'), '6', 0},
        {"AZERTY =", x_key(Qt::Key_Equal, 21, '='), vk_oem_plus, 0},
        {"AZERTY +", x_key(Qt::Key_Plus, 21, '+', true), vk_oem_plus, 1},
        {"AZERTY ,", x_key(Qt::Key_Comma, 58, ','), vk_oem_comma, 0},
        {"AZERTY ?", x_key(Qt::Key_Question, 58, '?', true), vk_oem_comma, 1},
        {"AZERTY ;", x_key(Qt::Key_Semicolon, 59, ';'), vk_oem_period, 0},
        {"AZERTY :", x_key(Qt::Key_Colon, 60, ':'), vk_oem_2, 0},
        {"AZERTY /", x_key(Qt::Key_Slash, 60, '/', true), vk_oem_2, 1},
        {"AZERTY *", x_key(Qt::Key_Asterisk, 51, '*'), vk_oem_5, 0},
        {"AZERTY Shift + * (mu) gives the key list's sign", x_key(Qt::Key_mu, 51, 0xB5, true),
         vk_oem_5, 1},
        {"AZERTY <", x_key(Qt::Key_Less, 94, '<'), vk_oem_102, 0},
        {"AZERTY >", x_key(Qt::Key_Greater, 94, '>', true), vk_oem_102, 1},
        {"AZERTY letter A", x_key(Qt::Key_A, 24, 'a'), 'A', 0},
        {"Shift + K", x_key(Qt::Key_K, 45, 'K', true), 'K', 1},
        // QWERTY: shifted digits and punctuation give what the key prints.
        {"QWERTY Shift + 2 is @", x_key(Qt::Key_At, 11, '@', true), 'P', 1},
        {"QWERTY Shift + 1 is !", x_key(Qt::Key_Exclam, 10, '!', true), '1', 1},
        {"QWERTY 2", x_key(Qt::Key_2, 11, '2'), '2', 0},
        {"QWERTY minus", x_key(Qt::Key_Minus, 20, '-'), vk_oem_5, 1},
        {"QWERTY Shift + comma is <", x_key(Qt::Key_Less, 59, '<', true), vk_oem_102, 0},
        {"QWERTY [", x_key(Qt::Key_BracketLeft, 34, '['), 'K', 1},
        {"QWERTY apostrophe", x_key(Qt::Key_Apostrophe, 48, '\''), '7', 1},
        {"QWERTY back-quote: no such key", x_key(Qt::Key_QuoteLeft, 49, '`'), vk_unmapped, 0},
        // AZERTY AltGr: the character printed when the machine has it, else nothing.
        {"AZERTY AltGr + a-grave is @", x_key(Qt::Key_At, 19, '@', false, true), 'P', 1},
        {"AZERTY AltGr + \" is #", x_key(Qt::Key_NumberSign, 12, '#', false, true), '3', 1},
        {"AZERTY AltGr + ( is [", x_key(Qt::Key_BracketLeft, 14, '[', false, true), 'K', 1},
        {"AZERTY AltGr + ' is {: none", x_key(Qt::Key_BraceLeft, 13, '{', false, true), vk_unmapped,
         0},
        {"AZERTY AltGr + e is euro: none", x_key(0x20AC, 26, 0x20AC, false, true), vk_unmapped, 0},
        // Cyrillic letters by their QWERTY position.
        {"Cyrillic ef is A", x_key(0x424, 38, 0x444), 'A', 0},
        // Keys that print nothing.
        {"Esc", x_key(Qt::Key_Escape, 9, 0x1B), 0x1B, 0},
        {"Back-space", x_key(Qt::Key_Backspace, 22, 8), 0x08, 0},
        {"Return", x_key(Qt::Key_Return, 36, 13), 0x0D, 0},
        {"Space", x_key(Qt::Key_Space, 65, ' '), 0x20, 0},
        {"Shift + Space", x_key(Qt::Key_Space, 65, ' ', true), 0x20, 1},
        {"Left arrow", x_key(Qt::Key_Left, 113, 0), 0x25, 0},
        {"Down arrow", x_key(Qt::Key_Down, 116, 0), 0x28, 0},
        {"Scroll Lock", x_key(Qt::Key_ScrollLock, 78, 0), vk_scroll, 0},
        {"F12", x_key(Qt::Key_F12, 96, 0), vk_f12, 0},
        {"lone Shift", x_key(Qt::Key_Shift, 50, 0, true), vk_shift, 1},
    };
    ModifierTracker none;
    for (const Case& c : cases) {
        TranslatedKey t = translate_key(c.key, none, fixture_code);
        // Keys the machine lacks are delivered too, as vk_unmapped in state 0. `deliver` is false
        // only for keys left to the window system, so the two outcomes must not be merged.
        EXPECT_TRUE(t.deliver) << c.what;
        EXPECT_EQ(t.vk, c.vk) << c.what;
        EXPECT_EQ(t.state, c.state) << c.what;
    }
}

// What a French AZERTY keyboard on X11 sends for a key of the key list in a modifier state.
HostKey azerty_event(int vk, int state) {
    // States 1 and 3 carry Shift; states 2 and up carry Ctrl. The event cannot say which Ctrl it
    // is, so the caller puts that in a ModifierTracker.
    bool shift = state & 1;
    HostKey k;
    k.native_codes = true;
    k.shift = shift;
    k.control = state >= 2;
    if (vk >= 'A' && vk <= 'Z') {
        k.qt_key = vk;
        k.scan_code = 0; // letters move between layouts: the Qt key decides
        // With Ctrl held the letter brings no character, so the translation has to work from the
        // Qt key. Otherwise 32 turns the capital into its small letter: 65 for A gives 97 for a.
        k.text = state >= 2 ? 0 : shift ? uint32_t(vk) : uint32_t(vk + 32);
    } else if (vk >= '0' && vk <= '9') {
        // Indexed by the digit itself, so the list starts with what the 0 key prints unshifted:
        // plain[2] is e-acute, the legend under digit 2.
        static const char32_t plain[] = U"\u00e0&\u00e9\"'(-\u00e8_\u00e7";
        // X11 numbers the digit row 10 to 18 for 1 to 9, and 19 for 0, which stands at its right
        // end. Digit 2 gives 10 + 1 = 11, the scan code used for it in the table of cases above.
        k.scan_code = vk == '0' ? 19 : uint32_t(10 + vk - '1');
        k.text = shift ? uint32_t(vk) : uint32_t(plain[vk - '0']);
        k.qt_key = shift ? vk : int(k.text >= 'a' && k.text <= 'z' ? k.text - 32 : k.text);
    } else {
        struct Legend {
            int vk;
            int plain_key, shifted_key;
            char32_t plain, shifted;
            uint32_t scan;
        };
        static const Legend legends[] = {
            {vk_oem_plus, Qt::Key_Equal, Qt::Key_Plus, U'=', U'+', 21},
            {vk_oem_comma, Qt::Key_Comma, Qt::Key_Question, U',', U'?', 58},
            {vk_oem_period, Qt::Key_Semicolon, Qt::Key_Period, U';', U'.', 59},
            {vk_oem_2, Qt::Key_Colon, Qt::Key_Slash, U':', U'/', 60},
            {vk_oem_5, Qt::Key_Asterisk, Qt::Key_mu, U'*', U'\u00b5', 51},
            {vk_oem_102, Qt::Key_Less, Qt::Key_Greater, U'<', U'>', 94},
        };
        // A match sets qt_key to a nonzero value. When no legend matches it stays 0, and the test
        // below uses that to go on to the keys without a legend.
        for (const Legend& l : legends)
            if (l.vk == vk) {
                k.qt_key = shift ? l.shifted_key : l.plain_key;
                k.text = state >= 2 ? 0 : uint32_t(shift ? l.shifted : l.plain);
                k.scan_code = l.scan;
            }
        // These keys get only a Qt key, with no text or scan code, so they are recognised by that
        // alone. A virtual key found in neither table leaves qt_key at 0, which the calling test
        // catches with its ASSERT_NE: a key added to the key list must be added here too.
        if (k.qt_key == 0) {
            static const std::pair<int, int> specials[] = {
                {vk_space, Qt::Key_Space},    {vk_left, Qt::Key_Left},
                {vk_up, Qt::Key_Up},          {vk_right, Qt::Key_Right},
                {vk_down, Qt::Key_Down},      {vk_escape, Qt::Key_Escape},
                {vk_back, Qt::Key_Backspace}, {vk_return, Qt::Key_Return}};
            for (auto [v, q] : specials)
                if (v == vk) k.qt_key = q;
        }
    }
    return k;
}

// Runs each key of the list through every state column and compares the machine codes, not the
// virtual key and state. The translation may therefore answer with another key, provided it yields
// the same code.
TEST(KeyTranslation, EveryAzertyKeyGivesWhatTheKeyListSays) {
    for (const KeyListEntry& entry : key_list)
        for (int state = 0; state < key_columns; ++state) {
            HostKey k = azerty_event(entry.virtual_key, state);
            ASSERT_NE(k.qt_key, 0) << int(entry.virtual_key);
            ModifierTracker t;
            // The host event has a single Ctrl flag; the tracker tells right Ctrl (states 2 and 3)
            // from left Ctrl (state 4). It is filled by hand here because no Ctrl press is sent.
            t.right_ctrl = state == 2 || state == 3;
            t.left_ctrl = state == 4;
            TranslatedKey r = translate_key(k, t, fixture_code);
            ASSERT_TRUE(r.deliver);
            EXPECT_EQ(fixture_code(r.vk, r.state), entry.codes[state])
                << "key " << int(entry.virtual_key) << " in state " << state;
        }
}

TEST(KeyTranslation, KeypadAndPlatformsWithoutNativeCodes) {
    ModifierTracker none;
    HostKey pad;
    pad.qt_key = Qt::Key_5;
    pad.keypad = true;
    pad.text = '5';
    // The keypad flag makes the difference: the same Qt key and text without it would mean the
    // digit row's '5', which is 0x35.
    EXPECT_EQ(translate_key(pad, none, fixture_code).vk, 0x65);

    HostKey digit; // offscreen: no X key codes, the Qt key decides
    digit.qt_key = Qt::Key_1;
    digit.text = '1';
    EXPECT_EQ(translate_key(digit, none, fixture_code).vk, '1');
}

TEST(KeyTranslation, AltF10AndAltGrStayWithTheWindowSystem) {
    ModifierTracker none;
    HostKey alt = x_key(Qt::Key_X, 53, 'x');
    alt.alt = true;
    EXPECT_FALSE(translate_key(alt, none, fixture_code).deliver);
    EXPECT_FALSE(translate_key(x_key(Qt::Key_F10, 76, 0), none, fixture_code).deliver);
    EXPECT_FALSE(translate_key(x_key(Qt::Key_AltGr, 108, 0), none, fixture_code).deliver);
}

// `control_modifier` is the Ctrl flag as it stood just before the event, as X11 reports it: false
// on the first Ctrl press, true on a release or when the other Ctrl is already down.
HostKey ctrl_key(uint32_t scan, bool control_modifier) {
    HostKey k = x_key(Qt::Key_Control, scan, 0);
    k.control = control_modifier;
    return k;
}

// One tracker goes through the whole test, so each step starts from what the one before left and
// their order matters. As in the window, every event goes to modifier_key_event before it is
// translated.
TEST(KeyTranslation, TheTwoCtrlKeysAreToldApart) {
    ModifierTracker t;
    modifier_key_event(t, ctrl_key(37, false), true); // left Ctrl down
    HostKey a = x_key(Qt::Key_A, 38, 1, true);        // with Shift
    a.control = true;
    modifier_key_event(t, a, true);
    TranslatedKey r = translate_key(a, t, fixture_code);
    EXPECT_EQ(r.vk, 'A');
    EXPECT_EQ(r.state, 5) << "Shift plus left Ctrl";

    modifier_key_event(t, ctrl_key(105, true), true); // right Ctrl down too
    modifier_key_event(t, ctrl_key(37, true), false); // left Ctrl up
    HostKey comma = x_key(Qt::Key_Comma, 58, ',');
    comma.control = true;
    modifier_key_event(t, comma, true);
    r = translate_key(comma, t, fixture_code);
    EXPECT_EQ(r.vk, vk_oem_comma) << "with Ctrl the key goes by its legend";
    EXPECT_EQ(r.state, 2);

    HostKey plain = x_key(Qt::Key_B, 56, 'b'); // Qt sees no Ctrl: a lost release is forgotten
    // Right Ctrl is still recorded from the step above, since its release was never sent. This
    // event, with `control` false, must clear it; otherwise b would come out in state 2.
    modifier_key_event(t, plain, true);
    EXPECT_EQ(translate_key(plain, t, fixture_code).state, 0);

    // A Ctrl key found down without its press (it was pressed in another window): left.
    HostKey held = x_key(Qt::Key_C, 54, 3);
    // Works only because the step before emptied the tracker: with neither Ctrl recorded and the
    // flag set, left is assumed, which is state 4.
    held.control = true;
    modifier_key_event(t, held, true);
    EXPECT_EQ(translate_key(held, t, fixture_code).state, 4);
}

TEST(KeyTranslation, RightCtrlByKeySymbol) {
    ModifierTracker t;
    // The scan code is 0, so only the key symbol 0xFFE4, X11's right Ctrl, can tell the side. The
    // release has to be recognised by it as well, or right Ctrl would stay recorded.
    HostKey right = x_key(Qt::Key_Control, 0, 0);
    right.native_key = 0xFFE4;
    modifier_key_event(t, right, true);
    EXPECT_TRUE(t.right_ctrl);
    EXPECT_FALSE(t.left_ctrl);
    modifier_key_event(t, right, false);
    EXPECT_FALSE(t.right_ctrl);
}

} // namespace
