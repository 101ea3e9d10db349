/*
 * Maps a host key event to a virtual key and modifier state through an ordered series of tests,
 * where the first that answers wins. The Ctrl keys are followed apart from this in a
 * ModifierTracker, which the caller must update with modifier_key_event before translating a
 * press. The tests by character search the key map through the lookup passed in, so their answers
 * follow whatever map is behind it. A key that no test knows is still delivered, as vk_unmapped.
 */
#include "shell/key_translation.h"

#include <Qt>

namespace {

constexpr uint32_t x_code_left_ctrl = 37, x_code_right_ctrl = 105;
constexpr uint32_t x_sym_left_ctrl = 0xFFE3, x_sym_right_ctrl = 0xFFE4;

bool is_right_ctrl(const HostKey& k) {
    if (!k.native_codes) return false;
    return k.scan_code == x_code_right_ctrl || k.native_key == x_sym_right_ctrl;
}

// Keys that print nothing, by their Qt key.
int special_vk(int qt_key) {
    switch (qt_key) {
    case Qt::Key_Escape: return vk_escape;
    case Qt::Key_Backspace: return vk_back;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk_return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk_tab;
    case Qt::Key_Space: return vk_space;
    case Qt::Key_Left: return vk_left;
    case Qt::Key_Up: return vk_up;
    case Qt::Key_Right: return vk_right;
    case Qt::Key_Down: return vk_down;
    case Qt::Key_PageUp: return vk_prior;
    case Qt::Key_PageDown: return vk_next;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Pause: return vk_pause;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_ScrollLock: return vk_scroll;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Shift: return vk_shift;
    case Qt::Key_Control: return vk_control;
    case Qt::Key_Menu: return 0x5D;
    default: break;
    }
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return vk_f1 + (qt_key - Qt::Key_F1);
    return 0;
}

// Answers only for digits and signs: Key_7 gives 0x67. Keypad Enter, or the arrows with Num Lock
// off, give 0 here and go on to special_vk.
int keypad_vk(int qt_key) {
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return 0x60 + (qt_key - Qt::Key_0);
    switch (qt_key) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period:
    case Qt::Key_Comma: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    default: return 0;
    }
}

// The digit row by X key code: 10..18 are 1..9, 19 is 0.
int digit_row_vk(const HostKey& k) {
    if (k.native_codes && k.scan_code >= 10 && k.scan_code <= 19)
        return k.scan_code == 19 ? '0' : static_cast<int>('1' + (k.scan_code - 10));
    // Without native codes the position is unknown, so Qt's digit key stands in; its value is the
    // digit's ASCII code, the same as the virtual key.
    if (!k.native_codes && k.qt_key >= Qt::Key_0 && k.qt_key <= Qt::Key_9) return k.qt_key;
    return 0;
}

// Letters by position on a QWERTY keyboard, for layouts whose letters are not A-Z.
int qwerty_letter_vk(const HostKey& k) {
    if (!k.native_codes) return 0;
    static const char rows[3][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // The X key code of the first letter in each row. Code 40 falls in the second row at 40 - 38 =
    // 2, which is D.
    static const uint32_t first[3] = {24, 38, 52};
    for (int r = 0; r < 3; ++r) {
        uint32_t n = 0;
        while (rows[r][n]) ++n;
        if (k.scan_code >= first[r] && k.scan_code < first[r] + n)
            return rows[r][k.scan_code - first[r]];
    }
    return 0;
}

// The punctuation keys of the key list by their AZERTY legends, plain and shifted.
int azerty_legend_vk(int qt_key) {
    switch (qt_key) {
    case Qt::Key_Equal:
    case Qt::Key_Plus: return vk_oem_plus;
    case Qt::Key_Comma:
    case Qt::Key_Question: return vk_oem_comma;
    case Qt::Key_Semicolon:
    case Qt::Key_Period: return vk_oem_period;
    case Qt::Key_Colon:
    case Qt::Key_Slash: return vk_oem_2;
    case Qt::Key_Asterisk:
    case Qt::Key_Minus:
    case Qt::Key_mu: return vk_oem_5;
    case Qt::Key_Less:
    case Qt::Key_Greater: return vk_oem_102;
    default: return 0;
    }
}

// The machine key (without Ctrl) that types `ch`, if the machine has that character.
bool machine_key_for_char(const KeyCodeLookup& lookup, uint32_t ch, int& vk, int& state) {
    if (ch < 0x20 || ch > 0x5F) return false;
    if (ch >= 'a' && ch <= 'z') return false;
    // States 0 and 1 only, so Ctrl never enters the answer, and a plain key wins over a shifted
    // one. When nothing matches, vk and state keep the caller's values.
    for (int s = 0; s <= 1; ++s)
        for (int v = 0; v < 256; ++v)
            if (lookup(v, s) == ch) {
                vk = v;
                state = s;
                return true;
            }
    return false;
}

} // namespace

void modifier_key_event(ModifierTracker& t, const HostKey& key, bool pressed) {
    if (key.qt_key == Qt::Key_Control) {
        (is_right_ctrl(key) ? t.right_ctrl : t.left_ctrl) = pressed;
        return;
    }
    // Another key: Qt's own modifier state corrects a release we never saw, or a Ctrl key
    // that was already down when the window got the keyboard.
    if (!key.control)
        modifier_reset(t);
    else if (!t.left_ctrl && !t.right_ctrl)
        t.left_ctrl = true;
}

void modifier_reset(ModifierTracker& t) {
    t.left_ctrl = t.right_ctrl = false;
}

// Shift comes from the event and Ctrl from the tracker: Shift with the left Ctrl gives 1 + 4 = 5.
int modifier_state(const ModifierTracker& t, const HostKey& key) {
    return (key.shift ? 1 : 0) + (t.right_ctrl ? 2 : 0) + (t.left_ctrl ? 4 : 0);
}

TranslatedKey translate_key(const HostKey& key, const ModifierTracker& t,
                            const KeyCodeLookup& lookup) {
    TranslatedKey out;
    if (key.alt || key.qt_key == Qt::Key_F10 || key.qt_key == Qt::Key_Alt ||
        key.qt_key == Qt::Key_AltGr || key.qt_key == Qt::Key_Meta ||
        key.qt_key == Qt::Key_Super_L || key.qt_key == Qt::Key_Super_R)
        return out;
    out.deliver = true;
    out.state = modifier_state(t, key);
    bool ctrl = t.left_ctrl || t.right_ctrl;

    // Before the other tests, since Qt gives a keypad digit or sign the same key value as its twin
    // on the main keys.
    if (key.keypad) {
        if (int vk = keypad_vk(key.qt_key)) {
            out.vk = vk;
            return out;
        }
    }
    if (int vk = special_vk(key.qt_key)) {
        out.vk = vk;
        return out;
    }
    bool letter = key.qt_key >= Qt::Key_A && key.qt_key <= Qt::Key_Z;
    // Letters skip this and take the letter test below, whatever character AltGr makes them print.
    if (key.alt_gr && !ctrl && key.text >= 0x20 && !letter) {
        if (!machine_key_for_char(lookup, key.text, out.vk, out.state)) {
            out.vk = vk_unmapped;
            out.state = modifier_state(t, key);
        }
        return out;
    }
    if (letter) {
        out.vk = key.qt_key;
        return out;
    }
    if (int vk = digit_row_vk(key)) {
        int mvk = 0, mstate = 0;
        // On AZERTY Shift + 2 prints 2, so the digit key is kept with Shift. On QWERTY it prints
        // @, so the key and state that give 0x40 replace both.
        bool sign = key.shift && !ctrl && !(key.text >= '0' && key.text <= '9') &&
                    machine_key_for_char(lookup, key.text, mvk, mstate);
        out.vk = sign ? mvk : vk;
        if (sign) out.state = mstate;
        return out;
    }
    // On failure this leaves out.vk and out.state as they were, so the tests below still start
    // from the modifiers really held.
    if (!ctrl && machine_key_for_char(lookup, key.text, out.vk, out.state)) return out;
    if (int vk = azerty_legend_vk(key.qt_key)) {
        out.vk = vk;
        return out;
    }
    if (int vk = qwerty_letter_vk(key)) {
        out.vk = vk;
        return out;
    }
    out.vk = vk_unmapped;
    return out;
}
