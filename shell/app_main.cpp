// The desktop program: one System, one main window, Qt's event loop.
//
// A termination request from outside (SIGTERM at logout or from a process manager, SIGINT from
// a terminal, SIGHUP when the terminal goes away) closes the window the normal way, so that
// the settings are written and a modified tape is saved, rather than ending the process with
// the recordings still in memory. Whatever modal box or dialog is open at that moment is closed
// first (the window's close would otherwise wait behind it), also the About box of a first
// run, which is shown before the event loop starts.
//
// The command line (shell/command_line.h) is read before anything is shown: --help, --version
// and bad arguments end the program there.
#include "settings/settings.h"
#include "shell/app_icon.h"
#include "shell/command_line.h"
#include "shell/desktop.h"
#include "shell/main_window.h"
#include "shell/system.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <iostream>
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

bool termination_requested = false;
bool window_started = false;

// Closes the modal boxes and dialogs one after the other, each given time to return from its
// own event loop, then the window.
void end_the_normal_way(MainWindow& window) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(20, &window, [&window] { end_the_normal_way(window); });
        return;
    }
    if (window_started) window.close(); // else main closes it once start-up has returned
}

void close_window_on_termination(MainWindow& window) {
    if (signal_pipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char c;
        ssize_t ignored = ::read(signal_pipe[0], &c, 1);
        (void)ignored;
        if (termination_requested) return;
        termination_requested = true;
        end_the_normal_way(window);
    });
}

} // namespace

int main(int argc, char** argv) {
    // Before the toolkit connects to a display: --help works without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine command_line = parse_command_line(arguments, version_string());
    if (command_line.exit_status) {
        std::cout << command_line.output << std::flush;
        std::cerr << command_line.error << std::flush;
        return *command_line.exit_status;
    }

    catch_termination_signals();
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationName("kelvane");
    QGuiApplication::setDesktopFileName("kelvane");
    QApplication::setWindowIcon(kelvane_icon());

    auto system = std::make_unique<System>();
    MainWindow window(*system);
    desktop_take_command_line(window, command_line.options);
    close_window_on_termination(window);
    main_window_start(window, program_folder());
    window_started = true;
    if (termination_requested) { // during start-up (the About box of a first run)
        window.close();
        return 0;
    }
    return app.exec();
}
