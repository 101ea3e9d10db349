// The desktop program's own conveniences on the real System: keyboard modes, opening files,
// the Edit menu, screenshots, window size, the screen for screen readers.
#include "gui_fixture.h"

#include "display/screen_widget.h"
#include "settings/extra_settings.h"
#include "shell/system.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <fstream>
#include <memory>

namespace {

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/";
        record_boxes(window, boxes);
        main_window_link_system(window, *sys);
    }
    void start(Settings s = Settings{}) {
        ASSERT_TRUE(settings_write(s, folder).ok);
        ASSERT_TRUE(extra_settings_write(s.extra, folder).ok);
        main_window_start(window, folder);
        window.tick_timer.stop(); // ticks are run by hand where they matter
    }
    void TearDown() override { window.close(); }

    void key(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, qt_key, modifiers, text);
        QApplication::sendEvent(window.screen, &press);
        QKeyEvent release(QEvent::KeyRelease, qt_key, modifiers, text);
        QApplication::sendEvent(window.screen, &release);
    }
    // The key waiting in the port, 0 for none.
    int waiting_key() const {
        return (sys->machine.io_page[7] & 0x80) ? sys->machine.io_page[6] : 0;
    }

    QApplication& app = gui_app();
    QTemporaryDir dir;
    std::string folder;
    std::unique_ptr<System> sys = std::make_unique<System>();
    MainWindow window;
    BoxRecorder boxes;
};

Settings with_mode(KeyboardMode mode) {
    Settings s;
    s.extra.keyboard_mode = mode;
    return s;
}

TEST_F(DesktopTest, SymbolicModeTypesWhatTheKeysPrintPositionalModeWhatTheMachineWould) {
    struct Case {
        const char* what;
        int qt_key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        int symbolic; // the code typed in each mode, 0 for none
        int positional;
    };
    const Case cases[] = {
        {"Shift + H", Qt::Key_H, Qt::ShiftModifier, "H", 0x48, 0},
        {"Shift + P", Qt::Key_P, Qt::ShiftModifier, "P", 0x50, 0x40},
        {"h", Qt::Key_H, Qt::NoModifier, "h", 0xC8, 0x48},
        {"QWERTY Shift + 2 prints @", Qt::Key_At, Qt::ShiftModifier, "@", 0x40, 0x40},
        {"AZERTY AltGr + a-grave prints @", Qt::Key_At, Qt::GroupSwitchModifier, "@", 0x40, 0x40},
        {"QWERTZ AltGr + 8 prints [", Qt::Key_BracketLeft, Qt::GroupSwitchModifier, "[", 0x5B,
         0x5B},
        {"AZERTY Shift + ) prints a degree sign the machine lacks", Qt::Key_degree,
         Qt::ShiftModifier, "\u00B0", 0, 0},
        {"AZERTY Shift + = prints +", Qt::Key_Plus, Qt::ShiftModifier, "+", 0x2B, 0x2B},
        {"QWERTY { (Shift + [)", Qt::Key_BraceLeft, Qt::ShiftModifier, "{", 0xDB, 0},
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r", 0x0D, 0x0D},
        {"Ctrl + H is a control code in both modes", Qt::Key_H, Qt::ControlModifier, "\x08", 0x08,
         0x08},
    };
    for (KeyboardMode mode : {KeyboardMode::symbolic, KeyboardMode::positional}) {
        auto sys_again = std::make_unique<System>();
        sys.swap(sys_again);
        main_window_link_system(window, *sys);
        start(with_mode(mode));
        for (const Case& c : cases) {
            sys->machine.io_page[6] = 0;
            sys->machine.io_page[7] = 0;
            main_window_forget_keys(window);
            key(c.qt_key, c.modifiers, QString::fromUtf8(c.text));
            int expected = mode == KeyboardMode::symbolic ? c.symbolic : c.positional;
            EXPECT_EQ(waiting_key(), expected)
                << c.what << (mode == KeyboardMode::symbolic ? " (symbolic)" : " (positional)");
        }
        window.close();
    }
}

TEST_F(DesktopTest, ACharacterTheMachineLacksLeavesTheWaitingKeyAlone) {
    start();
    key(Qt::Key_A, Qt::ShiftModifier, "A");
    ASSERT_EQ(waiting_key(), 0x41);
    main_window_forget_keys(window);
    key(Qt::Key_E, Qt::GroupSwitchModifier, "\u20AC"); // AltGr + E on AZERTY: the euro sign
    EXPECT_EQ(waiting_key(), 0x41);
}

} // namespace
