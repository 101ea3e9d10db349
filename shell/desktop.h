// What the desktop program adds around the emulated machine, beyond the machine's own shell:
// the command line's files and options, files dropped on the window, File > Recent tapes, the
// Edit menu (paste as typing, copy the screen as text or as a picture), the typing progress in
// the status bar with its Stop button, the pause shown in the title and the status bar, and how
// the picture fits the window and the full screen.
//
// The main window calls in at a few points: desktop_init when it is built, desktop_set_texts
// with its menu texts, desktop_settings_read right after the settings files are read,
// desktop_started at the end of start-up, desktop_tick after each tick, desktop_refresh after
// each status bar refresh and pause change, desktop_update_screen_fit when the zoom or full
// screen changes, and desktop_before_settings_write at shutdown.
//
// Command-line options apply to this run only: kelvane.ini gets the values it held unless the
// user changed the same option in the program. A tape, listing or binary file from the command
// line or a drop is opened as the tape unit's Load, the keyboard simulation and the debugger's
// binary load would: the tape previous written back first, the listing typed once the machine
// waits for a key, the binary file written through the memory map from its address once the
// machine waits for a key (or after three seconds).
#pragma once

#include "settings/settings.h"
#include "shell/command_line.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class MainWindow;
class QAction;
class QMenu;
class QPushButton;
class QObject;

struct DesktopState {
    LaunchOptions launch;
    Settings from_files; // the settings as the files gave them, before the command line
    QMenu* edit_menu = nullptr;
    QMenu* recent_menu = nullptr;
    QAction* paste = nullptr;
    QAction* copy_text = nullptr;
    QAction* copy_picture = nullptr;
    QAction* stop_typing = nullptr;
    QPushButton* stop_button = nullptr;
    QObject* drop_filter = nullptr;
    std::string last_tape; // the tape last seen mounted, for the recent list
    std::string pending_binary;
    uint16_t pending_address = 0;
    int pending_ticks = 0;
    QString title; // the window title without the pause mark
    // The load address asked for a dropped .bin; tests replace it. None: cancelled.
    std::function<std::optional<uint16_t>(const QString& file)> ask_load_address;
};

constexpr int binary_wait_ticks = 40; // about three seconds of 78 ms ticks

void desktop_init(MainWindow& w);
void desktop_set_texts(MainWindow& w);
void desktop_settings_read(MainWindow& w);
void desktop_started(MainWindow& w);
void desktop_tick(MainWindow& w);
// A binary from the command line still waits to be loaded (after a number of ticks).
bool desktop_waits_to_load(const MainWindow& w);
void desktop_refresh(MainWindow& w);
void desktop_update_screen_fit(MainWindow& w);
void desktop_before_settings_write(MainWindow& w);

// Before main_window_start: what the command line asks.
void desktop_take_command_line(MainWindow& w, const LaunchOptions& options);

// Files dropped on the window (or opened otherwise): the first tape, the first listing and
// the first binary file among them; a binary file asks for its address.
void desktop_open_files(MainWindow& w, const QStringList& paths);
bool desktop_mount_tape(MainWindow& w, const std::string& path);
// Starts typing a text (bytes in the machine's character set); a text over 1 MB is typed only
// after the user agrees. Returns whether typing started.
bool desktop_type_text(MainWindow& w, const std::string& bytes);
bool desktop_type_file(MainWindow& w, const std::string& path);
// Writes a binary file into memory from `address` at once; false (with a box) when it cannot
// be read.
bool desktop_load_binary(MainWindow& w, const std::string& path, uint16_t address);

void desktop_paste(MainWindow& w);
void desktop_stop_typing(MainWindow& w);
QString desktop_screen_text(const MainWindow& w);
QImage desktop_screen_picture(const MainWindow& w);
