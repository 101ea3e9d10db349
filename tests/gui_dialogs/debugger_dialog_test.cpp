// The debugger window driven through its controls, on the System's machine running a small
// program in RAM (the interrupt mask set), and once with the firmware running.
#include "system_fixture.h"

#include "core/cpu.h"
#include "debugger/debugger_dialog.h"
#include "display/screen_widget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <memory>

namespace {

// Runs a four-instruction loop with a small subroutine under the debugger window and checks
// registers, memory and lists after each action. SetUp places the program in RAM and sets the
// registers; a test then opens the dialog with F9, fills boxes, clicks controls and, for a free
// run, waits in run_until_stopped before it looks at the machine. Single steps are finished when
// the click returns and need no wait. The last tests use another fixture, where the window's own
// ticks are tried against the open debugger.
class DebuggerTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        start_with(Settings{});
        // The window's ticks are stopped: the machine runs only under the debugger.
        m = &sys->machine;
        // 0100 JSR $0200 / 0103 LDAA $80 / 0105 INC $0080 / 0108 BRA $0100
        // 0200 NOP / 0201 RTS
        const uint8_t program[] = {0xBD, 0x02, 0x00, 0x96, 0x80, 0x7C, 0x00, 0x80, 0x20, 0xF6};
        // The last two bytes close the loop: the branch at 0108 counts from 010A, and F6 is -10,
        // which leads back to 0100.
        std::copy(std::begin(program), std::end(program), m->ram + 0x100);
        m->ram[0x200] = 0x01;
        m->ram[0x201] = 0x39;
        m->regs.pc = 0x100;
        // The stack starts well above the program and its subroutine, so the return address that
        // JSR pushes overwrites neither.
        m->regs.s = 0x7F00;
        m->regs.cc = 0xD0; // the interrupt mask set: the frame interrupt stays away
    }
    // The dialog goes first, and its pending events are handled, while the window and the machine
    // it works on still exist.
    void TearDown() override {
        if (window.debugger_window) window.debugger_window->close();
        pump_events();
        WindowTest::TearDown();
    }
    DebuggerDialog* open() {
        send_f9();
        return qobject_cast<DebuggerDialog*>(window.debugger_window.data());
    }
    // sendEvent delivers the key before it returns, so open() can read the window's pointer
    // straight afterwards.
    void send_f9() {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QApplication::sendEvent(window.screen, &e);
    }
    // Controls carry their number in decimal as object name. The result is null when no child has
    // both that name and the type W.
    template <class W = QWidget> W* control(DebuggerDialog* d, DebuggerControl id) {
        return d->findChild<W*>(QString::number(static_cast<int>(id)));
    }
    void click(DebuggerDialog* d, DebuggerControl id) { control<QAbstractButton>(d, id)->click(); }
    // Sets the text without any key press; the machine changes when a button is clicked or Return
    // is sent to the box.
    void type(DebuggerDialog* d, DebuggerControl id, const QString& text) {
        control<QLineEdit>(d, id)->setText(text);
    }
    // The list must have at least one row, because item(0) is null for an empty one.
    QString first_line(DebuggerDialog* d, DebuggerControl list) {
        return control<QListWidget>(d, list)->item(0)->text();
    }
    // Lets the 100 ms timer run until the free run stops (or a generous bound passes).
    void run_until_stopped(DebuggerDialog* d) {
        // The bound is real time, ten seconds. A failed assertion here ends this helper only, and
        // the calling test goes on.
        QElapsedTimer t;
        t.start();
        while (d->state.running && t.elapsed() < 10000) QApplication::processEvents();
        ASSERT_FALSE(d->state.running);
    }

    Machine* m = nullptr;
};

TEST_F(DebuggerTest, OpensPausedOnceAndRestoresThePauseState) {
    DebuggerDialog* d = open();
    ASSERT_TRUE(d);
    EXPECT_TRUE(sys->paused);
    EXPECT_TRUE(window.actions.at(MenuCommand::pause)->isChecked());
    run_command(window, MenuCommand::debugger);
    send_f9();
    EXPECT_EQ(window.debugger_window.data(), d) << "one instance";
    EXPECT_EQ(d->findChildren<QListWidget*>().size(), 4);
    for (QListWidget* list : d->findChildren<QListWidget*>()) { // lists in columns
        // A narrow and a wide letter with the same advance show that the font in use has a fixed
        // pitch, which keeps the columns aligned.
        QFontMetrics drawn = list->fontMetrics();
        EXPECT_EQ(drawn.horizontalAdvance('i'), drawn.horizontalAdvance('W'))
            << QFontInfo(list->font()).family().toStdString();
    }
    EXPECT_EQ(d->windowTitle(), " KELVANE - Mise au point");
    EXPECT_EQ(first_line(d, DebuggerControl::pc_list).left(4), "0100");
    EXPECT_EQ(control<QLineEdit>(d, DebuggerControl::pc_box)->text(), "0100");
    // The six low bits of the condition codes: 0xD0 ends in 010000, so the interrupt mask is the
    // single 1.
    EXPECT_EQ(control<QLineEdit>(d, DebuggerControl::flag_digits)->text(), " 0 1 0 0 0 0");

    run_command(window, MenuCommand::pause); // inert while the debugger is open
    EXPECT_TRUE(sys->paused);
    d->close();
    pump_events();
    EXPECT_FALSE(window.debugger_window);
    EXPECT_FALSE(sys->paused) << "the machine ran before: it runs again";

    // The other half of the rule: a machine paused before the debugger opened stays paused after
    // it closes.
    set_pause(window, 1);
    d = open();
    d->reject(); // Esc
    pump_events();
    EXPECT_FALSE(window.debugger_window);
    EXPECT_TRUE(sys->paused);
}

TEST_F(DebuggerTest, AMainWindowDestroyedWithTheDebuggerOpenClosesItFirst) {
    auto other_system = std::make_unique<System>();
    auto other = std::make_unique<MainWindow>(*other_system);
    open_debugger(*other);
    ASSERT_TRUE(other->debugger_window);
    QPointer<QWidget> dialog = other->debugger_window;
    // No events are handled between this and the check, so the dialog must be gone by the time the
    // window's destructor returns. The System was created first and outlives the window.
    other.reset();
    EXPECT_FALSE(dialog);
}

TEST_F(DebuggerTest, StepOverAJsrAndGoToAnAddress) {
    DebuggerDialog* d = open();
    click(d, DebuggerControl::exec_check);
    click(d, DebuggerControl::step_over_radio);
    click(d, DebuggerControl::exec);
    run_until_stopped(d);
    // The JSR takes three bytes at 0100, so stepping over it runs the subroutine and stops at
    // 0103.
    EXPECT_EQ(m->regs.pc, 0x103);
    EXPECT_TRUE(first_line(d, DebuggerControl::pc_list).startsWith("0103"));
    EXPECT_TRUE(first_line(d, DebuggerControl::pc_list).contains("LDAA"));

    type(d, DebuggerControl::break_box, "0200");
    click(d, DebuggerControl::go_radio);
    click(d, DebuggerControl::exec);
    run_until_stopped(d);
    // From 0103 the run goes round the loop through the branch and the JSR, and stops at 0200
    // before the NOP there is executed.
    EXPECT_EQ(m->regs.pc, 0x200);
    EXPECT_EQ(d->settings.debug_break_address, 0x200);

    click(d, DebuggerControl::next_step_radio); // a single step: NOP
    click(d, DebuggerControl::exec);
    EXPECT_EQ(m->regs.pc, 0x201);
    // A single step is done inside the click, so no timer is left running.
    EXPECT_FALSE(d->timer.isActive());
}

TEST_F(DebuggerTest, AReadBreakpointListsFromTheReadingInstruction) {
    DebuggerDialog* d = open();
    type(d, DebuggerControl::break_box, "0080");
    click(d, DebuggerControl::read_check);
    click(d, DebuggerControl::go_radio);
    click(d, DebuggerControl::exec);
    run_until_stopped(d);
    EXPECT_EQ(m->regs.pc, 0x105) << "the registers show the state after the read";
    // The two-byte LDAA at 0103 did the read. The list starts there to show the cause, while the
    // register box gives the next instruction, 0105.
    EXPECT_TRUE(first_line(d, DebuggerControl::pc_list).startsWith("0103"));
    EXPECT_EQ(control<QLineEdit>(d, DebuggerControl::pc_box)->text(), "0105");
}

TEST_F(DebuggerTest, RegisterBoxesConfirmAndCancel) {
    DebuggerDialog* d = open();
    type(d, DebuggerControl::pc_box, "12345");
    type(d, DebuggerControl::a_box, "G");
    type(d, DebuggerControl::x_box, "beef");
    // A box with no hex digit is refused visibly instead of being read as 0: nothing changes.
    click(d, DebuggerControl::confirm);
    // The PC text was usable, yet PC keeps its value: one bad box holds back the others too, so
    // registers are not half updated.
    EXPECT_EQ(m->regs.pc, 0x100);
    EXPECT_TRUE(control<QLineEdit>(d, DebuggerControl::a_box)->property("invalid").toBool());
    EXPECT_FALSE(control<QLineEdit>(d, DebuggerControl::a_box)->styleSheet().isEmpty());
    // The other boxes still hold their texts after the refusal, so correcting this one lets the
    // next Confirm write PC, A and X together.
    type(d, DebuggerControl::a_box, "0");
    click(d, DebuggerControl::confirm);
    EXPECT_FALSE(control<QLineEdit>(d, DebuggerControl::a_box)->property("invalid").toBool());
    EXPECT_EQ(m->regs.pc, 0x1234); // only the first four digits count
    EXPECT_EQ(m->regs.a, 0);
    EXPECT_EQ(m->regs.x, 0xBEEF);
    EXPECT_TRUE(first_line(d, DebuggerControl::pc_list).startsWith("1234"));
    type(d, DebuggerControl::b_box, "77");
    click(d, DebuggerControl::cancel);
    EXPECT_EQ(control<QLineEdit>(d, DebuggerControl::b_box)->text(), "00");
}

TEST_F(DebuggerTest, ReturnPressesTheButtonOfTheBoxOrTheFocusedButton) {
    DebuggerDialog* d = open();
    auto press_return = [&](DebuggerControl box) {
        QTest::keyClick(control<QLineEdit>(d, box), Qt::Key_Return);
    };
    type(d, DebuggerControl::pc_box, "0200");
    press_return(DebuggerControl::pc_box);
    // Had Return also pressed Exec, the NOP at 0200 would have run and PC would be 0201.
    EXPECT_EQ(m->regs.pc, 0x200) << "Confirm, and not a step as well";
    press_return(DebuggerControl::break_box); // Exec in Next step: one NOP
    EXPECT_EQ(m->regs.pc, 0x201);

    type(d, DebuggerControl::address_box, "0300");
    type(d, DebuggerControl::value_box, "5a");
    press_return(DebuggerControl::value_box); // Modify
    EXPECT_EQ(m->ram[0x300], 0x5A);
    // Modify moves on to the next address, so bytes can be entered one after another.
    EXPECT_EQ(control<QLineEdit>(d, DebuggerControl::address_box)->text(), "0301");
    type(d, DebuggerControl::address_box, "0400");
    press_return(DebuggerControl::address_box); // Refresh
    EXPECT_TRUE(first_line(d, DebuggerControl::dump_hex_list).startsWith("0400"));
    EXPECT_EQ(m->regs.pc, 0x201) << "no step from the dump group's boxes";

    type(d, DebuggerControl::a_box, "77");
    QTest::keyClick(control<QWidget>(d, DebuggerControl::cancel), Qt::Key_Return);
    EXPECT_EQ(control<QLineEdit>(d, DebuggerControl::a_box)->text(), "00") << "the focused button";
    EXPECT_EQ(m->regs.pc, 0x201);
}

TEST_F(DebuggerTest, ModifyAtARomAddressAndLoadAcrossTheIoPage) {
    DebuggerDialog* d = open();
    uint8_t rom_byte = mem_read(*m, 0xF000);
    type(d, DebuggerControl::address_box, "F000");
    type(d, DebuggerControl::value_box, "AA");
    click(d, DebuggerControl::modify);
    EXPECT_EQ(mem_read(*m, 0xF000), rom_byte) << "ROM keeps its byte";
    // The address advances although the byte could not be written.
    EXPECT_EQ(control<QLineEdit>(d, DebuggerControl::address_box)->text(), "f001");
    EXPECT_EQ(d->settings.debug_dump_address, 0xF001);

    std::string path = folder + "ten.bin";
    {
        // The inner block closes the stream, so the ten bytes are in the file before the dialog
        // loads it.
        std::ofstream f(path, std::ios::binary);
        const char bytes[] = {1, 2, 3, 4, 'H', 'I', 0x21, 0x3C, 9, 10};
        f.write(bytes, sizeof bytes);
    }
    // Four bytes fit from 7FFC to 7FFF; the other six fall on 8000 to 8005, in the I/O page. The
    // message below counts them as 4 and 6.
    type(d, DebuggerControl::address_box, "7FFC");
    click(d, DebuggerControl::refresh);
    // Prepared before the click that opens the chooser. The cast is needed because accept() is
    // protected in QFileDialog but public in QDialog.
    answer_dialog<QFileDialog>("choose_file", [&](QFileDialog* chooser) {
        chooser->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(chooser)->accept();
    });
    click(d, DebuggerControl::load);
    EXPECT_EQ(m->ram[0x7FFC], 1);
    EXPECT_EQ(m->ram[0x7FFF], 4);
    EXPECT_EQ(m->io_page[0], 0xFF) << "the six bytes over the I/O page were skipped";
    EXPECT_EQ(m->io_page[5], 0xFF);
    EXPECT_EQ(control<QLabel>(d, DebuggerControl::hint)->text(),
              "4 octets chargés en RAM depuis $7ffc ; 6 ignorés (page d'E/S, ROM ou pas de "
              "mémoire)");
    EXPECT_EQ(d->settings.debug_dump_address, 0x7FFC);
}

TEST_F(DebuggerTest, CopyingTheWholeListingStopsAt3124Lines) {
    // This covers the test program as well, and is done before the dialog opens, so the listing
    // has one row for each byte.
    std::fill(m->ram, m->ram + 0x1000, 0x01); // 4096 one-byte NOPs from $0000
    DebuggerDialog* d = open();
    type(d, DebuggerControl::address_box, "0000");
    click(d, DebuggerControl::refresh);
    auto* listing = control<QListWidget>(d, DebuggerControl::dump_disassembly_list);
    ASSERT_EQ(listing->count(), 4096);
    listing->selectAll();
    emit listing->itemDoubleClicked(listing->item(0));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, " KELVANE - Confirmation");
    QString text = QGuiApplication::clipboard()->text();
    EXPECT_EQ(text.count("\r\n"), 3124);
    // Each line is 30 characters plus CR and LF, so 3124 lines make 99,968 characters.
    EXPECT_EQ(text.size(), 3124 * 32);

    boxes.answer = false; // Cancel leaves the clipboard alone
    QGuiApplication::clipboard()->setText("kept");
    emit listing->itemDoubleClicked(listing->item(0));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    auto* ports = control<QListWidget>(d, DebuggerControl::io_list);
    emit ports->itemDoubleClicked(ports->item(0));
    // The second box is the cancelled copy; the double click on the ports list adds none.
    EXPECT_EQ(boxes.boxes.size(), 2u) << "the I/O ports list offers no copy";
}

TEST_F(DebuggerTest, WorkbenchBreakpointsStepOutAndTheLastWriter) {
    DebuggerDialog* d = open();
    auto* range = d->findChild<QLineEdit*>("bp-range");
    auto* condition = d->findChild<QLineEdit*>("bp-condition");
    auto* kind = d->findChild<QComboBox*>("bp-kind");
    auto* error = d->findChild<QLabel*>("bp-error");
    ASSERT_TRUE(range && condition && kind && error);
    // A condition that does not parse is refused, with where it goes wrong.
    kind->setCurrentIndex(static_cast<int>(BreakKind::write));
    range->setText("0080");
    // The text has nine characters and stops where an operand is due, so the error names position
    // 10, just past the end.
    condition->setText("A=$0D AND");
    d->findChild<QPushButton*>("bp-add")->click();
    EXPECT_TRUE(d->workbench.breakpoints.empty());
    EXPECT_TRUE(error->text().contains("10")) << error->text().toStdString();
    range->setText("ZZZZ");
    condition->setText("");
    d->findChild<QPushButton*>("bp-add")->click();
    EXPECT_TRUE(d->workbench.breakpoints.empty());
    range->setText("$0080-$0081");
    d->findChild<QPushButton*>("bp-add")->click();
    ASSERT_EQ(d->workbench.breakpoints.size(), 1u);
    EXPECT_EQ(d->findChild<QTreeWidget*>("bp-list")->topLevelItemCount(), 1);

    click(d, DebuggerControl::go_radio);
    // The program does not reach this address, so the write breakpoint is what ends the run.
    type(d, DebuggerControl::break_box, "ffff");
    click(d, DebuggerControl::exec);
    run_until_stopped(d);
    // The LDAA at 0103 only reads $0080 and does not stop the run; the INC at 0105 is the first
    // write, and the next instruction is at 0108.
    EXPECT_EQ(m->regs.pc, 0x108) << "after the INC that wrote $0080";
    EXPECT_TRUE(first_line(d, DebuggerControl::pc_list).startsWith("0105"));
    type(d, DebuggerControl::address_box, "0080");
    click(d, DebuggerControl::refresh);
    EXPECT_TRUE(
        d->findChild<QLabel*>("written-by")->text().contains(QString::fromUtf8("écrit par $0105")))
        << d->findChild<QLabel*>("written-by")->text().toStdString();

    // Into the subroutine, then out of it.
    d->workbench.breakpoints.clear();
    // Back to the start of the loop, with the breakpoints cleared so that the write to $0080 can
    // no longer stop a run.
    type(d, DebuggerControl::pc_box, "0100");
    click(d, DebuggerControl::confirm);
    click(d, DebuggerControl::next_step_radio);
    click(d, DebuggerControl::exec);
    EXPECT_EQ(m->regs.pc, 0x200);
    d->findChild<QPushButton*>("step-out")->click();
    // Stepping out is a free run, so the test waits for it, unlike the single step into the
    // subroutine before it.
    run_until_stopped(d);
    EXPECT_EQ(m->regs.pc, 0x103);
    // The registers the run changed stand out.
    EXPECT_FALSE(control<QLineEdit>(d, DebuggerControl::pc_box)->styleSheet().isEmpty());
}

TEST_F(DebuggerTest, StepBackThroughTheSystemsStates) {
    DebuggerDialog* d = open();
    auto* back = d->findChild<QPushButton*>("step-back");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEnabled());
    // JSR $0200, NOP, RTS, then LDAA $80: four single steps.
    click(d, DebuggerControl::next_step_radio);
    for (int k = 0; k < 4; ++k) click(d, DebuggerControl::exec);
    EXPECT_EQ(m->regs.pc, 0x105);
    back->click();
    EXPECT_EQ(m->regs.pc, 0x103);
    EXPECT_EQ(control<QLineEdit>(d, DebuggerControl::pc_box)->text(), "0103");
    // Back over the call: from after the RTS to the JSR itself.
    d->findChild<QPushButton*>("step-back-over")->click();
    // Stepping back over undoes the RTS, the NOP and the JSR in one go, and the stack pointer
    // returns to its value before the call.
    EXPECT_EQ(m->regs.pc, 0x100);
    EXPECT_EQ(m->regs.s, 0x7F00);
    // Forward again runs the same instructions.
    for (int k = 0; k < 4; ++k) click(d, DebuggerControl::exec);
    EXPECT_EQ(m->regs.pc, 0x105);
    EXPECT_FALSE(d->findChild<QLabel*>("history")->text().isEmpty());
}

// The same on the program's own wiring: the System's pause belongs to the debugger while it
// is open, and the window's ticks do not move the machine.
class DebuggerOnTheSystem : public SystemTest {};

TEST_F(DebuggerOnTheSystem, OwnsThePauseWhileOpen) {
    start();
    run_command(window, MenuCommand::debugger);
    auto* d = qobject_cast<DebuggerDialog*>(window.debugger_window.data());
    ASSERT_TRUE(d);
    EXPECT_TRUE(sys->paused);
    EXPECT_TRUE(sys->debugger_open);
    EXPECT_TRUE(window.actions.at(MenuCommand::pause)->isChecked());
    // Read once the debugger holds the pause; the three ticks below must leave it as it is.
    uint16_t pc = sys->machine.regs.pc;
    run_command(window, MenuCommand::pause);
    tick(3);
    EXPECT_TRUE(sys->paused) << "Pause is inert";
    EXPECT_EQ(sys->machine.regs.pc, pc) << "only the debugger moves the machine";

    // A user's ROM dump (the stand-in) has other addresses: no built-in labels apply.
    EXPECT_TRUE(d->workbench.symbols.empty());

    QTest::keyClick(d, Qt::Key_Escape);
    // Checked right after the key, with no events handled in between: closing gives the pause back
    // at once.
    EXPECT_FALSE(sys->debugger_open);
    EXPECT_FALSE(sys->paused) << "it ran before: it runs again";
    EXPECT_FALSE(window.actions.at(MenuCommand::pause)->isChecked());
}

TEST_F(DebuggerOnTheSystem, TheBuiltInFirmwaresListingCarriesItsLabels) {
    // Started with false as second argument the symbols are there, whereas the plain start() of
    // the test before leaves them empty.
    start(Settings{}, false);
    run_command(window, MenuCommand::debugger);
    auto* d = qobject_cast<DebuggerDialog*>(window.debugger_window.data());
    ASSERT_TRUE(d);
    auto getkey = d->workbench.symbols.address_of("KB_GETKEY");
    ASSERT_TRUE(getkey);
    // An address box takes a label; the listing starts with it.
    control<QLineEdit>(d, "944")->setText("kb_getkey");
    // These controls are found by their number written as text. The label is typed in lower case
    // and still matches KB_GETKEY.
    control<QAbstractButton>(d, "947")->click();
    EXPECT_EQ(d->settings.debug_dump_address, *getkey);
    const auto& rows = d->shown_lines[DebuggerControl::dump_disassembly_list];
    ASSERT_FALSE(rows.empty());
    // The label has a row of its own, ahead of the instruction at that address.
    EXPECT_EQ(rows[0], "KB_GETKEY:");
    // Calls name their targets: somewhere in the listing a JSR or BSR shows a label.
    bool named_call = false;
    // A call without a label shows three spaces and a dollar address after the mnemonic; a call
    // row without that pattern therefore names its target.
    for (const auto& row : rows)
        if ((row.find("JSR   ") != std::string::npos || row.find("BSR   ") != std::string::npos) &&
            row.find("   $") == std::string::npos)
            named_call = true;
    EXPECT_TRUE(named_call);
    // The debugger is closed before the fixture is torn down.
    QTest::keyClick(d, Qt::Key_Escape);
}

} // namespace
