// The tape unit's recordings and the programs as text: the list with each recording's kind
// and length, following the tape as it is written; a BASIC recording's listing shown and saved
// as text; a listing added to the tape; File > Save program as text.
#include "system_fixture.h"

#include "peripherals/listing_window.h"
#include "peripherals/recordings/basic_program.h"
#include "peripherals/recordings/recording.h"
#include "peripherals/tape.h"
#include "peripherals/tape_dialog.h"
#include "rom/firmware.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

// Serves both as input and as the text expected back from saving. The ^ matters: the listing
// window shows it as ↑, but the saved file must have ^ again.
const char listing[] = "10 PRINT \"UP\";2^8\n20 GOTO 10\n";

// Turns text into the bytes of a tape recording in three steps: the lines are entered as BASIC
// 1.4, the program is laid out as bytes, and these are wrapped as a recording with the given name.
// A text that BASIC refuses fails the test but does not stop it.
Bytes program_recording(const std::string& name, const std::string& text) {
    ListingEntry e = basic_enter_listing(text, BasicVersion::basic14);
    EXPECT_FALSE(e.error);
    return recording_of_program(Bytes(name.begin(), name.end()), basic_program_bytes(e.program));
}

std::string as_string(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

class TapeListingTest : public SystemTest {
  protected:
    TapeWindow* open() {
        run_command(window, MenuCommand::tape);
        return qobject_cast<TapeWindow*>(window.tape_window.data());
    }
    static QStringList lines(TapeWindow* t) {
        QStringList out;
        for (int i = 0; i < t->file_list->count(); ++i) out << t->file_list->item(i)->text();
        return out;
    }
    // Starts with `tape` mounted, unprotected.
    void start_with_tape(const std::string& tape) {
        write_file("t.k7", tape);
        Settings s;
        s.tape_folder = folder;
        s.tape_name = "t.k7";
        s.tape_write_protect = 0;
        s.language = 1;
        start(s);
    }
    // The next save chooser picks `path`.
    static void save_to(const std::string& path) {
        // The path is copied into the lambda, which runs only when the chooser opens.
        answer_dialog<QFileDialog>("save_listing", [path](QFileDialog* chooser) {
            chooser->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(chooser)->accept();
        });
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(TapeListingTest, TheListShowsKindAndLengthAndFollowsTheTape) {
    Bytes tape = program_recording("HELLO", listing);
    // Gives the second row of the list: the name PIC, the address $4000 and the length 300. The
    // bare "TZ" added after it makes a third row with neither name nor kind.
    Bytes mem = recording_of_memory(Bytes{'P', 'I', 'C'}, 0x4000, Bytes(300, 7));
    tape.insert(tape.end(), mem.begin(), mem.end());
    start_with_tape(as_string(tape) + "TZ");
    TapeWindow* t = open();
    ASSERT_TRUE(t);
    EXPECT_EQ(lines(t), (QStringList{"0000 : HELLO  BASIC           26",
                                     "0000 : PIC    MEMORY $4000   300", "0000 : "}));

    // The machine records a program at the end: the list shows it at once, by its timer.
    tape_set_position(sys->tape, int64_t(sys->tape.length));
    for (uint8_t b : program_recording("MORE", "10 MON\n"))
        tape_write_byte(sys->tape, sys->settings, b);
    // The window's timer needs real time to pass, so the loop runs events and sleeps by turns. The
    // deadline ends it if the row never comes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (lines(t).size() < 4 && std::chrono::steady_clock::now() < deadline) {
        pump_events(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // An ASSERT, since the next line reads index 3 and must not run on a shorter list.
    ASSERT_EQ(lines(t).size(), 4) << "the list did not follow the tape within 5 s";
    EXPECT_EQ(lines(t)[3], "0000 : MORE   BASIC            9");

    // A damaged recording says so; the one the tape stands in is in bold.
    sys->tape.data[60] ^= 1;
    tape_set_position(sys->tape, 10);
    tape_window_follow(*t);
    EXPECT_EQ(lines(t)[0], "0000 : HELLO  BASIC           26  BAD");
    EXPECT_TRUE(t->file_list->item(0)->font().bold());
    EXPECT_FALSE(t->file_list->item(1)->font().bold());
}

TEST_F(TapeListingTest, ABasicRecordingShowsItsListingWhichSavesAsText) {
    start_with_tape(as_string(program_recording("HELLO", listing)));
    TapeWindow* t = open();
    ASSERT_EQ(t->file_list->count(), 1);
    // Emitting the signal stands for the double click, with no need to work out where the row is
    // on the screen.
    emit t->file_list->itemDoubleClicked(t->file_list->item(0));
    QList<ListingWindow*> shown = window.findChildren<ListingWindow*>();
    ASSERT_EQ(shown.size(), 1);
    ListingWindow* l = shown[0];
    EXPECT_EQ(l->windowTitle(), " KELVANE - HELLO");
    EXPECT_EQ(l->view->toPlainText(), QString::fromUtf8("10 PRINT \"UP\";2↑8\n20 GOTO 10\n"));
    // QFont tells what was asked for and QFontInfo what the system supplied; either one being
    // fixed pitch will do.
    EXPECT_EQ(l->view->font().fixedPitch() || QFontInfo(l->view->font()).fixedPitch(), true);

    std::string path = folder + "hello.bas";
    save_to(path);
    l->findChild<QPushButton*>("save_as_text")->click();
    EXPECT_EQ(read(path), listing);
}

TEST_F(TapeListingTest, AListingIsAddedAtTheTapesEnd) {
    start_with_tape("");
    TapeWindow* t = open();
    // The lines are out of order and in lower case on purpose. The recording must equal the one
    // made from the sorted, upper-case text below.
    std::string text_path = write_file("robot.bas", "20 goto 10\n10 print \"HI\"\n");
    answer_dialog<QFileDialog>("choose_file", [text_path](QFileDialog* chooser) {
        chooser->selectFile(QString::fromStdString(text_path));
        static_cast<QDialog*>(chooser)->accept();
    });
    // The name is asked for after the file is chosen, and both answers must be ready before the
    // single click. The name offered comes from the file, robot.bas giving ROBOT; changing it to
    // ROB shows that the user's entry is the one recorded.
    answer_dialog<QInputDialog>("listing_name", [](QInputDialog* ask) {
        EXPECT_EQ(ask->textValue(), "ROBOT");
        ask->setTextValue("ROB");
        ask->accept();
    });
    t->findChild<QPushButton*>("882")->click();
    EXPECT_EQ(as_string(Bytes(sys->tape.data.get(), sys->tape.data.get() + sys->tape.length)),
              as_string(program_recording("ROB", "10 PRINT \"HI\"\n20 GOTO 10\n")));
    EXPECT_EQ(sys->tape.position, 0u) << "the tape stays where it was";
    EXPECT_TRUE(sys->tape.modified);
    ASSERT_EQ(lines(t).size(), 1);
    // Twelve characters are the seven of "0000 : " and the name padded to five.
    EXPECT_EQ(lines(t)[0].left(12), "0000 : ROB  ");

    // A line the BASIC would refuse is named, and nothing is recorded.
    std::string bad = write_file("bad.bas", "10 A=1\n70000 B=2\n");
    answer_dialog<QFileDialog>("choose_file", [bad](QFileDialog* chooser) {
        chooser->selectFile(QString::fromStdString(bad));
        static_cast<QDialog*>(chooser)->accept();
    });
    // Taken after the successful addition, so an equal length later means that nothing was
    // appended.
    size_t before = sys->tape.length;
    t->findChild<QPushButton*>("882")->click();
    pump_events();
    EXPECT_EQ(sys->tape.length, before);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_NE(boxes.boxes.back().text.find("bad.bas:2: a line number above 63999"),
              std::string::npos)
        << boxes.boxes.back().text;

    // A protected tape is not written.
    sys->settings.tape_write_protect = 1;
    t->findChild<QPushButton*>("882")->click();
    EXPECT_EQ(sys->tape.length, before);
    EXPECT_NE(boxes.boxes.back().text.find("write-protected"), std::string::npos);
}

TEST_F(TapeListingTest, FileSaveProgramAsTextWritesTheProgramInMemory) {
    Settings english;
    english.language = 1;
    start(english);
    run_command(window, MenuCommand::save_program_text);
    pump_events();
    ASSERT_FALSE(boxes.boxes.empty()) << "no program: said so";
    EXPECT_NE(boxes.boxes.back().text.find("No BASIC program"), std::string::npos);

    ListingEntry e = basic_enter_listing(listing, BasicVersion::basic14);
    Bytes program = basic_program_bytes(e.program);
    Machine& m = sys->machine;
    std::copy(program.begin(), program.end(), m.ram + basic_program_start);
    // The end address is one past the last program byte. Both words are stored high byte first, so
    // an address of 0x1234 would be 0x12 followed by 0x34.
    unsigned end = basic_program_start + unsigned(program.size());
    m.ram[basic_program_start_word] = basic_program_start >> 8;
    m.ram[basic_program_start_word + 1] = basic_program_start & 0xFF;
    m.ram[basic_program_end_word] = uint8_t(end >> 8);
    m.ram[basic_program_end_word + 1] = uint8_t(end);
    std::string path = folder + "memory.bas";
    save_to(path);
    run_command(window, MenuCommand::save_program_text);
    // The text must survive the whole round trip, from listing to program bytes in memory and
    // back.
    EXPECT_EQ(read(path), listing);
}

} // namespace
