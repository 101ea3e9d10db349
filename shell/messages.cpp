/*
 * Looks up French and English texts by number and composes from them the texts of the message
 * boxes, the window title and the status bar. The lookups end in the overload that takes a table,
 * so its index check covers them all. The composing functions substitute into or append to what it
 * returns and hand back plain values; nothing is displayed here. The state involved is the
 * caller's WarningState flag, set by warning_begin and cleared by warning_end around each box.
 */
#include "shell/messages.h"

#include "peripherals/tape.h"

#include <cstdio>

const char* kelvane_build_date(); // generated at build time: __DATE__

std::string_view message(const MessageTable& table, int language, int index) {
    if (index < 0 || index >= message_count) return {};
    const MessageEntry& entry = table.entries[index];
    // A language other than 1 falls to French, so an odd setting still yields a text.
    return language == 1 ? entry.english : entry.french;
}

std::string_view message(int language, int index) {
    return message(builtin_message_table, language, index);
}

std::string_view message(int language, Message m) {
    return message(language, message_number(m));
}

std::string version_string(std::string_view build_date) {
    if (build_date.size() < 11) return "0000.00.00";
    constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    size_t found = months.find(build_date.substr(0, 3));
    // Month names start at multiples of three, so a match elsewhere straddles two names and counts
    // as unknown: "Apr" is found at 9 and gives 4, while "anF" is found at 1 and gives 0.
    int month = found == std::string_view::npos || found % 3 ? 0 : int(found / 3) + 1;
    char day[3] = {build_date[4], build_date[5], 0};
    // A one-digit day is padded with a space: "Apr  7 2015" has it at position 4.
    if (day[0] == ' ') day[0] = '0';
    char text[32];
    // The precision in %.4s ends the read after the year, since a string_view need not be
    // zero-terminated; the size check above guarantees those four characters.
    std::snprintf(text, sizeof text, "%.4s.%02i.%s", build_date.data() + 7, month, day);
    return text;
}

std::string version_string() {
    return version_string(kelvane_build_date());
}

std::string message_with(std::string_view text, std::string_view argument) {
    std::string out(text);
    // The text is searched, not used as a format, so other percent signs stay as they are and a
    // text without the marker comes back unchanged.
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, argument);
    return out;
}

std::string window_title(int language, std::string_view version) {
    return message_with(message(language, Message::window_title), version);
}

std::string about_version_line(int language, std::string_view version) {
    return message_with(message(language, Message::about_version), version);
}

MessageBoxText warning_box(int language, Message index,
                           const std::optional<IllegalOpcode>& opcode) {
    MessageBoxText box;
    box.caption = message(language, Message::warning_caption);
    box.text = message(language, index);
    if (index == Message::illegal_opcode && opcode) {
        char lines[32];
        std::snprintf(lines, sizeof lines, "\nCode=%02x\nPC=%04x", unsigned(opcode->opcode),
                      unsigned(opcode->address));
        box.text += lines;
    }
    box.text += "\n\n";
    box.text += message(language, Message::warning_advice);
    box.icon = BoxIcon::warning;
    return box;
}

MessageBoxText fatal_error_box(int language, Message index, int error_number) {
    MessageBoxText box;
    box.caption = message(language, Message::fatal_caption);
    box.text = std::string(message(language, index)) + "\nError #" + std::to_string(error_number);
    box.icon = BoxIcon::error;
    return box;
}

MessageBoxText confirm_box_text(int language, Message index) {
    MessageBoxText box;
    box.caption = message(language, Message::confirm_caption);
    box.text = message(language, index);
    box.icon = BoxIcon::warning;
    box.buttons = BoxButtons::ok_cancel;
    return box;
}

MessageBoxText clipboard_error_box(int language) {
    MessageBoxText box;
    box.caption = message(language, Message::warning_caption);
    box.text = message(language, Message::clipboard_error);
    return box;
}

bool warning_begin(WarningState& state) {
    // A refused caller must not call warning_end: the flag belongs to the box that is still open.
    if (state.busy) return false;
    state.busy = true;
    return true;
}

void warning_end(WarningState& state) {
    state.busy = false;
}

StatusBarTexts status_bar_texts(std::string_view tape_name, int64_t position, int64_t length,
                                bool write_protect) {
    StatusBarTexts texts;
    texts.parts[0] = "Marbeck III B";
    if (!tape_name.empty()) {
        char counter[48];
        // The divisions drop a partial block: with 512-byte blocks, position 1300 shows as 0002.
        std::snprintf(counter, sizeof counter, "%04lld/%04lld",
                      static_cast<long long>(position / tape_block_size),
                      static_cast<long long>(length / tape_block_size));
        texts.parts[1] = counter;
        size_t slash = tape_name.rfind('/');
        if (slash != std::string_view::npos) tape_name.remove_prefix(slash + 1);
        texts.parts[2] = std::string(write_protect ? "(R) " : "(W) ") + std::string(tape_name);
    }
    return texts;
}
