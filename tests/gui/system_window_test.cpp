// The window on the real System (machine, terminal, tape); no firmware is needed for these.
// The tape unit, keyboard simulation and debugger windows have their own tests, in
// tests/gui_dialogs.
#include "gui_fixture.h"

#include "display/screen_widget.h"
#include "shell/system.h"
#include "video/frame_buffer.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <fstream>
#include <memory>

namespace {

class SystemWindowTest : public WindowTest {
  protected:
    void start(const Settings& s) { start_with(s); }
    void write_tape(const std::string& name, size_t length) {
        std::string bytes(length, '\0');
        bytes.replace(40, 8, "TZHELLO\r");
        write_file(name, bytes);
    }
};

TEST_F(SystemWindowTest, ScrollLockBlanksThePictureThenHardResets) {
    start(Settings{});
    EXPECT_EQ(window.screen->picture, &sys->frame);
    sys->machine.ram[0x1000] = 0x55;
    std::fill_n(frame_pixels_write(sys->frame), 1000, 0x00FFFFFF);
    frame_invalidate(sys->frame); // written by hand: shown at the next present
    screen_present(*window.screen);
    pump_events(); // the window is on screen, white at the top
    int painted = window.screen->paint_count;
    QKeyEvent e(QEvent::KeyPress, Qt::Key_ScrollLock, Qt::NoModifier);
    QApplication::sendEvent(window.screen, &e);
    EXPECT_EQ(frame_pixels_read(sys->frame)[0], background_colour);
    EXPECT_GT(window.screen->paint_count, painted) << "the blank picture is shown at once";
    EXPECT_EQ(sys->machine.ram[0x1000], 0) << "the hard reset cleared RAM";
    EXPECT_EQ(sys->machine.io_page[7], 0xFF);
}

// A tick's frame events (a dozen at 9,999 kHz) show the picture once, when the machine has run;
// a tick with nothing new (the machine paused) paints nothing.
TEST_F(SystemWindowTest, ATickShowsThePictureOnceAndNothingWhenNothingChanged) {
    Settings s;
    s.cpu_khz = 9999;
    start(s);
    pump_events();
    for (int k = 0; k < 10; ++k) {
        int taken = window.screen->scale_count;
        uint32_t changes = sys->frame.changes;
        tick();
        pump_events();
        EXPECT_NE(sys->frame.changes, changes) << "the cursor blinks a few times a tick";
        EXPECT_LE(window.screen->scale_count - taken, 1) << "tick " << k;
    }
    set_pause(window, 1);
    pump_events();
    int painted = window.screen->paint_count, taken = window.screen->scale_count;
    tick(5);
    pump_events();
    EXPECT_EQ(window.screen->paint_count, painted);
    EXPECT_EQ(window.screen->scale_count, taken);
}

TEST_F(SystemWindowTest, KeysReachTheKeyboardPort) {
    start(Settings{});
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(window.screen, &a);
    EXPECT_EQ(sys->machine.io_page[6], 0xC1) << "the keyboard types what the key prints: a";
    EXPECT_EQ(sys->machine.io_page[7], 0x80);
}

TEST_F(SystemWindowTest, ExitStoresTheTapePathInTheSettingsFile) {
    write_tape("game.k7", 600);
    Settings s;
    s.tape_folder = folder;
    s.tape_name = "game.k7";
    start(s);
    window.close();
    Settings back;
    ASSERT_TRUE(settings_read(back, folder));
    EXPECT_EQ(back.tape_folder, folder);
    EXPECT_EQ(back.tape_name, "game.k7");
}

} // namespace
