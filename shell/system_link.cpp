// The desktop program's wiring: the main window's link to the System, and the System's host
// entries back to the window.
#include "display/screenshot.h"
#include "settings/choose_file.h"
#include "shell/main_window.h"
#include "shell/system.h"

#include <QAction>

#include <cerrno>
#include <cstring>

namespace {

// Treats each result except write_back_failed as a success. The path falls back to tape_path when
// the report carries none. The reason is filled in either case, so it tells something only when ok
// is false.
TapeSaveResult save_result(const Tape& t, const TapeReport& r) {
    TapeSaveResult out;
    out.ok = r.result != TapeResult::write_back_failed;
    out.path = r.path.empty() ? tape_path(t) : r.path;
    out.reason = std::strerror(r.error_number);
    return out;
}

// Undoes the conversion to void* made when wire_host stores &w in h.context; the cast is valid
// only while context holds a MainWindow.
MainWindow& win(void* context) {
    return *static_cast<MainWindow*>(context);
}

// The entries capture nothing and find the window through the context they are handed, so the
// window must stay alive as long as the System may call them.
void wire_host(MainWindow& w, System& s) {
    SystemHost& h = s.host;
    h.context = &w;
    h.present_frame = [](void* c) { present_frame(win(c)); };
    h.refresh_status_bar = [](void* c) { refresh_status_bar(win(c)); };
    h.post_warning = [](void* c, int index) { post_warning(win(c), index); };
    // QAction::setChecked can emit toggled but not triggered, so showing the new pause state does
    // not act like a click on the menu entry.
    h.pause_changed = [](void* c, bool paused) { win(c).actions.at(9020)->setChecked(paused); };
    h.refresh_tape_counter = [](void* c) { main_window_refresh_tape(win(c), TapeView::counter); };
    h.refresh_tape_list = [](void* c) { main_window_refresh_tape(win(c), TapeView::file_list); };
    h.refresh_tape_protection = [](void* c) {
        main_window_refresh_tape(win(c), TapeView::protection);
    };
    // Any nonzero answer from choose_file becomes nullopt. The language comes through
    // w.link.settings, so the link must have been made first.
    h.choose_tape_path = [](void* c, const std::string& folder) -> std::optional<std::string> {
        MainWindow& mw = win(c);
        std::string path;
        FileChoiceStart start{folder, "", mw.link.settings->language};
        if (choose_file(file_purpose_tape, start, path, mw.tape_window) != 0) return std::nullopt;
        return path;
    };
}

} // namespace

// The link keeps plain addresses into `s` and lambdas that refer to it, so `s` must neither move
// nor be destroyed while the window uses them. The opposite direction, the host entries, is wired
// later, in settings_loaded.
void main_window_link_system(MainWindow& w, System& s) {
    ShellLink& l = w.link;
    l.settings = &s.settings;
    l.machine = &s.machine;
    l.debugger = &s.debugger;
    l.tape = &s.tape;
    l.keyboard_simulation = &s.keyboard_simulation;
    l.pixels = s.frame.pixels;
    l.paused = &s.paused;
    l.tick = [&s] { system_tick(s); };
    l.press_key = [&s](int vk, int state) { system_press_key(s, vk, state); };
    l.key_code = [&s](int vk, int state) { return key_map_code(s.key_map, vk, state); };
    l.hard_reset = [&s] { system_hard_reset(s); };
    l.program_reset = [&s] { system_program_reset(s); };
    l.clear_and_present = [&s] { clear_and_present(s.frame, s.machine.devices); };
    l.status_texts = [&s] {
        return status_bar_texts(s.tape.name, int64_t(s.tape.position), int64_t(s.tape.length),
                                s.settings.tape_write_protect == 1);
    };
    l.last_illegal_opcode = [&s] { return s.machine.last_illegal_opcode; };
    l.write_bmp = [&s](const std::string& path) {
        BmpWriteResult r = write_bmp(s.frame, path);
        // The entry returns only a bool, so the cause travels in errno; the caller has to read it
        // before another call overwrites it.
        if (!r.ok) errno = r.error;
        return r.ok;
    };
    l.free_screenshot_name = [](const std::string& folder) {
        return find_free_screenshot_name(folder, ".bmp");
    };
    l.tape_write_back = [&s] { return save_result(s.tape, tape_write_back(s.tape)); };
    l.tape_save_as = [&s](const std::string& path) {
        // The folder keeps its final slash: "/a/b.x" gives "/a/" and "b.x", while a bare "b.x"
        // gives "./" and "b.x". Both are set before the write-back, which takes its target from
        // the tape.
        auto slash = path.rfind('/');
        s.tape.folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
        s.tape.name = slash == std::string::npos ? path : path.substr(slash + 1);
        return save_result(s.tape, tape_write_back(s.tape));
    };
    l.set_pause = [&s](int on) { system_set_pause(s, on); };
    l.set_debugger_open = [&s](bool open) { s.debugger_open = open; };
    // The ROM images and host entries are in place before system_init, so it can use both. Images
    // that were refused are reported afterwards, one box each, in the language of the settings.
    l.settings_loaded = [&w, &s] {
        s.program_folder = w.folder;
        s.roms = system_find_roms(w.folder, builtin_images());
        wire_host(w, s);
        system_init(s);
        for (const std::string& refused : s.roms.messages) {
            MessageBoxText b;
            b.caption = message(s.settings.language, message_warning_caption);
            b.text = refused;
            b.icon = BoxIcon::warning;
            if (w.show_box)
                w.show_box(b);
            else
                show_message_box(b);
        }
    };
    l.before_settings_write = [&s] { system_store_tape_in_settings(s); };
}
