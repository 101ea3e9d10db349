// From the desktop's key events to what the machine's keyboard port expects: a Windows
// virtual-key code and the modifier state (1 Shift, +2 right Ctrl, +4 left Ctrl).
//
// Qt reports one Control modifier for both Ctrl keys, so `ModifierTracker` follows the two keys
// from their own press and release events, told apart by the X key code (37 left, 105 right)
// or the key symbol (Control_L, Control_R). Without either (a platform that gives no native
// codes), a Ctrl key counts as the left one. Shift is taken from the event itself.
//
// Which virtual key a host key becomes:
// - keys that print nothing (Esc, Back-space, Return, arrows, Space, function keys, Pause,
//   Page Up/Down, Scroll Lock, the keypad, the lone Shift and Ctrl) by their Qt key;
// - letters by the letter the layout gives (as Windows does), or by their position on a
//   QWERTY keyboard when the layout gives a letter outside A-Z;
// - the digit row by position, so that on AZERTY the unshifted keys give the digits and the
//   shifted ones the machine's signs, as the machine's own keyboard does. On a layout whose
//   digit row gives signs with Shift (QWERTY, QWERTZ), Shift + digit gives the sign printed on
//   the key when the machine has it;
// - without Ctrl, any other key by the character it prints: the key and Shift state of the
//   machine that give that character (on AZERTY these are exactly the keys of the key list);
// - with Ctrl, or for a character the machine has not, by the AZERTY legend of the key list
//   (= , ; : * <, their shifted signs, µ);
// - with AltGr, by the character it prints when the machine has it (AltGr + à is @ and
//   AltGr + " is # on AZERTY); a character the machine has not ({, ~, €) gives nothing rather
//   than the key's plain sign or digit.
// Keys held with Alt, F10, the lone AltGr key and the logo keys are left to the window system.
#pragma once

#include "data/keys/key_list.h"

#include <cstdint>
#include <functional>

// Windows virtual-key codes: those of the key list, and the shell's own keys.
enum : int {
    vk_pause = 0x13,
    vk_prior = 0x21,
    vk_next = 0x22,
    vk_f9 = 0x78,
    vk_f10 = 0x79,
    vk_f12 = 0x7B,
    vk_scroll = 0x91,
    vk_unmapped = 0xFF, // a key the machine has no row for: delivered, produces nothing
};

// One key event as the window received it.
struct HostKey {
    int qt_key = 0;            // Qt::Key
    uint32_t scan_code = 0;    // X key code (evdev + 8) when `native_codes`
    uint32_t native_key = 0;   // X key symbol when `native_codes`
    bool native_codes = false; // the platform gives X key codes and symbols (xcb, wayland)
    bool shift = false;
    bool control = false; // Qt's Control modifier (either Ctrl key)
    bool alt = false;
    bool keypad = false;
    bool alt_gr = false;      // AltGr (the third level of the layout) held
    bool auto_repeat = false; // a key held down, repeated by the window system
    uint32_t text = 0;        // the first character the key prints (Unicode), 0 for none
};

struct ModifierTracker {
    bool left_ctrl = false;
    bool right_ctrl = false;
};

// Follows the Ctrl keys: call for every press and release before translating.
void modifier_key_event(ModifierTracker& t, const HostKey& key, bool pressed);
// Forgets both Ctrl keys (the window lost the keyboard: their releases will not come).
void modifier_reset(ModifierTracker& t);
// 0..7: +1 Shift, +2 right Ctrl, +4 left Ctrl.
int modifier_state(const ModifierTracker& t, const HostKey& key);

// The machine code a (virtual key, modifier state) pair gives, 0 for none: the key map.
using KeyCodeLookup = std::function<uint8_t(int vk, int state)>;

struct TranslatedKey {
    bool deliver = false; // false: leave the event to the window system
    int vk = 0;
    int state = 0;
};

TranslatedKey translate_key(const HostKey& key, const ModifierTracker& t,
                            const KeyCodeLookup& lookup);
