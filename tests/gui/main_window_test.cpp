// The main window driven through its real widgets on the offscreen platform, over a real
// System with the built-in firmware (its ticks stopped unless a test runs them).
#include "gui_fixture.h"

#include "display/screen_widget.h"
#include "settings/help_dialogs.h"
#include "shell/status_bar.h"
#include "video/screen_reader.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace {

class MainWindowTest : public WindowTest {
  protected:
    // Start-up with a valid settings file already there (no About box).
    void start_with_settings(int language) {
        // Everything but the language keeps its default. The tests pass 0 for French and 1 for
        // English, and the texts they expect depend on it.
        Settings s;
        s.language = language;
        start_with(s);
        pump_events();
    }
    // Start-up with a modified tape mounted whose folder is then removed: writing it back
    // fails with "No such file or directory".
    void start_with_an_unsavable_tape() {
        std::string k7 = folder + "k7/";
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // run on with a half-made start-up and report further failures.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(k7)));
        write_file("k7/game.k7", std::string(600, '\0'));
        Settings s;
        s.language = 1;
        s.tape_folder = k7;
        s.tape_name = "game.k7";
        start_with(s);
        ASSERT_TRUE(sys->tape.mounted);
        // Set by hand in place of a recording, so that closing the window has something to write
        // back. The folder goes last because start_with must still find the file there to mount
        // it.
        sys->tape.modified = true;
        ASSERT_TRUE(QDir(QString::fromStdString(k7)).removeRecursively());
    }
    // The port that holds the code of the last key. The tests read io_page[7] beside it: 0xFF
    // while no key has come in since the start, 0x80 once one has.
    uint8_t port_key() const { return sys->machine.io_page[6]; }
};

// A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
// comparison. Index the result only when the file is known to exist.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// sendEvent runs the handler before it returns, so a test can check the effect on the next line,
// and the widget needs no focus. `mods` only fills the event's flags; to have a Ctrl key tracked,
// send its own press as well.
void send_key(QWidget* to, int key, Qt::KeyboardModifiers mods, const QString& text = {},
              QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent e(type, key, mods, text);
    QApplication::sendEvent(to, &e);
}

TEST_F(MainWindowTest, FirstRunShowsAboutAndExitWritesTheSettingsFile) {
    QString about_title, version_line;
    // Must be set up before the start: main_window_start stays inside the modal About box until it
    // is closed, and this answer closes it from a timer running in that box's event loop.
    answer_dialog<QDialog>("KELVANEABOUT", [&](QDialog* modal) {
        about_title = modal->objectName();
        // The title is read as a Qt property, so the test needs only the object name "700" and not
        // the widget's class. If there is no such child, version_line stays empty and the
        // comparison below fails.
        if (auto* group = modal->findChild<QWidget*>("700"))
            version_line = group->property("title").toString();
        modal->close();
    });
    mark_memory();
    main_window_start(window, folder);
    EXPECT_EQ(about_title, "KELVANEABOUT");
    EXPECT_EQ(version_line, QString("KELVANE - Version ") + QString::fromStdString(window.version));
    EXPECT_TRUE(window.first_run);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "kelvane.ini")))
        << "start-up writes no settings file";
    EXPECT_TRUE(memory_cleared()) << "the start-up hard reset";
    EXPECT_TRUE(window.tick_timer.isActive());
    EXPECT_EQ(window.tick_timer.interval(), 78);
    EXPECT_EQ(window.tick_timer.timerType(), Qt::PreciseTimer);

    window.close();
    // The defaults, and as tape path the folder where a tape would be looked for, no name.
    std::vector<uint8_t> expected = {0x01, 0x00, 0x01, 0x01, 0x03, 0xE8, 0x01, 0x00,
                                     0x64, 0x00, 0x64, 0x00, 0x00, 0xF0, 0x00, 0x00};
    // The path follows the 16 fixed bytes and ends with a zero byte: a folder of 7 characters
    // gives a file of 16 + 7 + 1 = 24 bytes.
    expected.insert(expected.end(), folder.begin(), folder.end());
    expected.push_back(0);
    EXPECT_EQ(file_bytes(folder + "kelvane.ini"), expected);
    EXPECT_FALSE(window.tick_timer.isActive());
}

// Closed before it was started (nothing read, no folder known), the window writes no settings:
// not into the current folder, where they would replace a kelvane.ini with defaults.
TEST_F(MainWindowTest, AWindowClosedBeforeItStartedWritesNothing) {
    QString current = QDir::currentPath();
    // A write to a relative path would now land in the temporary folder, where the checks below
    // look, and not in the folder the tests were started from. The old folder is put back before
    // the checks, so a failure cannot leave later tests elsewhere.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    window.close();
    QDir::setCurrent(current);
    EXPECT_FALSE(QFile::exists(dir.path() + "/kelvane.ini"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/kelvane-extra.ini"));
}

TEST_F(MainWindowTest, TitleAndMenusInBothLanguages) {
    struct {
        int language;
        const char* title_end;
        const char* file;
        const char* exit;
        const char* settings;
        const char* help;
    } cases[] = {{0, " - Emulateur des Marbeck III", "&Fichier", "Quitter", "Paramètres", "&Aide"},
                 {1, " - Marbeck III emulator", "&File", "Exit", "Settings", "&Help"}};
    for (auto c : cases) {
        // Declared before the window that refers to it, so it is destroyed after it. Each language
        // gets a fresh pair, and the titles and menus come from one start-up, not from a change of
        // language.
        auto other_system = std::make_unique<System>();
        MainWindow w(*other_system);
        Settings s;
        s.language = c.language;
        ASSERT_TRUE(settings_write(s, folder).ok);
        main_window_start(w, folder);
        EXPECT_EQ(w.windowTitle(),
                  " KELVANE " + QString::fromStdString(w.version) + QString::fromUtf8(c.title_end));
        EXPECT_EQ(w.file_menu->title(), QString::fromUtf8(c.file));
        EXPECT_EQ(w.actions.at(MenuCommand::exit)->text(), QString::fromUtf8(c.exit));
        EXPECT_EQ(w.actions.at(MenuCommand::settings)->text(), QString::fromUtf8(c.settings));
        EXPECT_EQ(w.help_menu->title(), QString::fromUtf8(c.help));
        // The menu bar: File and Edit popups, Settings and Debugger as plain items, Help popup.
        QList<QAction*> bar = w.menuBar()->actions();
        ASSERT_EQ(bar.size(), 5);
        EXPECT_EQ(bar[2], w.actions.at(MenuCommand::settings));
        EXPECT_EQ(bar[3], w.actions.at(MenuCommand::debugger));
        EXPECT_TRUE(w.actions.at(MenuCommand::pause)->isCheckable());
        // This window is not the fixture's, so no recorder is attached to it. Without this a box
        // shown while closing would be a real modal one, with nobody to answer it.
        w.show_box = [](const MessageBoxText&) { return true; };
        w.close();
    }
}

TEST_F(MainWindowTest, PauseTogglesTheMarkAndIsInertWhileTheDebuggerIsOpen) {
    start_with_settings(1);
    QAction* pause = window.actions.at(MenuCommand::pause);
    pause->trigger();
    EXPECT_TRUE(sys->paused);
    EXPECT_TRUE(pause->isChecked());
    send_key(window.screen, Qt::Key_Pause, Qt::NoModifier);
    EXPECT_FALSE(sys->paused);
    EXPECT_FALSE(pause->isChecked());
    EXPECT_EQ(sys->machine.io_page[7], 0xFF) << "Pause never reaches the keyboard";

    system_set_debugger_open(*sys, true); // as the debugger dialog does
    // Triggering an enabled checkable QAction flips its mark before any handler runs, so the mark
    // is checked apart from sys->paused. With the two keys below this makes three attempts: an odd
    // number, so toggles that got through could not cancel out.
    pause->trigger();
    send_key(window.screen, Qt::Key_Pause, Qt::NoModifier);
    send_key(window.screen, Qt::Key_Pause, Qt::NoModifier);
    EXPECT_FALSE(sys->paused);
    EXPECT_FALSE(pause->isChecked());
    system_set_debugger_open(*sys, false);
}

// The machine paused: every key goes to the port at once, replacing the one before.
TEST_F(MainWindowTest, ShiftWithLeftCtrlKeepsTheControlCodeAndOtherKeysGoToTheKeyboard) {
    start_with_settings(1);
    set_pause(window, 1);
    send_key(window.screen, Qt::Key_A, Qt::NoModifier, "a");
    // The code is that of the capital with the top bit set: 0x41 + 0x80 = 0xC1.
    EXPECT_EQ(port_key(), 0xC1) << "the key prints a: the machine's lower-case a";
    // The event carries no native code that would name the right key, so this Ctrl counts as the
    // left one. It has to be pressed as a key of its own: the Ctrl flag on the later events does
    // not tell the side.
    send_key(window.screen, Qt::Key_Control, Qt::NoModifier);
    send_key(window.screen, Qt::Key_Shift, Qt::ControlModifier);
    send_key(window.screen, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, "\x01");
    EXPECT_EQ(port_key(), 0x01) << "state 5, Shift with left Ctrl: a control code";
    EXPECT_EQ(sys->machine.io_page[7], 0x80);
    send_key(window.screen, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier, {},
             QEvent::KeyRelease);
    send_key(window.screen, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_EQ(port_key(), 0x1B);
    send_key(window.screen, Qt::Key_X, Qt::AltModifier, "x"); // the window system's
    // The code of Esc is still there, which shows that Alt + X put nothing in the port.
    EXPECT_EQ(port_key(), 0x1B);
}

TEST_F(MainWindowTest, ShortcutKeys) {
    start_with_settings(0);
    auto exists = [this](const char* name) {
        return QFile::exists(QString::fromStdString(folder + name));
    };

    // Marked after the start, whose own hard reset would have wiped it. The pixels are filled with
    // white so that blanking can be seen in the first one.
    mark_memory();
    std::fill_n(frame_pixels_write(sys->frame), 1000, 0x00FFFFFF);
    send_key(window.screen, Qt::Key_ScrollLock, Qt::NoModifier);
    EXPECT_NE(frame_pixels_read(sys->frame)[0], 0x00FFFFFFu) << "blanked";
    EXPECT_TRUE(memory_cleared()) << "then the hard reset";

    send_key(window.screen, Qt::Key_F12, Qt::NoModifier);
    send_key(window.screen, Qt::Key_F12, Qt::NoModifier);
    EXPECT_TRUE(exists("kelvane01.bmp"));
    EXPECT_TRUE(exists("kelvane02.bmp"));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].caption, "Nouvelle copie d'écran effectuée");
    EXPECT_EQ(boxes.boxes[1].text, folder + "kelvane02.bmp");
    EXPECT_FALSE(sys->paused) << "the pause state comes back after a screenshot";

    // A program folder that is gone: the screenshot cannot be written.
    window.folder = folder + "gone/";
    // The search for a free number looks in the missing folder, finds nothing there and settles on
    // 01, hence the kelvane01.bmp in the message although the real folder already has one. The
    // real folder is put back at once because the later steps and the close use it.
    send_key(window.screen, Qt::Key_F12, Qt::NoModifier);
    window.folder = folder;
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].caption, "Erreur de copie d'écran");
    EXPECT_NE(boxes.boxes[2].text.find(folder + "gone/kelvane01.bmp"), std::string::npos);

    // With 01 and 02 already taken this fills every number up to 99, 3 being padded to 03. Empty
    // files are enough, since only their existence counts.
    for (int n = 3; n <= 99; ++n) {
        QFile f(QString::fromStdString(folder) +
                QString("kelvane%1.bmp").arg(n, 2, 10, QChar('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    send_key(window.screen, Qt::Key_F12, Qt::NoModifier);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[3].caption, "Erreur de copie d'écran");
    EXPECT_EQ(boxes.boxes[3].text, "Le nombre maximum de copies d'écrans est 99");

    QSize before = window.size();
    send_key(window.screen, Qt::Key_PageUp, Qt::NoModifier);
    EXPECT_TRUE(window.full_screen);
    // QWidget:: is needed because the window's own member `screen`, the emulated display, hides
    // Qt's function of that name.
    EXPECT_EQ(window.size(), window.QWidget::screen()->geometry().size());
    EXPECT_TRUE(window.menuBar()->isHidden());
    EXPECT_TRUE(window.status->isHidden());
    // Page Up is no toggle: a second press changes nothing, and only Page Down leaves full screen.
    send_key(window.screen, Qt::Key_PageUp, Qt::NoModifier);
    EXPECT_TRUE(window.full_screen);
    // Frees one number in the middle of the full range: the next screenshot must fill the gap, not
    // count on from the highest number.
    QFile::remove(QString::fromStdString(folder + "kelvane50.bmp"));
    send_key(window.screen, Qt::Key_F12, Qt::NoModifier);
    EXPECT_TRUE(exists("kelvane50.bmp"));
    EXPECT_EQ(boxes.boxes.size(), 4u) << "no box in full screen";
    send_key(window.screen, Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_FALSE(window.full_screen);
    EXPECT_FALSE(window.menuBar()->isHidden());
    EXPECT_FALSE(window.status->isHidden());
    EXPECT_EQ(window.size(), before);
    EXPECT_EQ(sys->machine.io_page[7], 0xFF) << "shortcuts never reach the keyboard";
}

TEST_F(MainWindowTest, AWarningArrivingWhileAnotherIsShownIsDropped) {
    start_with_settings(1);
    window.show_box = nullptr; // the real boxes
    QStringList shown;
    // Kept in a variable because it serves two openings: answer_dialog answers one dialog only, so
    // the second box needs a new call.
    std::function<void(QMessageBox*)> close_box = [&](QMessageBox* modal) {
        shown << modal->windowTitle() + "|" + modal->text();
        pump_events(); // the second warning is delivered while this box is open
        modal->close();
    };
    answer_dialog<QMessageBox>(" KELVANE - Warning", close_box);
    post_warning(window, Message::tape_open_error);
    post_warning(window, Message::tape_end);
    pump_events(50);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], " KELVANE - Warning|K7 file open error\n\nIn case of repetitive warning,\n"
                        "reset emulated computer or modify\noptions settings before clicking OK");
    // The flag must be down again once the box is closed, or the next warning would be dropped
    // like the second one.
    EXPECT_FALSE(window.warning.busy);
    // Once the box is closed, the next warning is shown again.
    answer_dialog<QMessageBox>(" KELVANE - Warning", close_box);
    post_warning(window, Message::tape_protected);
    pump_events(50);
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(MainWindowTest, ZoomFormulasRoundTripThroughTheWindow) {
    start_with_settings(1);
    for (int z : {50, 100, 150, 200}) {
        sys->settings.zoom_width_percent = z;
        sys->settings.zoom_height_percent = z;
        size_window_from_zoom(window);
        pump_events();
        // The screen is 560 x 432 at 100 %, so 50 % gives 280 x 216 and 150 % gives 840 x 648.
        EXPECT_EQ(window.screen->size(), QSize(560 * z / 100, 432 * z / 100)) << z;
        // Cleared so that the values checked next can only have been worked out from the window's
        // size, not left over from above.
        sys->settings.zoom_width_percent = sys->settings.zoom_height_percent = 0;
        zoom_from_window(window);
        EXPECT_EQ(sys->settings.zoom_width_percent, z);
        EXPECT_EQ(sys->settings.zoom_height_percent, z);
    }
}

TEST_F(MainWindowTest, StatusBarPartsAndHelpWindow) {
    start_with_settings(1);
    // The parts widen with the font, so the fixed edges 100, 170 and 430 hold only when the texts
    // fit. QRect::right() is the last pixel inside, hence the + 1 to get the edge. The last part
    // runs to the end of the bar, but never ends before 430.
    QFont small = window.status->font(); // a font the edges were made for
    small.setPixelSize(9);
    window.status->setFont(small);
    EXPECT_EQ(status_bar_part_rect(*window.status, 0).right() + 1, 100);
    EXPECT_EQ(status_bar_part_rect(*window.status, 1).right() + 1, 170);
    EXPECT_EQ(status_bar_part_rect(*window.status, 2).right() + 1, 430);
    EXPECT_EQ(status_bar_part_rect(*window.status, 3).right() + 1,
              std::max(window.status->width(), 430));
    EXPECT_EQ(window.status->parts[0], "Marbeck III B");
    // A large desktop font: the counter part still holds the whole counter.
    QFont large = window.status->font();
    large.setPixelSize(24);
    window.status->setFont(large);
    QRect counter = status_bar_part_rect(*window.status, 1);
    EXPECT_GE(counter.width(), window.status->fontMetrics().horizontalAdvance("0000/0000") + 8);
    EXPECT_GE(status_bar_part_rect(*window.status, 0).width(),
              window.status->fontMetrics().horizontalAdvance("Marbeck III B") + 8);

    run_command(window, MenuCommand::help);
    // A QPointer turns null when its widget is deleted, so finding it equal to window.help_window
    // after the second command shows that the same window was kept and not replaced.
    QPointer<QWidget> help = window.help_window;
    ASSERT_TRUE(help);
    run_command(window, MenuCommand::keyboard_help); // already open: only the page changes
    EXPECT_EQ(window.help_window, help);
    EXPECT_EQ(window.help_page, 1);
    auto* list = help->findChild<QListWidget*>("800");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->item(0)->text(), "    KELVANE - Marbeck III emulator");
    EXPECT_EQ(list->item(1)->text(), "    " + QString(120, '-'));
    EXPECT_EQ(help->windowTitle(), " KELVANE - Help");
    help->resize(500, 300);
    pump_events();
    EXPECT_EQ(list->geometry(), help->rect()) << "the list fills the window";
    help->show();
    pump_events();
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0) << "the rule is wider: it scrolls";
    help->close();
    pump_events();
    EXPECT_FALSE(window.help_window);
    run_command(window, MenuCommand::keyboard_help);
    ASSERT_TRUE(window.help_window);
    // Looked up again because the earlier list belonged to the help window just closed.
    list = window.help_window->findChild<QListWidget*>("800");
    // The keyboard table is in columns: what the list really draws with has one advance.
    QFontMetrics drawn = list->fontMetrics();
    // A narrow and a wide letter have the same advance only in a fixed-pitch font. The family
    // really used is printed on failure, since Qt may substitute another for the one asked for.
    EXPECT_EQ(drawn.horizontalAdvance('i'), drawn.horizontalAdvance('W'))
        << QFontInfo(list->font()).family().toStdString();
    window.help_window->close();
}

TEST_F(MainWindowTest, ATapeThatCannotBeSavedIsNamedAtExit) {
    start_with_an_unsavable_tape();
    bool settings_written_first = false;
    boxes.on_box = [&](const MessageBoxText&) {
        settings_written_first = QFile::exists(QString::fromStdString(folder + "kelvane.ini"));
    };
    // start_with wrote this file, so it has to go first; otherwise finding it while the box is up
    // would prove nothing. The flag is taken in on_box because after the close the file would
    // exist in either order.
    QFile::remove(QString::fromStdString(folder + "kelvane.ini"));
    // Cancel ends the exit at the first question. The recorder's default answer, true, would go on
    // to ask for another file.
    boxes.answer = false;
    window.close();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(folder + "k7/game.k7"), std::string::npos);
    EXPECT_NE(boxes.boxes[0].text.find(std::strerror(ENOENT)), std::string::npos);
    EXPECT_TRUE(settings_written_first) << "the settings file is written before the tape";
}

TEST_F(MainWindowTest, ATapeThatCannotBeSavedCanBeSavedElsewhereAtExit) {
    start_with_an_unsavable_tape();
    std::vector<std::string> folders;
    // The first chooser is cancelled (the question comes again), the first new file fails too
    // (its folder does not exist), the second works.
    std::vector<std::optional<std::string>> choices = {std::nullopt, folder + "none/disk.k7",
                                                       folder + "game.k7"};
    // Each OK leads to one call, which takes the next choice. The start folder follows the last
    // attempt: a cancelled chooser leaves it at k7/, while the failed save in none/ moves it
    // there. That gives three boxes and the three folders expected below.
    window.choose_tape_file = [&](const std::string& start) {
        folders.push_back(start);
        auto c = choices.front();
        choices.erase(choices.begin());
        return c;
    };
    window.close();
    EXPECT_EQ(folders,
              (std::vector<std::string>{folder + "k7/", folder + "k7/", folder + "none/"}));
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_NE(boxes.boxes[2].text.find(folder + "none/disk.k7"), std::string::npos);
    EXPECT_EQ(boxes.boxes[0].buttons, BoxButtons::ok_cancel);
    EXPECT_EQ(file_bytes(folder + "game.k7").size(), 600u) << "the tape is saved there";
    // The settings file is written before the tape is tried, as the test above shows, so it can
    // name the new place only if it is written again after the save has succeeded.
    Settings back;
    ASSERT_TRUE(settings_read(back, folder));
    EXPECT_EQ(back.tape_folder + back.tape_name, folder + "game.k7")
        << "the settings name it where it now is";
}

// Cancel gives the recordings up: nothing more is asked.
TEST_F(MainWindowTest, CancelAtTheUnsavedTapeQuestionQuitsWithoutAnotherFile) {
    start_with_an_unsavable_tape();
    boxes.answer = false;
    bool asked = false;
    // Installed only to notice a call; returning no file counts as a cancelled chooser.
    window.choose_tape_file = [&](const std::string&) {
        asked = true;
        return std::optional<std::string>();
    };
    window.close();
    EXPECT_FALSE(asked);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

} // namespace

namespace {

TEST(MessageBox, IsWideEnoughForItsCaption) {
    gui_app();
    MessageBoxText b;
    b.caption = "Nouvelle copie d'écran effectuée";
    // Deliberately shorter than the caption: a message box sized by its text alone would come out
    // too narrow, so the width has to come from the caption. The 100 is room on the title bar
    // beyond the caption itself.
    b.text = "/a/kelvane01.bmp";
    std::unique_ptr<QMessageBox> m = make_message_box(b);
    QFont title = QApplication::font("QMdiSubWindowTitleBar");
    title.setBold(true);
    EXPECT_GT(m->sizeHint().width(),
              QFontMetrics(title).horizontalAdvance(QString::fromUtf8(b.caption.c_str())) + 100);
    EXPECT_EQ(m->text(), "/a/kelvane01.bmp");
    EXPECT_TRUE(m->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(m->windowFlags() & Qt::WindowMaximizeButtonHint);
}

} // namespace

namespace {

TEST_F(MainWindowTest, QtsOwnButtonsFollowTheLanguage) {
    start_with_settings(0);
    // The translation belongs to the Qt installation, not to the program, so its absence skips the
    // test and does not fail it.
    if (!window.qt_french || window.qt_french->isEmpty())
        GTEST_SKIP() << "Qt's French translation is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
    sys->settings.language = 1;
    main_window_follow_language(window);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    // Back to French a second time: the translator must still be usable after it was taken out for
    // English.
    sys->settings.language = 0;
    main_window_follow_language(window);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
    window.show_box = [](const MessageBoxText&) { return true; };
}

// Values of kelvane.ini out of their range are said once at start-up and never written back:
// a BASIC variant of 5 would boot a machine with no firmware.
TEST_F(MainWindowTest, OutOfRangeSettingsAreSaidAtStartAndNotWrittenBack) {
    Settings s;
    s.language = 1;
    ASSERT_TRUE(settings_write(s, folder).ok);
    std::vector<uint8_t> ini = file_bytes(folder + "kelvane.ini");
    // Byte 6 of the file holds the BASIC variant, whose default is 1. The file is first written
    // with valid values, so this byte is the only one out of range and the box must name BASIC
    // alone.
    ini[6] = 5;
    write_file("kelvane.ini", std::string(ini.begin(), ini.end()));
    // Called directly because start_with would first write a valid settings file over the altered
    // one. For the same reason the timer has to be stopped here.
    main_window_start(window, folder);
    window.tick_timer.stop();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Some values of kelvane.ini were out of range and were set "
                                   "back to their defaults: BASIC.");
    EXPECT_EQ(sys->settings.basic_variant, 1);
    window.close();
    EXPECT_EQ(file_bytes(folder + "kelvane.ini")[6], 1);
}

} // namespace

namespace {

// At the prompt the timer wakes once for the ticks up to the cursor's blink; a key typed while
// such a wake is armed first runs the ticks already due, then reaches the machine, and the
// ticks go on one a wake while the machine answers it.
TEST_F(MainWindowTest, AtThePromptTheTicksUpToTheBlinkRunTogetherAndInputCatchesUp) {
    start_with_settings(1);
    // 60 ticks of 78 ms are about 4.7 s of machine time, run at once without waiting.
    tick(60); // to the prompt
    window.tick_timer.start(78);
    // Right before a blink the next wake is a single tick.
    for (int i = 0; i < 3 && window.wake_ticks == 1; ++i) main_window_wake(window);
    // The number of ticks the armed wake will run. The timer is set to cover them all: with 4
    // ticks it fires after 4 x 78 = 312 ms.
    int k = window.wake_ticks;
    ASSERT_GT(k, 1) << "nothing but the blink to come";
    EXPECT_EQ(window.tick_timer.interval(), 78 * k);

    int before = window.tick_count;
    // Called in place of the timer, so no real time has to pass. It also arms the next wake, whose
    // count may differ, which is why k is read again.
    main_window_wake(window);
    EXPECT_EQ(window.tick_count, before + k) << "the armed wake runs its ticks";
    k = window.wake_ticks;
    ASSERT_GT(k, 1);

    // The time of all the wake's ticks but its own has gone by (more would not count: the
    // timer's own tick is left to it).
    int owed = k - 1;
    // Moving the due time back stands in for waiting. With k = 4, 3 ticks are owed and it moves by
    // 3 x 78 + 5 = 239 ms; the 5 ms puts the third tick surely past its time without coming near a
    // fourth.
    window.last_tick_due -= owed * std::chrono::milliseconds(78) + std::chrono::milliseconds(5);
    before = window.tick_count;
    send_key(window.screen, Qt::Key_Q, Qt::NoModifier, "q");
    EXPECT_EQ(window.tick_count, before + owed) << "the ticks due ran before the key went in";
    EXPECT_EQ(window.wake_ticks, 1);
    // At most 78 and not exactly 78, because part of the current tick's time has already gone by
    // when the key comes in.
    EXPECT_LE(window.tick_timer.interval(), 78);
    EXPECT_EQ(port_key(), 0xD1) << "the machine's lower-case q waits in the port";

    main_window_wake(window);
    EXPECT_EQ(window.tick_timer.interval(), 78) << "the echo: back on the usual beat";
    EXPECT_EQ(screen_line(screen_read(sys->frame, sys->terminal), 3), "q");

    set_pause(window, 1);
    main_window_wake(window);
    EXPECT_EQ(window.wake_ticks, 1) << "paused: one tick a wake";
    window.tick_timer.stop();
}

} // namespace
