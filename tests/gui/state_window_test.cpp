// The window's commands for machine states, quick slots, rewind, warp and replays, on the
// real System with the built-in firmware, offscreen.
#include "gui_fixture.h"

#include "display/screen_widget.h"
#include "shell/state_commands.h"
#include "shell/status_bar.h"
#include "shell/system.h"
#include "shell/system_state.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include <filesystem>

namespace {

// Drives the window's state commands through key clicks and menu actions, and judges them by
// serialising the machine and comparing the bytes before and after. A test calls start() first,
// since the commands pointer is null until the window is running. Emulated time moves forward in
// tick(), and the message boxes are collected in a list, so a test can count them and read their
// text. File choosers are replaced by a function that hands back a path.
class StateWindowTest : public WindowTest {
  protected:
    StateCommands* c = nullptr;
    // The language is fixed because the tests search the messages for English words such as
    // "empty" and "identically".
    void start() {
        Settings english;
        english.language = 1;
        start_with(english);
        c = state_commands(window);
        ASSERT_NE(c, nullptr);
        window.activateWindow();
        pump_events();
        tick(40); // the firmware has booted
    }
    // A key as the user presses it on the window.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(window.screen, k, m);
        pump_events(2);
    }
};

TEST_F(StateWindowTest, QuickSlotsSaveAndLoadWithTheirKeysAndShowTimeAndPicture) {
    start();
    sys->machine.ram[0x2000] = 0x11;
    key(Qt::Key_F3, Qt::ShiftModifier); // quick save, slot 3
    ASSERT_TRUE(std::filesystem::exists(folder + "kelvane-slot3.kvs"));
    // Taken with no tick since the save, so it must equal what the slot holds.
    const std::vector<uint8_t> saved = system_save_state(*sys);

    // The menu is not opened here, so its signal is emitted by hand before the entries are read.
    emit c->quick_load_menu->aboutToShow();
    QAction* slot3 = c->quick_load_menu->actions().at(2);
    EXPECT_TRUE(slot3->text().contains(QDateTime::currentDateTime().toString("yyyy-MM-dd")))
        << slot3->text().toStdString();
    EXPECT_FALSE(slot3->icon().isNull()) << "a small picture of the screen";
    EXPECT_TRUE(c->quick_load_menu->actions().at(0)->text().contains("empty"));
    EXPECT_EQ(slot3->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F3));

    // Both the byte and the running time now differ from the slot, so the comparison of whole
    // states below cannot pass unless the load restores them.
    sys->machine.ram[0x2000] = 0x22;
    tick(5);
    key(Qt::Key_F3, Qt::ControlModifier); // quick load, slot 3
    EXPECT_EQ(sys->machine.ram[0x2000], 0x11);
    EXPECT_EQ(system_save_state(*sys), saved);

    key(Qt::Key_F5, Qt::ControlModifier); // slot 5 is empty: said, nothing changes
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_NE(boxes.boxes.back().text.find("empty"), std::string::npos);
    EXPECT_EQ(system_save_state(*sys), saved);
}

TEST_F(StateWindowTest, SaveAndLoadThroughTheChooserAndADamagedFileIsRefused) {
    start();
    std::string path = folder + "mine.kvs";
    // The path is captured by reference: giving it a new value later changes the file the next
    // load gets, with the same chooser in place.
    c->choose_file = [&path](bool, bool replay) -> std::optional<std::string> {
        EXPECT_FALSE(replay);
        return path;
    };
    EXPECT_EQ(c->save_action->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(c->load_action->shortcut(), QKeySequence(Qt::Key_F3));
    key(Qt::Key_F2);
    const std::vector<uint8_t> saved = system_save_state(*sys);
    tick(20);
    key(Qt::Key_F3);
    EXPECT_EQ(system_save_state(*sys), saved);

    // The space after \x1a matters: a hex escape takes every hex digit that follows, so a "b"
    // directly behind it would become part of the number.
    path = write_file("bad.kvs", "KVSTATE\x1a but not much more");
    tick(3);
    const std::vector<uint8_t> before = system_save_state(*sys);
    size_t shown = boxes.boxes.size();
    c->load_action->trigger();
    ASSERT_EQ(boxes.boxes.size(), shown + 1);
    EXPECT_NE(boxes.boxes.back().text.find("cannot be loaded"), std::string::npos);
    EXPECT_EQ(system_save_state(*sys), before);
}

TEST_F(StateWindowTest, RewindStepsBackASecondAtATimeAndPauses) {
    start();
    // The integer division gives 38, plus 2 makes 40 ticks; at 78,000 cycles a tick that is
    // 3,120,000 cycles.
    tick(3 * 1000000 / 78000 + 2); // a little more than three emulated seconds
    uint64_t now = sys->machine.cycle_count;
    key(Qt::Key_F5);
    EXPECT_TRUE(sys->paused);
    EXPECT_LT(sys->machine.cycle_count, now);
    uint64_t first = sys->machine.cycle_count;
    key(Qt::Key_F5);
    EXPECT_LT(sys->machine.cycle_count, first);
    // Only the second step is measured, as the first starts from an arbitrary moment and need only
    // go back.
    EXPECT_GE(first - sys->machine.cycle_count, 1000000u);
}

TEST_F(StateWindowTest, WarpRunsFasterAndTheStatusBarShowsTheSpeed) {
    start();
    EXPECT_FALSE(c->warp_action->isChecked());
    key(Qt::Key_F6);
    EXPECT_TRUE(c->warp_action->isChecked());
    uint64_t before = sys->machine.cycle_count;
    tick(1);
    EXPECT_GT(sys->machine.cycle_count - before, 78000u) << "more than one tick's cycles";
    // The percentage is set by hand, so the text does not depend on how fast the host ran; at
    // exactly 100 the part is empty.
    c->speed.percent = 250;
    refresh_status_bar(window);
    EXPECT_EQ(window.status->parts[3].toStdString(), "250 %");
    c->speed.percent = 100;
    refresh_status_bar(window);
    EXPECT_EQ(window.status->parts[3].toStdString(), "");
    key(Qt::Key_F6);
    EXPECT_FALSE(c->warp_action->isChecked());

    c->warp_typing_action->trigger(); // the option goes to the second settings file
    window.close();
    ExtraSettings back;
    ASSERT_TRUE(extra_settings_read(back, folder));
    // The default is false, so a missing key fails the test just as a wrong value would.
    EXPECT_TRUE(ini_bool(back.document, "speed", "warp_while_typing", false));
}

TEST_F(StateWindowTest, RecordedInputPlaysBackIdentically) {
    start();
    std::string path = folder + "run.kvr";
    c->choose_file = [&path](bool, bool replay) -> std::optional<std::string> {
        EXPECT_TRUE(replay);
        return path;
    };
    key(Qt::Key_F7);
    EXPECT_EQ(window.status->parts[3].toStdString(), "REC");
    // Nine keys, each clicked and so pressed and released, with two ticks between them to spread
    // the events over emulated time.
    for (Qt::Key k : {Qt::Key_P, Qt::Key_R, Qt::Key_I, Qt::Key_N, Qt::Key_T, Qt::Key_Space,
                      Qt::Key_4, Qt::Key_2, Qt::Key_Return}) {
        key(k);
        tick(2);
    }
    tick(10);
    key(Qt::Key_F7);
    ASSERT_TRUE(std::filesystem::exists(path));
    std::string error;
    std::optional<std::vector<uint8_t>> file = state_read_file(path, error);
    ASSERT_TRUE(file) << error;
    std::optional<Replay> recorded = replay_decode(*file, error);
    ASSERT_TRUE(recorded) << error;
    int presses = 0, releases = 0;
    for (const ReplayEvent& e : recorded->events) {
        // A comparison adds 0 or 1, so each sum counts the events of its kind.
        presses += e.kind == ReplayEventKind::key_press;
        releases += e.kind == ReplayEventKind::key_release;
    }
    EXPECT_GE(presses, 9);
    EXPECT_GE(releases, 9) << "the releases are recorded too";
    // Taken before the playback, which has to bring the machine to this same end.
    const std::vector<uint8_t> end = system_save_state(*sys);

    size_t shown = boxes.boxes.size();
    key(Qt::Key_F8);
    // No tick is called after F8, so the playback has to finish, and report once, while the key is
    // handled.
    ASSERT_EQ(boxes.boxes.size(), shown + 1);
    EXPECT_NE(boxes.boxes.back().text.find("identically"), std::string::npos)
        << boxes.boxes.back().text;
    EXPECT_EQ(state_machine_digest(system_save_state(*sys)), state_machine_digest(end));
}

} // namespace
