#include "gui_fixture.h"

#include "settings/settings.h"

#include <QFile>

QApplication& gui_app() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void on_next_modal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

void pump_events(int rounds) {
    for (int i = 0; i < rounds; ++i) QApplication::processEvents();
}

void link_fake(MainWindow& w, FakeMachine& m) {
    ShellLink& l = w.link;
    l.settings = &m.settings;
    l.debugger = &m.debugger;
    l.pixels = m.pixels.data();
    l.paused = &m.paused;
    l.tick = [&m] { ++m.ticks; };
    l.press_key = [&m](int vk, int state) { m.keys.emplace_back(vk, state); };
    l.key_code = [](int vk, int state) -> uint8_t {
        if (vk >= 'A' && vk <= 'Z') return state == 0 ? uint8_t(vk) : 0;
        return 0;
    };
    l.hard_reset = [&m] { ++m.hard_resets; };
    l.program_reset = [&m] { ++m.program_resets; };
    l.clear_and_present = [&m] { ++m.clears; };
    l.status_texts = [] {
        StatusBarTexts t;
        t.parts[0] = "Marbeck III B";
        return t;
    };
    l.write_bmp = [&m](const std::string& path) {
        if (m.bmp_fails) {
            errno = EACCES;
            return false;
        }
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write("BM");
        m.bmp_writes.push_back(path);
        return true;
    };
    l.free_screenshot_name = [](const std::string& folder) -> std::optional<std::string> {
        for (int n = 1; n <= 99; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "kelvane%02d.bmp", n);
            if (!QFile::exists(QString::fromStdString(folder + name))) return folder + name;
        }
        return std::nullopt;
    };
    l.tape_write_back = [&m, &w] {
        m.events.push_back(QFile::exists(QString::fromStdString(settings_file_path(w.folder)))
                               ? "tape after settings"
                               : "tape before settings");
        return m.tape_result;
    };
}

void record_boxes(MainWindow& w, BoxRecorder& r) {
    w.show_box = [&r](const MessageBoxText& b) {
        r.boxes.push_back(b);
        return r.answer;
    };
}
