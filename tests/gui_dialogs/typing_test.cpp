// Keys typed at the main window reaching the firmware stand-in, which echoes each key.
#include "system_fixture.h"

#include "display/screen_widget.h"

#include <QKeyEvent>

namespace {

class TypingTest : public SystemTest {
  protected:
    void key(int qt_key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier,
             bool auto_repeat = false) {
        QKeyEvent e(QEvent::KeyPress, qt_key, mods, text, auto_repeat);
        QApplication::sendEvent(window.screen, &e);
    }
    void type(const char* letters) {
        for (const char* c = letters; *c; ++c) key(Qt::Key_A + (*c - 'A'), QString(QChar(*c)));
    }
};

TEST_F(TypingTest, KeysTypedFasterThanTheTicksAllArriveInOrder) {
    start();
    type("HELLO");                             // five keys between two ticks
    key(Qt::Key_Shift, {}, Qt::ShiftModifier); // gives no code: must not withdraw a key
    type("W");
    key(Qt::Key_W, "w", Qt::NoModifier, true); // a repeat while keys wait: dropped
    tick(10);
    EXPECT_TRUE(screen_contains(screen(), "HELLOW")) << screen_dump(screen());
    EXPECT_FALSE(screen_contains(screen(), "HELLOWW")) << screen_dump(screen());
    EXPECT_TRUE(window.pending_keys.empty());
}

TEST_F(TypingTest, WhilePausedTheLastKeyWaitsAndAHardResetForgetsTypedKeys) {
    start();
    run_command(window, MenuCommand::pause);
    type("AB");
    EXPECT_EQ(sys->machine.io_page[6], 'B');
    EXPECT_EQ(sys->machine.io_page[7], 0x80);
    run_command(window, MenuCommand::pause);
    tick(3);
    EXPECT_TRUE(screen_contains(screen(), "B")) << screen_dump(screen());
    EXPECT_FALSE(screen_contains(screen(), "AB")) << screen_dump(screen());

    type("XYZ");
    run_command(window, MenuCommand::hard_reset);
    EXPECT_TRUE(window.pending_keys.empty());
    tick(10); // the banner again, and nothing typed after it
    EXPECT_TRUE(screen_contains(screen(), "KELVANE TEST ROM")) << screen_dump(screen());
    EXPECT_FALSE(screen_contains(screen(), "Y")) << screen_dump(screen());
}

} // namespace
