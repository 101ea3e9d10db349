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
// Messages are called by name, `Message::menu_exit`: the names come with the texts from
// messages.txt (data/messages/message_names.h); the number of each is its index.
//
// Driving it: `message(settings.language, Message::menu_exit)`; `warning_box(language,
// Message::illegal_opcode, machine.last_illegal_opcode)` when a posted warning arrives,
// guarded by `warning_begin` and `warning_end`; `status_bar_texts(...)` at each refresh.
#pragma once

#include "core/machine.h"
#include "data/messages/message_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The entry's text in `language` (1 English, any other French); "" outside the table.
std::string_view message(const MessageTable& table, int language, int index);
std::string_view message(int language, int index); // the built-in table
std::string_view message(int language, Message m);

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
MessageBoxText warning_box(int language, Message m,
                           const std::optional<IllegalOpcode>& opcode = std::nullopt);

// A fatal error: the message and "\nError #" with the system's error number.
MessageBoxText fatal_error_box(int language, Message m, int error_number);

// A confirmation with OK and Cancel (the caller pauses the machine while it is open).
MessageBoxText confirm_box_text(int language, Message m);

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

struct StatusBarTexts {
    std::string parts[status_bar_parts];
};

// "Marbeck III B"; then, with a tape mounted (a non-empty name), the counter "%04d/%04d" of
// position and length in 512-byte blocks and "(R) " or "(W) " before the name without its
// folder; without one, both empty. The last part stays empty.
StatusBarTexts status_bar_texts(std::string_view tape_name, int64_t position, int64_t length,
                                bool write_protect);

// --- Menus -----------------------------------------------------------------------------------

// The menu commands by their ids (the numbers the menu resource gives them).
enum class MenuCommand : int {
    none = 0, // a popup, found by its menu bar position
    tape = 9001,
    screenshot = 9010,
    save_program_text = 9011, // File > Save program as text
    keyboard_simulation = 9013,
    pause = 9020,
    program_reset = 9021,
    hard_reset = 9022,
    exit = 9099,
    settings = 9101,
    debugger = 9201,
    about = 9301,
    help = 9302,
    keyboard_help = 9303,
};

// The menu labels set once at start-up: by command, or by menu bar position for the two
// popups (command none).
struct MenuLabel {
    MenuCommand command;
    int bar_position; // -1 when found by command
    Message message;
};

constexpr MenuLabel menu_labels[] = {
    {MenuCommand::none, 0, Message::menu_file},
    {MenuCommand::tape, -1, Message::menu_tape},
    {MenuCommand::screenshot, -1, Message::menu_screenshot},
    {MenuCommand::keyboard_simulation, -1, Message::menu_keyboard_simulation},
    {MenuCommand::pause, -1, Message::menu_pause},
    {MenuCommand::program_reset, -1, Message::menu_program_reset},
    {MenuCommand::hard_reset, -1, Message::menu_hard_reset},
    {MenuCommand::exit, -1, Message::menu_exit},
    {MenuCommand::settings, 1, Message::menu_settings},
    {MenuCommand::debugger, 2, Message::menu_debugger},
    {MenuCommand::none, 3, Message::menu_help},
    {MenuCommand::about, -1, Message::menu_about},
    {MenuCommand::help, -1, Message::menu_help_general},
    {MenuCommand::keyboard_help, -1, Message::menu_help_keyboard},
};
