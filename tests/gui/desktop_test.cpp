// The desktop program's own conveniences on the real System: keyboard modes, opening files,
// the Edit menu, screenshots, window size, the screen for screen readers.
#include "gui_fixture.h"

#include "display/screen_accessible.h"
#include "display/screen_text.h"
#include "display/screen_widget.h"
#include "peripherals/text_typing.h"
#include "settings/extra_settings.h"
#include "shell/command_line.h"
#include "shell/desktop.h"
#include "shell/status_bar.h"
#include "shell/system.h"
#include "video/terminal.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Adds to WindowTest what the tests below share: a start with chosen settings, a wait for text on
// the machine's screen, and key and drop events sent straight to the widgets. Tests that need the
// machine to run advance it themselves with main_window_tick().
class DesktopTest : public WindowTest {
  protected:
    void start(Settings s = Settings{}) {
        // The extra settings are written to the folder before start_with(), so they are already on
        // disk when the window starts.
        ASSERT_TRUE(extra_settings_write(s.extra, folder).ok);
        start_with(s);
    }

    // Ticks until the screen shows `text`, at most `ticks` of them.
    bool run_until_screen_shows(const std::string& text, int ticks = 400) {
        for (int i = 0; i < ticks; ++i) {
            if (screen_contains(screen_read(sys->frame, sys->terminal), text)) return true;
            main_window_tick(window);
        }
        return false;
    }
    std::string screen() const { return screen_dump(screen_read(sys->frame, sys->terminal)); }
    void drop(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        auto* data = new QMimeData;
        data->setUrls(urls);
        QPoint at(10, 10);
        // A widget receives a drop in Qt only after it has accepted the drag entering it, so both
        // events are sent in that order.
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        pump_events();
        // The events only borrow the mime data, so it is freed here, after both have been handled
        // and the queue pumped.
        delete data;
    }

    void key(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, qt_key, modifiers, text);
        QApplication::sendEvent(window.screen, &press);
        QKeyEvent release(QEvent::KeyRelease, qt_key, modifiers, text);
        QApplication::sendEvent(window.screen, &release);
    }
    // The key waiting in the port, 0 for none.
    int waiting_key() const {
        // Bit 7 of io_page[7] flags a waiting key and io_page[6] holds its code. The code is read
        // only with the flag set, so an old code left in the port counts as none.
        return (sys->machine.io_page[7] & 0x80) ? sys->machine.io_page[6] : 0;
    }
};

TEST_F(DesktopTest, SymbolicModeTypesWhatTheKeysPrintPositionalModeWhatTheMachineWould) {
    struct Case {
        const char* what;
        int qt_key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        int symbolic; // the code typed in each mode, 0 for none
        int positional;
    };
    // Lower-case characters have codes of their own in symbolic mode: h (0x68) becomes 0xC8, the
    // code of H with bit 7 set, and { (0x7B) becomes 0xDB, that of [ with bit 7 set. The same h
    // key in positional mode gives plain H, 0x48. A 0 means that the key must leave the port
    // empty.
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
    start();
    for (KeyboardMode mode : {KeyboardMode::symbolic, KeyboardMode::positional}) {
        sys->settings.extra.keyboard_mode = mode; // as the options dialog sets it
        for (const Case& c : cases) {
            // Without clearing the port, the code from the previous case could pass for this
            // one's, and a case expecting 0 would fail.
            sys->machine.io_page[6] = 0;
            sys->machine.io_page[7] = 0;
            main_window_forget_keys(window);
            key(c.qt_key, c.modifiers, QString::fromUtf8(c.text));
            int expected = mode == KeyboardMode::symbolic ? c.symbolic : c.positional;
            EXPECT_EQ(waiting_key(), expected)
                << c.what << (mode == KeyboardMode::symbolic ? " (symbolic)" : " (positional)");
        }
    }
}

TEST_F(DesktopTest, ACharacterTheMachineLacksLeavesTheWaitingKeyAlone) {
    start();
    key(Qt::Key_A, Qt::ShiftModifier, "A");
    ASSERT_EQ(waiting_key(), 0x41);
    main_window_forget_keys(window);
    key(Qt::Key_E, Qt::GroupSwitchModifier, "\u20AC"); // AltGr + E on AZERTY: the euro sign
    // Nothing here ticks the machine between the two keys, so it has had no chance to take the A;
    // only the second key could have changed the port.
    EXPECT_EQ(waiting_key(), 0x41);
}

// --- Command line -------------------------------------------------------------------------

TEST_F(DesktopTest, CommandLineOptionsAndFilesByKind) {
    // The files have to exist, since a lone name that is not there is refused further down. The
    // upper-case extension shows that case does not matter when the kind is chosen.
    std::string tape = write_file("game.K7", "");
    std::string listing = write_file("prog.bas", "10 PRINT\n");
    std::string binary = write_file("code.bin", "\x01");
    std::string other = write_file("notes.doc", "");
    auto parse = [](QStringList args) {
        args.prepend("kelvane");
        return parse_command_line(args, "2026.12.25");
    };
    auto q = [](const std::string& s) { return QString::fromStdString(s); };

    // Options take the figures a user knows and store an index: 8 for --basic and 16 for --ram
    // both become 0. The clock is stored as given.
    CommandLine c = parse({"--basic", "8", "--ram", "16", "--khz", "2500", q(tape)});
    ASSERT_FALSE(c.exit_status) << c.error;
    EXPECT_EQ(c.options.basic_variant, 0);
    EXPECT_EQ(c.options.ram_option, 0);
    EXPECT_EQ(c.options.cpu_khz, 2500);
    EXPECT_EQ(c.options.tape, tape);

    c = parse({q(listing)});
    EXPECT_EQ(c.options.listing, listing);
    c = parse({"--load-address", "$4A00", q(binary)});
    ASSERT_FALSE(c.exit_status) << c.error;
    EXPECT_EQ(c.options.binary, binary);
    EXPECT_EQ(c.options.load_address, 0x4A00);
    c = parse({"-platform", "offscreen", "--tape", q(tape)});
    EXPECT_FALSE(c.exit_status) << "the toolkit's own options are left to it: " << c.error;

    c = parse({"--help"});
    EXPECT_EQ(c.exit_status, 0);
    EXPECT_NE(c.output.find("--load-address"), std::string::npos);
    c = parse({"--version"});
    EXPECT_EQ(c.exit_status, 0);
    EXPECT_EQ(c.output, "kelvane 2026.12.25\n");

    // Addresses are hexadecimal even without the dollar sign: 10000 means 0x10000, one past the
    // largest 16-bit value, though decimal 10000 would fit.
    const QStringList bad[] = {
        {"--basic", "12"},
        {"--ram", "48"},
        {"--khz", "99"},
        {"--khz", "fast"},
        {"--frobnicate"},
        {q(binary)},                            // a binary without its address
        {"--load-address", "10000", q(binary)}, // not 16 bits
        {"--load-address", "c000"},             // an address without a binary
        {q(other)},                             // a kind we do not open
        {q(folder + "missing.k7")},             // a lone file that is not there
        {"--type", q(folder + "missing.txt")},  // a text that cannot be read
        {"--tape", q(listing)},                 // not a tape
        {q(tape), q(listing)},                  // one FILE at most
    };
    for (const QStringList& args : bad) {
        // Each line must fail on its own with status 2 and a message that names the program,
        // unlike --help and --version, which end with 0 and write to output.
        c = parse(args);
        EXPECT_EQ(c.exit_status, 2) << args.join(' ').toStdString();
        EXPECT_NE(c.error.find("kelvane: "), std::string::npos) << args.join(' ').toStdString();
    }
}

TEST_F(DesktopTest, CommandLineFilesOpenAndItsOptionsAreNotSaved) {
    std::string tape = write_file("game.k7", std::string(600, '\0'));
    write_file("code.bin", "\x11\x22\x33");
    LaunchOptions o;
    o.ram_option = 0; // 16 KB for this run
    o.cpu_khz = 2000;
    o.tape = tape;
    o.listing = write_file("prog.bas", "PRINT 12*3\n");
    o.binary = folder + "code.bin";
    o.load_address = 0x3000;
    // The options are handed over before start(), so they must be kept until the window starts and
    // then win over the settings given to it: 2000 kHz over 1500.
    desktop_take_command_line(window, o);
    Settings s;
    s.cpu_khz = 1500;
    start(s);
    EXPECT_EQ(sys->settings.ram_option, 0);
    EXPECT_EQ(sys->settings.cpu_khz, 2000);
    EXPECT_EQ(sys->machine.ram_top, 0x4000) << "16 KB of RAM from the first hard reset";
    EXPECT_EQ(sys->tape.name, "game.k7");
    // The answer, not the typed line, is waited for: PRINT 12*3 does not contain 36, and BASIC
    // prints a space before a positive number.
    ASSERT_TRUE(run_until_screen_shows(" 36")) << screen();
    // The binary goes in some ticks after the start, so the loop runs until its first byte appears
    // and gives up just past binary_wait_ticks.
    for (int i = 0; i < binary_wait_ticks + 2 && sys->machine.ram[0x3000] != 0x11; ++i)
        main_window_tick(window);
    EXPECT_EQ(sys->machine.ram[0x3000], 0x11);
    EXPECT_EQ(sys->machine.ram[0x3002], 0x33);

    sys->settings.cpu_khz = 3000; // the user changes the clock in the program: that is kept
    // The settings are read back from disk after the close. Three clocks were in play: 1500 from
    // the settings, 2000 from the command line and 3000 set later. The last one is kept, while the
    // RAM option, untouched since the launch, goes back to its value from before.
    window.close();
    Settings back;
    ASSERT_TRUE(settings_read(back, folder));
    EXPECT_EQ(back.ram_option, 1) << "the command line's RAM is not saved";
    EXPECT_EQ(back.cpu_khz, 3000);
    EXPECT_EQ(back.tape_name, "") << "nor its tape";
    ExtraSettings extra;
    ASSERT_TRUE(extra_settings_read(extra, folder));
    ASSERT_FALSE(extra.recent_tapes.empty());
    EXPECT_EQ(extra.recent_tapes.front(), tape) << "the tape is a recent one all the same";
}

// --- Drops --------------------------------------------------------------------------------

TEST_F(DesktopTest, DroppedFilesOpenByKind) {
    start();
    // The answer is captured by reference, so address.reset() further down turns the same handler
    // into a cancelled question.
    std::optional<uint16_t> address = uint16_t(0x2800);
    QString asked;
    window.desktop->ask_load_address = [&](const QString& file) {
        asked = file;
        return address;
    };
    std::string first = write_file("one.k7", std::string(100, '\0'));
    write_file("two.k7", "");
    // Four files of three kinds come in one drop. The tape and the binary are checked without a
    // tick in between, while the listing is typed and needs the machine to run before its answer
    // shows.
    drop({QString::fromStdString(first), QString::fromStdString(folder + "two.k7"),
          QString::fromStdString(write_file("list.txt", "PRINT 7*6\r\n")),
          QString::fromStdString(write_file("data.bin", "\xAB\xCD"))});
    EXPECT_EQ(sys->tape.name, "one.k7") << "the first tape of several";
    EXPECT_EQ(asked.toStdString(), folder + "data.bin");
    EXPECT_EQ(sys->machine.ram[0x2800], 0xAB);
    EXPECT_EQ(sys->machine.ram[0x2801], 0xCD);
    EXPECT_TRUE(run_until_screen_shows(" 42")) << screen();

    boxes.boxes.clear();
    drop({QString::fromStdString(write_file("picture.jpg", ""))});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("picture.jpg"), std::string::npos);

    address.reset(); // the address question cancelled: nothing is loaded
    // The byte holds 0xAB from the first drop; zeroed, it would show a load that went ahead in
    // spite of the cancel.
    sys->machine.ram[0x2800] = 0;
    drop({QString::fromStdString(folder + "data.bin")});
    EXPECT_EQ(sys->machine.ram[0x2800], 0);
}

// --- Recent tapes -------------------------------------------------------------------------

TEST_F(DesktopTest, RecentTapesListTheMountedOnesAndGreyTheMissing) {
    start();
    std::string a = write_file("a.k7", ""), b = write_file("b.k7", "");
    ASSERT_TRUE(desktop_mount_tape(window, a));
    ASSERT_TRUE(desktop_mount_tape(window, b));
    EXPECT_EQ(sys->settings.extra.recent_tapes, (std::vector<std::string>{b, a}));
    std::filesystem::remove(a);
    QMenu* menu = window.desktop->recent_menu;
    // The menu is refilled when it is about to show. Emitting the signal does that without opening
    // a popup, and it is repeated below after the list has changed.
    emit menu->aboutToShow();
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled()) << "a.k7 is gone";
    // Mounting a.k7 again moves it to the front, which puts b.k7 at index 1.
    ASSERT_TRUE(desktop_mount_tape(window, write_file("a.k7", "")));
    emit menu->aboutToShow();
    menu->actions()[1]->trigger(); // b.k7, now second
    EXPECT_EQ(sys->tape.name, "b.k7");
}

// --- Edit menu ----------------------------------------------------------------------------

TEST_F(DesktopTest, PasteTypesWithProgressAndStopsAtTheEndOfTheLine) {
    start();
    EXPECT_EQ(window.desktop->paste->shortcut(), QKeySequence("Ctrl+Shift+V"));
    EXPECT_EQ(window.desktop->copy_text->shortcut(), QKeySequence("Ctrl+Shift+C"));
    EXPECT_EQ(window.desktop->copy_picture->shortcut(), QKeySequence("Ctrl+Shift+P"));
    ASSERT_TRUE(run_until_screen_shows("READY")) << screen();
    QString text;
    for (int n = 1; n <= 40; ++n) text += QString("PRINT %1\n").arg(n * 11);
    QGuiApplication::clipboard()->setText(text);
    sys->keyboard_simulation.chars_per_feed = 1; // ten characters a tick: a line or so
    window.desktop->paste->trigger();
    ASSERT_TRUE(typing_progress(sys->keyboard_simulation).active);
    EXPECT_TRUE(window.desktop->stop_button->isVisibleTo(window.status));
    EXPECT_NE(window.status->parts[3].indexOf(QString(" / %1").arg(text.size())), -1)
        << window.status->parts[3].toStdString();
    ASSERT_TRUE(run_until_screen_shows(" 22"));
    // Stop half way through a line: that line is finished, nothing after it is typed.
    KeyboardSimulation& sim = sys->keyboard_simulation;
    // Feeds single characters until the last one typed is not a carriage return, that is, until
    // the stop will fall inside a line.
    while (sim.index == 0 || sim.text[sim.index - 1] == '\r') {
        ASSERT_EQ(keyboard_feed(sim, sys->machine), KeyboardFeedResult::fed);
    }
    size_t line = std::count(sim.text.begin(), sim.text.begin() + long(sim.index), '\r') + 1;
    window.desktop->stop_button->click();
    // Stopping does not end the typing at once: the rest of the line still goes in over the next
    // ticks, within the limit of 50.
    for (int i = 0; i < 50 && sim.state != KeyboardSimulationState::idle; ++i)
        main_window_tick(window);
    EXPECT_EQ(sim.state, KeyboardSimulationState::idle);
    std::string last = " " + std::to_string(line * 11);
    EXPECT_TRUE(run_until_screen_shows(last, 20)) << "line " << line << " was finished\n"
                                                  << screen();
    EXPECT_FALSE(screen_contains(screen_read(sys->frame, sys->terminal),
                                 " " + std::to_string((line + 1) * 11)))
        << screen();
    EXPECT_FALSE(window.desktop->stop_button->isVisibleTo(window.status));
    EXPECT_TRUE(window.status->parts[3].isEmpty());
}

TEST_F(DesktopTest, AHugeTextIsTypedOnlyOnceTheUserAgrees) {
    start();
    std::string huge(typing_confirm_bytes + 1, 'A');
    boxes.answer = false;
    EXPECT_FALSE(desktop_type_text(window, huge));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(std::to_string(huge.size())), std::string::npos);
    EXPECT_EQ(sys->keyboard_simulation.state, KeyboardSimulationState::idle);
    boxes.answer = true;
    EXPECT_TRUE(desktop_type_text(window, huge));
    // The second box belongs to the huge text accepted above, so the count staying at 2 shows that
    // this call asked nothing.
    EXPECT_TRUE(desktop_type_text(window, "PRINT\n")) << "a short text asks nothing";
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(DesktopTest, CopyScreenAsTextReadsTheGlyphsAsUnicode) {
    start();
    // Clears what was printed since the start, so that the first line holds just the characters
    // put below.
    terminal_reset(sys->terminal, sys->frame);
    sys->machine.rom_config = 0; // the terminal's own cursor, advanced by every character
    sys->terminal.cursor_cell = 0;
    // HELLO, a lower-case a, the up arrow, two line pieces and a quarter block.
    for (uint8_t code :
         std::initializer_list<uint8_t>{'H', 'E', 'L', 'L', 'O', ' ', 0xC1, 0x5E, 0xA0, 0xA2, 0xB3})
        terminal_put_char(sys->terminal, sys->frame, sys->machine, code);
    window.desktop->copy_text->trigger();
    QString copied = QGuiApplication::clipboard()->text();
    QStringList lines = copied.split('\n');
    ASSERT_EQ(lines.size(), 17) << copied.toStdString(); // 16 lines, each ended
    // 0xC1 is the code of A with bit 7 set and comes out as a lower-case a; the graphics codes
    // come out as Unicode lines and a block.
    EXPECT_EQ(lines[0], QString::fromUtf8("HELLO a\u2191\u2500\u250C\u2598"));
    EXPECT_TRUE(lines[1].isEmpty()) << "trailing spaces are cut";

    window.desktop->copy_picture->trigger();
    QImage picture = QGuiApplication::clipboard()->image();
    EXPECT_EQ(picture.size(), QSize(560, 432));
    // QImage::pixel() carries alpha in its top byte, so only the 24 colour bits are compared.
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, frame_pixels_read(sys->frame)[0] & 0xFFFFFF);
}

// --- Screenshots --------------------------------------------------------------------------

TEST_F(DesktopTest, ScreenshotFormatFollowsTheExtension) {
    start();
    std::string chosen;
    // Answers in place of the file dialog. chosen is captured by reference, so each later
    // assignment sets the next answer.
    window.choose_screenshot_file = [&](const std::string&, const std::string&) {
        return std::optional<std::string>(chosen);
    };
    for (const char* name : {"shot.png", "SHOT.PNG", "shot.bmp", "shot"}) {
        chosen = folder + name;
        screenshot_to_file(window);
        std::string bytes;
        {
            std::ifstream in(chosen, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The expected format is asked of screenshot_format_of(), so the loop checks that the
        // written bytes agree with it for each name, SHOT.PNG included.
        bool png = screenshot_format_of(chosen) == ScreenshotFormat::png;
        if (png) {
            EXPECT_EQ(bytes.substr(0, 4), "\x89PNG") << name;
            QImage back(QString::fromStdString(chosen));
            EXPECT_EQ(back.size(), QSize(560, 432)) << name;
        } else {
            EXPECT_EQ(bytes.substr(0, 2), "BM") << name;
            EXPECT_EQ(bytes.size(), 967734u) << name;
        }
    }
    // Quick screenshots: numbered PNG files once the options say so.
    sys->settings.extra.quick_screenshot_format = ScreenshotFormat::png;
    quick_screenshot(window);
    quick_screenshot(window);
    EXPECT_TRUE(std::filesystem::exists(folder + "kelvane01.png"));
    EXPECT_TRUE(std::filesystem::exists(folder + "kelvane02.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "kelvane01.bmp"));
    // A file that cannot be written is reported.
    boxes.boxes.clear();
    chosen = folder + "no/such/folder/shot.png";
    screenshot_to_file(window);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, message(0, 134));
}

// --- Window size, full screen, pause ------------------------------------------------------

TEST(ZoomWithin, ClampsAndFitsTheAvailableArea) {
    WindowMetrics m;
    m.top_height = 30;
    m.bottom_height = 20;
    // At 100 percent the picture is 560 by 432, and the metrics add 50 pixels of height. In a room
    // of 1920 by 1200, 300 x 300 is limited by height: (1200 - 50) / 432 gives 266. 400 x 100 is
    // limited by width: 1920 / 560 gives 342, and the height shrinks with it from 100 to 85. A
    // room of 0 sets no limit, leaving just the range of 10 to 999.
    struct Case {
        int w, h, room_w, room_h, want_w, want_h;
    } cases[] = {
        {100, 100, 1920, 1200, 100, 100}, {5, 0, 1920, 1200, 10, 10},
        {2000, 150, 0, 0, 999, 150},      {300, 300, 1920, 1200, 266, 266},
        {400, 100, 1920, 1200, 342, 85},  {100, 100, 100, 100, 11, 11},
    };
    for (const Case& c : cases) {
        ZoomPercents z = zoom_within(m, c.w, c.h, c.room_w, c.room_h);
        EXPECT_EQ(z.width, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(z.height, c.want_h) << c.w << "x" << c.h;
        OuterSize size = window_size_from_zoom(m, z.width, z.height);
        if (c.room_w > 200 && c.room_w > 0) {
            EXPECT_LE(size.width, c.room_w);
            EXPECT_LE(size.height, c.room_h);
        }
    }
}

TEST_F(DesktopTest, TheZoomIsKeptWithinTheScreenAndShowsWhatIsInForce) {
    start();
    // 1000 is above the upper limit of 999 and would make a picture of 5600 by 4320 pixels.
    // size_window_from_zoom() writes the zoom in force back to the settings, which is what the
    // checks below read.
    sys->settings.zoom_width_percent = 1000;
    sys->settings.zoom_height_percent = 1000;
    size_window_from_zoom(window);
    pump_events();
    QRect room = window.screen->screen()->availableGeometry();
    EXPECT_LE(window.frameGeometry().width(), room.width());
    EXPECT_LE(window.frameGeometry().height(), room.height());
    EXPECT_LT(sys->settings.zoom_width_percent, 1000);
    EXPECT_EQ(sys->settings.zoom_width_percent, sys->settings.zoom_height_percent)
        << "the shape is kept";
    sys->settings.zoom_width_percent = 3;
    sys->settings.zoom_height_percent = 3;
    size_window_from_zoom(window);
    EXPECT_EQ(sys->settings.zoom_width_percent, 10);
    EXPECT_EQ(sys->settings.zoom_height_percent, 10);
}

TEST(ScreenPictureRect, KeepsTheShapeOrAWholeFactorOrFills) {
    const double shape = 560.0 / 432.0;
    EXPECT_EQ(screen_picture_rect({560, 432}, ScreenFit::keep_shape, shape), QRect(0, 0, 560, 432));
    // A picture 560 wide in a space of 1000 leaves 440, half of it on either side, hence x = 220.
    EXPECT_EQ(screen_picture_rect({1000, 432}, ScreenFit::keep_shape, shape),
              QRect(220, 0, 560, 432));
    EXPECT_EQ(screen_picture_rect({560, 1000}, ScreenFit::keep_shape, shape),
              QRect(0, 284, 560, 432));
    // 1920 / 560 is about 3.4 and 1200 / 432 about 2.8, so the largest whole factor that suits
    // both is 2. That gives 1120 by 864, with margins of 400 and 168.
    EXPECT_EQ(screen_picture_rect({1920, 1200}, ScreenFit::whole_factor, shape),
              QRect(400, 168, 1120, 864));
    // 500 is less than 560, so even factor 1 is too large and the result falls back to keep_shape.
    EXPECT_EQ(screen_picture_rect({500, 400}, ScreenFit::whole_factor, shape),
              screen_picture_rect({500, 400}, ScreenFit::keep_shape, shape))
        << "no whole factor fits";
    EXPECT_EQ(screen_picture_rect({1920, 1200}, ScreenFit::fill, shape), QRect(0, 0, 1920, 1200));
}

TEST_F(DesktopTest, AWindowResizedByHandShowsThePictureInShapeOnTheBackground) {
    start();
    std::fill_n(frame_pixels_write(sys->frame), 560 * 216, 0x00FF0000);
    window.resize(window.width() + 300, window.height()); // wider than the picture's shape
    pump_events();
    QImage shown = window.screen->grab().toImage();
    int w = shown.width(), h = shown.height();
    // The extra width goes to bars at the left and right, so the samples 5 pixels from each edge
    // hit the background while the middle hits the picture.
    EXPECT_EQ(shown.pixel(5, h / 2) & 0xFFFFFF, background_colour);
    EXPECT_EQ(shown.pixel(w - 5, h / 2) & 0xFFFFFF, background_colour);
    EXPECT_EQ(shown.pixel(w / 2, h / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(w / 2, 1) & 0xFFFFFF, 0xFF0000u) << "full height";

    set_full_screen(window, 1);
    EXPECT_EQ(window.screen->fit, ScreenFit::whole_factor);
    EXPECT_EQ(window.screen->border_colour, 0u);
    set_full_screen(window, 0);
    sys->settings.extra.full_screen_stretch = true;
    set_full_screen(window, 1);
    EXPECT_EQ(window.screen->fit, ScreenFit::fill);
    set_full_screen(window, 0);
    EXPECT_EQ(window.screen->fit, ScreenFit::keep_shape);
}

TEST_F(DesktopTest, PauseIsShownInTheTitleAndTheStatusBar) {
    start();
    QString title = window.windowTitle();
    set_pause(window, 1);
    EXPECT_TRUE(window.windowTitle().startsWith(title));
    EXPECT_TRUE(window.windowTitle().contains("EN PAUSE")) << window.windowTitle().toStdString();
    EXPECT_EQ(window.status->parts[3], "EN PAUSE");
    refresh_status_bar(window); // the frame's refresh keeps it
    EXPECT_EQ(window.status->parts[3], "EN PAUSE");
    set_pause(window, 0);
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_TRUE(window.status->parts[3].isEmpty());
}

// --- Screen readers ----------------------------------------------------------------------

TEST_F(DesktopTest, TheScreenIsAReadOnlyTextForScreenReadersAndTellsItsChanges) {
    start();
    ASSERT_TRUE(run_until_screen_shows("READY")) << screen();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(window.screen);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_TRUE(a->state().multiLine);
    QAccessibleTextInterface* text = a->textInterface();
    ASSERT_TRUE(text);
    // The text has 16 lines of 64 cells, each ended by a newline, hence 65 characters a line and
    // 1040 in all.
    ASSERT_EQ(text->characterCount(), 16 * 65);
    QStringList lines = text->text(0, text->characterCount()).split('\n');
    ASSERT_EQ(lines.size(), 17);
    ScreenText shown = screen_read(sys->frame, sys->terminal);
    for (int n = 0; n < 16; ++n) {
        std::u32string chars = screen_line_chars(shown, n);
        EXPECT_EQ(lines[n], QString::fromUcs4(chars.data(), qsizetype(chars.size()))) << n;
    }
    int cell = sys->terminal.cursor_cell;
    EXPECT_EQ(text->cursorPosition(), cell / 64 * 65 + cell % 64);
    EXPECT_EQ(a->text(QAccessible::Value), text->text(0, text->characterCount()));
    QRect first = text->characterRect(0);
    EXPECT_GT(first.width(), 0);
    EXPECT_EQ(text->offsetAtPoint(first.center()), 0);

    // The offscreen platform has no accessibility bridge to send events to: what would be
    // sent is looked at instead.
    EXPECT_FALSE(screen_accessible_changes(*window.screen).empty()) << "the first time";
    // A call reports what has changed since the one before it, so a second call with no tick
    // between finds nothing.
    EXPECT_TRUE(screen_accessible_changes(*window.screen).empty()) << "nothing new";
    ASSERT_TRUE(desktop_type_text(window, "PRINT 5*5\r"));
    bool heard_line = false, heard_answer = false, heard_caret = false;
    for (int i = 0; i < 100 && !(heard_line && heard_answer); ++i) {
        main_window_tick(window);
        for (const ScreenTextChange& c : screen_accessible_changes(*window.screen)) {
            // A change is reported once, so what was heard has to be gathered over the ticks
            // rather than looked up at the end.
            heard_line |= !c.caret && c.new_text.startsWith("PRINT 5*5");
            heard_answer |= !c.caret && c.new_text.startsWith(" 25");
            // Column 64 is the newline, so only a caret on one of the 64 cells counts.
            heard_caret |= c.caret && c.position % 65 < 64;
        }
    }
    EXPECT_TRUE(heard_line) << "the typed line was told";
    EXPECT_TRUE(heard_answer) << "the answer was told\n" << screen();
    EXPECT_TRUE(heard_caret);
}

} // namespace
