// The keyboard's two modes, chosen in the options (kelvane-extra.ini, [keyboard] mode).
//
// Positional ("as on the Marbeck III"): every key goes through `translate_key` and the key
// list, as the machine's own keyboard would: Shift + H gives nothing, Shift + P gives @.
//
// Symbolic ("as printed on your keys", the default): a key whose text is a printable ASCII
// character is typed as that character, whatever the host layout: the character goes through
// the keyboard simulation's lookup (text_byte_of_char, then keyboard_simulation_code, so that a
// key types what a pasted text would), and the machine key and modifier state that give that
// code are found in the key map. So Shift + H types H, h types the machine's lower-case h
// (HERE IS + H), AltGr + 0 on AZERTY types @, Shift + 2 on QWERTY types @ too. A character the
// machine cannot type (é, £, €, ²) is ignored: nothing reaches the machine. Keys without
// printable text (Return, Back-space, Esc, Tab, the arrows, function keys, the emulator's own
// keys) and every key held with Ctrl (control codes, the HERE IS key) take the positional path
// unchanged.
//
// Key releases: the machine's port knows presses only, and the window sends no release to it in
// either mode, so a symbolic key leaves no modifier held behind it.
#pragma once

#include "settings/extra_settings.h"
#include "shell/key_translation.h"

#include <optional>

struct MachineKey {
    int vk = 0;
    int state = 0; // modifier state 0..3
};

// The machine key that types the host character `ch` (Unicode), or none: characters outside
// printable ASCII, and those whose code no key gives.
std::optional<MachineKey> machine_key_for_character(char32_t ch, const KeyCodeLookup& lookup);

// A key event in `mode`. `deliver` false: the machine gets nothing (an Alt key for the window
// system, or in symbolic mode a character the machine lacks).
TranslatedKey translate_key_for_mode(KeyboardMode mode, const HostKey& key,
                                     const ModifierTracker& t, const KeyCodeLookup& lookup);
