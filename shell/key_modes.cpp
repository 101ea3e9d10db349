/*
 * Turns a host key into a machine key in either keyboard mode. Each key goes through translate_key
 * first; in symbolic mode a printable character without Ctrl is then searched for in the key map
 * by its code, and that answer replaces the positional one.
 */
#include "shell/key_modes.h"

#include "peripherals/keyboard_simulation.h"
#include "peripherals/text_bytes.h"

std::optional<MachineKey> machine_key_for_character(char32_t ch, const KeyCodeLookup& lookup) {
    int byte = text_byte_of_char(ch);
    if (byte < 0x20 || byte > 0x7E || !lookup) return std::nullopt;
    uint8_t code = keyboard_simulation_code(uint8_t(byte));
    // Plain keys first, then Shift, then the HERE IS key alone and with Shift.
    for (int state = 0; state <= 3; ++state)
        for (int vk = 0; vk < 256; ++vk)
            if (lookup(vk, state) == code) return MachineKey{vk, state};
    return std::nullopt;
}

TranslatedKey translate_key_for_mode(KeyboardMode mode, const HostKey& key,
                                     const ModifierTracker& t, const KeyCodeLookup& lookup) {
    // Computed first in both modes, so that what translate_key leaves to the window system, such
    // as Alt or F10, is refused in both.
    TranslatedKey positional = translate_key(key, t, lookup);
    if (mode == KeyboardMode::positional || !positional.deliver) return positional;
    bool ctrl = key.control || t.left_ctrl || t.right_ctrl;
    bool printable = key.text >= 0x20 && key.text != 0x7F;
    if (ctrl || !printable) return positional;
    TranslatedKey out;
    if (std::optional<MachineKey> m = machine_key_for_character(key.text, lookup)) {
        out.deliver = true;
        out.vk = m->vk;
        out.state = m->state;
    }
    return out;
}
