/*
 * Builds the debugger window from Qt widgets and carries text and ticks between them and
 * `DebuggerState`, leaving every decision to the debugger and workbench functions. Widgets are
 * made once, registered by control id in `controls`, and looked up there by all later code. A
 * button press runs in a fixed order: `debugger_dialog_read` copies the widgets into the state,
 * one operation acts on it, then `debugger_dialog_after` shows the result and starts or stops the
 * timer. Timer ticks follow the same path during a free run. `shown_lines` and `registers_at_stop`
 * remember what was last displayed, so that unchanged lists are left alone and changed registers
 * stand out.
 */
#include "debugger/debugger_dialog.h"

#include "debugger/workbench_panel.h"
#include "display/monospaced_font.h"
#include "settings/choose_file.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cctype>

QString debugger_display_line(const std::string& line) {
    QString out;
    for (char c : line) {
        if (c == '\t') {
            // A tab always gives at least one space, then pads to the next multiple of three
            // columns. "8000" followed by a tab grows from 4 to 6 characters, while "abc" followed
            // by a tab also ends at 6, so two fields never touch.
            do out += ' ';
            while (out.size() % 3 != 0);
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

namespace {

using C = DebuggerControl;

// Registers a widget under its id. `list_of`, `box_of` and `checked` cast what they find here
// without a check, so the type given to an id in `build` must match the helper used on it later.
// The object name lets `findChild` reach the same widget.
template <class W> W* add(DebuggerDialog& d, C id, W* w) {
    w->setObjectName(control_name(id));
    d.controls[id] = w;
    return w;
}

QLineEdit* hex_box(DebuggerDialog& d, C id, int digits, QWidget* parent) {
    auto* box = add(d, id, new QLineEdit(parent));
    // Typed letters become capitals, as in the machine's own monitor.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        // `setText` moves the cursor to the end, which would break typing in the middle of a box,
        // so the position is saved and put back. `textEdited` is emitted for user edits only, so
        // this `setText` does not call the handler again.
        int at = box->cursorPosition();
        box->setText(text.toUpper());
        box->setCursorPosition(at);
    });
    // Only the width follows `digits`: a 4-digit box has room for six wide letters plus 8 pixels.
    // The length of the text is not limited, which leaves room for typing a symbol's name in an
    // address box.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(digits + 2, 'W')) + 8);
    return box;
}

QListWidget* list(DebuggerDialog& d, C id, int lines, int columns, QWidget* parent) {
    auto* l = add(d, id, new QListWidget(parent));
    QFont font = monospaced_font();
    l->setFont(font);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setUniformItemSizes(true);
    QFontMetrics fm(font);
    // `lines` and `columns` set a minimum size, not the number of entries: the PC list asks for 8
    // visible lines and scrolls through the rest.
    l->setMinimumSize(fm.horizontalAdvance(QString(columns, '0')) + 30,
                      fm.lineSpacing() * lines + 8);
    return l;
}

QListWidget* list_of(DebuggerDialog& d, C id) {
    return static_cast<QListWidget*>(d.controls[id]);
}
QLineEdit* box_of(DebuggerDialog& d, C id) {
    return static_cast<QLineEdit*>(d.controls[id]);
}
bool checked(DebuggerDialog& d, C id) {
    return static_cast<QAbstractButton*>(d.controls[id])->isChecked();
}

void fill(QListWidget* l, const std::vector<std::string>& lines) {
    // Painting is held back until the list is complete, so a refill during a free run does not
    // flicker through an empty list. Clearing also loses the selection and scroll position, which
    // is why callers refill only when the lines differ.
    l->setUpdatesEnabled(false);
    l->clear();
    QStringList items;
    items.reserve(qsizetype(lines.size()));
    for (const std::string& line : lines) items << debugger_display_line(line);
    l->addItems(items);
    if (l->count() > 0) l->item(0)->setSelected(true);
    l->setUpdatesEnabled(true);
}

const std::vector<std::string>& lines_of(DebuggerState& s, C id) {
    switch (id) {
    case C::pc_list: return s.pc_list;
    case C::dump_disassembly_list: return s.dump_listing;
    case C::dump_hex_list: return s.dump_hex_list;
    // Ids without a case of their own, the I/O ports list among them, get the I/O ports lines.
    default: return s.io_ports;
    }
}

void copy_list(DebuggerDialog& d, C id) {
    if (!list_offers_copy(id)) return;
    // The lines and the selection as they were double-clicked: a free run that stops while
    // the question is open refills the PC list.
    QListWidget* l = list_of(d, id);
    // Taken from `shown_lines` rather than from the state, because the disassembly lists also hold
    // label lines: only these lines match the rows of the widget one to one. It must be a copy,
    // since the vector can be replaced while the question is open.
    std::vector<std::string> lines = d.shown_lines[id];
    std::vector<bool> selected(lines.size());
    for (int i = 0; i < l->count() && size_t(i) < lines.size(); ++i)
        selected[size_t(i)] = l->item(i)->isSelected();
    MessageBoxText question;
    question.caption = message(d.settings.language, copy_confirm_caption);
    question.text = message(d.settings.language, copy_confirm_message);
    question.icon = BoxIcon::warning;
    question.buttons = BoxButtons::ok_cancel;
    bool ok = show_box_with(d.hooks.show_box, question);
    if (!ok) return;
    std::string text = copy_selection(lines, selected);
    // Each byte becomes one character, and the length is passed explicitly instead of being found
    // from a terminator.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

// After every command: the views, and the timer following `running`. Exec starting a free
// run starts the timer's period afresh, also when it was already running.
void after(DebuggerDialog& d, bool restart = false) {
    debugger_dialog_after(d, restart);
}

// A box shows a new text only when it changed, so that the cursor of a box being typed in
// stays where it is while the free run refreshes the registers.
void show_text(QLineEdit* box, const std::string& text) {
    QString shown = QString::fromStdString(text);
    if (box->text() != shown) box->setText(shown);
}

// The dialog's own id has no entry in `controls`, so it is handled first as the window title. For
// the rest the widget's class decides which setter applies; `QAbstractButton` covers push buttons,
// check boxes and radio buttons alike.
void set_texts(DebuggerDialog& d) {
    for (const DebuggerLabel& label : debugger_labels) {
        QString text = ui_string(message(d.settings.language, label.message));
        if (label.control == C::dialog) {
            d.setWindowTitle(text);
            continue;
        }
        QWidget* w = d.controls[label.control];
        if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(text);
        else if (auto* t = qobject_cast<QLabel*>(w))
            t->setText(text);
    }
}

// Creates and registers every widget, so it has to run before the commands are connected, the
// texts set or the state shown.
void build(DebuggerDialog& d) {
    // Everything in a scroll area, so that the window fits a small screen and can be resized;
    // the disassembly lists take the height it is given.
    auto* outer = new QVBoxLayout(&d);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(&d);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName("content");
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* top = new QVBoxLayout(content);

    // The group boxes start as children of the dialog; adding them to the layout of `content`
    // moves them into the scroll area.
    auto* regs = add(d, C::registers_group, new QGroupBox(&d));
    regs->setAlignment(Qt::AlignHCenter);
    auto* rl = new QGridLayout(regs);
    // Each register takes two grid columns, the name at `col` and its box at `col + 1`. X at
    // column 6 therefore fills 6 and 7, and the next name goes to column 8.
    auto reg = [&](const char* name, C id, int digits, int row, int col) {
        auto* label = new QLabel(name, regs);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rl->addWidget(label, row, col);
        QLineEdit* box = hex_box(d, id, digits, regs);
        rl->addWidget(box, row, col + 1);
        return box;
    };
    reg("PC", C::pc_box, 4, 0, 0);
    reg("A", C::a_box, 2, 0, 2);
    reg("B", C::b_box, 2, 0, 4);
    reg("X", C::x_box, 4, 0, 6);
    reg("S", C::s_box, 4, 0, 8);
    reg("CC", C::cc_box, 2, 1, 0);
    rl->addWidget(new QLabel(debugger_flags_label, regs), 1, 2, 1, 5, Qt::AlignRight);
    // A read-only line edit rather than a label, so that `show_text` can fill it like the other
    // boxes. The flag text is 12 characters long and the width allows 14.
    auto* flags = add(d, C::flag_digits, new QLineEdit(regs));
    flags->setReadOnly(true);
    flags->setFont(monospaced_font());
    flags->setFixedWidth(flags->fontMetrics().horizontalAdvance(QString(14, '0')) + 8);
    rl->addWidget(flags, 1, 7, 1, 2);
    // The empty column 10 takes all spare width, which keeps the register boxes together and
    // pushes Confirm and Cancel in column 11 to the right edge.
    rl->setColumnStretch(10, 1);
    auto* confirm = add(d, C::confirm, new QPushButton(regs));
    auto* cancel = add(d, C::cancel, new QPushButton(regs));
    rl->addWidget(confirm, 0, 11);
    rl->addWidget(cancel, 1, 11);
    top->addWidget(regs);

    auto* io = add(d, C::io_group, new QGroupBox(&d));
    io->setAlignment(Qt::AlignHCenter);
    auto* il = new QVBoxLayout(io);
    il->addWidget(list(d, C::io_list, 2, 80, io));
    top->addWidget(io);

    auto* middle = new QHBoxLayout;
    auto* pc = add(d, C::pc_group, new QGroupBox(&d));
    pc->setAlignment(Qt::AlignHCenter);
    auto* pl = new QVBoxLayout(pc);
    pl->addWidget(list(d, C::pc_list, 8, 32, pc));
    middle->addWidget(pc, 3);

    auto* ex = add(d, C::execution_group, new QGroupBox(&d));
    ex->setAlignment(Qt::AlignHCenter);
    auto* el = new QGridLayout(ex);
    el->addWidget(add(d, C::break_type_label, new QLabel(ex)), 0, 0, 1, 2);
    el->addWidget(add(d, C::exec_check, new QCheckBox("Exec", ex)), 0, 2);
    el->addWidget(add(d, C::read_check, new QCheckBox("Read", ex)), 1, 2);
    el->addWidget(add(d, C::at_label, new QLabel(ex)), 2, 0);
    el->addWidget(hex_box(d, C::break_box, 4, ex), 2, 1);
    el->addWidget(add(d, C::write_check, new QCheckBox("Write", ex)), 2, 2);
    // The three radio buttons share one parent, which makes them exclusive: checking one unchecks
    // the other two. `debugger_dialog_show` relies on this and checks only the chosen one.
    el->addWidget(add(d, C::go_radio, new QRadioButton(ex)), 3, 0, 1, 2);
    el->addWidget(add(d, C::next_step_radio, new QRadioButton(ex)), 4, 0, 1, 2);
    el->addWidget(add(d, C::step_over_radio, new QRadioButton(ex)), 5, 0, 1, 2);
    el->addWidget(add(d, C::exec, new QPushButton(ex)), 3, 2, 2, 1);
    el->addWidget(add(d, C::stop, new QPushButton(ex)), 5, 2);
    el->setRowStretch(6, 1);
    middle->addWidget(ex, 2);
    // Spare height is divided two to one between this row and the dump group, which is added below
    // with stretch 1.
    top->addLayout(middle, 2);

    auto* dump = add(d, C::dump_group, new QGroupBox(&d));
    dump->setAlignment(Qt::AlignHCenter);
    auto* dl = new QGridLayout(dump);
    dl->addWidget(list(d, C::dump_disassembly_list, 6, 32, dump), 0, 0);
    auto* side = new QGridLayout;
    auto* address_label = add(d, C::address_label, new QLabel(dump));
    address_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* value_label = add(d, C::value_label, new QLabel(dump));
    value_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    side->addWidget(address_label, 0, 0);
    side->addWidget(hex_box(d, C::address_box, 4, dump), 0, 1);
    side->addWidget(add(d, C::refresh, new QPushButton(dump)), 0, 2);
    side->addWidget(value_label, 1, 0);
    side->addWidget(hex_box(d, C::value_box, 2, dump), 1, 1);
    side->addWidget(add(d, C::modify, new QPushButton(dump)), 1, 2);
    side->addWidget(add(d, C::load, new QPushButton(dump)), 2, 0, 1, 3);
    side->setRowStretch(3, 1);
    dl->addLayout(side, 0, 1);
    dl->addWidget(list(d, C::dump_hex_list, 6, 72, dump), 1, 0, 1, 2);
    top->addWidget(dump, 1);
    auto* hint = add(d, C::hint, new QLabel(&d));
    hint->setAlignment(Qt::AlignHCenter);
    top->addWidget(hint);
    top->addWidget(build_workbench_panel(d));

    // Exec is the default button; Return on a button that has the focus presses that one.
    static_cast<QPushButton*>(d.controls[C::exec])->setDefault(true);
}

void connect_commands(DebuggerDialog& d) {
    auto on = [&d](C id, auto action) {
        // All push buttons handled here share this sequence. If a box cannot be read, the command
        // is dropped and the box stays marked with its text as typed. Cancel goes ahead
        // regardless, because it throws the typed register texts away.
        QObject::connect(static_cast<QPushButton*>(d.controls[id]), &QPushButton::clicked, &d,
                         [&d, action, id] {
                             if (!debugger_dialog_read(d) && id != C::cancel) {
                                 debugger_dialog_show(d);
                                 return;
                             }
                             action();
                             after(d, id == C::exec);
                         });
    };
    // Capturing these references by reference binds the handlers to the machine and settings
    // themselves, not to the local names, so the handlers remain valid after this function
    // returns.
    Machine& m = d.machine;
    Settings& s = d.settings;
    on(C::confirm, [&d, &m] { debugger_confirm(d.state, m); });
    on(C::cancel, [&d, &m] { debugger_cancel(d.state, m); });
    on(C::exec, [&d, &m, &s] { debugger_exec(d.state, m, s); });
    on(C::stop, [&d, &m] { debugger_stop(d.state, m); });
    on(C::refresh, [&d, &m, &s] { debugger_refresh(d.state, m, s); });
    on(C::modify, [&d, &m, &s] {
        debugger_modify(d.state, m, s);
        if (d.workbench.history.active) history_restart(d.workbench.history, m); // memory edited
    });
    on(C::load, [&d, &m, &s] {
        std::string path;
        FileChoiceStart start{"", "", s.language};
        // A cancelled or failed choice clears the path. `load_binary_file` is still called with
        // the empty path, so the dump group is refreshed in that case too.
        if (choose_file(file_purpose_binary, start, path, &d) != 0) path.clear();
        // The load receives the settings as const, so `debug_dump_address` still holds the address
        // where the load began when the report is written.
        BinaryLoad load = load_binary_file(d.state, m, s, path);
        // Where the bytes went is said where the hint stands, until the dialog closes.
        if (load.loaded)
            d.findChild<QLabel*>(control_name(C::hint))
                ->setText(QString::fromStdString(
                    binary_load_report(load, uint16_t(s.debug_dump_address), s.language)));
        if (!path.empty()) {
            if (d.workbench.history.active) history_restart(d.workbench.history, m);
            // The user's symbols for this binary live beside it.
            d.workbench.user.clear();
            d.workbench.user_symbols_path = symbols_path_for(path);
            SymbolReadReport report;
            std::string error;
            if (!load_user_symbols(d.workbench, d.workbench.user_symbols_path, report, error))
                workbench_merge_symbols(d.workbench);
        }
    });
    // Return presses the button that belongs to the box (the event filter takes the key, so
    // the default button does not act as well).
    auto on_return = [&d](C box, C button) {
        // The map is keyed by the box itself, which is what the event filter receives as
        // `watched`. Both the entry and the installed filter are needed for Return to reach the
        // button.
        d.return_targets[box_of(d, box)] = button;
        box_of(d, box)->installEventFilter(&d);
    };
    for (C id : {C::pc_box, C::a_box, C::b_box, C::x_box, C::s_box, C::cc_box})
        on_return(id, C::confirm);
    on_return(C::break_box, C::exec);
    on_return(C::address_box, C::refresh);
    on_return(C::value_box, C::modify);
    for (C id : {C::pc_list, C::dump_disassembly_list, C::dump_hex_list})
        QObject::connect(list_of(d, id), &QListWidget::itemDoubleClicked, &d,
                         [&d, id] { copy_list(d, id); });
    d.timer.setInterval(debugger_tick_period_ms);
    QObject::connect(&d.timer, &QTimer::timeout, &d, [&d] {
        // The boxes are read before each tick for two reasons: break conditions ticked during the
        // run reach the state, and text still being typed is stored there, so the following show
        // does not put the old text back. The result is ignored because an unreadable box is
        // marked without interrupting the run.
        debugger_dialog_read(d);
        debugger_tick(d.state, d.machine, d.settings);
        after(d);
    });
}

} // namespace

namespace {

// Closing: the opener forgets the dialog, the machine gets its pause state back. Done once,
// when the dialog closes (close box, Esc) or, failing that, when it is deleted.
void close_debugger(DebuggerDialog& d) {
    if (d.closed) return;
    // Set before anything else, since both the `finished` signal and the destructor lead here and
    // the pause state must be restored once only.
    d.closed = true;
    // The order matters. The timer goes first so that no tick reaches a closing workbench, and the
    // `closed` hook runs before `debugger_close`, which expects the shell to have marked the
    // dialog closed already.
    d.timer.stop();
    if (d.hooks.closed) d.hooks.closed();
    workbench_close(d.workbench, d.machine);
    // The workbench belongs to the dialog while the state is only referenced and outlives it, so
    // the pointer must not stay behind.
    d.state.workbench = nullptr;
    debugger_close(d.state, d.machine);
}

} // namespace

DebuggerDialog::DebuggerDialog(QWidget* parent, DebuggerState& st, Machine& m, Settings& s,
                               DebuggerHooks h)
    : QDialog(parent), state(st), machine(m), settings(s), hooks(std::move(h)) {
    setObjectName("KELVANEDEBUG");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    connect(this, &QDialog::finished, this, [this] {
        // `deleteLater` postpones destruction until control is back in the event loop, so the
        // signal finishes on a live object. Asking for it more than once still deletes the dialog
        // once.
        close_debugger(*this);
        deleteLater();
    });
    build(*this);
    // As large as the content wants, within the screen: a small screen scrolls.
    if (auto* content = findChild<QWidget*>("content")) {
        QSize want =
            content->sizeHint() + QSize(style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8, 8);
        // Multiplying before dividing keeps the integer arithmetic from giving zero: an available
        // area of 1000 by 700 limits the window to 900 by 630.
        if (QScreen* screen = this->screen())
            want = want.boundedTo(screen->availableGeometry().size() * 9 / 10);
        resize(want);
    }
    connect_commands(*this);
    set_texts(*this);
    workbench_open(workbench, machine, mapped_builtin_images(machine));
    workbench.stop_on_invalid_opcode = settings.stop_on_invalid_opcode != 0;
    // History needs both hooks, one to save a machine state and one to bring it back, so with only
    // one of them it is not started here.
    if (hooks.save_state && hooks.restore_state) {
        workbench.history.hooks = {hooks.save_state, hooks.restore_state};
        history_restart(workbench.history, machine);
    }
    // Linked before `debugger_open`, so the state already has its workbench when the views are
    // filled. The registers are recorded as well, giving the first step something to be compared
    // with.
    state.workbench = &workbench;
    registers_at_stop = machine.regs;
    debugger_open(state, machine, settings);
    debugger_dialog_show(*this);
}

DebuggerDialog::~DebuggerDialog() {
    // Runs while the members still exist, which the closing needs for the timer, the hooks and the
    // workbench. After a normal close it does nothing.
    close_debugger(*this);
}

bool DebuggerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        auto target = return_targets.find(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && target != return_targets.end()) {
            // `click` takes the same route as the mouse, including the reading of the boxes.
            // Returning true consumes the key, so the dialog does not press its default button
            // Exec too. Other keys and objects go on to the base class.
            static_cast<QPushButton*>(controls[target->second])->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void debugger_dialog_show(DebuggerDialog& d) {
    DebuggerState& s = d.state;
    show_text(box_of(d, C::pc_box), s.registers.pc);
    show_text(box_of(d, C::a_box), s.registers.a);
    show_text(box_of(d, C::b_box), s.registers.b);
    show_text(box_of(d, C::x_box), s.registers.x);
    show_text(box_of(d, C::s_box), s.registers.s);
    show_text(box_of(d, C::cc_box), s.registers.cc);
    show_text(box_of(d, C::flag_digits), s.flag_digits);
    show_text(box_of(d, C::break_box), s.break_box);
    show_text(box_of(d, C::address_box), s.dump_address_box);
    show_text(box_of(d, C::value_box), s.dump_value_box);
    static_cast<QAbstractButton*>(d.controls[C::exec_check])->setChecked(s.break_on_exec);
    static_cast<QAbstractButton*>(d.controls[C::read_check])->setChecked(s.break_on_read);
    static_cast<QAbstractButton*>(d.controls[C::write_check])->setChecked(s.break_on_write);
    C radio = s.run_mode == RunMode::go          ? C::go_radio
              : s.run_mode == RunMode::step_over ? C::step_over_radio
                                                 : C::next_step_radio;
    static_cast<QAbstractButton*>(d.controls[radio])->setChecked(true);

    // Lists are filled again only when their lines changed. The disassembly lists show labels.
    for (C id : {C::io_list, C::pc_list, C::dump_disassembly_list, C::dump_hex_list}) {
        // A copy, because label lines are merged into it for display while the state keeps the
        // plain listing. Comparing the merged result also catches a change of symbols alone, and
        // an unchanged list keeps its selection and scroll position.
        std::vector<std::string> lines = lines_of(s, id);
        if (id == C::pc_list || id == C::dump_disassembly_list)
            lines = with_label_lines(d.workbench.symbols, lines);
        std::vector<std::string>& shown = d.shown_lines[id];
        if (shown == lines) continue;
        fill(list_of(d, id), lines);
        shown = lines;
    }
    show_workbench_panel(d);
}

void debugger_dialog_after(DebuggerDialog& d, bool restart) {
    // While the machine runs freely, the disassembly follows PC at every tick.
    if (d.state.running) debugger_fill_pc_list(d.state, d.machine, d.machine.regs.pc);
    debugger_dialog_show(d);
    // The registers a run or a step changed stand out until the next one.
    if (!d.state.running) {
        const Registers& now = d.machine.regs;
        // The baseline moves only when the machine is stopped, so a free run is compared as a
        // whole: started with A at 05 and stopped at 07, it highlights A whatever happened in
        // between. Any later command that changes no register finds both sides equal and clears
        // the highlight.
        const Registers& then = d.registers_at_stop;
        const struct {
            C id;
            bool changed;
        } boxes[] = {{C::pc_box, now.pc != then.pc}, {C::a_box, now.a != then.a},
                     {C::b_box, now.b != then.b},    {C::x_box, now.x != then.x},
                     {C::s_box, now.s != then.s},    {C::cc_box, now.cc != then.cc}};
        for (const auto& b : boxes) {
            QLineEdit* box = box_of(d, b.id);
            // The colour of a refused box takes precedence over the highlight for a changed
            // register.
            if (box->property("invalid").toBool()) continue;
            box->setStyleSheet(b.changed ? "background: #fff2a8" : "");
        }
        d.registers_at_stop = now;
    }
    // `start` on an active timer begins its period again, which is wanted for Exec only. Other
    // commands given during a run leave the current period alone, so repeated clicks cannot keep
    // postponing the tick.
    if (d.state.running && (restart || !d.timer.isActive())) d.timer.start();
    if (!d.state.running) d.timer.stop();
}

namespace {

// A box is refused when what counts of it (its first `digits` characters, blanks skipped)
// does not start with a hex digit: such a text would silently be read as 0.
bool hex_box_valid(const std::string& text, int digits) {
    // With 2 digits, "1G" passes and counts as 1, while "G1", an empty text and two blanks before
    // a digit are refused. The cast is needed because text outside ASCII gives negative `char`
    // values, for which `isxdigit` is undefined.
    std::string head = text.substr(0, size_t(digits));
    size_t i = head.find_first_not_of(" \t");
    return i != std::string::npos && std::isxdigit(static_cast<unsigned char>(head[i]));
}

bool mark(QLineEdit* box, bool valid) {
    // The property tells `debugger_dialog_after` to leave the box's colour alone. When a box
    // becomes valid only the refusal colour is removed, so a highlight for a changed register
    // survives the reading done before each command and tick.
    box->setProperty("invalid", !valid);
    if (!valid)
        box->setStyleSheet("background: #ffd0d0");
    else if (box->styleSheet().contains("#ffd0d0"))
        box->setStyleSheet("");
    return valid;
}

// An address box: a symbol's name (optionally +/- an offset) becomes its four hex digits.
bool read_address_box(DebuggerDialog& d, C id, std::string& into) {
    QLineEdit* box = box_of(d, id);
    std::string text = box->text().trimmed().toStdString();
    // Hex digits are tried first: the symbol lookup is reached only by text that does not begin
    // with one. A name standing for $0500 is stored as "0500", and the box changes to that at the
    // next show.
    if (!text.empty() && !hex_box_valid(text, 4)) {
        if (auto address = parse_address_text(text, &d.workbench.symbols)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", *address);
            into = hex;
            return mark(box, true);
        }
    }
    // The text is stored exactly as typed, refused or not, so that showing the state again leaves
    // the box and its cursor untouched.
    into = box->text().toStdString();
    return mark(box, hex_box_valid(into, 4));
}

} // namespace

// Copies every box, check box and radio button into the state and returns false if any box was
// refused. The state is filled even then, so callers that must not act on refused text have to
// test the result.
bool debugger_dialog_read(DebuggerDialog& d) {
    DebuggerState& s = d.state;
    bool valid = true;
    auto reg = [&](C id, std::string& into, int digits) {
        into = box_of(d, id)->text().toStdString();
        // `mark` stands before `&& valid` on purpose: the other way round, the first refused box
        // would short-circuit the rest and leave them unmarked. The address boxes below keep the
        // same order.
        valid = mark(box_of(d, id), hex_box_valid(into, digits)) && valid;
    };
    reg(C::pc_box, s.registers.pc, 4);
    reg(C::a_box, s.registers.a, 2);
    reg(C::b_box, s.registers.b, 2);
    reg(C::x_box, s.registers.x, 4);
    reg(C::s_box, s.registers.s, 4);
    reg(C::cc_box, s.registers.cc, 2);
    valid = read_address_box(d, C::break_box, s.break_box) && valid;
    valid = read_address_box(d, C::address_box, s.dump_address_box) && valid;
    reg(C::value_box, s.dump_value_box, 2);
    s.break_on_exec = checked(d, C::exec_check);
    s.break_on_read = checked(d, C::read_check);
    s.break_on_write = checked(d, C::write_check);
    // Next step is the fallback when neither of the other two buttons is checked, matching the
    // choice made when the state is shown.
    s.run_mode = checked(d, C::go_radio)          ? RunMode::go
                 : checked(d, C::step_over_radio) ? RunMode::step_over
                                                  : RunMode::next_step;
    return valid;
}
