#include "gui_fixture.h"

#include <fstream>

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

void record_boxes(MainWindow& w, BoxRecorder& r) {
    w.show_box = [&r](const MessageBoxText& b) {
        r.boxes.push_back(b);
        if (r.on_box) r.on_box(b);
        return r.answer;
    };
}

void WindowTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path().toStdString() + "/";
    record_boxes(window, boxes);
}

void WindowTest::TearDown() {
    window.close();
}

void WindowTest::start_with(const Settings& s) {
    ASSERT_TRUE(settings_write(s, folder).ok);
    main_window_start(window, folder);
    window.tick_timer.stop();
}

void WindowTest::tick(int n) {
    for (int k = 0; k < n; ++k) main_window_tick(window);
}

std::string WindowTest::write_file(const std::string& name, const std::string& bytes) {
    std::string path = folder + name;
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}
