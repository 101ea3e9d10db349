#include "gui_fixture.h"

#include <QDialog>
#include <QElapsedTimer>

#include <fstream>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>

QApplication& gui_app() {
    // The window tests run on Qt's offscreen platform with a desktop-sized screen (its own
    // default is 800 x 600, smaller than a window at 200 % zoom), however the binary is
    // started. A platform asked for by name otherwise (xcb, to watch) is kept.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform || std::string_view(platform) == "offscreen")
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" KELVANE_OFFSCREEN_CONFIG, 1);
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

namespace {

// Set on a dialog when a test has answered it, cleared whenever it is shown again (a chooser
// that is opened once more after a "No" is a new opening).
constexpr const char* answered_mark = "kelvane_test_answered";

struct ShowWatch : QObject {
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType() && o->property(answered_mark).isValid())
            o->setProperty(answered_mark, QVariant());
        return false;
    }
};

struct PendingAnswer {
    const QMetaObject* kind;
    QString name;
    std::function<void(QWidget*)> act;
    int deadline_ms;
    QElapsedTimer since;
    QTimer* timer = new QTimer;
};
std::list<PendingAnswer*> pending;

QString describe(const PendingAnswer& p) {
    return QString("%1 \"%2\"").arg(p.kind->className(), p.name);
}

QWidget* find_dialog(const PendingAnswer& p) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->metaObject()->inherits(p.kind)) continue;
        if (w->property(answered_mark).isValid()) continue;
        if (w->windowTitle() == p.name || w->objectName() == p.name) return w;
    }
    return nullptr;
}

void forget(PendingAnswer* p) {
    pending.remove(p);
    p->timer->stop();
    p->timer->disconnect();
    p->timer->deleteLater(); // this may run inside the timer's own signal
    delete p;
}

void poll(PendingAnswer* p) {
    if (QWidget* w = find_dialog(*p)) {
        w->setProperty(answered_mark, true);
        auto act = std::move(p->act);
        forget(p);
        act(w);
        return;
    }
    if (p->since.elapsed() > p->deadline_ms) {
        QString what = describe(*p);
        int deadline_ms = p->deadline_ms;
        forget(p);
        int closed = close_modal_dialogs();
        ADD_FAILURE() << "no " << what.toStdString() << " dialog opened within " << deadline_ms
                      << " ms (" << closed << " other modal dialog(s) closed)";
    }
}

// Each test ends with no answer pending and no modal dialog left open; a test that runs far
// longer than any of them should (a loop that waits for ever) ends the test program with a
// message naming it, whatever the thread is blocked on.
constexpr int test_time_limit_s = 20;

// The watchdog's state is never destroyed: its thread waits on it until the process ends.
struct WatchdogState {
    std::mutex mutex;
    std::condition_variable wake;
    std::string running;
    std::chrono::steady_clock::time_point deadline;
};

WatchdogState& watchdog() {
    static WatchdogState* state = [] {
        auto* w = new WatchdogState;
        std::thread([w] {
            std::unique_lock lock(w->mutex);
            for (;;) {
                w->wake.wait_for(lock, std::chrono::milliseconds(200));
                if (!w->running.empty() && std::chrono::steady_clock::now() > w->deadline) {
                    std::fprintf(stderr, "\n%s did not end within %d s: stopped by the watchdog\n",
                                 w->running.c_str(), test_time_limit_s);
                    std::fflush(stderr);
                    std::_Exit(3);
                }
            }
        }).detach();
        return w;
    }();
    return *state;
}

struct DialogWatch : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& t) override {
        WatchdogState& w = watchdog();
        std::lock_guard lock(w.mutex);
        w.running = std::string(t.test_suite_name()) + "." + t.name();
        w.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(test_time_limit_s);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        while (!pending.empty()) {
            QString what = describe(*pending.front());
            forget(pending.front());
            ADD_FAILURE() << "the test ended before a " << what.toStdString()
                          << " dialog was answered";
        }
        int left = QApplication::instance() ? close_modal_dialogs() : 0;
        if (left > 0) ADD_FAILURE() << left << " modal dialog(s) still open at the end of the test";
        WatchdogState& w = watchdog();
        std::lock_guard lock(w.mutex);
        w.running.clear();
    }
};

const bool watch_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DialogWatch);
    return true;
}();

} // namespace

void answer_dialog_of(const QMetaObject& kind, const QString& name,
                      std::function<void(QWidget*)> act, int deadline_ms) {
    static ShowWatch* show_watch = [] {
        auto* w = new ShowWatch;
        gui_app().installEventFilter(w);
        return w;
    }();
    (void)show_watch;
    auto* p = new PendingAnswer{&kind, name, std::move(act), deadline_ms, {}};
    p->since.start();
    p->timer->setInterval(5);
    QObject::connect(p->timer, &QTimer::timeout, [p] { poll(p); });
    pending.push_back(p);
    p->timer->start();
}

int close_modal_dialogs() {
    int closed = 0;
    for (int round = 0; round < 10; ++round) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        ++closed;
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
        QApplication::processEvents();
    }
    return closed;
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
