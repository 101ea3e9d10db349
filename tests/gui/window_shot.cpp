// Starts the real program window on the current display, lets the machine run for a number
// of ticks, then saves what the screen shows (the whole display) to a PNG: a check by eye of
// the window under a virtual X server.
//
//   kelvane-window-shot OUT.png [TICKS] [TEXT] [COMMAND]
// TEXT is typed into the machine first; COMMAND (a menu command id such as 9101, or
// "fullscreen") is run after a few ticks, so that its effect is in the picture too.
#include "peripherals/keyboard_simulation.h"
#include "shell/app_icon.h"
#include "shell/main_window.h"
#include "shell/system.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvane-window-shot OUT.png [TICKS] [TEXT]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setWindowIcon(kelvane_icon());
    auto system = std::make_unique<System>();
    MainWindow window(*system);
    main_window_start(window, program_folder());
    int ticks = argc > 2 ? std::atoi(argv[2]) : 40;
    if (argc > 3) keyboard_simulation_start_text(system->keyboard_simulation, argv[3]);
    QString out = argv[1];
    QString what = argc > 4 ? argv[4] : "";
    QTimer::singleShot(300, &window, [&window, what] {
        if (what == "fullscreen")
            set_full_screen(window, 1);
        else if (what.toInt())
            run_command(window, static_cast<MenuCommand>(what.toInt()));
    });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (window.tick_count < ticks) return;
        check.stop();
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        bool ok = shot.save(out);
        std::printf("%s %dx%d, window %dx%d, picture %dx%d\n", ok ? "saved" : "FAILED",
                    shot.width(), shot.height(), window.frameGeometry().width(),
                    window.frameGeometry().height(), window.centralWidget()->width(),
                    window.centralWidget()->height());
        window.close();
        app.quit();
    });
    check.start(50);
    return app.exec();
}
