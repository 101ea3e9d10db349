// Machine states, replays, rewind and warp in the main window.
#include "shell/state_commands.h"

#include "core/state_format.h"
#include "shell/main_window.h"
#include "shell/system.h"
#include "shell/system_state.h"
#include "shell/ui_text.h"
#include "video/terminal_state.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProxyStyle>

#include <chrono>
#include <memory>

namespace {

// The option is kept in the settings' ini document under this section and key, with no copy in
// StateCommands. The menu writes it there and the tick reads it there, so a change takes effect at
// the next tick.
constexpr const char* warp_section = "speed";
constexpr const char* warp_while_typing_key = "warp_while_typing";

// The program's own texts for these commands, French then English (settings language 0, 1).
struct Text {
    const char* fr;
    const char* en;
};

// Here 0 is French and any other value English, while message() takes 1 as English and the rest as
// French; the two agree for 0 and 1.
QString tr_text(const MainWindow& w, Text t) {
    return ui_string(w.sys.settings.language == 0 ? t.fr : t.en);
}
std::string str(const MainWindow& w, Text t) {
    return w.sys.settings.language == 0 ? t.fr : t.en;
}

const Text t_save{"Enregistrer l'état...", "Save state..."};
const Text t_load{"Charger un état...", "Load state..."};
const Text t_quick_save{"Enregistrement rapide", "Quick save"};
const Text t_quick_load{"Chargement rapide", "Quick load"};
const Text t_slot{"Emplacement", "Slot"};
const Text t_empty{"vide", "empty"};
const Text t_rewind{"Revenir d'une seconde", "Rewind one second"};
const Text t_warp{"Vitesse maximale", "Warp"};
const Text t_warp_typing{"Vitesse maximale pendant la frappe", "Warp while typing"};
const Text t_record{"Enregistrer les entrées...", "Record input..."};
const Text t_stop{"Arrêter l'enregistrement des entrées", "Stop recording input"};
const Text t_play{"Rejouer...", "Play back..."};
const Text t_caption{"État de la machine", "Machine state"};
const Text t_state_filter{"États de machine (*.kvs)", "Machine states (*.kvs)"};
const Text t_replay_filter{"Enregistrements d'entrées (*.kvr)", "Input recordings (*.kvr)"};
const Text t_no_older{"Pas d'état plus ancien à retrouver.",
                      "There is no older state to go back to."};
const Text t_slot_empty{"Cet emplacement est vide.", "This slot is empty."};
// state_play_back joins this text, the count and t_points, so the spaces at their inner ends
// matter: "The recording played back identically: 12 points checked."
const Text t_played{"L'enregistrement a été rejoué à l'identique : ",
                    "The recording played back identically: "};
const Text t_points{" points vérifiés.", " points checked."};

MessageBoxText box_text(const MainWindow& w, std::string text, BoxIcon icon) {
    MessageBoxText b;
    b.caption = str(w, t_caption);
    b.text = std::move(text);
    b.icon = icon;
    return b;
}

void tell(MainWindow& w, std::string text, BoxIcon icon = BoxIcon::warning) {
    MessageBoxText b = box_text(w, std::move(text), icon);
    // A show_box function set on the window gets the box in place of the real dialog.
    if (w.show_box)
        w.show_box(b);
    else
        show_message_box(b);
}

// Brings the window into line with a system whose state was just replaced, since the picture and
// the status bar still show the one before it. Loading, rewinding and playing back all come
// through here.
void after_restore(MainWindow& w) {
    main_window_forget_keys(w);
    present_frame(w);
    refresh_status_bar(w);
}

// Loads `bytes`; a refusal or a warning is told. True when loaded.
bool load_bytes(StateCommands& c, const std::vector<uint8_t>& bytes) {
    StateLoadResult r = system_load_state(c.w.sys, bytes);
    if (!r.loaded) {
        tell(c.w, r.error);
        return false;
    }
    // The window is brought up to date before the warning is told, so the restored screen is
    // already there when the box opens.
    after_restore(c.w);
    if (!r.warning.empty()) tell(c.w, r.warning);
    return true;
}

// Tells the failure itself, so callers may ignore the result.
bool write_state(StateCommands& c, const std::string& path) {
    std::string error;
    if (state_write_file(path, system_save_state(c.w.sys), error)) return true;
    tell(c.w, error, BoxIcon::error);
    return false;
}

std::optional<std::string> ask_file(StateCommands& c, bool save, bool replay) {
    // A choose_file function replaces the dialog, and its answer is returned as it is, without an
    // extension being added.
    if (c.choose_file) return c.choose_file(save, replay);
    QString filter = tr_text(c.w, replay ? t_replay_filter : t_state_filter);
    QString start = ui_string(c.w.folder);
    QString path = save ? QFileDialog::getSaveFileName(&c.w, QString(), start, filter)
                        : QFileDialog::getOpenFileName(&c.w, QString(), start, filter);
    // Qt returns an empty path when the dialog is cancelled; callers then stop without a message.
    if (path.isEmpty()) return std::nullopt;
    std::string out = path.toStdString();
    const char* ext = replay ? replay_file_extension : state_file_extension;
    // Only a save gets the extension, and only when the name has no suffix: a replay saved as
    // "run" becomes "run.kvr", while "run.2" is kept, because Qt takes "2" as its suffix.
    if (save && QFileInfo(path).suffix().isEmpty()) out += ext;
    return out;
}

// A small picture of the screen a state shows, drawn from its terminal section.
QIcon slot_picture(const std::vector<uint8_t>& bytes) {
    // Whatever fails on the way, the result is an empty icon, so a slot with an unreadable state
    // just has no picture. The state is drawn into a local terminal and frame buffer; the running
    // machine is not touched.
    StateFile f = state_file_parse(bytes);
    const StateSection* term =
        f.error == StateFileError::none ? state_find_section(f, "TERM") : nullptr;
    if (!term) return {};
    std::string why;
    std::optional<TerminalImage> image = terminal_state_decode(term->payload, why);
    if (!image) return {};
    auto fb = std::make_unique<FrameBuffer>();
    TerminalState t;
    terminal_state_apply(t, *fb, *image);
    // This QImage borrows the pixels of the frame buffer, at 4 bytes each, so the buffer must
    // outlive it. The copy below has pixels of its own.
    QImage picture(reinterpret_cast<const uchar*>(frame_pixels_read(*fb)), frame_width,
                   frame_height, frame_width * 4, QImage::Format_RGB32);
    // Cuts out the text area with a border of 4 pixels on each side, hence the 8 added to the
    // width and to the height.
    QImage text = picture.copy(text_left - 4, text_top - 4, screen_columns * cell_width + 8,
                               screen_lines * line_height + 8);
    return QIcon(
        QPixmap::fromImage(text.scaled(128, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void refresh_slot_menu(StateCommands& c, QMenu* menu) {
    const QList<QAction*> actions = menu->actions();
    for (int slot = 1; slot <= quick_slots && slot <= actions.size(); ++slot) {
        // Slot n is the action at n - 1, so the slot actions must come first in the menu and in
        // order. Anything inserted before them would take the label of slot 1.
        QAction* a = actions[slot - 1];
        std::string path = quick_slot_path(c.w, slot);
        QFileInfo info(ui_string(path));
        QString label = tr_text(c.w, t_slot) + " " + QString::number(slot) + " - ";
        if (!info.exists()) {
            a->setText(label + tr_text(c.w, t_empty));
            a->setIcon(QIcon());
            continue;
        }
        a->setText(label + info.lastModified().toString("yyyy-MM-dd HH:mm:ss"));
        std::string error;
        // The whole file is read for its picture at each refresh. One that cannot be read keeps
        // its date and shows no picture, and the error is not told, since the user has not asked
        // for that slot.
        std::optional<std::vector<uint8_t>> bytes = state_read_file(path, error);
        a->setIcon(bytes ? slot_picture(*bytes) : QIcon());
    }
}

// The slot menus show their pictures larger than the usual menu icons (96 pixels wide: the
// screen is wide and flat).
class SlotMenuStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) return 96;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QAction* add(StateCommands& c, QMenu* menu, Text text, QKeySequence key,
             void (*run)(StateCommands&)) {
    QAction* a = menu->addAction(tr_text(c.w, text));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    // Passing c as the context object ends the connection when c is destroyed, so the captured
    // reference is not used after that.
    QObject::connect(a, &QAction::triggered, &c, [&c, run] { run(c); });
    return a;
}

bool warp_while_typing(const MainWindow& w) {
    return ini_bool(w.sys.settings.extra.document, warp_section, warp_while_typing_key, false);
}

} // namespace

StateCommands::StateCommands(MainWindow& window) : QObject(&window), w(window) {
    // state_commands() searches for exactly this name. With another one it would find nothing, and
    // the ticks would run without warp, rewind or speed measurement.
    setObjectName("state_commands");
}

// Null until state_commands_add_menus has created the object. A failed search is not final, as the
// next call searches again, but callers have to allow for null.
StateCommands* state_commands(MainWindow& w) {
    // Looked up once: every tick asks (the window's children are many).
    if (!w.state_commands_object)
        w.state_commands_object =
            w.findChild<StateCommands*>("state_commands", Qt::FindDirectChildrenOnly);
    return static_cast<StateCommands*>(w.state_commands_object.data());
}

std::string quick_slot_path(const MainWindow& w, int slot) {
    // The folder is joined without a separator, so it must already end in one. Saving, loading and
    // the slot menus all take their path from here and so agree on the file.
    return w.folder + "kelvane-slot" + std::to_string(slot) + state_file_extension;
}

void state_commands_add_menus(MainWindow& w, QMenu* menu) {
    // The constructor makes the window its parent, so Qt deletes the object together with the
    // window.
    auto* c = new StateCommands(w);
    menu->addSeparator();
    c->save_action = add(*c, menu, t_save, QKeySequence(Qt::Key_F2), state_save_to_file);
    c->load_action = add(*c, menu, t_load, QKeySequence(Qt::Key_F3), state_load_from_file);
    c->quick_save_menu = menu->addMenu(tr_text(w, t_quick_save));
    c->quick_load_menu = menu->addMenu(tr_text(w, t_quick_load));
    for (QMenu* m : {c->quick_save_menu, c->quick_load_menu}) {
        auto* style = new SlotMenuStyle;
        // QWidget::setStyle does not take ownership. As a child of its menu, the style is deleted
        // with it.
        style->setParent(m);
        m->setStyle(style);
    }
    for (int slot = 1; slot <= quick_slots; ++slot) {
        // Qt numbers the function keys consecutively, so slot 3 gets F3. Shift saves and Ctrl
        // loads, which keeps the slots apart from the commands that use plain F2, F3 and F5 to F8.
        auto fkey = Qt::Key(Qt::Key_F1 + slot - 1);
        // The label stays empty here; refresh_slot_menu writes it once below and again each time
        // the menu is about to show, as the files may have changed meanwhile.
        QAction* s = c->quick_save_menu->addAction(QString());
        s->setShortcut(QKeySequence(Qt::SHIFT | fkey));
        QObject::connect(s, &QAction::triggered, c, [c, slot] { state_quick_save(*c, slot); });
        QAction* l = c->quick_load_menu->addAction(QString());
        l->setShortcut(QKeySequence(Qt::CTRL | fkey));
        QObject::connect(l, &QAction::triggered, c, [c, slot] { state_quick_load(*c, slot); });
        // The menus are not open when their keys are used: the actions belong to the window.
        w.addAction(s);
        w.addAction(l);
    }
    refresh_slot_menu(*c, c->quick_save_menu);
    refresh_slot_menu(*c, c->quick_load_menu);
    QObject::connect(c->quick_save_menu, &QMenu::aboutToShow, c,
                     [c] { refresh_slot_menu(*c, c->quick_save_menu); });
    QObject::connect(c->quick_load_menu, &QMenu::aboutToShow, c,
                     [c] { refresh_slot_menu(*c, c->quick_load_menu); });
    c->rewind_action = add(*c, menu, t_rewind, QKeySequence(Qt::Key_F5), state_rewind);
    c->warp_action = menu->addAction(tr_text(w, t_warp));
    c->warp_action->setCheckable(true);
    c->warp_action->setShortcut(QKeySequence(Qt::Key_F6));
    // QAction emits triggered when the user picks the item but not on setChecked, so
    // state_set_warp can set the tick mark without being called again.
    QObject::connect(c->warp_action, &QAction::triggered, c,
                     [c](bool on) { state_set_warp(*c, on); });
    c->warp_typing_action = menu->addAction(tr_text(w, t_warp_typing));
    c->warp_typing_action->setCheckable(true);
    c->warp_typing_action->setChecked(warp_while_typing(w));
    QObject::connect(c->warp_typing_action, &QAction::triggered, c, [c](bool on) {
        ini_set(c->w.sys.settings.extra.document, warp_section, warp_while_typing_key,
                on ? "true" : "false");
    });
    c->record_action = add(*c, menu, t_record, QKeySequence(Qt::Key_F7), state_toggle_recording);
    c->play_action = add(*c, menu, t_play, QKeySequence(Qt::Key_F8), state_play_back);
}

void state_save_to_file(StateCommands& c) {
    if (std::optional<std::string> path = ask_file(c, true, false)) write_state(c, *path);
}

void state_load_from_file(StateCommands& c) {
    std::optional<std::string> path = ask_file(c, false, false);
    if (!path) return;
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = state_read_file(*path, error);
    if (!bytes) {
        tell(c.w, error);
        return;
    }
    load_bytes(c, *bytes);
}

void state_quick_save(StateCommands& c, int slot) {
    write_state(c, quick_slot_path(c.w, slot));
}

void state_quick_load(StateCommands& c, int slot) {
    std::string path = quick_slot_path(c.w, slot);
    // An empty slot is told as plain information without an icon; a file that exists but cannot be
    // read goes on to the warning below.
    if (!QFileInfo::exists(ui_string(path))) {
        tell(c.w, str(c.w, t_slot_empty), BoxIcon::none);
        return;
    }
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = state_read_file(path, error);
    if (!bytes) {
        tell(c.w, error);
        return;
    }
    load_bytes(c, *bytes);
}

void state_rewind(StateCommands& c) {
    // Paused before the step back, so the machine does not run on from the restored point at once.
    // The pause stays when no older state is found.
    set_pause(c.w, 1);
    if (!rewind_step_back(c.rewind, c.w.sys)) {
        tell(c.w, str(c.w, t_no_older), BoxIcon::none);
        return;
    }
    after_restore(c.w);
}

void state_set_warp(StateCommands& c, bool on) {
    c.warp = on;
    // Warp can also be switched by a direct call, so the tick mark is set here and not left to the
    // menu.
    if (c.warp_action) c.warp_action->setChecked(on);
}

void state_toggle_recording(StateCommands& c) {
    System& s = c.w.sys;
    // The optional recorder doubles as the flag for a recording in progress: filled means this
    // call stops it, empty means it starts one.
    if (c.recorder) {
        // The system must let go of the recorder before it is destroyed below, or the next input
        // would add its event through a dangling pointer.
        s.recorder = nullptr;
        Replay replay = replay_record_finish(*c.recorder, s);
        c.recorder.reset();
        c.record_action->setText(tr_text(c.w, t_record));
        std::string error;
        if (!state_write_file(c.recording_path, replay_encode(replay), error))
            tell(c.w, error, BoxIcon::error);
        refresh_status_bar(c.w);
        return;
    }
    // The file is chosen at the start, so stopping needs no file dialog and
    // state_commands_shutdown can finish a recording by itself. Cancelling leaves everything as it
    // was.
    std::optional<std::string> path = ask_file(c, true, true);
    if (!path) return;
    c.recording_path = *path;
    c.recorder.emplace();
    replay_record_start(*c.recorder, s);
    // Attached after replay_record_start, so that no event gets in ahead of the start state. The
    // pointer leads into the optional, which must stay filled for as long as the system holds it.
    s.recorder = &*c.recorder;
    c.record_action->setText(tr_text(c.w, t_stop));
    refresh_status_bar(c.w);
}

void state_play_back(StateCommands& c) {
    if (c.recorder) state_toggle_recording(c); // a playback is not part of a recording
    std::optional<std::string> path = ask_file(c, false, true);
    if (!path) return;
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = state_read_file(*path, error);
    std::optional<Replay> replay;
    // Reading and decoding report into the same string, so the check below tells the reason of
    // whichever failed.
    if (bytes) replay = replay_decode(*bytes, error);
    if (!replay) {
        tell(c.w, error);
        return;
    }
    ReplayPlayResult r = replay_play(c.w.sys, *replay);
    // Done after a failure too: a playback that parted has already replaced the machine's state
    // and leaves it where it stopped.
    after_restore(c.w);
    if (!r.ok)
        tell(c.w, r.error);
    else
        tell(c.w, str(c.w, t_played) + std::to_string(r.events_checked) + str(c.w, t_points),
             BoxIcon::none);
}

void state_commands_tick(MainWindow& w) {
    StateCommands* c = state_commands(w);
    if (!c) {
        system_tick(w.sys);
        return;
    }
    bool typing = w.sys.keyboard_simulation.state != KeyboardSimulationState::idle;
    // Warp while typing counts just while the keyboard simulation is not idle, and the ini
    // document is looked up only in that case. The 60 milliseconds are handed to the warp tick in
    // place of a normal one.
    if (c->warp || (typing && warp_while_typing(w)))
        system_tick_warp(w.sys, std::chrono::milliseconds(60));
    else
        system_tick(w.sys);
    // Noted after the tick, so that the rewind history is offered the state the machine has just
    // reached.
    rewind_note(c->rewind, w.sys);
    // A tick_time still at the clock's epoch means that none was set, and the present time is
    // taken.
    auto now = w.tick_time == std::chrono::steady_clock::time_point{}
                   ? std::chrono::steady_clock::now()
                   : w.tick_time; // a tick run together with others: when it was due
    speed_meter_update(c->speed, w.sys, now);
}

void state_commands_shutdown(MainWindow& w) {
    StateCommands* c = state_commands(w);
    // With a recorder present the toggle can only stop, which adds the end event and writes the
    // file. The window and its system must still exist at this point.
    if (c && c->recorder) state_toggle_recording(*c);
}

std::string state_commands_status(MainWindow& w) {
    StateCommands* c = state_commands(w);
    if (!c) return "";
    std::string out;
    if (c->recorder) out = "REC";
    if (speed_worth_showing(c->speed)) {
        // Two spaces separate the parts when both are present, as in "REC  250 %"; with neither,
        // the result is empty.
        if (!out.empty()) out += "  ";
        out += std::to_string(c->speed.percent) + " %";
    }
    return out;
}
