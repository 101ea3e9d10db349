// The keyboard simulation window typing into the firmware stand-in, which echoes each key.
#include "system_fixture.h"

#include "peripherals/keyboard_dialog.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The tests drive the window through its menu command and its controls, move the machine on with
// tick(), then compare the typing state in sys->keyboard_simulation with what the screen shows.
class KeyboardWindowTest : public SystemTest {
  protected:
    // The cast gives null when the command opened no window or one of another type.
    KeyboardWindow* open() {
        run_command(window, MenuCommand::keyboard_simulation);
        return qobject_cast<KeyboardWindow*>(window.keyboard_window.data());
    }
    bool typing() const { return sys->keyboard_simulation.state != KeyboardSimulationState::idle; }
    // The limit of 100 ticks turns a typing that never ends into a failure instead of a hang. A
    // failed ASSERT leaves this helper only; the calling test carries on.
    void type_to_the_end() {
        for (int k = 0; k < 100 && typing(); ++k) tick();
        ASSERT_FALSE(typing());
    }
    static void click(KeyboardWindow* k, const char* id) { control<QPushButton>(k, id)->click(); }
};

TEST_F(KeyboardWindowTest, OneInstanceWithSettingsGreyedUntilItCloses) {
    start();
    // Set before the window opens, so that the path box can be seen to take its text from here.
    sys->keyboard_simulation.text_file_path = folder + "listing.txt";
    KeyboardWindow* k = open();
    ASSERT_TRUE(k);
    run_command(window, MenuCommand::keyboard_simulation);
    EXPECT_EQ(window.findChildren<KeyboardWindow*>().size(), 1);
    EXPECT_EQ(k->windowTitle(), " KELVANE - Simulation du clavier");
    EXPECT_EQ(control<QPushButton>(k, "1")->text(), "Simuler avec le fichier texte");
    EXPECT_EQ(control<QLineEdit>(k, "752")->text().toStdString(), folder + "listing.txt");
    EXPECT_TRUE(control<QRadioButton>(k, "755")->isChecked());
    EXPECT_EQ(sys->keyboard_simulation.chars_per_feed, 40);
    EXPECT_FALSE(window.actions.at(MenuCommand::settings)->isEnabled());

    // A watch that ends with this block (a modal dialog would block run_command until closed).
    bool options_opened = false;
    // A modal dialog runs its own event loop, which still delivers these timeouts. The watch can
    // therefore close a dialog opened by mistake, and the test fails rather than waits for ever.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            options_opened = true;
            modal->close();
        }
    });
    watch.start();
    run_command(window, MenuCommand::settings);
    pump_events();
    watch.stop();
    EXPECT_FALSE(options_opened) << "no Settings while the window is open";

    QTest::keyClick(k, Qt::Key_Escape); // Quit
    // The pointer must be empty as soon as the key is handled. The child object is looked for only
    // after pump_events(), because Qt carries out a deferred delete in the event loop.
    EXPECT_FALSE(window.keyboard_window);
    EXPECT_TRUE(window.actions.at(MenuCommand::settings)->isEnabled());
    pump_events();
    EXPECT_TRUE(window.findChildren<KeyboardWindow*>().isEmpty());
}

TEST_F(KeyboardWindowTest, ReturnTypesTheFileNamedInTheBox) {
    start();
    std::string path = write_file("listing.txt", "10 PRINT \"HI\"\n20 GOTO 10\n");
    KeyboardWindow* k = open();
    auto* box = control<QLineEdit>(k, "752");
    box->setText(QString::fromStdString(path));
    // Return pressed inside the box has to start the typing by itself, with no click on button
    // "1"; the state is checked before any tick has run.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(typing());
    EXPECT_EQ(sys->keyboard_simulation.text_file_path, path) << "kept for the next opening";
    type_to_the_end();
    ScreenText s = screen();
    EXPECT_EQ(screen_line(s, 1), "10 PRINT \"HI\"") << screen_dump(s);
    EXPECT_EQ(screen_line(s, 2), "20 GOTO 10") << screen_dump(s);
}

TEST_F(KeyboardWindowTest, BrowseFillsThePathBoxAndCancelLeavesIt) {
    start();
    std::string path = write_file("listing.txt", "10 REM\n");
    KeyboardWindow* k = open();
    auto* box = control<QLineEdit>(k, "752");
    // The answer is set up before the click, since the results are checked as soon as the click
    // returns. The cast to QDialog is needed because QFileDialog makes accept() protected; the
    // call is virtual, so the chooser's own version still runs.
    answer_dialog<QFileDialog>("choose_file", [path](QFileDialog* chooser) {
        chooser->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(chooser)->accept();
    });
    click(k, "751");
    EXPECT_EQ(box->text().toStdString(), path);
    EXPECT_EQ(sys->keyboard_simulation.text_file_path, path);
    EXPECT_FALSE(typing()) << "choosing does not type yet";

    // The box holds a path by now, so a cancel that emptied it or the stored setting would show.
    answer_dialog<QFileDialog>(
        "choose_file", [](QFileDialog* chooser) { static_cast<QDialog*>(chooser)->reject(); });
    click(k, "751");
    EXPECT_EQ(box->text().toStdString(), path);
    EXPECT_EQ(sys->keyboard_simulation.text_file_path, path);
}

// The built-in firmware: a line typed through the window runs.
TEST_F(KeyboardWindowTest, TheFirmwareRunsATypedLine) {
    start(Settings{}, false);
    std::string path = write_file("line.txt", "PRINT 6*7\n");
    KeyboardWindow* k = open();
    control<QLineEdit>(k, "752")->setText(QString::fromStdString(path));
    click(k, "1");
    // The typed line itself holds no " 42", so only the printed result can end the loop before its
    // 40 ticks are up.
    for (int n = 0; n < 40 && !screen_contains(screen(), " 42"); ++n) tick();
    EXPECT_TRUE(screen_contains(screen(), "PRINT 6*7")) << screen_dump(screen());
    EXPECT_TRUE(screen_contains(screen(), " 42")) << screen_dump(screen());
}

TEST_F(KeyboardWindowTest, OneKeyPerFeedAndClosingStopsTheTypingAtOnce) {
    start();
    // 104 keys at ten a tick need eleven ticks, so the typing is certain to be under way when the
    // window closes after the first one.
    std::string path = write_file("letters.txt", std::string(26 * 4, 'X'));
    KeyboardWindow* k = open();
    control<QLineEdit>(k, "752")->setText(QString::fromStdString(path));
    control<QRadioButton>(k, "754")->click();
    EXPECT_EQ(sys->keyboard_simulation.chars_per_feed, 1);
    click(k, "1");
    tick();
    EXPECT_EQ(sys->keyboard_simulation.index, 10u) << "ten keys a tick";

    click(k, "2"); // Quit
    EXPECT_FALSE(typing()) << "stopped before the event loop runs again";
    EXPECT_TRUE(sys->keyboard_simulation.text.empty());
    EXPECT_TRUE(window.actions.at(MenuCommand::settings)->isEnabled());
    // Five more ticks would bring up to fifty more keys if closing had left the feed running. The
    // line must still hold exactly the ten sent before.
    tick(5);
    EXPECT_EQ(screen_line(screen(), 1), std::string(10, 'X'))
        << "the machine takes the last key sent, and no more";
}

TEST_F(KeyboardWindowTest, ClipboardTextIsTypedAndOtherContentIsAnError) {
    start();
    KeyboardWindow* k = open();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("PRINT 1+1\n");
    click(k, "4");
    type_to_the_end();
    EXPECT_EQ(screen_line(screen(), 1), "PRINT 1+1") << screen_dump(screen());
    EXPECT_TRUE(boxes.boxes.empty());

    // The clipboard takes ownership of this object in setMimeData(), so the test must not delete
    // it. It carries an image and no text, which is what makes the typing fail with a message.
    auto* picture = new QMimeData;
    picture->setData("image/png", QByteArray("\x89PNG", 4));
    clipboard->setMimeData(picture);
    click(k, "4");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, message(0, Message::warning_caption));
    EXPECT_EQ(boxes.boxes[0].text, message(0, Message::clipboard_error));
    tick();
    EXPECT_FALSE(typing());

    // An empty clipboard is a case apart from one with unusable content: the count stays at 1, the
    // box left by the picture above.
    clipboard->clear();
    click(k, "4");
    tick();
    EXPECT_FALSE(typing());
    EXPECT_EQ(boxes.boxes.size(), 1u) << "an empty clipboard types nothing, silently";
}

TEST(KeyboardText, ClipboardCharactersInTheMachinesCharacterSet) {
    struct Case {
        const char* utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"AZ az {}~", "AZ az {}~"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},         // é: Latin-1 range
        {"\xE2\x82\xAC \xE2\x80\x9C", "\x80 \x93"}, // euro sign, opening quote
        {"\xE6\x97\xA5", "?"},                      // no such character
        {"\xF0\x9F\x98\x80", "?"},                  // one character outside the BMP, one "?"
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyboard_text_bytes(QString::fromUtf8(c.utf8)), c.bytes) << c.utf8;
}

} // namespace
