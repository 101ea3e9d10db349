// The emulator's one top-level window: menu bar, the emulated screen, the status bar, the
// 78 ms tick, the pause, the shortcut keys, the menu commands, the message boxes, full screen
// and screenshots, start-up and shutdown.
//
// The window is a front end of a `System`: it shows the machine and forwards events, and every
// decision about the machine is in the plain C++ of the System (the tick, key presses,
// resets, the picture, the tape). The window is the System's host: it sets `System::host`
// to its own views, warning queue and file chooser when it is made.
//
// Typed keys: the machine holds one key and runs only at the ticks, so keys typed faster than
// the ticks wait in the window and go in one a tick, in order, instead of replacing each other
// before the machine could read them. While the machine is paused a key goes in at once and
// replaces the one waiting, as on the machine itself.
//
// The ticks: one every 78 ms, each running 78 ms of the machine's time. While the machine only
// waits for a key and shows nothing new, the timer wakes once for the ticks up to the cursor's
// next blink (shell/tick_pacing.h); input runs the ticks already due before it goes anywhere.
//
// One thread does everything. Warnings raised inside the emulation are posted to the window
// as events and shown from the event loop, one at a time: a warning arriving while another is
// on screen is dropped. The tick keeps running while boxes and modal dialogs are open.
//
// Start-up (`main_window_start`): program folder and version, settings (the About box on a
// first run), menu texts and title, window size from the zoom, the tick, a hard reset, then
// the window is shown. Shutdown (closing the window): the tick stops, the settings file is
// written, then the tape is written back; a tape that cannot be saved is named to the user
// with the reason before the program ends.
#pragma once

#include "display/window_zoom.h"
#include "settings/extra_settings.h"
#include "shell/key_translation.h"
#include "shell/messages.h"
#include "shell/ui_text.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct System;
struct DesktopState;
class ScreenWidget;
class StatusBar;
class QAction;
class QMenu;
class QMessageBox;
class QTranslator;

enum : int {
    tape_change_save_elsewhere = 0,
    tape_change_overwrite = 1,
    tape_change_keep_the_file = 2
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(System& system);
    ~MainWindow() override; // closes the modeless dialogs first: they reach back into it

    System& sys;
    std::string folder;  // program folder, ends with "/"; empty until main_window_start
    std::string version; // 2015.04.07
    bool first_run = false;
    // Command line, drops, recent tapes, Edit menu, typing progress (shell/desktop.h).
    std::unique_ptr<DesktopState> desktop;

    ScreenWidget* screen = nullptr;
    StatusBar* status = nullptr;
    std::map<MenuCommand, QAction*> actions; // by command
    QMenu* file_menu = nullptr;
    QMenu* help_menu = nullptr;
    QTimer tick_timer;
    QPointer<QObject> state_commands_object; // the state commands' object, once looked up

    // The modeless dialogs, empty while closed; at most one of each is open.
    QPointer<QWidget> tape_window;
    QPointer<QWidget> keyboard_window;
    QPointer<QWidget> debugger_window;
    QPointer<QWidget> help_window;
    int help_page = 0;

    // Qt's own texts (the buttons of boxes, the file chooser) in French while the language is
    // French, when the system has Qt's French translation.
    std::unique_ptr<QTranslator> qt_french;
    int qt_texts_language = -1;

    WarningState warning;
    bool full_screen = false;
    QRect normal_geometry; // the window's place before full screen
    ModifierTracker modifiers;
    // Keys typed faster than the ticks: they go to the machine one a tick, in order.
    std::deque<std::pair<int, int>> pending_keys; // virtual key, modifier state
    bool key_unread = false; // a key with a code went in and the machine has not run since
    int tick_count = 0;
    // While the tick runs the machine, its frame events only note that the picture and the
    // status bar are due; the tick shows them once when the machine has run.
    bool ticking = false;
    bool present_due = false;
    bool status_due = false;
    // While nothing changes but the cursor's blink, the timer wakes once for the ticks up to
    // the blink (shell/tick_pacing.h): how many ticks the armed wake runs, when the last tick
    // ran was due, and whether the timer is armed off its 78 ms beat. `tick_time` is the due
    // time of the tick that runs (the speed meter's clock), unset between ticks.
    int wake_ticks = 1;
    bool off_beat = false;
    bool waking = false;
    std::chrono::steady_clock::time_point last_tick_due{};
    std::chrono::steady_clock::time_point tick_time{};
    // What the status bar's first three parts were last made from: the same again sets nothing.
    struct StatusSource {
        std::string tape_name;
        int64_t position = -1, length = -1;
        bool write_protect = false, read_only = false;
        int language = -1;
    } status_source;

    // Shows every message box of the window; tests replace it to answer boxes themselves.
    // Returns true for OK.
    std::function<bool(const MessageBoxText&)> show_box;
    // Asks for a tape file starting in `folder` (at exit, when the tape cannot be saved where it
    // came from); tests replace it. Null: the tape file chooser.
    std::function<std::optional<std::string>(const std::string& folder)> choose_tape_file;
    // What to do with a tape whose file another program changed while it was mounted:
    // tape_change_save_elsewhere, tape_change_overwrite or tape_change_keep_the_file. Null: a
    // question box ("tape_changed").
    std::function<int(const std::string& path)> ask_tape_changed;
    // Asks for a screenshot file to save (folder, proposed name); tests replace it. Null: the
    // screenshot file chooser.
    std::function<std::optional<std::string>(const std::string& folder, const std::string& name)>
        choose_screenshot_file;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void customEvent(QEvent* e) override;
};

// The text of a message in the current language.
QString main_window_message(const MainWindow& w, Message index);
MessageFn main_window_messages(const MainWindow& w);

// Start-up: the System's settings and ROM images from `folder`, menus, size, tick, hard
// reset, then the window is shown.
void main_window_start(MainWindow& w, const std::string& folder);

// Qt's own texts follow the language setting (at start-up, before each box, after Apply).
void main_window_follow_language(MainWindow& w);

void set_pause(MainWindow& w, int on);
void post_warning(MainWindow& w, Message index);
void show_warning(MainWindow& w, Message index);
void fatal_error(MainWindow& w, Message index);
bool confirm_box(MainWindow& w, Message index);
void show_clipboard_error(MainWindow& w);
void refresh_status_bar(MainWindow& w);
void present_frame(MainWindow& w);
void set_full_screen(MainWindow& w, int on);
void size_window_from_zoom(MainWindow& w);
void zoom_from_window(MainWindow& w);
WindowMetrics main_window_metrics(const MainWindow& w);

void quick_screenshot(MainWindow& w);
void screenshot_to_file(MainWindow& w);
// The format a chosen screenshot name asks for: PNG for ".png" (any case), BMP otherwise.
ScreenshotFormat screenshot_format_of(const std::string& path);

constexpr size_t max_pending_keys = 64;

// One 78 ms tick: the machine's tick, then the next typed key waiting goes in.
void main_window_tick(MainWindow& w);
// The tick timer's wake: the ticks it was armed for, each with its due time, then the next
// wake: after one tick as usual, or after the ticks up to the cursor's next blink when the
// last tick was quiet (shell/tick_pacing.h) and nothing waits to go in.
void main_window_wake(MainWindow& w);
// Runs at once the ticks of a wake armed for several that are already due, and arms the timer
// for the next one on the usual beat; nothing when the wake is a single tick. Input calls it
// before it reaches the window (an event filter), so that it meets the machine between the
// same ticks as without the pacing.
void main_window_catch_up(MainWindow& w);
// Drops the typed keys still waiting (the machine restarts).
void main_window_forget_keys(MainWindow& w);

// A menu command; unknown ids are ignored.
void run_command(MainWindow& w, MenuCommand id);
// A key press of the main window: a shortcut, the machine's keyboard, or the window system's.
void main_window_key_press(MainWindow& w, const HostKey& key);

// The modeless dialogs (the Tape, Simulate keyboard and Debugger commands, and F9): opened unless
// open, else brought to the front.
void open_tape_window(MainWindow& w);
void open_keyboard_window(MainWindow& w);
void open_debugger(MainWindow& w);

// The tape unit's views shown again; nothing while it is closed.
enum class TapeView { counter, file_list, protection };
void main_window_refresh_tape(MainWindow& w, TapeView view);
