#include "shell/main_window.h"

#include "debugger/debugger_dialog.h"
#include "display/screen_widget.h"
#include "peripherals/keyboard_dialog.h"
#include "peripherals/keyboard_simulation.h"
#include "peripherals/tape_dialog.h"
#include "settings/choose_file.h"
#include "settings/help_dialogs.h"
#include "settings/options_dialog.h"
#include "settings/settings.h"
#include "shell/status_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const QEvent::Type warning_event_type = static_cast<QEvent::Type>(QEvent::User + 1);

struct WarningEvent : QEvent {
    explicit WarningEvent(int i) : QEvent(warning_event_type), index(i) {}
    int index;
};

int language_of(const MainWindow& w) {
    return w.link.settings ? w.link.settings->language : 0;
}

QString q(std::string_view s) {
    return ui_string(s);
}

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

void build_menus(MainWindow& w) {
    QMenuBar* bar = w.menuBar();
    auto add = [&w](QMenu* menu, int id) {
        QAction* a = menu->addAction(QString());
        w.actions[id] = a;
        QObject::connect(a, &QAction::triggered, &w, [&w, id] { run_command(w, id); });
        return a;
    };
    w.file_menu = bar->addMenu(QString());
    add(w.file_menu, 9001);
    w.file_menu->addSeparator();
    add(w.file_menu, 9010);
    add(w.file_menu, 9013);
    w.file_menu->addSeparator();
    add(w.file_menu, 9020)->setCheckable(true);
    add(w.file_menu, 9021);
    add(w.file_menu, 9022);
    w.file_menu->addSeparator();
    add(w.file_menu, 9099);
    for (int id : {9101, 9201}) {
        QAction* a = bar->addAction(QString());
        w.actions[id] = a;
        QObject::connect(a, &QAction::triggered, &w, [&w, id] { run_command(w, id); });
    }
    w.help_menu = bar->addMenu(QString());
    add(w.help_menu, 9301);
    add(w.help_menu, 9302);
    add(w.help_menu, 9303);
}

// Window title and menu labels in the language of start-up; they stay until the next start.
void set_menu_texts(MainWindow& w) {
    int language = language_of(w);
    w.setWindowTitle(q(window_title(language, w.version)));
    for (const MenuLabel& label : menu_labels) {
        QString text = q(message(language, label.message));
        if (label.command != 0)
            w.actions.at(label.command)->setText(text);
        else if (label.bar_position == 0)
            w.file_menu->setTitle(text);
        else
            w.help_menu->setTitle(text);
    }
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
    hooks.confirm = [&w](int index) { return confirm_box(w, index); };
    hooks.hard_reset = [&w] {
        main_window_forget_keys(w);
        if (w.link.hard_reset) w.link.hard_reset();
    };
    hooks.tape_changed = [&w] { // the end of every Apply and OK
        main_window_follow_language(w);
        main_window_refresh_tape(w, TapeView::protection);
        refresh_status_bar(w);
    };
    run_options_dialog(&w, *w.link.settings, hooks);
}

// The tape could not be saved where it came from: the recordings made since it was loaded
// exist only in memory now, so offer another file until one works or the user gives up.
void save_tape_elsewhere(MainWindow& w, TapeSaveResult saved) {
    bool french = language_of(w) == 0;
    while (!saved.ok) {
        MessageBoxText b = plain_box(
            std::string(message(language_of(w), message_warning_caption)),
            (french ? "La cassette n'a pas pu être enregistrée dans le fichier\n"
                    : "The tape could not be saved to the file\n") +
                saved.path + "\n" + saved.reason +
                (french ? "\n\nOK pour l'enregistrer dans un autre fichier, Annuler pour quitter"
                          " sans l'enregistrer (les enregistrements faits depuis son chargement"
                          " seront perdus)."
                        : "\n\nOK to save it to another file, Cancel to quit without saving it"
                          " (what was recorded since it was loaded will be lost)."),
            BoxIcon::error);
        b.buttons = BoxButtons::ok_cancel;
        if (!box(w, b) || !w.link.tape_save_as) return;
        std::string folder = saved.path.substr(0, saved.path.rfind('/') + 1);
        std::optional<std::string> path;
        if (w.choose_tape_file) {
            path = w.choose_tape_file(folder);
        } else {
            std::string chosen;
            FileChoiceStart start{folder, "", language_of(w)};
            if (choose_file(file_purpose_tape, start, chosen, &w) == 0) path = chosen;
        }
        if (!path) continue; // cancelled the chooser: ask again
        saved = w.link.tape_save_as(*path);
        if (saved.ok && w.link.settings) {
            // The settings name the tape where it now is.
            if (w.link.before_settings_write) w.link.before_settings_write();
            settings_write(*w.link.settings, w.folder);
        }
    }
}

void shutdown(MainWindow& w) {
    w.tick_timer.stop();
    if (w.link.before_settings_write) w.link.before_settings_write();
    if (w.link.settings) {
        SettingsWriteResult written = settings_write(*w.link.settings, w.folder);
        if (!written.ok) {
            bool french = language_of(w) == 0;
            box(w, plain_box(std::string(message(language_of(w), message_warning_caption)),
                             (french ? "Les paramètres n'ont pas pu être enregistrés dans le "
                                       "fichier\n"
                                     : "The settings could not be saved to the file\n") +
                                 settings_file_path(w.folder) + "\n" +
                                 std::strerror(written.error_number),
                             BoxIcon::warning));
        }
    }
    if (w.link.settings) extra_settings_write(w.link.settings->extra, w.folder);
    if (!w.link.tape_write_back) return;
    save_tape_elsewhere(w, w.link.tape_write_back());
}

} // namespace

MainWindow::MainWindow() {
    setObjectName("kelvane");
    screen = new ScreenWidget(this);
    setCentralWidget(screen);
    status = new StatusBar(this);
    setStatusBar(status);
    build_menus(*this);
    tick_timer.setTimerType(Qt::PreciseTimer);
    tick_timer.setInterval(78);
    connect(&tick_timer, &QTimer::timeout, this, [this] { main_window_tick(*this); });
    screen->on_key_press = [this](QKeyEvent* e) {
        HostKey k = host_key(e);
        modifier_key_event(modifiers, k, true);
        main_window_key_press(*this, k);
    };
    screen->on_key_release = [this](QKeyEvent* e) {
        // A held key repeats as release and press pairs: only the last release counts.
        if (!e->isAutoRepeat()) modifier_key_event(modifiers, host_key(e), false);
    };
    screen->on_focus_out = [this] { modifier_reset(modifiers); };
}

MainWindow::~MainWindow() {
    tick_timer.stop();
    if (qt_french) QCoreApplication::removeTranslator(qt_french.get());
    for (QWidget* dialog :
         {debugger_window.data(), tape_window.data(), keyboard_window.data(), help_window.data()})
        delete dialog;
}

QString main_window_message(const MainWindow& w, int index) {
    return q(message(language_of(w), index));
}

MessageFn main_window_messages(const MainWindow& w) {
    return [&w](int index) { return main_window_message(w, index); };
}

void main_window_start(MainWindow& w, const std::string& folder) {
    w.folder = folder;
    w.version = version_string();
    w.first_run = !settings_init(*w.link.settings, w.folder);
    if (w.first_run) show_about_box(nullptr, main_window_messages(w), q(w.version));
    if (w.link.settings_loaded) w.link.settings_loaded();
    main_window_follow_language(w);
    set_menu_texts(w);
    screen_set_pixels(*w.screen, w.link.pixels);
    size_window_from_zoom(w); // before showing, so that the window opens at its size
    w.show();
    size_window_from_zoom(w); // again with the menu bar's real height
    w.screen->setFocus();
    w.tick_timer.start();
    if (w.link.hard_reset) w.link.hard_reset();
    refresh_status_bar(w);
}

void main_window_follow_language(MainWindow& w) {
    int language = language_of(w);
    if (language == w.qt_texts_language) return;
    w.qt_texts_language = language;
    if (language == 0) {
        if (!w.qt_french) w.qt_french = std::make_unique<QTranslator>();
        if (w.qt_french->isEmpty())
            (void)w.qt_french->load("qtbase_fr",
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (!w.qt_french->isEmpty()) QCoreApplication::installTranslator(w.qt_french.get());
    } else if (w.qt_french) {
        QCoreApplication::removeTranslator(w.qt_french.get());
    }
}

void set_pause(MainWindow& w, int on) {
    if (w.debugger_window) return;
    if (w.link.set_pause)
        w.link.set_pause(on);
    else
        *w.link.paused = on == 1;
    w.actions.at(9020)->setChecked(*w.link.paused);
}

void post_warning(MainWindow& w, int index) {
    QCoreApplication::postEvent(&w, new WarningEvent(index));
}

void MainWindow::customEvent(QEvent* e) {
    if (e->type() == warning_event_type) show_warning(*this, static_cast<WarningEvent*>(e)->index);
}

void show_warning(MainWindow& w, int index) {
    if (!warning_begin(w.warning)) return;
    std::optional<IllegalOpcode> opcode;
    if (index == message_illegal_opcode && w.link.last_illegal_opcode)
        opcode = w.link.last_illegal_opcode();
    box(w, warning_box(language_of(w), index, opcode));
    refresh_status_bar(w);
    warning_end(w.warning);
}

void fatal_error(MainWindow& w, int index) {
    int error_number = errno;
    box(w, fatal_error_box(language_of(w), index, error_number));
    QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection);
}

bool confirm_box(MainWindow& w, int index) {
    bool was_paused = *w.link.paused;
    set_pause(w, 1);
    bool ok = box(w, confirm_box_text(language_of(w), index));
    set_pause(w, was_paused ? 1 : 0);
    return ok;
}

void show_clipboard_error(MainWindow& w) {
    box(w, clipboard_error_box(language_of(w)));
}

void refresh_status_bar(MainWindow& w) {
    if (w.full_screen || !w.link.status_texts) return;
    StatusBarTexts texts = w.link.status_texts();
    for (int i = 0; i < status_bar_parts; ++i) status_bar_set_part(*w.status, i, q(texts.parts[i]));
}

void present_frame(MainWindow& w) {
    screen_present(*w.screen);
}

void set_full_screen(MainWindow& w, int on) {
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
    const Settings& s = *w.link.settings;
    WindowMetrics m = main_window_metrics(w);
    int picture_width = window_size_from_zoom(m, s.zoom_width_percent, 0).width;
    // The menu bar wraps when the window is narrow: take its height at the new width.
    if (!w.menuBar()->isHidden()) {
        int h = w.menuBar()->heightForWidth(picture_width);
        m.top_height = h > 0 ? h : w.menuBar()->sizeHint().height();
    }
    if (!w.status->isHidden()) m.bottom_height = w.status->sizeHint().height();
    OuterSize size = window_size_from_zoom(m, s.zoom_width_percent, s.zoom_height_percent);
    if (w.isMaximized()) w.showNormal();
    w.resize(size.width, size.height);
}

void zoom_from_window(MainWindow& w) {
    Settings& s = *w.link.settings;
    WindowMetrics m = main_window_metrics(w);
    OuterSize size{w.width(), w.height()};
    s.zoom_width_percent = zoom_width_from_window(m, size);
    s.zoom_height_percent = zoom_height_from_window(m, size);
}

void quick_screenshot(MainWindow& w) {
    bool was_paused = *w.link.paused;
    set_pause(w, 1);
    int language = language_of(w);
    std::optional<std::string> path =
        w.link.free_screenshot_name ? w.link.free_screenshot_name(w.folder) : std::nullopt;
    MessageBoxText b;
    if (!path) {
        b = plain_box(std::string(message(language, 134)), std::string(message(language, 133)));
    } else if (w.link.write_bmp && w.link.write_bmp(*path)) {
        b = plain_box(std::string(message(language, 132)), *path);
    } else {
        int error_number = errno;
        b = plain_box(std::string(message(language, 134)),
                      *path + "\n" + std::strerror(error_number), BoxIcon::error);
    }
    if (!w.full_screen) box(w, b);
    set_pause(w, was_paused ? 1 : 0);
}

void screenshot_to_file(MainWindow& w) {
    FileChoiceStart start{w.folder, "kelvane.bmp", language_of(w)};
    std::string path;
    if (choose_file(file_purpose_screenshot, start, path) != 0) return;
    int language = language_of(w);
    if (w.link.write_bmp && w.link.write_bmp(path)) {
        box(w, plain_box(std::string(message(language, 132)), path));
    } else {
        int error_number = errno;
        box(w, plain_box(std::string(message(language, 134)),
                         path + "\n" + std::strerror(error_number), BoxIcon::error));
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
    if (raise_if_open(w.tape_window) || !w.link.tape) return;
    TapeWindowHooks hooks;
    hooks.changed = [&w] { refresh_status_bar(w); };
    hooks.closed = [&w] { w.tape_window = nullptr; };
    hooks.show_box = box_fn(w);
    auto* t = new TapeWindow(&w, *w.link.tape, *w.link.settings, std::move(hooks));
    w.tape_window = t;
    tape_window_refresh_counter(*t);
    tape_window_refresh_file_list(*t);
    tape_window_refresh_protection(*t);
    t->show();
}

void main_window_refresh_tape(MainWindow& w, TapeView view) {
    auto* t = qobject_cast<TapeWindow*>(w.tape_window.data());
    if (!t) return;
    switch (view) {
    case TapeView::counter: tape_window_refresh_counter(*t); break;
    case TapeView::file_list: tape_window_refresh_file_list(*t); break;
    case TapeView::protection: tape_window_refresh_protection(*t); break;
    }
}

// While the keyboard simulation window is open, the Settings command is greyed.
void open_keyboard_window(MainWindow& w) {
    if (raise_if_open(w.keyboard_window) || !w.link.keyboard_simulation) return;
    KeyboardWindowHooks hooks;
    hooks.show_box = box_fn(w);
    hooks.closed = [&w] {
        w.keyboard_window = nullptr;
        w.actions.at(9101)->setEnabled(true);
    };
    auto* k =
        new KeyboardWindow(&w, *w.link.keyboard_simulation, *w.link.settings, std::move(hooks));
    w.keyboard_window = k;
    w.actions.at(9101)->setEnabled(false);
    k->show();
}

// The dialog pauses the machine as it opens, before the pause is given to it: from then on
// the machine's pause ignores every other request until the dialog closes.
void open_debugger(MainWindow& w) {
    if (raise_if_open(w.debugger_window) || !w.link.machine || !w.link.debugger) return;
    DebuggerHooks hooks;
    hooks.show_box = box_fn(w);
    hooks.closed = [&w] {
        w.debugger_window = nullptr;
        if (w.link.set_debugger_open) w.link.set_debugger_open(false);
    };
    auto* d = new DebuggerDialog(&w, *w.link.debugger, *w.link.machine, *w.link.settings,
                                 std::move(hooks));
    w.debugger_window = d;
    if (w.link.set_debugger_open) w.link.set_debugger_open(true);
    d->show();
}

void run_command(MainWindow& w, int id) {
    switch (id) {
    case 9001: open_tape_window(w); break;
    case 9010: screenshot_to_file(w); break;
    case 9013: open_keyboard_window(w); break;
    case 9020:
        set_pause(w, *w.link.paused ? 0 : 1);
        w.actions.at(9020)->setChecked(*w.link.paused);
        break;
    case 9021:
        if (w.link.program_reset) w.link.program_reset();
        break;
    case 9022:
        main_window_forget_keys(w);
        if (w.link.hard_reset) w.link.hard_reset();
        break;
    case 9099: QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection); break;
    case 9101:
        if (!w.keyboard_window) open_options(w);
        break;
    case 9201: open_debugger(w); break;
    case 9301: show_about_box(&w, main_window_messages(w), q(w.version)); break;
    case 9302:
    case 9303:
        w.help_page = id == 9302 ? 0 : 1;
        open_help(w);
        break;
    default: break;
    }
}

namespace {

// The machine runs in this tick (or would, for a key typed now): not paused, not typing a text.
bool machine_runs(const MainWindow& w) {
    if (w.link.paused && *w.link.paused) return false;
    const KeyboardSimulation* k = w.link.keyboard_simulation;
    return !k || k->state == KeyboardSimulationState::idle;
}

void deliver_key(MainWindow& w, int vk, int state) {
    if (w.link.press_key) w.link.press_key(vk, state);
    if (w.link.key_code && w.link.key_code(vk, state) != 0) w.key_unread = true;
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
    if (w.key_unread || !w.pending_keys.empty()) {
        bool gives_code = !w.link.key_code || w.link.key_code(vk, state) != 0;
        if (gives_code && !auto_repeat && w.pending_keys.size() < max_pending_keys)
            w.pending_keys.emplace_back(vk, state);
        return;
    }
    deliver_key(w, vk, state);
}

} // namespace

void main_window_tick(MainWindow& w) {
    ++w.tick_count;
    bool runs = machine_runs(w);
    if (w.link.tick) w.link.tick();
    if (!runs) return;
    // The machine has had its chance to read the key: the next one goes in for the next tick.
    w.key_unread = false;
    if (!w.pending_keys.empty()) {
        auto [vk, state] = w.pending_keys.front();
        w.pending_keys.pop_front();
        deliver_key(w, vk, state);
    }
}

void main_window_forget_keys(MainWindow& w) {
    w.pending_keys.clear();
    w.key_unread = false;
}

void main_window_key_press(MainWindow& w, const HostKey& key) {
    TranslatedKey t = translate_key(key, w.modifiers, w.link.key_code);
    if (!t.deliver) return;
    switch (t.vk) {
    case vk_pause: set_pause(w, *w.link.paused ? 0 : 1); return;
    case vk_prior: set_full_screen(w, 1); return;
    case vk_next: set_full_screen(w, 0); return;
    case vk_f9: run_command(w, 9201); return;
    case vk_f12: quick_screenshot(w); return;
    case vk_scroll:
        if (w.link.clear_and_present) w.link.clear_and_present();
        w.screen->repaint();
        main_window_forget_keys(w);
        if (w.link.hard_reset) w.link.hard_reset();
        return;
    default: machine_key(w, t.vk, t.state, key.auto_repeat);
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    shutdown(*this);
    e->accept();
}
