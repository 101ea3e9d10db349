// The window on the real System (machine, terminal, tape, keyboard simulation); no firmware is
// needed for these.
#include "gui_fixture.h"

#include "display/screen_widget.h"
#include "peripherals/keyboard_dialog.h"
#include "peripherals/tape_dialog.h"
#include "shell/status_bar.h"
#include "shell/system.h"
#include "video/frame_buffer.h"
#include "video/screen_reader.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>

#include <fstream>
#include <memory>

extern const unsigned char echo_loop_image[basic14_rom_bytes];

namespace {

class SystemWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/";
        record_boxes(window, boxes);
        main_window_link_system(window, *sys);
    }
    void start(const Settings& s) {
        ASSERT_TRUE(settings_write(s, folder).ok);
        main_window_start(window, folder);
        window.tick_timer.stop(); // ticks are run by hand where they matter
    }
    void TearDown() override {
        for (QWidget* w : {window.tape_window.data(), window.keyboard_window.data()})
            if (w) w->close();
        pump_events();
        window.close();
    }
    void write_tape(const std::string& name, size_t length) {
        std::vector<char> bytes(length, 0);
        const char header[] = "TZHELLO\r";
        std::copy(header, header + 8, bytes.begin() + 40);
        if (length >= 1048) { // a second recording, HEXLO
            std::copy(header, header + 8, bytes.begin() + 1040);
            bytes[1044] = 'X';
        }
        std::ofstream f(folder + name, std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    template <class W = QWidget> W* control(QWidget* parent, const char* id) {
        return parent->findChild<W*>(id);
    }
    QStringList items(QWidget* parent, const char* id) {
        QStringList out;
        auto* l = control<QListWidget>(parent, id);
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }

    QApplication& app = gui_app();
    QTemporaryDir dir;
    std::string folder;
    std::unique_ptr<System> sys = std::make_unique<System>();
    MainWindow window;
    BoxRecorder boxes;
};

TEST_F(SystemWindowTest, ScrollLockBlanksThePictureThenHardResets) {
    start(Settings{});
    EXPECT_EQ(window.link.pixels, sys->frame.pixels);
    sys->machine.ram[0x1000] = 0x55;
    std::fill(sys->frame.pixels, sys->frame.pixels + 1000, 0x00FFFFFF);
    pump_events(); // the window is on screen
    int painted = window.screen->paint_count;
    QKeyEvent e(QEvent::KeyPress, Qt::Key_ScrollLock, Qt::NoModifier);
    QApplication::sendEvent(window.screen, &e);
    EXPECT_EQ(sys->frame.pixels[0], background_colour);
    EXPECT_GT(window.screen->paint_count, painted) << "the blank picture is shown at once";
    EXPECT_EQ(sys->machine.ram[0x1000], 0) << "the hard reset cleared RAM";
    EXPECT_EQ(sys->machine.io_page[7], 0xFF);
}

TEST_F(SystemWindowTest, KeysReachTheKeyboardPort) {
    start(Settings{});
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(window.screen, &a);
    EXPECT_EQ(sys->machine.io_page[6], 0x41);
    EXPECT_EQ(sys->machine.io_page[7], 0x80);
}

TEST_F(SystemWindowTest, TapeUnitFollowsMountUnloadAndWinding) {
    write_tape("game.k7", 2000);
    Settings s;
    s.tape_folder = folder;
    s.tape_name = "game.k7";
    s.tape_write_protect = 0;
    start(s);
    ASSERT_TRUE(sys->tape.mounted);
    run_command(window, 9001);
    QWidget* t = window.tape_window;
    ASSERT_TRUE(t);
    run_command(window, 9001);
    EXPECT_EQ(window.tape_window.data(), t) << "one instance";
    EXPECT_EQ(t->windowTitle(), " KELVANE - Lecteur de cassette");
    EXPECT_EQ(items(t, "850"), QStringList{"game.k7"});
    EXPECT_EQ(items(t, "851"), (QStringList{"0000 : HELLO", "0002 : HEXLO"}));
    EXPECT_EQ(items(t, "853"), QStringList{"0000"});
    EXPECT_FALSE(control<QCheckBox>(t, "852")->isChecked());
    EXPECT_EQ(window.status->parts[1], "0000/0003");
    EXPECT_EQ(window.status->parts[2], "(W) game.k7");

    control<QAbstractButton>(t, "861")->click(); // to the end
    EXPECT_EQ(items(t, "853"), QStringList{"0003"});
    control<QAbstractButton>(t, "864")->click(); // >> at the end stays there
    EXPECT_EQ(sys->tape.position, 2000u);
    control<QAbstractButton>(t, "863")->click();
    EXPECT_EQ(items(t, "853"), QStringList{"0002"});
    control<QAbstractButton>(t, "860")->click();
    EXPECT_EQ(items(t, "853"), QStringList{"0000"});
    EXPECT_EQ(window.status->parts[1], "0000/0003");

    control<QAbstractButton>(t, "852")->click();
    EXPECT_EQ(sys->settings.tape_write_protect, 1);
    EXPECT_EQ(window.status->parts[2], "(R) game.k7");
    sys->settings.tape_write_protect = 0; // as the options dialog would, then its refresh
    tape_window_refresh_protection(window);
    EXPECT_FALSE(control<QCheckBox>(t, "852")->isChecked());

    control<QAbstractButton>(t, "881")->click(); // unload
    EXPECT_EQ(items(t, "850"), QStringList{""});
    EXPECT_TRUE(items(t, "851").isEmpty());
    EXPECT_TRUE(control<QCheckBox>(t, "852")->isChecked());
    EXPECT_EQ(window.status->parts[1], "");

    write_tape("other.k7", 600);
    on_next_modal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(chooser);
        chooser->selectFile(QString::fromStdString(folder + "other.k7"));
        static_cast<QDialog*>(chooser)->accept();
    });
    control<QAbstractButton>(t, "880")->click(); // load
    EXPECT_EQ(items(t, "850"), QStringList{"other.k7"});
    EXPECT_EQ(items(t, "851"), QStringList{"0000 : HELLO"});
    t->close();
    pump_events();
    EXPECT_FALSE(window.tape_window);
}

TEST_F(SystemWindowTest, KeyboardSimulationWindowGreysSettingsAndStopsOnClose) {
    start(Settings{});
    run_command(window, 9013);
    auto* k = qobject_cast<KeyboardWindow*>(window.keyboard_window.data());
    ASSERT_TRUE(k);
    run_command(window, 9013);
    EXPECT_EQ(window.keyboard_window.data(), k) << "one instance";
    EXPECT_FALSE(window.actions.at(9101)->isEnabled());
    EXPECT_TRUE(control<QAbstractButton>(k, "755")->isChecked());
    control<QAbstractButton>(k, "754")->click();
    EXPECT_EQ(sys->keyboard_simulation.chars_per_feed, 1);

    std::ofstream(folder + "prog.txt") << "10 PRINT\r\n";
    control<QLineEdit>(k, "752")->setText(QString::fromStdString(folder + "prog.txt"));
    control<QAbstractButton>(k, "1")->click();
    EXPECT_EQ(sys->keyboard_simulation.state, KeyboardSimulationState::running);
    EXPECT_FALSE(sys->keyboard_simulation.text.empty());
    EXPECT_EQ(sys->keyboard_simulation.text_file_path, folder + "prog.txt");

    k->reject(); // Esc: Quit
    pump_events();
    EXPECT_FALSE(window.keyboard_window);
    EXPECT_EQ(sys->keyboard_simulation.state, KeyboardSimulationState::idle);
    EXPECT_TRUE(sys->keyboard_simulation.text.empty()) << "the typing stops at once";
    EXPECT_TRUE(window.actions.at(9101)->isEnabled());
}

TEST_F(SystemWindowTest, KeyboardSimulationTypesAFileIntoTheRunningMachine) {
    auto loaded = window.link.settings_loaded;
    window.link.settings_loaded = [&] {
        loaded();
        sys->roms.basic14.assign(echo_loop_image, echo_loop_image + basic14_rom_bytes);
        sys->machine.roms.basic14 = sys->roms.basic14.data();
    };
    start(Settings{});
    std::ofstream(folder + "listing.txt") << "10 print\r\n20 goto 10\r\n";
    run_command(window, 9013);
    auto* k = qobject_cast<KeyboardWindow*>(window.keyboard_window.data());
    ASSERT_TRUE(k);
    control<QLineEdit>(k, "752")->setText(QString::fromStdString(folder + "listing.txt"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(k, &enter); // Return is Simulate with the text file
    for (int i = 0; i < 5; ++i) window.link.tick();
    ScreenText screen = screen_read(sys->frame, sys->terminal);
    EXPECT_EQ(screen_line(screen, 0), "10 print") << screen_dump(screen);
    EXPECT_EQ(screen_line(screen, 1), "20 goto 10") << screen_dump(screen);
    EXPECT_EQ(sys->keyboard_simulation.state, KeyboardSimulationState::idle);

    // Closing in the middle of a text stops the typing at once.
    std::ofstream(folder + "long.txt") << std::string(2000, 'A');
    control<QLineEdit>(k, "752")->setText(QString::fromStdString(folder + "long.txt"));
    control<QAbstractButton>(k, "1")->click();
    window.link.tick();
    k->close();
    pump_events();
    uint16_t cursor = uint16_t(sys->machine.ram[0xFC] << 8 | sys->machine.ram[0xFD]);
    for (int i = 0; i < 5; ++i) window.link.tick();
    // The key already handed over is still echoed; nothing after it.
    EXPECT_LE(uint16_t(sys->machine.ram[0xFC] << 8 | sys->machine.ram[0xFD]), cursor + 1);
    EXPECT_LT(cursor, 128 + 2000) << "the typing had not finished";
}

// With the built-in 14 KB BASIC: the window boots it, and a line typed through the keyboard
// simulation window runs.
TEST_F(SystemWindowTest, TheFirmwareBootsAndRunsATypedLine) {
    start(Settings{});
    ASSERT_FALSE(sys->roms.basic14.empty());
    auto screen = [&] { return screen_read(sys->frame, sys->terminal); };
    for (int i = 0; i < 40 && !screen_contains(screen(), "READY"); ++i) window.link.tick();
    ASSERT_TRUE(screen_contains(screen(), "READY")) << screen_dump(screen());

    std::ofstream(folder + "line.txt") << "PRINT 6*7\r";
    run_command(window, 9013);
    auto* k = qobject_cast<KeyboardWindow*>(window.keyboard_window.data());
    ASSERT_TRUE(k);
    control<QLineEdit>(k, "752")->setText(QString::fromStdString(folder + "line.txt"));
    control<QAbstractButton>(k, "1")->click();
    for (int i = 0; i < 40 && !screen_contains(screen(), " 42"); ++i) window.link.tick();
    EXPECT_TRUE(screen_contains(screen(), "PRINT 6*7")) << screen_dump(screen());
    EXPECT_TRUE(screen_contains(screen(), " 42")) << screen_dump(screen());
}

TEST_F(SystemWindowTest, ClipboardTextIsTypedAndAClipboardWithoutTextIsAnError) {
    start(Settings{});
    run_command(window, 9013);
    auto* k = qobject_cast<KeyboardWindow*>(window.keyboard_window.data());
    ASSERT_TRUE(k);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("10 REM é€\r"));
    control<QAbstractButton>(k, "4")->click();
    EXPECT_EQ(sys->keyboard_simulation.state, KeyboardSimulationState::running);
    const std::vector<uint8_t>& text = sys->keyboard_simulation.text;
    ASSERT_EQ(text.size(), 11u) << "the text and its zero byte";
    EXPECT_EQ(text[7], 0xE9) << "Latin-1 stays";
    EXPECT_EQ(text[8], '?') << "beyond Latin-1";
    EXPECT_TRUE(boxes.boxes.empty());

    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    control<QAbstractButton>(k, "4")->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, " KELVANE - Anomalie");
    EXPECT_EQ(boxes.boxes[0].text, "Accès au presse-papier impossible");
    EXPECT_TRUE(sys->keyboard_simulation.text.empty());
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
