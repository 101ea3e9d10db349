// The tape unit panel on the real tape, driven through its controls.
#include "system_fixture.h"

#include "peripherals/tape_dialog.h"
#include "shell/status_bar.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <fstream>

namespace {

// Controls are found by their numeric object names: "850" holds the tape's name, "851" its
// recordings and "853" the counter. The tests compare these with sys->tape and with the main
// window's status bar, which have to agree after each action.
class TapeWindowTest : public SystemTest {
  protected:
    TapeWindow* open() {
        run_command(window, MenuCommand::tape);
        return qobject_cast<TapeWindow*>(window.tape_window.data());
    }
    // Returns all rows in order, so one comparison also catches a missing, extra or misplaced row.
    static QStringList lines(TapeWindow* t, const char* id) {
        QStringList out;
        auto* list = control<QListWidget>(t, id);
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    static void click(TapeWindow* t, const char* id) { control<QPushButton>(t, id)->click(); }
    // The next file chooser picks `path`.
    static void choose(const std::string& path) {
        // The path is captured by value because the lambda runs at a later click, when the string
        // passed to choose() may be gone, as with the temporary from write_file() further down.
        answer_dialog<QFileDialog>("choose_file", [path](QFileDialog* chooser) {
            chooser->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(chooser)->accept();
        });
    }
};

TEST_F(TapeWindowTest, OneInstanceWithoutATapeAndTheDialogKeysDoNothing) {
    Settings s;
    // Protection is on by default, so turning it off here shows that the box follows the setting.
    s.tape_write_protect = 0;
    start(s);
    TapeWindow* t = open();
    ASSERT_TRUE(t);
    run_command(window, MenuCommand::tape);
    EXPECT_EQ(window.tape_window.data(), t);
    EXPECT_EQ(window.findChildren<TapeWindow*>().size(), 1);
    EXPECT_EQ(t->windowTitle(), " KELVANE - Lecteur de cassette");
    EXPECT_EQ(control<QPushButton>(t, "880")->text(), "Charger .k7");
    // With no tape the name and the counter still have one row each, while the list of recordings
    // has none.
    EXPECT_EQ(lines(t, "850"), QStringList{""});
    EXPECT_TRUE(lines(t, "851").isEmpty());
    EXPECT_EQ(lines(t, "853"), QStringList{"0000"});
    EXPECT_FALSE(control<QCheckBox>(t, "852")->isChecked()) << "as the setting says";

    // In a plain QDialog Escape closes the window and Return can press a default button. Here
    // neither may close the panel or change the protection.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Tab}) QTest::keyClick(t, key);
    pump_events();
    EXPECT_EQ(window.tape_window.data(), t);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(sys->settings.tape_write_protect, 0);

    t->close();
    EXPECT_FALSE(window.tape_window) << "forgotten as it closes";
    pump_events();
    EXPECT_TRUE(window.findChildren<TapeWindow*>().isEmpty());
}

TEST_F(TapeWindowTest, CounterListAndStatusBarFollowMountWindingAndUnload) {
    // 1000 bytes with two recordings, mounted at start-up from the settings.
    std::string image(1000, '\0');
    // Each replacement is as long as what it replaces, so the image stays at 1000 bytes. The
    // counter agrees with whole blocks of 512 bytes: offset 40 is in block 0 and offset 600 in
    // block 1, hence the 0000 and 0001 in the list.
    image.replace(40, 8, "TZHELLO\r");
    image.replace(600, 8, "TZHEXLO\r");
    write_file("games.k7", image);
    Settings s;
    s.tape_folder = folder;
    s.tape_name = "games.k7";
    s.tape_write_protect = 0;
    start(s);
    TapeWindow* t = open();
    EXPECT_EQ(lines(t, "850"), QStringList{"games.k7"});
    // (Headers with no program after them: damaged recordings.)
    EXPECT_EQ(lines(t, "851"), (QStringList{"0000 : HELLO  BASIC            0  BAD",
                                            "0001 : HEXLO  BASIC            0  BAD"}));
    EXPECT_EQ(lines(t, "853"), QStringList{"0000"});
    EXPECT_FALSE(control<QCheckBox>(t, "852")->isChecked());
    EXPECT_EQ(window.status->parts[1], "0000/0001");
    EXPECT_EQ(window.status->parts[2], "(W) games.k7");

    struct Wind {
        const char* button;
        size_t position;
        const char* counter;
    };
    // The order matters, as each row starts where the one before left the tape: 0 to 1000, still
    // 1000, back to 0, on to 512, back to 0. A step is 512 bytes and stops at either end of the
    // tape.
    const Wind winds[] = {
        {"861", 1000, "0001"}, // >| on 1000 bytes
        {"864", 1000, "0001"}, // >> at the end stays there
        {"860", 0, "0000"},    // |<
        {"864", 512, "0001"},  // >>
        {"863", 0, "0000"},    // <<
    };
    for (const Wind& w : winds) {
        click(t, w.button);
        EXPECT_EQ(sys->tape.position, w.position) << w.button;
        EXPECT_EQ(lines(t, "853"), QStringList{w.counter}) << w.button;
        EXPECT_EQ(window.status->parts[1], QString(w.counter) + "/0001") << w.button;
    }
    // A full step back from 100 would give -412, so the position has to be held at 0.
    tape_set_position(sys->tape, 100);
    click(t, "863");
    EXPECT_EQ(sys->tape.position, 0u) << "<< at 100 goes to the start";

    // Winds to position 1000, where no byte is left. The read at 0x8009 then gives 0, and the
    // warning is looked for once events have run. Its text must begin with the message but may go
    // on after it.
    click(t, "861");
    EXPECT_EQ(mem_read(sys->machine, 0x8009), 0);
    pump_events();
    ASSERT_FALSE(boxes.boxes.empty()) << "reading past the end warns";
    EXPECT_EQ(boxes.boxes.back().text.find(message(0, Message::tape_end)), 0u);

    control<QCheckBox>(t, "852")->click();
    EXPECT_EQ(sys->settings.tape_write_protect, 1);
    EXPECT_EQ(window.status->parts[2], "(R) games.k7");
    // Protection is taken off again first, so that the checked box after unloading can only come
    // from the unloading itself.
    control<QCheckBox>(t, "852")->click();
    click(t, "881");
    EXPECT_EQ(lines(t, "850"), QStringList{""});
    EXPECT_TRUE(lines(t, "851").isEmpty());
    EXPECT_EQ(lines(t, "853"), QStringList{"0000"});
    EXPECT_TRUE(control<QCheckBox>(t, "852")->isChecked()) << "unloading protects";
    EXPECT_EQ(window.status->parts[1], "");

    std::string other(600, '\0');
    other.replace(40, 8, "TZHELLO\r");
    choose(write_file("other.k7", other));
    click(t, "880");
    EXPECT_EQ(lines(t, "850"), QStringList{"other.k7"});
    EXPECT_EQ(lines(t, "851"), QStringList{"0000 : HELLO  BASIC            0  BAD"});
    EXPECT_EQ(lines(t, "853"), QStringList{"0000"});
}

TEST_F(TapeWindowTest, ASavedProgramMovesTheCounterAndIsListedAtOnce) {
    start();
    // An empty file is accepted as a tape of length 0, which grows as the machine records on it.
    std::string path = write_file("blank.k7", "");
    TapeWindow* t = open();
    choose(path);
    click(t, "880");
    // The box starts checked here, and the recording below needs the tape unprotected.
    control<QCheckBox>(t, "852")->click(); // unprotected
    // The firmware stand-in records every key it echoes on the tape.
    keyboard_simulation_start_text(sys->keyboard_simulation, "TZSAVED" + std::string(600, 'A'));
    for (int k = 0; k < 20 && sys->keyboard_simulation.state != KeyboardSimulationState::idle; ++k)
        tick();
    ASSERT_EQ(sys->tape.length, 607u);
    // The counter is checked before tape_window_follow(), so the ticks alone must have moved it.
    // The list is then brought up to date by a direct call, without waiting for the window's
    // timer.
    EXPECT_EQ(lines(t, "853"), QStringList{"0001"});
    tape_window_follow(*t);
    EXPECT_EQ(lines(t, "851"), QStringList{"0000 : SAVED"}) << "the list follows the tape";

    // A new window has to build its list from the tape as it stands in memory.
    t->close();
    pump_events();
    t = open();
    EXPECT_EQ(lines(t, "851"), QStringList{"0000 : SAVED"});
}

TEST_F(TapeWindowTest, ProtectionFollowsTheBoxAndTheOptionsDialog) {
    start();
    TapeWindow* t = open();
    auto* box = control<QCheckBox>(t, "852");
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_EQ(sys->settings.tape_write_protect, 0);

    // The setting is 0 at this point, so the dialog makes a real change. The panel stays open
    // behind it, and the same box object must show the new value.
    answer_dialog<QDialog>("KELVANEOPTIONS", [](QDialog* options) {
        options->findChild<QCheckBox*>("636")->setChecked(true);
        options->findChild<QPushButton*>("1")->click();
    });
    run_command(window, MenuCommand::settings);
    EXPECT_EQ(sys->settings.tape_write_protect, 1);
    EXPECT_TRUE(box->isChecked());
}

// A tape written by the machine reaches its file a second after the last byte; when another
// program changed the file meanwhile, the user is asked, and each answer is kept to.
TEST_F(TapeWindowTest, TheFileIsWrittenSoonAndAChangedFileIsNotOverwrittenUnasked) {
    write_file("t.k7", "0123456789");
    Settings s;
    s.tape_folder = folder;
    s.tape_name = "t.k7";
    s.tape_write_protect = 0;
    start(s);
    // Reads the file afresh at each call, so a check sees what is on disk at that moment.
    auto file = [this] {
        std::ifstream f(folder + "t.k7", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    auto record = [this](uint8_t byte) {
        tape_write_byte(sys->tape, sys->settings, byte);
        // Moving the time of the last write back makes the delay look over at the next tick, so
        // the test need not wait.
        sys->tape.last_write_ms -= tape_write_back_delay_ms; // a second has gone by
    };
    record('A');
    // The tape starts at 0, so 'A' replaces the first of the ten bytes and the length does not
    // change.
    tick();
    EXPECT_EQ(file(), "A123456789");

    // The second case builds on the first. Keeping the other file loads "theirs" into the tape and
    // rewinds it from 1 to 0; 'B' then replaces the 't', and overwriting puts "Bheirs" in the
    // file. Without the rewind the result would be "tBeirs".
    struct Case {
        const char* button;
        const char* theirs;
        const char* after; // the file and the tape
    } cases[] = {
        {"Garder l'autre", "theirs", "theirs"}, // and the tape is at 0 again
        {"Écraser", "others!!", "Bheirs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        write_file("t.k7", c.theirs);
        record('B');
        QString asked;
        // Takes the question's text before pressing the button with the case's label. The lambda
        // writes to `asked` by reference, so the answer has to come within this pass of the loop.
        answer_dialog<QMessageBox>("tape_changed", [&](QMessageBox* b) {
            asked = b->text();
            for (QAbstractButton* button : b->buttons())
                if (button->text() == QString::fromUtf8(c.button)) button->click();
        });
        tick();
        // The question may appear only after the tick has returned, so events are run until it has
        // been answered, at most 500 times.
        for (int k = 0; k < 500 && asked.isEmpty(); ++k) pump_events(1);
        EXPECT_TRUE(asked.contains(QString::fromStdString(folder + "t.k7"))) << asked.toStdString();
        EXPECT_EQ(file(), c.after);
        EXPECT_EQ(std::string(sys->tape.data.get(), sys->tape.data.get() + sys->tape.length),
                  c.after);
        EXPECT_FALSE(sys->tape.modified);
    }
}

} // namespace
