// The options dialog through its controls.
#include "gui_fixture.h"

#include "settings/options_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Drives the options dialog through its own buttons and boxes, found by object name, and compares
// what they show with the settings the running system holds. Each fixture test starts from default
// settings with memory marked, so a later hard reset can be told from the mark being gone. The
// tests hand with_dialog an action to run on the open dialog, then check what was kept once it has
// closed. The clock button arithmetic is also tested alone, without a window.
class OptionsTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        start_with(Settings{});
        // Pending start-up work has to run before the mark is set; a reset arriving later would
        // wipe it and memory_cleared() would be true before the test did anything.
        pump_events();
        mark_memory(); // after the start-up reset
    }

    // Opens the dialog and runs `act` with it; the dialog is closed by `act` or afterwards.
    void with_dialog(std::function<void(QDialog*)> act) {
        // Registered before the command runs, because the dialog opens inside run_command and the
        // callers check results as soon as with_dialog returns.
        answer_dialog<QDialog>("KELVANEOPTIONS", [act](QDialog* d) {
            act(d);
            // After OK or Cancel the dialog is already hidden; after Apply or plain edits it is
            // still up, and rejecting it counts as Cancel.
            if (d->isVisible()) d->reject();
        });
        run_command(window, MenuCommand::settings);
    }
    static void click(QDialog* d, const char* id) {
        auto* b = d->findChild<QAbstractButton*>(id);
        // A failed assertion leaves only click(), so the caller's action still goes on to its next
        // step.
        ASSERT_TRUE(b) << id;
        b->click();
    }
    // Gives null when no line edit has this id, and the callers use the result unchecked, so the
    // id must exist.
    static QLineEdit* box(QDialog* d, const char* id) { return d->findChild<QLineEdit*>(id); }
};

TEST(ClockButtons, Values) {
    using C = OptionsControl;
    // Results stay within 100 to 9999: halving 150 gives 75, raised to 100; doubling 9000 gives
    // 18000, held at 9999. Stepping down from 0 must give 100 and not wrap round as an unsigned
    // value would. The default button ignores the current value.
    struct {
        C button;
        unsigned value, expected;
    } cases[] = {{C::clock_halve, 150, 100},    {C::clock_halve, 4000, 2000},
                 {C::clock_down, 100, 100},     {C::clock_down, 0, 100},
                 {C::clock_down, 1500, 1499},   {C::clock_default, 37, 1000},
                 {C::clock_up, 9999, 9999},     {C::clock_up, 99, 100},
                 {C::clock_double, 9000, 9999}, {C::clock_double, 4999, 9998}};
    for (auto c : cases)
        EXPECT_EQ(clock_button_value(c.button, c.value), c.expected)
            << static_cast<int>(c.button) << " on " << c.value;
}

TEST_F(OptionsTest, ClockButtonsEditTheBoxOnly) {
    with_dialog([&](QDialog* d) {
        QLineEdit* clock = box(d, "661");
        EXPECT_EQ(clock->text(), "1000");
        clock->setText("150");
        click(d, "663");
        EXPECT_EQ(clock->text(), "100");
        clock->setText("9000");
        click(d, "667");
        EXPECT_EQ(clock->text(), "9999");
        clock->setText(""); // an empty box reads 0
        click(d, "664");
        EXPECT_EQ(clock->text(), "100");
        click(d, "665");
        EXPECT_EQ(clock->text(), "1000");
        // One click fills both zoom boxes with 50, while the stored width is still 100 after the
        // dialog is cancelled.
        click(d, "692");
        EXPECT_EQ(box(d, "687")->text(), "50");
        EXPECT_EQ(box(d, "690")->text(), "50");
    });
    EXPECT_EQ(sys->settings.cpu_khz, 1000) << "Cancel takes nothing";
    EXPECT_EQ(sys->settings.zoom_width_percent, 100);
}

TEST_F(OptionsTest, ApplyCorrectsTheClockSilently) {
    with_dialog([&](QDialog* d) {
        struct {
            const char* typed;
            int taken;
        } cases[] = {{"50", 100}, {"12000", 9999}, {"", 100}, {"2500", 2500}};
        // The limits apply to the stored value only: "12000" is stored as 9999, and an empty box,
        // read as 0, as 100.
        for (auto c : cases) {
            box(d, "661")->setText(c.typed);
            click(d, "6");
            EXPECT_EQ(sys->settings.cpu_khz, c.taken) << c.typed;
            EXPECT_EQ(box(d, "661")->text(), c.typed) << "the box keeps what was typed";
        }
        EXPECT_TRUE(d->isVisible()) << "Apply keeps the dialog open";
    });
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(memory_cleared()) << "only the start-up reset";
}

TEST_F(OptionsTest, RamOrBasicChangeIsConfirmedThenHardResets) {
    bool paused_during_box = false;
    // The pause is sampled while the question is up, since it has ended by the time the dialog
    // closes.
    boxes.on_box = [&](const MessageBoxText&) { paused_during_box = sys->paused; };
    boxes.answer = false;
    with_dialog([&](QDialog* d) {
        click(d, "671"); // 16K
        click(d, "6");
        EXPECT_TRUE(d->findChild<QRadioButton*>("671")->isChecked())
            << "the refused choice stays shown";
    });
    // Fatal on failure, because the next lines index the first box.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, " KELVANE - Confirmation");
    EXPECT_EQ(boxes.boxes[0].text, "Redémarrage nécessaire - Voulez-vous continuer ?");
    EXPECT_EQ(boxes.boxes[0].buttons, BoxButtons::ok_cancel);
    EXPECT_TRUE(paused_during_box);
    EXPECT_FALSE(sys->paused);
    // The refused choice was never stored, so the next dialog opens on option 1 again and its OK
    // changes the BASIC alone.
    EXPECT_EQ(sys->settings.ram_option, 1);
    EXPECT_FALSE(memory_cleared());

    boxes.answer = true;
    with_dialog([&](QDialog* d) {
        click(d, "681"); // 8K BASIC
        click(d, "1");   // OK
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(sys->settings.basic_variant, 0);
    EXPECT_EQ(sys->settings.ram_option, 1);
    EXPECT_TRUE(memory_cleared());
    EXPECT_EQ(sys->machine.rom_config, 0) << "the machine restarted on the 8 KB BASIC";

    // The accepted reset wiped the earlier mark, so a new one is needed to show that this OK
    // resets nothing.
    mark_memory();
    with_dialog([&](QDialog* d) { click(d, "1"); }); // nothing changed: no question
    // Still two: one question refused, one accepted.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_FALSE(memory_cleared());
}

TEST_F(OptionsTest, RestoreDefaultsThenCancelChangesNothing) {
    Settings& s = sys->settings;
    // These values differ from the defaults, so both the restored controls and any unwanted write
    // to the settings would show.
    s.language = 1;
    s.cpu_khz = 2000;
    s.stop_on_invalid_opcode = 1;
    s.tape_write_protect = 0;
    s.ram_option = 0;
    // A copy, whereas s refers to the live settings and would follow any change.
    Settings before = s;
    with_dialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), " KELVANE - Settings");
        EXPECT_TRUE(d->findChild<QRadioButton*>("671")->isChecked());
        EXPECT_FALSE(d->findChild<QRadioButton*>("673")->isEnabled());
        // Restoring defaults refills the controls only; the settings wait for OK or Apply, so
        // Cancel can still drop it all.
        click(d, "4");
        EXPECT_TRUE(d->findChild<QRadioButton*>("611")->isChecked());
        EXPECT_TRUE(d->findChild<QRadioButton*>("672")->isChecked());
        EXPECT_EQ(box(d, "661")->text(), "1000");
        EXPECT_FALSE(d->findChild<QCheckBox*>("668")->isChecked());
        EXPECT_TRUE(d->findChild<QCheckBox*>("636")->isChecked());
        click(d, "2");
    });
    EXPECT_EQ(s.language, before.language);
    EXPECT_EQ(s.cpu_khz, before.cpu_khz);
    EXPECT_EQ(s.stop_on_invalid_opcode, 1);
    EXPECT_EQ(s.tape_write_protect, 0);
    EXPECT_EQ(s.ram_option, 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(OptionsTest, LanguageAppliesToTheDialogAtOnceNotToTheMenus) {
    with_dialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), " KELVANE - Paramètres");
        click(d, "612");
        click(d, "6");
        EXPECT_EQ(d->windowTitle(), " KELVANE - Settings");
        EXPECT_EQ(d->findChild<QPushButton*>("2")->text(), "Cancel");
    });
    EXPECT_EQ(sys->settings.language, 1);
    // The menu keeps its French text although the stored language has changed.
    EXPECT_EQ(window.actions.at(MenuCommand::exit)->text(), "Quitter");
}

TEST_F(OptionsTest, OpeningTakesTheWindowSizeIntoTheZoomEvenOnCancel) {
    // The width goes from 100 to 150 percent, so 280 pixels are half of the unzoomed width, 560.
    // The height is left alone and stays at 100.
    window.resize(window.width() + 280, window.height());
    pump_events();
    with_dialog([&](QDialog* d) { EXPECT_EQ(box(d, "687")->text(), "150"); });
    EXPECT_EQ(sys->settings.zoom_width_percent, 150);
    EXPECT_EQ(sys->settings.zoom_height_percent, 100);
}

TEST_F(OptionsTest, TheSecondFilesOptionsAreTakenByOKAndRestoredByDefaults) {
    with_dialog([](QDialog* d) {
        click(d, "keyboard_positional");
        click(d, "quick_screenshot_png");
        click(d, "full_screen_stretch");
        click(d, "1");
    });
    // A reference, so the checks after the second dialog read the updated values.
    const ExtraSettings& e = window.sys.settings.extra;
    EXPECT_EQ(e.keyboard_mode, KeyboardMode::positional);
    EXPECT_EQ(e.quick_screenshot_format, ScreenshotFormat::png);
    EXPECT_TRUE(e.full_screen_stretch);
    with_dialog([](QDialog* d) {
        EXPECT_TRUE(d->findChild<QRadioButton*>("keyboard_positional")->isChecked());
        click(d, "4"); // Restore all default values
        // OK is needed here: the defaults reach the settings only when the dialog's controls are
        // taken.
        click(d, "1");
    });
    EXPECT_EQ(e.keyboard_mode, KeyboardMode::symbolic);
    EXPECT_EQ(e.quick_screenshot_format, ScreenshotFormat::bmp);
    EXPECT_FALSE(e.full_screen_stretch);
}

} // namespace
