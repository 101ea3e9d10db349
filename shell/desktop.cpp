/*
 * Adds the desktop features around the emulated machine: recent tapes, the Edit menu, file drops,
 * typing of texts, binary loads and the command line's options. They share the DesktopState that
 * desktop_init creates. The launch options go through stages: desktop_take_command_line stores
 * them, desktop_settings_read lays them over the settings, desktop_started acts on them, and
 * desktop_before_settings_write takes them out again. Menus, drops and the command line end in the
 * same mount, type and load functions. desktop_tick keeps the title, status bar and recent list in
 * step with the machine.
 */
#include "shell/desktop.h"

#include "core/machine.h"
#include "display/screen_accessible.h"
#include "display/screen_image.h"
#include "display/screen_text.h"
#include "display/screen_widget.h"
#include "peripherals/keyboard_dialog.h"
#include "peripherals/keyboard_simulation.h"
#include "peripherals/tape.h"
#include "peripherals/text_typing.h"
#include "shell/main_window.h"
#include "shell/state_commands.h"
#include "shell/status_bar.h"
#include "shell/system.h"
#include "shell/tick_pacing.h"
#include "video/frame_buffer.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

int language_of(const MainWindow& w) {
    return w.sys.settings.language;
}

QString text_of(const MainWindow& w, Message index) {
    return main_window_message(w, index);
}

std::string std_message(const MainWindow& w, Message index) {
    return std::string(message(language_of(w), index));
}

bool ask(MainWindow& w, const MessageBoxText& b) {
    main_window_follow_language(w);
    return show_box_with(w.show_box, b);
}

void tell(MainWindow& w, const std::string& text) {
    MessageBoxText b;
    b.caption = std_message(w, Message::warning_caption);
    b.text = text;
    b.icon = BoxIcon::warning;
    ask(w, b);
}

// Fills the first %i only, so a text with two is passed through twice: "%i / %i" with 5 gives "5 /
// %i", then with 80 "5 / 80". A text without %i comes back unchanged.
std::string with_number(std::string text, int64_t n) {
    size_t at = text.find("%i");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(n));
    return text;
}

std::string absolute(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

void fill_recent_menu(MainWindow& w) {
    QMenu* menu = w.desktop->recent_menu;
    menu->clear();
    int n = 0;
    for (const std::string& path : w.sys.settings.extra.recent_tapes) {
        QFileInfo info(QString::fromStdString(path));
        // The two names go in with one arg() call, so a %2 or %3 inside a file name is not taken
        // for a place marker.
        QString label = QString("&%1  %2  (%3)").arg(++n).arg(info.fileName(), info.path());
        QAction* a = menu->addAction(label);
        a->setEnabled(info.isFile());
        a->setData(QString::fromStdString(path));
        // path is copied into the lambda, since the loop variable refers into recent_tapes, which
        // later mounts can change.
        QObject::connect(a, &QAction::triggered, &w, [&w, path] { desktop_mount_tape(w, path); });
    }
    menu->setEnabled(n > 0);
}

// Called on every tick, so it returns early unless the mounted tape differs from last_tape.
// Unmounting leaves last_tape as it is: the same tape put straight back is not added again, but it
// is after another tape has been in between.
void remember_mounted_tape(MainWindow& w) {
    if (!w.desktop) return;
    const Tape& t = w.sys.tape;
    std::string path = t.mounted && !t.name.empty() ? tape_path(t) : std::string();
    if (path.empty() || path == w.desktop->last_tape) return;
    w.desktop->last_tape = path;
    recent_tapes_add(w.sys.settings.extra.recent_tapes, absolute(path));
    fill_recent_menu(w);
}

// Drops on the main window: files of the kinds it opens.
class DropFilter : public QObject {
  public:
    explicit DropFilter(MainWindow& w) : QObject(&w), window(w) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // Drag-enter and drag-move events derive from QDropEvent, so this cast fits both.
            auto* d = static_cast<QDropEvent*>(e);
            // Only the presence of a local file counts here; its kind is judged after the drop, in
            // desktop_open_files, which can show a message.
            if (openable(d->mimeData())) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            QStringList paths;
            for (const QUrl& url : d->mimeData()->urls())
                if (url.isLocalFile()) paths << url.toLocalFile();
            if (!paths.isEmpty()) {
                d->acceptProposedAction();
                // After the drop has returned to the window system: boxes may follow.
                QMetaObject::invokeMethod(
                    &window, [w = &window, paths] { desktop_open_files(*w, paths); },
                    Qt::QueuedConnection);
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    static bool openable(const QMimeData* data) {
        if (!data || !data->hasUrls()) return false;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) return true;
        return false;
    }
    MainWindow& window;
};

} // namespace

// Needs the window's File menu, actions, status bar and screen to exist. The menus and actions
// added here start without text; desktop_set_texts fills them in and can run again for another
// language.
void desktop_init(MainWindow& w) {
    w.desktop = std::make_unique<DesktopState>();
    DesktopState& d = *w.desktop;
    QMenuBar* bar = w.menuBar();

    d.recent_menu = new QMenu(&w);
    d.recent_menu->setObjectName("recent_tapes");
    // Right after Tape...: the entry after it is the separator.
    QList<QAction*> file_actions = w.file_menu->actions();
    int tape_at = int(file_actions.indexOf(w.actions.at(MenuCommand::tape)));
    // When Tape... is the last entry, before is null and insertMenu appends.
    QAction* before = tape_at + 1 < file_actions.size() ? file_actions[tape_at + 1] : nullptr;
    w.file_menu->insertMenu(before, d.recent_menu);
    QObject::connect(d.recent_menu, &QMenu::aboutToShow, &w, [&w] { fill_recent_menu(w); });

    d.edit_menu = new QMenu(&w);
    d.edit_menu->setObjectName("edit_menu");
    bar->insertMenu(w.actions.at(MenuCommand::settings), d.edit_menu);
    auto add = [&w, &d](const char* name, const char* keys, std::function<void()> act) {
        QAction* a = d.edit_menu->addAction(QString());
        a->setObjectName(name);
        a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        a->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(a, &QAction::triggered, &w, std::move(act));
        return a;
    };
    d.paste = add("paste", "Ctrl+Shift+V", [&w] { desktop_paste(w); });
    d.edit_menu->addSeparator();
    d.copy_text = add("copy_text", "Ctrl+Shift+C",
                      [&w] { QGuiApplication::clipboard()->setText(desktop_screen_text(w)); });
    d.copy_picture = add("copy_picture", "Ctrl+Shift+P", [&w] {
        QGuiApplication::clipboard()->setImage(desktop_screen_picture(w));
    });
    d.edit_menu->addSeparator();
    d.stop_typing = add("stop_typing", "Ctrl+Shift+X", [&w] { desktop_stop_typing(w); });
    d.stop_typing->setEnabled(false);

    d.stop_button = new QPushButton(w.status);
    d.stop_button->setObjectName("stop_typing_button");
    d.stop_button->setFocusPolicy(Qt::NoFocus); // the keyboard stays with the machine
    d.stop_button->setFlat(true);
    d.stop_button->hide();
    w.status->addPermanentWidget(d.stop_button);
    QObject::connect(d.stop_button, &QPushButton::clicked, &w, [&w] { desktop_stop_typing(w); });

    // The screen for screen readers: its text and the cursor.
    ScreenTextSource source;
    // lines and cursor_cell both read the window at the time of the call, so the answers follow
    // the running machine; no text is stored here.
    source.lines = [&w] {
        ScreenText text = screen_read(w.sys.frame, w.sys.terminal);
        QStringList out;
        for (int n = 0; n < screen_lines; ++n) {
            std::u32string line = screen_line_chars(text, n);
            out << QString::fromUcs4(line.data(), qsizetype(line.size()));
        }
        return out;
    };
    source.cursor_cell = [&w] { return w.sys.terminal.cursor_cell; };
    screen_accessible_attach(*w.screen, std::move(source));

    w.setAcceptDrops(true);
    d.drop_filter = new DropFilter(w);
    w.installEventFilter(d.drop_filter);

    // Held in the state as a function, so it can be replaced. Cancelling and a text that is no
    // address both give none, and then desktop_open_files loads nothing.
    d.ask_load_address = [&w](const QString& file) -> std::optional<uint16_t> {
        bool ok = false;
        QString text =
            QInputDialog::getText(&w, QFileInfo(file).fileName(), text_of(w, Message::load_address),
                                  QLineEdit::Normal, QString(), &ok);
        if (!ok) return std::nullopt;
        return parse_load_address(text.trimmed().toStdString());
    };
}

void desktop_set_texts(MainWindow& w) {
    DesktopState& d = *w.desktop;
    int language = language_of(w);
    // The plain title is kept because desktop_refresh builds the shown one from it, with or
    // without the pause mark.
    d.title = ui_string(window_title(language, w.version));
    d.recent_menu->setTitle(text_of(w, Message::menu_recent_tapes));
    d.edit_menu->setTitle(text_of(w, Message::menu_edit));
    d.paste->setText(text_of(w, Message::menu_paste));
    d.copy_text->setText(text_of(w, Message::menu_copy_text));
    d.copy_picture->setText(text_of(w, Message::menu_copy_picture));
    d.stop_typing->setText(text_of(w, Message::typing_stop));
    d.stop_button->setText(text_of(w, Message::typing_stop));
    desktop_refresh(w);
}

// Only stores the options. Paths become absolute now, so a later change of folder does not matter
// and desktop_before_settings_write can compare the tape's path as text.
void desktop_take_command_line(MainWindow& w, const LaunchOptions& options) {
    w.desktop->launch = options;
    LaunchOptions& o = w.desktop->launch;
    if (!o.tape.empty()) o.tape = absolute(o.tape);
    if (!o.listing.empty()) o.listing = absolute(o.listing);
    if (!o.binary.empty()) o.binary = absolute(o.binary);
}

void desktop_settings_read(MainWindow& w) {
    DesktopState& d = *w.desktop;
    Settings& s = w.sys.settings;
    // The copy must come before the overlay: it is what desktop_before_settings_write restores
    // from.
    d.from_files = s;
    const LaunchOptions& o = d.launch;
    if (o.basic_variant) s.basic_variant = *o.basic_variant;
    if (o.ram_option) s.ram_option = *o.ram_option;
    if (o.cpu_khz) s.cpu_khz = *o.cpu_khz;
}

void desktop_started(MainWindow& w) {
    DesktopState& d = *w.desktop;
    remember_mounted_tape(w);
    const LaunchOptions& o = d.launch;
    if (!o.tape.empty()) desktop_mount_tape(w, o.tape);
    if (!o.listing.empty()) desktop_type_file(w, o.listing);
    if (!o.binary.empty()) {
        d.pending_binary = o.binary;
        d.pending_address = o.load_address;
        d.pending_ticks = 0;
    }
    fill_recent_menu(w);
    desktop_update_screen_fit(w);
    desktop_refresh(w);
}

void desktop_tick(MainWindow& w) {
    if (!w.desktop) return;
    DesktopState& d = *w.desktop;
    remember_mounted_tape(w);
    screen_accessible_update(*w.screen);
    if (!d.pending_binary.empty()) {
        bool typing = w.sys.keyboard_simulation.state != KeyboardSimulationState::idle;
        // Typing goes first. After that the load waits for the key loop, or for binary_wait_ticks
        // ticks if the machine does not get there; the count stands still while typing, as &&
        // stops before it.
        if (!typing &&
            (machine_in_key_loop(w.sys.machine) || ++d.pending_ticks >= binary_wait_ticks)) {
            std::string path = d.pending_binary;
            // Emptied before the load, so that a tick arriving while an error box is open does not
            // start the same load again.
            d.pending_binary.clear();
            desktop_load_binary(w, path, d.pending_address);
        }
    }
    desktop_refresh(w);
}

bool desktop_waits_to_load(const MainWindow& w) {
    return w.desktop && !w.desktop->pending_binary.empty();
}

// Runs on each tick, so the title, status part and button are touched only when they differ from
// what is shown.
void desktop_refresh(MainWindow& w) {
    if (!w.desktop) return;
    DesktopState& d = *w.desktop;
    bool paused = w.sys.paused;
    TypingProgress p = typing_progress(w.sys.keyboard_simulation);

    QString title = paused ? d.title + " - " + text_of(w, Message::paused) : d.title;
    if (!d.title.isEmpty() && w.windowTitle() != title) w.setWindowTitle(title);

    QString part;
    if (p.active) {
        std::string t = with_number(std_message(w, Message::typing_progress), int64_t(p.typed));
        part = ui_string(with_number(t, int64_t(p.total)));
    } else if (paused) {
        part = text_of(w, Message::paused);
    }
    // Then the speed and the recording mark, when there are any (shell/state_commands.h).
    if (std::string more = state_commands_status(w); !more.empty())
        part = part.isEmpty() ? ui_string(more) : part + "  " + ui_string(more);
    // In full screen the part is left as it was; the first refresh afterwards sees the difference
    // and catches up.
    if (!w.full_screen && w.status->parts[3] != part) status_bar_set_part(*w.status, 3, part);
    // isVisibleTo ignores whether the bar itself is hidden, so a hidden bar does not make the
    // button look out of date.
    if (d.stop_button->isVisibleTo(w.status) != p.active) d.stop_button->setVisible(p.active);
    d.stop_typing->setEnabled(p.active);
}

void desktop_update_screen_fit(MainWindow& w) {
    if (!w.desktop) return;
    const Settings& s = w.sys.settings;
    ScreenWidget& screen = *w.screen;
    int zw = std::max(1, s.zoom_width_percent), zh = std::max(1, s.zoom_height_percent);
    // Width over height, with each picture line counted twice as high. Equal zooms cancel out: 100
    // by 100 and 150 by 150 both give W / 2H, while 200 by 100 gives W / H. The lower limit of 1
    // above keeps a zoom of 0 from dividing by zero.
    screen.shape = (zw * double(screen_picture_width)) / (zh * 2.0 * screen_picture_height);
    if (w.full_screen) {
        screen.fit = s.extra.full_screen_stretch ? ScreenFit::fill : ScreenFit::whole_factor;
        screen.border_colour = 0;
    } else {
        screen.fit = ScreenFit::keep_shape;
        screen.border_colour = background_colour;
    }
    screen.update();
}

// Changes the live settings, not a copy. With 1000 kHz in the files and --khz 2000, a value still
// at 2000 goes back to 1000, while 1500 chosen in the program is kept.
void desktop_before_settings_write(MainWindow& w) {
    if (!w.desktop) return;
    remember_mounted_tape(w);
    const DesktopState& d = *w.desktop;
    Settings& s = w.sys.settings;
    const Settings& f = d.from_files;
    const LaunchOptions& o = d.launch;
    // What the command line set and the user left alone goes back to the files' value.
    if (o.basic_variant && s.basic_variant == *o.basic_variant) s.basic_variant = f.basic_variant;
    if (o.ram_option && s.ram_option == *o.ram_option) s.ram_option = f.ram_option;
    if (o.cpu_khz && s.cpu_khz == *o.cpu_khz) s.cpu_khz = f.cpu_khz;
    // Folder and name are restored together, and only if the tape in the settings is still the one
    // from the command line.
    if (!o.tape.empty() && absolute(s.tape_folder + s.tape_name) == o.tape) {
        s.tape_folder = f.tape_folder;
        s.tape_name = f.tape_name;
    }
}

// Takes one file of each kind, the first in the list, and leaves out the rest. Unknown files are
// named in a box only when nothing else can be opened.
void desktop_open_files(MainWindow& w, const QStringList& paths) {
    std::string tape, listing, binary;
    QStringList unknown;
    for (const QString& p : paths) {
        std::string path = p.toStdString();
        switch (file_kind_of(path)) {
        case FileKind::tape:
            if (tape.empty()) tape = path;
            break;
        case FileKind::listing:
            if (listing.empty()) listing = path;
            break;
        case FileKind::binary:
            if (binary.empty()) binary = path;
            break;
        case FileKind::unknown: unknown << p; break;
        }
    }
    if (tape.empty() && listing.empty() && binary.empty()) {
        if (!unknown.isEmpty())
            tell(w, message_with(std_message(w, Message::unknown_file),
                                 unknown.join("\n").toStdString()));
        return;
    }
    if (!tape.empty()) desktop_mount_tape(w, tape);
    if (!binary.empty() && w.desktop->ask_load_address) {
        if (std::optional<uint16_t> address =
                w.desktop->ask_load_address(QString::fromStdString(binary)))
            desktop_load_binary(w, binary, *address);
    }
    // The listing comes last: typing only starts here and goes on afterwards, while mounting and
    // loading finish within their calls.
    if (!listing.empty()) desktop_type_file(w, listing);
}

bool desktop_mount_tape(MainWindow& w, const std::string& path) {
    TapeReport r = tape_mount_file(w.sys.tape, w.sys.settings, absolute(path));
    remember_mounted_tape(w);
    refresh_status_bar(w);
    // Only a failed save of the previous tape gets a box here; other failures show in the return
    // value alone.
    if (r.result == TapeResult::write_back_failed) {
        tell(w, std::string(w.sys.settings.language == 0
                                ? "La cassette en place n'a pas pu être enregistrée :\n"
                                : "The tape in place could not be saved:\n") +
                    r.path + "\n" + std::strerror(r.error_number));
    }
    return r.result == TapeResult::done;
}

bool desktop_type_text(MainWindow& w, const std::string& bytes) {
    KeyboardSimulation* sim = &w.sys.keyboard_simulation;
    if (bytes.empty()) return false;
    if (bytes.size() > typing_confirm_bytes) {
        MessageBoxText b = confirm_box_text(language_of(w), Message::typing_large);
        b.text = with_number(b.text, int64_t(bytes.size()));
        if (!ask(w, b)) return false;
    }
    keyboard_simulation_start_text(*sim, bytes);
    desktop_refresh(w);
    return sim->state != KeyboardSimulationState::idle;
}

bool desktop_type_file(MainWindow& w, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened sets the fail bit without the end-of-file bit. An empty file
    // gets no message, just false below.
    if (!in && !in.eof()) {
        tell(w, message_with(std_message(w, Message::unreadable_file), path));
        return false;
    }
    // A file's zero bytes are typed as spaces, as the keyboard simulation does for files.
    for (char& c : bytes)
        if (c == '\0') c = ' ';
    if (bytes.empty()) return false;
    return desktop_type_text(w, bytes);
}

bool desktop_load_binary(MainWindow& w, const std::string& path, uint16_t address) {
    QFileInfo info(QString::fromStdString(path));
    std::ifstream in(path, std::ios::binary);
    // 0x10000 bytes fill the 16-bit address space exactly; a longer file would write over its own
    // start.
    if (!info.isFile() || !in || info.size() > 0x10000) {
        std::string reason = info.size() > 0x10000 ? "> 64 KB" : std::strerror(errno);
        tell(w, message_with(std_message(w, Message::unreadable_file), path) + "\n" + reason);
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char c : bytes) {
        mem_write(w.sys.machine, address, uint8_t(c));
        // Wraps at the top: three bytes loaded at fffe go to fffe, ffff and 0000.
        address = uint16_t(address + 1);
    }
    present_frame(w);
    return true;
}

// The clipboard's text takes the same path as a file's once turned into bytes, so a large paste is
// confirmed as well.
void desktop_paste(MainWindow& w) {
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    if (!offered || !offered->hasText()) return;
    desktop_type_text(w, keyboard_text_bytes(offered->text()));
}

// The refresh shows the new typing state at once instead of at the next tick.
void desktop_stop_typing(MainWindow& w) {
    typing_stop_at_line_end(w.sys.keyboard_simulation);
    desktop_refresh(w);
}

// Built on the same screen_read as the lines given to screen readers, here as one UTF-8 text.
QString desktop_screen_text(const MainWindow& w) {
    return QString::fromStdString(screen_text_utf8(screen_read(w.sys.frame, w.sys.terminal)));
}

QImage desktop_screen_picture(const MainWindow& w) {
    return screen_picture_image(w.sys.frame);
}
