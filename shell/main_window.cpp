/*
 * Runs the emulator's main window. A timer on a 78 ms beat calls main_window_wake, which runs one
 * or more ticks; the System answers through the host callbacks, whose drawing requests are held as
 * flags during a tick and served after it. Key presses are translated, then either act on the
 * window or go to the machine, one a tick. When a tick was quiet the next wake may be put off by
 * several ticks, and input first runs those already due. main_window_start must follow
 * construction, and closing the window saves the settings and then the tape.
 */
#include "shell/main_window.h"

#include "debugger/debugger_dialog.h"
#include "display/screen_image.h"
#include "display/screen_widget.h"
#include "display/screenshot.h"
#include "peripherals/keyboard_dialog.h"
#include "peripherals/keyboard_simulation.h"
#include "peripherals/listing_window.h"
#include "peripherals/recordings/basic_program.h"
#include "peripherals/tape_dialog.h"
#include "settings/choose_file.h"
#include "settings/help_dialogs.h"
#include "settings/options_dialog.h"
#include "settings/settings.h"
#include "shell/desktop.h"
#include "shell/key_modes.h"
#include "shell/state_commands.h"
#include "shell/status_bar.h"
#include "shell/system.h"
#include "shell/system_state.h"
#include "shell/tick_pacing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// customEvent casts to WarningEvent on this type alone, so an event of another class posted to
// this window must not carry it.
const QEvent::Type warning_event_type = static_cast<QEvent::Type>(QEvent::User + 1);

struct WarningEvent : QEvent {
    explicit WarningEvent(Message m) : QEvent(warning_event_type), index(m) {}
    Message index;
};

int language_of(const MainWindow& w) {
    return w.sys.settings.language;
}

QString q(std::string_view s) {
    return ui_string(s);
}

// The language is followed first so that Qt's own texts, such as button labels, match the message.
// When w.show_box is set it answers in place of a real box.
bool box(MainWindow& w, const MessageBoxText& b) {
    main_window_follow_language(w);
    return w.show_box ? w.show_box(b) : show_message_box(b);
}

MessageBoxText plain_box(std::string caption, std::string text, BoxIcon icon = BoxIcon::none) {
    MessageBoxText b;
    b.caption = std::move(caption);
    b.text = std::move(text);
    b.icon = icon;
    return b;
}

// Every key event of the window, as `translate_key` wants it.
HostKey host_key(const QKeyEvent* e) {
    HostKey k;
    k.qt_key = e->key();
    static const bool native = QGuiApplication::platformName() == "xcb" ||
                               QGuiApplication::platformName().startsWith("wayland");
    k.native_codes = native;
    k.scan_code = e->nativeScanCode();
    k.native_key = e->nativeVirtualKey();
    Qt::KeyboardModifiers m = e->modifiers();
    k.shift = m & Qt::ShiftModifier;
    k.control = m & Qt::ControlModifier;
    k.alt = m & Qt::AltModifier;
    k.keypad = m & Qt::KeypadModifier;
    k.alt_gr = m & Qt::GroupSwitchModifier;
    k.auto_repeat = e->isAutoRepeat();
    QString text = e->text();
    if (!text.isEmpty()) k.text = text.toUcs4().value(0);
    return k;
}

MainWindow& win(void* context) {
    return *static_cast<MainWindow*>(context);
}

// The window as the System's host: its views, its warning queue, its tape file chooser.
void save_tape_elsewhere(MainWindow& w, TapeReport saved);
TapeReport resolve_tape_change(MainWindow& w, TapeReport saved);

// Starts from an empty Host so that no callback set earlier survives. The callbacks capture
// nothing and find the window through the context pointer, which the destructor therefore clears
// along with them.
void be_the_host(MainWindow& w) {
    Host& h = w.sys.host;
    h = Host{};
    h.context = &w;
    // A tick may ask for the picture several times; while it runs only the flag is set, and
    // main_window_tick draws once at its end. Outside a tick the picture is drawn at once.
    h.present_frame = [](void* c) {
        MainWindow& mw = win(c);
        if (mw.ticking)
            mw.present_due = true;
        else
            present_frame(mw);
    };
    h.refresh_status_bar = [](void* c) {
        MainWindow& mw = win(c);
        if (mw.ticking)
            mw.status_due = true;
        else
            refresh_status_bar(mw);
    };
    h.post_warning = [](void* c, Message m) { post_warning(win(c), m); };
    h.pause_changed = [](void* c, bool paused) {
        // setChecked does not emit triggered, so moving the mark does not run the pause command
        // again.
        win(c).actions.at(MenuCommand::pause)->setChecked(paused);
    };
    h.refresh_tape_counter = [](void* c) { main_window_refresh_tape(win(c), TapeView::counter); };
    h.refresh_tape_list = [](void* c) { main_window_refresh_tape(win(c), TapeView::file_list); };
    h.refresh_tape_protection = [](void* c) {
        main_window_refresh_tape(win(c), TapeView::protection);
    };
    h.tape_changed_on_disk = [](void* c, const std::string& path) {
        MainWindow* mw = &win(c);
        // Asked from the event loop, not from inside the tick that found it.
        QTimer::singleShot(0, mw, [mw, path] {
            TapeReport r;
            r.result = TapeResult::changed_on_disk;
            r.path = path;
            // The flag is read when the timer fires, not when the change was found, so nothing is
            // asked if it has been cleared in between. A write that fails after the answer goes on
            // to save_tape_elsewhere.
            if (mw->sys.tape.change_reported) save_tape_elsewhere(*mw, resolve_tape_change(*mw, r));
        });
    };
    h.choose_tape_path = [](void* c, const std::string& folder) -> std::optional<std::string> {
        MainWindow& mw = win(c);
        std::string path;
        FileChoiceStart start{folder, "", language_of(mw)};
        if (choose_file(file_purpose_tape, start, path, mw.tape_window) != 0) return std::nullopt;
        return path;
    };
}

// The labels stay empty here because the language is known only after the settings are read;
// set_menu_texts fills them. The order of the calls is the order of the entries on screen.
void build_menus(MainWindow& w) {
    QMenuBar* bar = w.menuBar();
    auto add = [&w](QMenu* menu, MenuCommand id) {
        QAction* a = menu->addAction(QString());
        w.actions[id] = a;
        QObject::connect(a, &QAction::triggered, &w, [&w, id] { run_command(w, id); });
        return a;
    };
    w.file_menu = bar->addMenu(QString());
    add(w.file_menu, MenuCommand::tape);
    w.file_menu->addSeparator();
    add(w.file_menu, MenuCommand::screenshot);
    add(w.file_menu, MenuCommand::save_program_text);
    add(w.file_menu, MenuCommand::keyboard_simulation);
    state_commands_add_menus(w, w.file_menu);
    w.file_menu->addSeparator();
    add(w.file_menu, MenuCommand::pause)->setCheckable(true);
    add(w.file_menu, MenuCommand::program_reset);
    add(w.file_menu, MenuCommand::hard_reset);
    w.file_menu->addSeparator();
    add(w.file_menu, MenuCommand::exit);
    for (MenuCommand id : {MenuCommand::settings, MenuCommand::debugger}) {
        QAction* a = bar->addAction(QString());
        w.actions[id] = a;
        QObject::connect(a, &QAction::triggered, &w, [&w, id] { run_command(w, id); });
    }
    w.help_menu = bar->addMenu(QString());
    add(w.help_menu, MenuCommand::about);
    add(w.help_menu, MenuCommand::help);
    add(w.help_menu, MenuCommand::keyboard_help);
}

// Window title and menu labels in the language of start-up; they stay until the next start.
void set_menu_texts(MainWindow& w) {
    int language = language_of(w);
    w.setWindowTitle(q(window_title(language, w.version)));
    for (const MenuLabel& label : menu_labels) {
        QString text = q(message(language, label.message));
        if (label.command != MenuCommand::none)
            w.actions.at(label.command)->setText(text);
        else if (label.bar_position == 0)
            w.file_menu->setTitle(text);
        else
            w.help_menu->setTitle(text);
    }
    desktop_set_texts(w);
}

void open_help(MainWindow& w) {
    if (w.help_window) return;
    HelpWindow* h = make_help_window(&w, main_window_messages(w), w.help_page, language_of(w));
    w.help_window = h;
    h->show();
}

void open_options(MainWindow& w) {
    OptionsHooks hooks;
    hooks.message = main_window_messages(w);
    hooks.zoom_from_window = [&w] { zoom_from_window(w); };
    hooks.size_window_from_zoom = [&w] { size_window_from_zoom(w); };
    hooks.confirm = [&w](Message index) { return confirm_box(w, index); };
    hooks.hard_reset = [&w] {
        main_window_forget_keys(w);
        system_hard_reset(w.sys);
    };
    hooks.tape_changed = [&w] { // the end of every Apply and OK
        main_window_follow_language(w);
        main_window_refresh_tape(w, TapeView::protection);
        refresh_status_bar(w);
    };
    run_options_dialog(&w, w.sys.settings, hooks);
}

// A new file for the tape, chosen in the folder of `path`; nullopt when the chooser is
// cancelled.
std::optional<std::string> choose_tape_beside(MainWindow& w, const std::string& path) {
    // Keeps the last slash: in /a/b.tap it is found at 2, so three characters remain, /a/. A name
    // without a slash gives npos + 1, which wraps to 0, and so an empty folder.
    std::string folder = path.substr(0, path.rfind('/') + 1);
    if (w.choose_tape_file) return w.choose_tape_file(folder);
    std::string chosen;
    FileChoiceStart start{folder, "", language_of(w)};
    if (choose_file(file_purpose_tape, start, chosen, &w) != 0) return std::nullopt;
    return chosen;
}

// The tape could not be saved where it came from: the recordings made since it was loaded
// exist only in memory now, so offer another file until one works or the user gives up.
void save_tape_elsewhere(MainWindow& w, TapeReport saved) {
    bool french = language_of(w) == 0;
    // Each turn asks, tries another file and puts the new report in `saved`, so the next box names
    // the file and the error of the last attempt. The loop ends on success, on another kind of
    // result, or by Cancel in the box.
    while (saved.result == TapeResult::write_back_failed) {
        MessageBoxText b = plain_box(
            std::string(message(language_of(w), Message::warning_caption)),
            (french ? "La cassette n'a pas pu être enregistrée dans le fichier\n"
                    : "The tape could not be saved to the file\n") +
                saved.path + "\n" + std::strerror(saved.error_number) +
                (french ? "\n\nOK pour l'enregistrer dans un autre fichier, Annuler pour quitter"
                          " sans l'enregistrer (les enregistrements faits depuis son chargement"
                          " seront perdus)."
                        : "\n\nOK to save it to another file, Cancel to quit without saving it"
                          " (what was recorded since it was loaded will be lost)."),
            BoxIcon::error);
        b.buttons = BoxButtons::ok_cancel;
        if (!box(w, b)) return;
        std::optional<std::string> path = choose_tape_beside(w, saved.path);
        if (!path) continue; // cancelled the chooser: ask again
        saved = system_tape_save_as(w.sys, *path);
        if (saved.result == TapeResult::done) {
            // The settings name the tape where it now is.
            system_store_tape_in_settings(w.sys);
            // At shutdown the settings were already written with the tape's old path, hence this
            // second write. desktop_before_settings_write goes before it here too, so that options
            // given for this run only do not get into the file.
            desktop_before_settings_write(w);
            settings_write(w.sys.settings, w.folder);
        }
    }
}

int ask_tape_changed(MainWindow& w, const std::string& path) {
    if (w.ask_tape_changed) return w.ask_tape_changed(path);
    bool french = language_of(w) == 0;
    QMessageBox b(QMessageBox::Warning, q(message(language_of(w), Message::warning_caption)),
                  q((french ? "Le fichier de la cassette a été modifié par un autre programme "
                              "depuis son chargement :\n"
                            : "The tape's file was changed by another program since it was "
                              "loaded:\n") +
                    path +
                    (french ? "\n\nEnregistrer la cassette dans un autre fichier, écraser ce "
                              "fichier, ou garder l'autre version (ce qui a été enregistré ici "
                              "sera perdu) ?"
                            : "\n\nSave the tape to another file, overwrite this file, or keep "
                              "the other version (what was recorded here will be lost)?")));
    b.setObjectName("tape_changed");
    QPushButton* elsewhere = b.addButton(french ? "Enregistrer ailleurs..." : "Save elsewhere...",
                                         QMessageBox::AcceptRole);
    QPushButton* overwrite =
        b.addButton(french ? "Écraser" : "Overwrite", QMessageBox::DestructiveRole);
    b.addButton(french ? "Garder l'autre" : "Keep the other", QMessageBox::RejectRole);
    b.setDefaultButton(elsewhere);
    b.exec();
    if (b.clickedButton() == elsewhere) return tape_change_save_elsewhere;
    if (b.clickedButton() == overwrite) return tape_change_overwrite;
    // Esc or closing the box also ends here: the file on disk is kept and what was recorded in
    // memory is given up.
    return tape_change_keep_the_file;
}

// The tape's file was changed by someone else: it is never overwritten without the user's
// word. Returns what became of the tape (a failure goes on to save_tape_elsewhere).
TapeReport resolve_tape_change(MainWindow& w, TapeReport saved) {
    // Asks again while the outcome is still a change on disk. A report of another kind skips the
    // loop and is returned as it came, so shutdown can pass the result of its write-back through
    // here without looking at it first.
    while (saved.result == TapeResult::changed_on_disk) {
        int choice = ask_tape_changed(w, saved.path);
        if (choice == tape_change_overwrite) {
            saved = tape_write_back(w.sys.tape, true);
        } else if (choice == tape_change_keep_the_file) {
            saved = system_tape_keep_the_file(w.sys);
        } else {
            std::optional<std::string> path = choose_tape_beside(w, saved.path);
            if (!path) continue; // cancelled the chooser: ask again
            saved = system_tape_save_as(w.sys, *path);
        }
    }
    main_window_refresh_tape(w, TapeView::file_list);
    refresh_status_bar(w);
    return saved;
}

void shutdown(MainWindow& w) {
    // Stopped first: the boxes below run their own event loops, in which a tick could otherwise
    // still change the tape or the settings being saved.
    w.tick_timer.stop();
    // A window closed before it was started has read no settings and mounted no tape: writing
    // them back would put defaults over the kelvane.ini of whatever folder is current.
    if (w.folder.empty()) return;
    state_commands_shutdown(w);
    // The tape's path has to be in the settings before they are written, and
    // desktop_before_settings_write comes right before the write, as in save_tape_elsewhere.
    system_store_tape_in_settings(w.sys);
    desktop_before_settings_write(w);
    {
        SettingsWriteResult written = settings_write(w.sys.settings, w.folder);
        if (!written.ok) {
            bool french = language_of(w) == 0;
            box(w, plain_box(std::string(message(language_of(w), Message::warning_caption)),
                             (french ? "Les paramètres n'ont pas pu être enregistrés dans le "
                                       "fichier\n"
                                     : "The settings could not be saved to the file\n") +
                                 settings_file_path(w.folder) + "\n" +
                                 std::strerror(written.error_number),
                             BoxIcon::warning));
        }
    }
    extra_settings_write(w.sys.settings.extra, w.folder);
    // Last, because it can end with the tape in a new file, which writes the settings once more.
    // The write-back report passes first through the question about a changed file, then through
    // the offer of another file if writing failed.
    save_tape_elsewhere(w, resolve_tape_change(w, system_tape_write_back(w.sys)));
}

} // namespace

MainWindow::MainWindow(System& system) : sys(system) {
    setObjectName("kelvane");
    be_the_host(*this);
    screen = new ScreenWidget(this);
    setCentralWidget(screen);
    status = new StatusBar(this);
    setStatusBar(status);
    build_menus(*this);
    desktop_init(*this);
    // Qt's default coarse timer may be off by 5 %, about 4 ms of the 78.
    tick_timer.setTimerType(Qt::PreciseTimer);
    tick_timer.setInterval(78);
    connect(&tick_timer, &QTimer::timeout, this, [this] { main_window_wake(*this); });
    qApp->installEventFilter(this); // input first runs the ticks already due
    screen->on_key_press = [this](QKeyEvent* e) {
        HostKey k = host_key(e);
        // The tracker must know of this key before it is translated: for a Ctrl press the state
        // passed on already includes it.
        modifier_key_event(modifiers, k, true);
        main_window_key_press(*this, k);
    };
    screen->on_key_release = [this](QKeyEvent* e) {
        // A held key repeats as release and press pairs: only the last release counts.
        if (e->isAutoRepeat()) return;
        HostKey k = host_key(e);
        TranslatedKey t = translate_key(
            k, modifiers, [this](int vk, int state) { return system_key_code(sys, vk, state); });
        // After the translation, because the virtual key can depend on the Ctrl key still held,
        // and this call may clear it.
        modifier_key_event(modifiers, k, false);
        if (t.deliver) system_release_key(sys, t.vk); // the machine ignores it; a replay keeps it
    };
    screen->on_focus_out = [this] { modifier_reset(modifiers); };
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this); // no ticks from here on, whatever events the end brings
    tick_timer.stop();
    // The System is only referred to here and may live on; its callbacks would then go through a
    // pointer to a destroyed window.
    sys.host = Host{}; // nothing is shown here any more
    if (qt_french) QCoreApplication::removeTranslator(qt_french.get());
    // Deleted here rather than by Qt's parent clean-up, which runs after the window's own members
    // are gone: the dialogs' closed hooks still use those members. A dialog that is not open gives
    // null, which delete accepts.
    for (QWidget* dialog :
         {debugger_window.data(), tape_window.data(), keyboard_window.data(), help_window.data()})
        delete dialog;
}

QString main_window_message(const MainWindow& w, Message index) {
    return q(message(language_of(w), index));
}

// The language is read at each call, so the texts follow a later change. The function holds a
// reference and must not outlive the window.
MessageFn main_window_messages(const MainWindow& w) {
    return [&w](Message index) { return main_window_message(w, index); };
}

void main_window_start(MainWindow& w, const std::string& folder) {
    // An empty folder is how shutdown knows that the window was never started, so it is set before
    // anything that can close the window.
    w.folder = folder;
    w.version = version_string();
    // A false return from system_start is taken as the first run, and the about box then comes
    // before the boxes below. It has no parent because the main window is not shown yet.
    w.first_run = !system_start(w.sys, w.folder);
    if (w.first_run) show_about_box(nullptr, main_window_messages(w), q(w.version));
    desktop_settings_read(w); // the command line's options over the files' ones
    for (const std::string& refused : w.sys.roms.messages)
        box(w, plain_box(std::string(message(language_of(w), Message::warning_caption)), refused,
                         BoxIcon::warning));
    std::string reset = settings_reset_message(w.sys.settings);
    if (!reset.empty())
        box(w, plain_box(std::string(message(language_of(w), Message::warning_caption)), reset,
                         BoxIcon::warning));
    main_window_follow_language(w);
    set_menu_texts(w);
    screen_set_picture(*w.screen, &w.sys.frame);
    size_window_from_zoom(w); // before showing, so that the window opens at its size
    w.show();
    size_window_from_zoom(w); // again with the menu bar's real height
    w.screen->setFocus();
    w.tick_timer.start();
    system_hard_reset(w.sys);
    refresh_status_bar(w);
    desktop_started(w);
}

void main_window_follow_language(MainWindow& w) {
    int language = language_of(w);
    // box calls this each time, so an unchanged language must cost nothing: without this test the
    // same translator would be installed again at each box.
    if (language == w.qt_texts_language) return;
    w.qt_texts_language = language;
    if (language == 0) {
        // Created on first need and kept. An empty translator means that Qt's file has not been
        // loaded, so loading is tried again at each change to French; if it still fails nothing is
        // installed and Qt's texts stay as they were.
        if (!w.qt_french) w.qt_french = std::make_unique<QTranslator>();
        if (w.qt_french->isEmpty())
            (void)w.qt_french->load("qtbase_fr",
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (!w.qt_french->isEmpty()) QCoreApplication::installTranslator(w.qt_french.get());
    } else if (w.qt_french) {
        QCoreApplication::removeTranslator(w.qt_french.get());
    }
}

// The System ignores the request while the debugger is open; the mark follows the pause.
void set_pause(MainWindow& w, int on) {
    system_set_pause(w.sys, on);
    // A click flips the mark of a checkable action by itself, so it is set from the machine's real
    // pause rather than from `on`.
    w.actions.at(MenuCommand::pause)->setChecked(w.sys.paused);
    desktop_refresh(w);
}

void post_warning(MainWindow& w, Message index) {
    // Qt takes ownership of the event and deletes it after delivery. The box thus opens from the
    // event loop and not inside the tick that raised the warning.
    QCoreApplication::postEvent(&w, new WarningEvent(index));
}

void MainWindow::customEvent(QEvent* e) {
    if (e->type() == warning_event_type) show_warning(*this, static_cast<WarningEvent*>(e)->index);
}

void show_warning(MainWindow& w, Message index) {
    // When warning_begin refuses, the warning is dropped, not kept for later. Once it agrees,
    // warning_end must follow when the box is closed, so nothing below returns early.
    if (!warning_begin(w.warning)) return;
    std::optional<IllegalOpcode> opcode;
    if (index == Message::illegal_opcode) opcode = w.sys.machine.last_illegal_opcode;
    box(w, warning_box(language_of(w), index, opcode));
    refresh_status_bar(w);
    warning_end(w.warning);
}

void fatal_error(MainWindow& w, Message index) {
    // Saved before anything else, since the calls that build and show the box can change errno.
    int error_number = errno;
    box(w, fatal_error_box(language_of(w), index, error_number));
    QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection);
}

// The machine stands still while the question is open. The earlier pause is put back afterwards,
// so a machine that was already paused stays paused whatever the answer.
bool confirm_box(MainWindow& w, Message index) {
    bool was_paused = w.sys.paused;
    set_pause(w, 1);
    bool ok = box(w, confirm_box_text(language_of(w), index));
    set_pause(w, was_paused ? 1 : 0);
    return ok;
}

void show_clipboard_error(MainWindow& w) {
    box(w, clipboard_error_box(language_of(w)));
}

void refresh_status_bar(MainWindow& w) {
    // The bar is hidden in full screen, so the work is left out. status_source then keeps its old
    // values, and the first refresh after leaving full screen sees every difference.
    if (w.full_screen) return;
    // The texts follow from the tape's name, counter and protection and the language alone.
    const Tape& tape = w.sys.tape;
    MainWindow::StatusSource& source = w.status_source;
    // Compared in whole blocks: a tape that moves within one block gives the same values, and the
    // texts are not built again.
    int64_t position = int64_t(tape.position) / tape_block_size;
    int64_t length = int64_t(tape.length) / tape_block_size;
    bool write_protect = w.sys.settings.tape_write_protect == 1;
    bool read_only = tape.mounted && tape.read_only;
    int language = w.sys.settings.language;
    if (source.tape_name != tape.name || source.position != position || source.length != length ||
        source.write_protect != write_protect || source.read_only != read_only ||
        source.language != language) {
        source = {tape.name, position, length, write_protect, read_only, language};
        StatusBarTexts texts = system_status_texts(w.sys);
        for (int i = 0; i < status_bar_parts; ++i)
            status_bar_set_part(*w.status, i, q(texts.parts[i]));
    }
    desktop_refresh(w); // the last part: the pause or the typing progress
}

void present_frame(MainWindow& w) {
    screen_present(*w.screen);
}

void set_full_screen(MainWindow& w, int on) {
    // A repeated request must stop here: a second pass would store the full-screen geometry as the
    // normal one, and the window could not return to its size.
    if ((on == 1) == w.full_screen) return;
    w.full_screen = on == 1;
    if (w.full_screen) {
        w.normal_geometry = w.geometry();
        w.menuBar()->hide();
        w.status->hide();
        w.showFullScreen();
        // Without a window manager to honour the full-screen state, cover the screen anyway.
        if (QScreen* s = w.QWidget::screen()) w.setGeometry(s->geometry());
    } else {
        w.menuBar()->show();
        w.status->show();
        w.showNormal();
        if (w.normal_geometry.isValid()) w.setGeometry(w.normal_geometry);
    }
    desktop_update_screen_fit(w);
    w.screen->setFocus();
}

WindowMetrics main_window_metrics(const MainWindow& w) {
    WindowMetrics m;
    if (QScreen* s = w.screen->screen()) {
        m.screen_width = s->geometry().width();
        m.screen_height = s->geometry().height();
    }
    m.top_height = w.menuBar()->isVisible() ? w.menuBar()->height() : 0;
    m.bottom_height = w.status->isVisible() ? w.status->height() : 0;
    return m;
}

void size_window_from_zoom(MainWindow& w) {
    Settings& s = w.sys.settings;
    WindowMetrics m = main_window_metrics(w);
    // Only the width is wanted here, hence the height of 0 %: the menu bar's height depends on it
    // and must be known before the final size.
    int picture_width = window_size_from_zoom(m, s.zoom_width_percent, 0).width;
    // The menu bar wraps when the window is narrow: take its height at the new width.
    if (!w.menuBar()->isHidden()) {
        int h = w.menuBar()->heightForWidth(picture_width);
        m.top_height = h > 0 ? h : w.menuBar()->sizeHint().height();
    }
    // isHidden rather than isVisible: before the first show the bars are not visible, yet they
    // will take room. For the same reason the height comes from the size hint, not from the
    // present height.
    if (!w.status->isHidden()) m.bottom_height = w.status->sizeHint().height();
    // Within 10..999 % and within the screen's room for windows (less the window's frame); the
    // settings, and so the zoom boxes, take what is in force.
    QSize room;
    if (QScreen* screen = w.QWidget::screen())
        room = screen->availableGeometry().size() - (w.frameGeometry().size() - w.size());
    ZoomPercents z =
        zoom_within(m, s.zoom_width_percent, s.zoom_height_percent, room.width(), room.height());
    s.zoom_width_percent = z.width;
    s.zoom_height_percent = z.height;
    OuterSize size = window_size_from_zoom(m, s.zoom_width_percent, s.zoom_height_percent);
    if (w.isMaximized()) w.showNormal();
    w.resize(size.width, size.height);
    desktop_update_screen_fit(w);
}

void zoom_from_window(MainWindow& w) {
    Settings& s = w.sys.settings;
    WindowMetrics m = main_window_metrics(w);
    OuterSize size{w.width(), w.height()};
    s.zoom_width_percent = zoom_width_from_window(m, size);
    s.zoom_height_percent = zoom_height_from_window(m, size);
}

namespace {

// A PNG through Qt, or the machine's BMP.
BmpWriteResult write_screenshot(MainWindow& w, const std::string& path, bool png) {
    if (!png) return write_bmp(w.sys.frame, path);
    BmpWriteResult r;
    r.ok = write_png(w.sys.frame, path);
    r.error = r.ok ? 0 : errno;
    return r;
}

} // namespace

ScreenshotFormat screenshot_format_of(const std::string& path) {
    size_t dot = path.rfind('.');
    // Without a dot, or with one only in a folder name, the extension is not .png and the format
    // is BMP: shots.v2/a gives .v2/a.
    std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    // The cast matters: std::tolower is undefined for a negative char, which a byte of an accented
    // UTF-8 name can be.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png" ? ScreenshotFormat::png : ScreenshotFormat::bmp;
}

void quick_screenshot(MainWindow& w) {
    bool was_paused = w.sys.paused;
    set_pause(w, 1);
    int language = language_of(w);
    bool png = w.sys.settings.extra.quick_screenshot_format == ScreenshotFormat::png;
    std::optional<std::string> path = find_free_screenshot_name(w.folder, png ? ".png" : ".bmp");
    MessageBoxText b;
    if (!path) {
        b = plain_box(std::string(message(language, Message::screenshot_error)),
                      std::string(message(language, Message::screenshot_numbers_used_up)));
    } else if (BmpWriteResult r = write_screenshot(w, *path, png); r.ok) {
        b = plain_box(std::string(message(language, Message::screenshot_saved)), *path);
    } else {
        b = plain_box(std::string(message(language, Message::screenshot_error)),
                      *path + "\n" + std::strerror(r.error), BoxIcon::error);
    }
    if (!w.full_screen) box(w, b);
    set_pause(w, was_paused ? 1 : 0);
}

void screenshot_to_file(MainWindow& w) {
    // The setting chooses only the name proposed. The format written follows the extension of the
    // name that comes back, so typing a .bmp name gives a BMP even when PNG is set.
    bool png = w.sys.settings.extra.quick_screenshot_format == ScreenshotFormat::png;
    FileChoiceStart start{w.folder, png ? "kelvane.png" : "kelvane.bmp", language_of(w)};
    std::string path;
    if (w.choose_screenshot_file) {
        std::optional<std::string> chosen = w.choose_screenshot_file(start.folder, start.name);
        if (!chosen) return;
        path = *chosen;
    } else if (choose_file(file_purpose_screenshot, start, path) != 0) {
        return;
    }
    int language = language_of(w);
    if (BmpWriteResult r =
            write_screenshot(w, path, screenshot_format_of(path) == ScreenshotFormat::png);
        r.ok) {
        box(w, plain_box(std::string(message(language, Message::screenshot_saved)), path));
    } else {
        box(w, plain_box(std::string(message(language, Message::screenshot_error)),
                         path + "\n" + std::strerror(r.error), BoxIcon::error));
    }
}

namespace {

// An open dialog comes to the front instead of a second one opening.
bool raise_if_open(QWidget* dialog) {
    if (!dialog) return false;
    dialog->raise();
    dialog->activateWindow();
    return true;
}

BoxFn box_fn(MainWindow& w) {
    return [&w](const MessageBoxText& b) { return box(w, b); };
}

} // namespace

void open_tape_window(MainWindow& w) {
    if (raise_if_open(w.tape_window)) return;
    TapeWindowHooks hooks;
    hooks.changed = [&w] { refresh_status_bar(w); };
    hooks.closed = [&w] { w.tape_window = nullptr; };
    hooks.show_box = box_fn(w);
    auto* t = new TapeWindow(&w, w.sys.tape, w.sys.settings, std::move(hooks));
    w.tape_window = t;
    tape_window_refresh_counter(*t);
    tape_window_refresh_file_list(*t);
    tape_window_refresh_protection(*t);
    t->show();
}

void main_window_refresh_tape(MainWindow& w, TapeView view) {
    auto* t = qobject_cast<TapeWindow*>(w.tape_window.data());
    // The host asks for refreshes whether or not the window is open; without one there is nothing
    // to do, since a new window is filled when opened.
    if (!t) return;
    switch (view) {
    case TapeView::counter: tape_window_refresh_counter(*t); break;
    case TapeView::file_list: tape_window_refresh_file_list(*t); break;
    case TapeView::protection: tape_window_refresh_protection(*t); break;
    }
}

// While the keyboard simulation window is open, the Settings command is greyed.
void open_keyboard_window(MainWindow& w) {
    if (raise_if_open(w.keyboard_window)) return;
    KeyboardWindowHooks hooks;
    hooks.show_box = box_fn(w);
    hooks.closed = [&w] {
        w.keyboard_window = nullptr;
        w.actions.at(MenuCommand::settings)->setEnabled(true);
    };
    auto* k = new KeyboardWindow(&w, w.sys.keyboard_simulation, w.sys.settings, std::move(hooks));
    w.keyboard_window = k;
    w.actions.at(MenuCommand::settings)->setEnabled(false);
    k->show();
}

// The dialog pauses the machine as it opens, before the pause is given to it: from then on
// the machine's pause ignores every other request until the dialog closes.
void open_debugger(MainWindow& w) {
    if (raise_if_open(w.debugger_window)) return;
    DebuggerHooks hooks;
    hooks.show_box = box_fn(w);
    hooks.closed = [&w] {
        w.debugger_window = nullptr;
        // Lets pause requests through again; without it the machine's pause would stay locked
        // after the dialog closes.
        system_set_debugger_open(w.sys, false);
    };
    hooks.devices_text = [&w] {
        const Tape& t = w.sys.tape;
        bool fr = w.sys.settings.language == 0;
        int cell = w.sys.terminal.cursor_cell;
        std::string text = (fr ? "curseur ligne " : "cursor line ") + std::to_string(cell / 64) +
                           (fr ? " colonne " : " column ") + std::to_string(cell % 64);
        if (t.mounted)
            text += (fr ? ", cassette à l'octet " : ", tape at byte ") +
                    std::to_string(t.position) + (fr ? " sur " : " of ") +
                    std::to_string(t.length) + (fr ? " (compteur " : " (counter ") +
                    std::to_string(tape_counter(t)) + ")";
        else
            text += fr ? ", pas de cassette" : ", no tape";
        return text;
    };
    // Going backwards re-runs from whole-system states: the terminal and the tape come back
    // with the machine.
    hooks.save_state = [&w] { return system_save_state(w.sys); };
    hooks.restore_state = [&w](const std::vector<uint8_t>& bytes) {
        return system_load_state(w.sys, bytes).loaded;
    };
    auto* d =
        new DebuggerDialog(&w, w.sys.debugger, w.sys.machine, w.sys.settings, std::move(hooks));
    w.debugger_window = d;
    system_set_debugger_open(w.sys, true);
    d->show();
}

// The program the BASIC holds, as LIST would show it, into a text file.
void save_program_as_text(MainWindow& w) {
    int language = language_of(w);
    const Machine& m = w.sys.machine;
    std::optional<ProgramRead> p =
        basic_program_in_memory(std::span<const uint8_t>(m.ram, sizeof m.ram));
    if (!p || !p->ok() || p->program.lines.empty()) {
        MessageBoxText b;
        b.caption = message(language, Message::warning_caption);
        b.text =
            language == 0 ? "Aucun programme BASIC en mémoire." : "No BASIC program in memory.";
        b.icon = BoxIcon::warning;
        box(w, b);
        return;
    }
    BasicVersion v =
        w.sys.settings.basic_variant == 0 ? BasicVersion::basic8 : BasicVersion::basic14;
    ListingWindowHooks hooks;
    hooks.show_box = box_fn(w);
    save_listing_as_text(&w, basic_listing(p->program, v), "program.bas", language, hooks);
}

void run_command(MainWindow& w, MenuCommand id) {
    switch (id) {
    case MenuCommand::tape: open_tape_window(w); break;
    case MenuCommand::screenshot: screenshot_to_file(w); break;
    case MenuCommand::save_program_text: save_program_as_text(w); break;
    case MenuCommand::keyboard_simulation: open_keyboard_window(w); break;
    case MenuCommand::pause: set_pause(w, w.sys.paused ? 0 : 1); break;
    case MenuCommand::program_reset: system_program_reset(w.sys); break;
    case MenuCommand::hard_reset:
        main_window_forget_keys(w);
        system_hard_reset(w.sys);
        break;
    case MenuCommand::exit:
        QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection);
        break;
    case MenuCommand::settings:
        if (!w.keyboard_window) open_options(w);
        break;
    case MenuCommand::debugger: open_debugger(w); break;
    case MenuCommand::about: show_about_box(&w, main_window_messages(w), q(w.version)); break;
    case MenuCommand::help:
    case MenuCommand::keyboard_help:
        w.help_page = id == MenuCommand::help ? 0 : 1;
        open_help(w);
        break;
    default: break;
    }
}

namespace {

// The machine runs in this tick (or would, for a key typed now): not paused, not typing a text.
bool machine_runs(const MainWindow& w) {
    return !w.sys.paused && w.sys.keyboard_simulation.state == KeyboardSimulationState::idle;
}

void deliver_key(MainWindow& w, int vk, int state) {
    system_press_key(w.sys, vk, state);
    // Only a key with a code is waited for; a lone Shift, which gives 0, does not hold up the key
    // after it.
    if (system_key_code(w.sys, vk, state) != 0) w.key_unread = true;
}

// A key for the machine. The machine takes one key at a time and runs only at the ticks, so
// a second key typed before the next tick would replace the first one unread: such keys wait
// in `pending_keys` and go in one a tick. A key that gives no code (a lone Shift) or an
// auto-repeat is dropped then instead of withdrawing the key still to be read.
void machine_key(MainWindow& w, int vk, int state, bool auto_repeat) {
    if (!machine_runs(w)) {
        w.pending_keys.clear(); // paused: the port keeps only the last key, as it always does
        deliver_key(w, vk, state);
        return;
    }
    // The queue is tested too, so that a new key cannot overtake those waiting. With A, B and C
    // typed within one tick, A is delivered at once, B goes in after the next tick and C after the
    // one that follows.
    if (w.key_unread || !w.pending_keys.empty()) {
        bool gives_code = system_key_code(w.sys, vk, state) != 0;
        if (gives_code && !auto_repeat && w.pending_keys.size() < max_pending_keys)
            w.pending_keys.emplace_back(vk, state);
        return;
    }
    deliver_key(w, vk, state);
}

} // namespace

void main_window_tick(MainWindow& w) {
    ++w.tick_count;
    // Taken before the tick, which may itself change the pause or end the typing: what counts
    // below is whether the machine could read a key during this tick.
    bool runs = machine_runs(w);
    w.ticking = true;
    state_commands_tick(w);
    w.ticking = false;
    if (std::exchange(w.present_due, false)) present_frame(w);
    if (std::exchange(w.status_due, false)) refresh_status_bar(w);
    desktop_tick(w);
    // While the machine stands still, key_unread and the waiting keys stay as they are.
    if (!runs) return;
    // The machine has had its chance to read the key: the next one goes in for the next tick.
    w.key_unread = false;
    if (!w.pending_keys.empty()) {
        auto [vk, state] = w.pending_keys.front();
        w.pending_keys.pop_front();
        deliver_key(w, vk, state);
    }
}

namespace {

constexpr std::chrono::milliseconds tick_period{78};

// Nothing the ticks do depends on how they are spread over time: not typing or loading, no
// keys waiting, no warp, recording or debugger.
bool may_pace(MainWindow& w) {
    if (!machine_runs(w) || !w.pending_keys.empty() || w.key_unread) return false;
    if (w.sys.debugger_open || w.sys.recorder || desktop_waits_to_load(w)) return false;
    StateCommands* c = state_commands(w);
    return !c || !c->warp;
}

// Input that may reach the machine or change what the ticks do.
bool is_input(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Close: return true;
    default: return false;
    }
}

} // namespace

void main_window_wake(MainWindow& w) {
    auto now = std::chrono::steady_clock::now();
    // Takes the number of ticks this wake stands for and sets it back to 1, so that
    // main_window_catch_up finds nothing owed while they run.
    int n = std::exchange(w.wake_ticks, 1);
    bool nested = std::exchange(w.waking, true); // a wake from a box's event loop in a tick
    TickSample before;
    for (int i = 0; i < n; ++i) {
        // Each tick gets the time it was due, the last one now. With n = 3 and now at 1000 ms they
        // are 844, 922 and 1000.
        w.tick_time = now - (n - 1 - i) * tick_period;
        if (i == n - 1) before = tick_sample(w.sys);
        main_window_tick(w);
    }
    TickSample after = tick_sample(w.sys);
    w.tick_time = {};
    w.waking = nested;
    // The start of the wake, not its end, so the time the ticks took does not add to the beat.
    w.last_tick_due = now;
    if (!w.tick_timer.isActive()) return; // stopped from within (shutting down)
    int next = 1;
    if (may_pace(w) && tick_was_quiet(before, after))
        next = ticks_to_next_blink(w.sys.machine, system_tick_cycles(w.sys.settings));
    if (next > 1) {
        w.wake_ticks = next;
        // start with an argument also changes the interval: 5 ticks give 5 * 78 = 390 ms. off_beat
        // records this so that a later wake puts 78 back.
        w.tick_timer.start(int(next * tick_period.count()));
        w.off_beat = true;
    } else if (std::exchange(w.off_beat, false)) {
        // Restarted only after a changed interval; a timer already on 78 ms is left alone, since
        // restarting would move its beat by the time the ticks took.
        w.tick_timer.start(int(tick_period.count()));
    }
}

void main_window_catch_up(MainWindow& w) {
    if (w.wake_ticks <= 1 || w.waking) return;
    auto now = std::chrono::steady_clock::now();
    // Whole periods passed since the last tick, at most wake_ticks - 1, for the last tick belongs
    // to the timer. With 6 planned and 200 ms gone, 200 / 78 gives 2; they count as due at 78 and
    // 156 ms, and the next at 234, 34 ms from now.
    int owed = int(std::clamp<int64_t>((now - w.last_tick_due) / tick_period, 0, w.wake_ticks - 1));
    // Set before the ticks run: a box opened by one of them may bring input, and the call that
    // follows must return at once.
    w.wake_ticks = 1;
    w.waking = true;
    for (int i = 1; i <= owed; ++i) {
        w.tick_time = w.last_tick_due + i * tick_period;
        main_window_tick(w);
    }
    w.tick_time = {};
    w.waking = false;
    w.last_tick_due += owed * tick_period;
    if (!w.tick_timer.isActive()) return;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(w.last_tick_due + tick_period - now);
    w.tick_timer.start(int(std::max<int64_t>(0, wait.count())));
    w.off_beat = true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    // Runs before the event reaches its target, in dialogs too since the filter sits on the
    // application. The event itself is passed on unchanged.
    if (wake_ticks > 1 && is_input(e->type())) main_window_catch_up(*this);
    return QMainWindow::eventFilter(watched, e);
}

// Called before a hard reset, so that keys typed earlier do not reach the restarted machine. It
// drops the keys the window holds back and the wait for the last one; a key already delivered to
// the System is not withdrawn.
void main_window_forget_keys(MainWindow& w) {
    w.pending_keys.clear();
    w.key_unread = false;
}

void main_window_key_press(MainWindow& w, const HostKey& key) {
    // Needed for a call that does not come through the event filter; after a filtered event
    // nothing is owed and it returns at once.
    main_window_catch_up(w);
    TranslatedKey t = translate_key_for_mode(
        w.sys.settings.extra.keyboard_mode, key, w.modifiers,
        [&w](int vk, int state) { return system_key_code(w.sys, vk, state); });
    if (!t.deliver) return;
    // Presses of these keys act on the window and are not passed to the machine. Both modes share
    // them, as keys without text take the positional path.
    switch (t.vk) {
    case vk_pause: set_pause(w, w.sys.paused ? 0 : 1); return;
    case vk_prior: set_full_screen(w, 1); return;
    case vk_next: set_full_screen(w, 0); return;
    case vk_f9: run_command(w, MenuCommand::debugger); return;
    case vk_f12: quick_screenshot(w); return;
    case vk_scroll:
        system_clear_and_present(w.sys);
        // repaint draws before it returns, while update would wait for the event loop; the cleared
        // picture is thus seen before the reset.
        w.screen->repaint();
        main_window_forget_keys(w);
        system_hard_reset(w.sys);
        return;
    default: machine_key(w, t.vk, t.state, key.auto_repeat);
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The close is accepted whatever the user answers in shutdown: the boxes there decide what
    // becomes of the tape, not whether the window closes.
    shutdown(*this);
    e->accept();
}
