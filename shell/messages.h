// Kelvane's texts: the bilingual message table, the version string, and the texts the shell
// composes for its message boxes, its window title and its status bar.
//
// Every text the emulator shows is an entry of the `MessageTable`, numbered 0..219, with a
// French and an English form, picked by the `language` setting (1 English, otherwise French).
// The built-in table comes from data/messages/messages.txt. The texts were 8-bit Windows-1252
// on the original machine's host; here they are UTF-8, which is what the toolkit takes.
//
// What is left out: showing anything. The functions below return the caption, text, icon and
// buttons of each box, and the four status bar texts; the window code only displays them, and
// brings its own "is a full-screen picture hiding the status bar" test.
//
// Driving it: `message(settings.language, 59)`; `warning_box(language, 35,
// machine.last_illegal_opcode)` when a posted warning arrives, guarded by `warning_begin` and
// `warning_end`; `status_bar_texts(...)` at each refresh.
#pragma once

#include "core/machine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int message_count = 220;

struct MessageEntry {
    std::string_view french;
    std::string_view english;
};

struct MessageTable {
    MessageEntry entries[message_count];
};

extern const MessageTable builtin_message_table;

// Message numbers the shell composes with.
enum : int {
    message_window_title = 0,  // %s: version
    message_about_version = 2, // %s: version
    message_warning_caption = 10,
    message_fatal_caption = 11,
    message_confirm_caption = 12,
    message_warning_advice = 16,
    message_illegal_opcode = 35,
    message_clipboard_error = 145,
    // The desktop's own additions: options, Edit menu, typing, recent tapes, opening files.
    message_keyboard_group = 200,
    message_keyboard_symbolic = 201,
    message_keyboard_positional = 202,
    message_quick_screenshot_group = 203,
    message_full_screen_stretch = 204,
    message_edit_menu = 205,
    message_paste = 206,
    message_copy_text = 207,
    message_copy_picture = 208,
    message_typing_progress = 209, // %i typed, %i in all
    message_typing_stop = 210,
    message_typing_large = 211, // %i bytes
    message_recent_tapes = 212,
    message_paused = 213,
    message_load_address = 214,
    message_unknown_file = 215,    // %s: the file
    message_unreadable_file = 216, // %s: the file
};

// The entry's text in `language` (1 English, any other French); "" outside 0..219.
std::string_view message(const MessageTable& table, int language, int index);
std::string_view message(int language, int index); // the built-in table

// "Apr  7 2015" (the compiler's build-date form) gives "2015.04.07". An unknown month gives
// month 00; a date too short for the form gives "0000.00.00".
std::string version_string(std::string_view build_date);
std::string version_string(); // of this build

// `text` with its first "%s" replaced by `argument`.
std::string message_with(std::string_view text, std::string_view argument);

// Message 0 and message 2 with the version in place of %s.
std::string window_title(int language, std::string_view version);
std::string about_version_line(int language, std::string_view version);

// --- Message boxes ---------------------------------------------------------------------------

enum class BoxIcon { none, warning, error };
enum class BoxButtons { ok, ok_cancel };

// One box as the window code shows it: ownerless and on top of everything.
struct MessageBoxText {
    std::string caption;
    std::string text;
    BoxIcon icon = BoxIcon::none;
    BoxButtons buttons = BoxButtons::ok;
};

// A posted warning: the message, for number 35 the opcode and its address ("\nCode=02\nPC=c123",
// left out when no report is given), two line feeds and the advice of message 16.
MessageBoxText warning_box(int language, int index,
                           const std::optional<IllegalOpcode>& opcode = std::nullopt);

// A fatal error: the message and "\nError #" with the system's error number.
MessageBoxText fatal_error_box(int language, int index, int error_number);

// A confirmation with OK and Cancel (the caller pauses the machine while it is open).
MessageBoxText confirm_box_text(int language, int index);

// The clipboard could not be opened: message 145, warning caption, no icon.
MessageBoxText clipboard_error_box(int language);

// Only one warning box at a time: a warning arriving while one is open is dropped, not
// queued. warning_begin returns false for such a warning; otherwise the box may be shown and
// warning_end follows once it is closed.
struct WarningState {
    bool busy = false;
};
bool warning_begin(WarningState& state);
void warning_end(WarningState& state);

// --- Status bar ------------------------------------------------------------------------------

constexpr int status_bar_parts = 4;
// Right edges of the first three parts in pixels; the last part reaches the window's edge.
constexpr int status_bar_edges[status_bar_parts - 1] = {100, 170, 430};
constexpr int tape_block_bytes = 512;

struct StatusBarTexts {
    std::string parts[status_bar_parts];
};

// "Marbeck III B"; then, with a tape mounted (a non-empty name), the counter "%04d/%04d" of
// position and length in 512-byte blocks and "(R) " or "(W) " before the name without its
// folder; without one, both empty. The last part stays empty.
StatusBarTexts status_bar_texts(std::string_view tape_name, int64_t position, int64_t length,
                                bool write_protect);

// --- Menus -----------------------------------------------------------------------------------

// The menu labels set once at start-up: by command id, or by menu bar position for the two
// popups (command 0).
struct MenuLabel {
    int command;
    int bar_position; // -1 when found by command
    int message;
};

constexpr MenuLabel menu_labels[] = {
    {0, 0, 48},     {9001, -1, 49}, {9010, -1, 53}, {9013, -1, 63}, {9020, -1, 56},
    {9021, -1, 57}, {9022, -1, 58}, {9099, -1, 59}, {9101, 1, 61},  {9201, 2, 66},
    {0, 3, 70},     {9301, -1, 71}, {9302, -1, 72}, {9303, -1, 73},
};
