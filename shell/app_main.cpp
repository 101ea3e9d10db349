// The desktop program: one System, one main window, Qt's event loop.
//
// A termination request from outside (SIGTERM at logout or from a process manager, SIGINT from
// a terminal, SIGHUP when the terminal goes away) closes the window the normal way, so that
// the settings are written and a modified tape is saved, rather than ending the process with
// the recordings still in memory.
#include "settings/settings.h"
#include "shell/app_icon.h"
#include "shell/main_window.h"
#include "shell/system.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int) {
    char c = 1;
    ssize_t ignored = ::write(signal_pipe[1], &c, 1); // async-signal-safe; the loop does the rest
    (void)ignored;
}

// The termination signals are caught from the start; each one leaves a byte in a socket that
// the event loop reads once it runs (see close_window_on_termination).
void catch_termination_signals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0) return;
    struct sigaction action = {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

void close_window_on_termination(MainWindow& window) {
    if (signal_pipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char c;
        ssize_t ignored = ::read(signal_pipe[0], &c, 1);
        (void)ignored;
        window.close();
    });
}

} // namespace

int main(int argc, char** argv) {
    catch_termination_signals();
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationName("kelvane");
    QGuiApplication::setDesktopFileName("kelvane");
    QApplication::setWindowIcon(kelvane_icon());

    auto system = std::make_unique<System>();
    MainWindow window(*system);
    close_window_on_termination(window);
    main_window_start(window, program_folder());
    return app.exec();
}
