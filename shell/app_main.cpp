// The desktop program: one System, one main window, Qt's event loop.
#include "settings/settings.h"
#include "shell/app_icon.h"
#include "shell/main_window.h"
#include "shell/system.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationName("kelvane");
    QGuiApplication::setDesktopFileName("kelvane");
    QApplication::setWindowIcon(kelvane_icon());

    auto system = std::make_unique<System>();
    MainWindow window;
    main_window_link_system(window, *system);
    main_window_start(window, program_folder());
    return app.exec();
}
