/*
 * Builds the debugger window's workbench group box and refills it from the dialog's workbench
 * state. Widgets get object names when they are built, and later code looks them up by those names
 * instead of keeping pointers, so build_workbench_panel has to run before show_workbench_panel.
 * Button handlers act on the workbench or call the run functions, then redraw through
 * show_workbench_panel for changes local to this panel, or through the debugger_dialog functions
 * for wider ones. Breakpoint rows and the breakpoints vector share one index, which the check box
 * and Remove handlers rely on.
 */
#include "debugger/workbench_panel.h"

#include "debugger/debugger_dialog.h"
#include "debugger/workbench.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// The panel's texts: French, English.
enum class Text {
    // The enumerators index the table in text() by position, so a new one needs its row at the
    // same place there.
    title,
    kind,
    range,
    condition,
    ignore,
    hits,
    add,
    remove,
    step_out,
    run_to,
    add_label,
    load_symbols,
    go_writer,
    reset,
    trace,
    trace_count,
    bad_range,
    bad_condition,
    no_line,
    label_name,
    symbols_read,
    symbols_unreadable,
    trace_unwritable,
    stopwatch,
    step_back,
    back_over,
    run_back,
    no_history,
};

const char* text(const DebuggerDialog& d, Text t) {
    static const char* const table[][2] = {
        {"Points d'arrêt et outils", "Breakpoints and tools"},
        {"Type", "Kind"},
        {"Adresse ou plage", "Address or range"},
        {"Condition", "Condition"},
        {"Ignorer", "Ignore"},
        {"Atteints", "Hits"},
        {"Ajouter", "Add"},
        {"Retirer", "Remove"},
        {"Sortir du s/pr.", "Step out"},
        {"Jusqu'à la ligne", "Run to line"},
        {"Nommer la ligne...", "Label line..."},
        {"Charger des symboles...", "Load symbols..."},
        {"Aller à l'auteur", "Go to writer"},
        {"Remise à zéro", "Reset"},
        {"Tracer dans un fichier...", "Trace to file..."},
        {"Instructions", "Instructions"},
        {"Adresse ou plage incorrecte", "Not an address or range"},
        {"Condition incorrecte, colonne %1 : %2", "Bad condition at column %1: %2"},
        {"Choisissez d'abord une ligne du désassemblage", "Select a disassembly line first"},
        {"Nom du symbole :", "Symbol name:"},
        {"%1 symboles lus, %2 lignes ignorées (%3)", "%1 symbols read, %2 lines skipped (%3)"},
        {"Fichier de symboles illisible : %1", "Cannot read the symbol file: %1"},
        {"Trace impossible : %1", "Cannot write the trace: %1"},
        {"Chronomètre : ", "Stopwatch: "},
        {"Pas en arrière", "Step back"},
        {"Arrière s/pr.", "Back over call"},
        {"Retour à l'arrêt", "Run back"},
        {"L'historique ne remonte pas plus loin", "The history reaches no further back"},
    };
    // Language 0 picks the French column; any other value picks English.
    return table[static_cast<int>(t)][d.settings.language == 0 ? 0 : 1];
}

QString qtext(const DebuggerDialog& d, Text t) {
    return QString::fromUtf8(text(d, t));
}

// Hands the widget back so that it can be created and named in one expression. The name is the key
// that find() uses later.
template <class W> W* named(const char* name, W* w) {
    w->setObjectName(name);
    return w;
}

// findChild gives null unless both the name and the type match. Callers use the result unchecked,
// so W and the name must agree with what build_workbench_panel created.
template <class W> W* find(DebuggerDialog& d, const char* name) {
    return d.findChild<W*>(name);
}

// An empty message clears the line, which is how handlers drop an earlier error.
void show_error(DebuggerDialog& d, const QString& message) {
    find<QLabel>(d, "bp-error")->setText(message);
}

// The address of the line selected in the PC list or, failing that, the dump's disassembly.
int32_t selected_line_address(DebuggerDialog& d) {
    // The PC list is searched first, so a selection there wins over one in the dump's disassembly.
    for (DebuggerControl id : {DebuggerControl::pc_list, DebuggerControl::dump_disassembly_list}) {
        auto* list = static_cast<QListWidget*>(d.controls[id]);
        const auto& rows = d.shown_lines[id];
        // Item i of the list widget belongs to rows[i]; the second bound stops the search if the
        // widget holds more items than there are rows.
        for (int i = 0; i < list->count() && size_t(i) < rows.size(); ++i) {
            if (!list->item(i)->isSelected()) continue;
            // The first row of the PC list is selected after every fill: it counts only when
            // no other row is.
            if (id == DebuggerControl::pc_list && i == 0 && list->selectedItems().size() == 1 &&
                list->currentRow() <= 0)
                continue;
            return listing_row_address(rows, size_t(i));
        }
    }
    // -1 means no line. The result is wider than 16 bits because 0 to $FFFF are all real
    // addresses; callers test for a negative value before narrowing it.
    return -1;
}

// Parses the range, then the condition, and appends a breakpoint only when both succeed. The first
// failure colours its box, shows a message and leaves the breakpoint list unchanged.
void add_breakpoint(DebuggerDialog& d) {
    Workbench& w = d.workbench;
    auto* kind = find<QComboBox>(d, "bp-kind");
    auto* range_box = find<QLineEdit>(d, "bp-range");
    auto* condition_box = find<QLineEdit>(d, "bp-condition");
    std::string range_text = range_box->text().toStdString();
    auto range = parse_address_range(range_text, &w.symbols);
    if (!range) {
        range_box->setStyleSheet("background: #ffd0d0");
        show_error(d, qtext(d, Text::bad_range));
        return;
    }
    // Takes away the red left by an earlier failed attempt.
    range_box->setStyleSheet("");
    auto parsed = parse_condition(condition_box->text().toStdString(), &w.symbols);
    if (auto* error = std::get_if<ConditionError>(&parsed)) {
        condition_box->setStyleSheet("background: #ffd0d0");
        condition_box->setFocus();
        // The fault position counts from 0, as the cursor does, while the message counts columns
        // from 1: position 4 puts the cursor after the fourth character and reports column 5.
        condition_box->setCursorPosition(int(error->position));
        show_error(d, qtext(d, Text::bad_condition)
                          .arg(error->position + 1)
                          .arg(QString::fromUtf8(condition_fault_text(error->fault))));
        return;
    }
    condition_box->setStyleSheet("");
    show_error(d, "");
    Breakpoint b;
    // The combo box index is used as the enumerator's value, so the order in which
    // build_workbench_panel fills the box must follow BreakKind.
    b.kind = static_cast<BreakKind>(kind->currentIndex());
    b.range = *range;
    b.condition = std::get<Condition>(parsed);
    b.ignore_count = find<QSpinBox>(d, "bp-ignore")->value();
    w.breakpoints.push_back(b);
    show_workbench_panel(d);
}

// Brings the number of rows to the number of breakpoints, reusing existing items, then rewrites
// each row in full, so a row may come to show another breakpoint than before.
void fill_breakpoints(DebuggerDialog& d) {
    auto* list = find<QTreeWidget>(d, "bp-list");
    const auto& bps = d.workbench.breakpoints;
    // Filling a row would otherwise emit itemChanged, whose handler writes the check box back into
    // the breakpoint. A new item has no check mark until setCheckState, so an earlier signal could
    // switch an enabled breakpoint off.
    QSignalBlocker block(list);
    while (list->topLevelItemCount() > int(bps.size())) delete list->takeTopLevelItem(0);
    while (list->topLevelItemCount() < int(bps.size())) list->addTopLevelItem(new QTreeWidgetItem);
    for (size_t i = 0; i < bps.size(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(int(i));
        const Breakpoint& b = bps[i];
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, b.enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(0, QString::fromUtf8(break_kind_name(b.kind)));
        item->setText(1, QString::fromStdString(format_address_range(b.range)));
        item->setText(2, QString::fromStdString(b.condition.text()));
        item->setText(3, QString::number(b.ignore_count));
        item->setText(4, QString::number(b.hits));
        // The stop index is considered only when the last stop was a breakpoint.
        bool stopped_here =
            d.workbench.last_stop == WorkbenchStop::breakpoint && d.workbench.stop_index == int(i);
        // The font is set on each row whether bold or not, because a reused item may still be bold
        // from an earlier stop.
        for (int c = 0; c < 5; ++c) {
            QFont f = item->font(c);
            f.setBold(stopped_here);
            item->setFont(c, f);
        }
    }
}

} // namespace

// Rows of the grid: 0 the list, 1 the fields of a new breakpoint, 2 the error line and Remove, 3
// the run and symbol buttons, 4 the last writer, 5 the stopwatch and trace, 6 the decoded I/O, 7
// the history. The handlers capture the dialog by reference and also name it as the connection's
// context, so Qt drops them when the dialog is destroyed.
QGroupBox* build_workbench_panel(DebuggerDialog& d) {
    auto* group = named("workbench", new QGroupBox(qtext(d, Text::title), &d));
    group->setAlignment(Qt::AlignHCenter);
    auto* grid = new QGridLayout(group);

    auto* list = named("bp-list", new QTreeWidget(group));
    list->setColumnCount(5);
    list->setHeaderLabels({qtext(d, Text::kind), qtext(d, Text::range), qtext(d, Text::condition),
                           qtext(d, Text::ignore), qtext(d, Text::hits)});
    list->setRootIsDecorated(false);
    list->setMinimumHeight(list->fontMetrics().lineSpacing() * 4);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    grid->addWidget(list, 0, 0, 1, 6);
    // Only column 0 has a check box, so the column argument is ignored. The handler runs for user
    // edits; fill_breakpoints blocks the signal while it writes.
    QObject::connect(list, &QTreeWidget::itemChanged, &d, [&d, list](QTreeWidgetItem* item, int) {
        int i = list->indexOfTopLevelItem(item);
        if (i >= 0 && size_t(i) < d.workbench.breakpoints.size())
            d.workbench.breakpoints[size_t(i)].enabled = item->checkState(0) == Qt::Checked;
    });

    auto* kind = named("bp-kind", new QComboBox(group));
    // This order fixes the indexes that add_breakpoint casts back to BreakKind.
    for (BreakKind k : {BreakKind::execute, BreakKind::read, BreakKind::write, BreakKind::access})
        kind->addItem(QString::fromUtf8(break_kind_name(k)));
    grid->addWidget(kind, 1, 0);
    auto* range = named("bp-range", new QLineEdit(group));
    range->setPlaceholderText(qtext(d, Text::range));
    grid->addWidget(range, 1, 1);
    auto* condition = named("bp-condition", new QLineEdit(group));
    condition->setPlaceholderText("A=$0D AND [$00FC]>$10");
    grid->addWidget(condition, 1, 2, 1, 2);
    auto* ignore = named("bp-ignore", new QSpinBox(group));
    ignore->setRange(0, 1000000);
    ignore->setToolTip(qtext(d, Text::ignore));
    grid->addWidget(ignore, 1, 4);
    auto* add = named("bp-add", new QPushButton(qtext(d, Text::add), group));
    grid->addWidget(add, 1, 5);
    QObject::connect(add, &QPushButton::clicked, &d, [&d] { add_breakpoint(d); });
    QObject::connect(condition, &QLineEdit::returnPressed, &d, [&d] { add_breakpoint(d); });
    QObject::connect(range, &QLineEdit::returnPressed, &d, [&d] { add_breakpoint(d); });
    auto* remove = named("bp-remove", new QPushButton(qtext(d, Text::remove), group));
    QObject::connect(remove, &QPushButton::clicked, &d, [&d, list] {
        // With no current item the index is -1 and the click does nothing.
        int i = list->indexOfTopLevelItem(list->currentItem());
        if (i < 0 || size_t(i) >= d.workbench.breakpoints.size()) return;
        d.workbench.breakpoints.erase(d.workbench.breakpoints.begin() + i);
        // Later breakpoints have moved down by one index, so the rows must be refilled before
        // another click uses them.
        show_workbench_panel(d);
    });
    grid->addWidget(remove, 2, 5);
    auto* error = named("bp-error", new QLabel(group));
    error->setStyleSheet("color: #b00000");
    grid->addWidget(error, 2, 0, 1, 5);

    auto* runs = new QHBoxLayout;
    auto* step_out = named("step-out", new QPushButton(qtext(d, Text::step_out), group));
    QObject::connect(step_out, &QPushButton::clicked, &d, [&d] {
        debugger_step_out(d.state, d.workbench, d.machine);
        debugger_dialog_after(d, true);
    });
    runs->addWidget(step_out);
    auto* run_to = named("run-to", new QPushButton(qtext(d, Text::run_to), group));
    QObject::connect(run_to, &QPushButton::clicked, &d, [&d] {
        int32_t address = selected_line_address(d);
        // Checked before the cast: -1 narrowed to 16 bits would become $FFFF, a real address.
        if (address < 0) {
            show_error(d, qtext(d, Text::no_line));
            return;
        }
        show_error(d, "");
        debugger_run_to(d.state, d.workbench, static_cast<uint16_t>(address));
        debugger_dialog_after(d, true);
    });
    runs->addWidget(run_to);
    // Makes one button for each backward run function, all of which share a signature and return
    // false when the step was not possible.
    auto back = [&](const char* name, Text t, bool (*f)(DebuggerState&, Workbench&, Machine&)) {
        auto* b = named(name, new QPushButton(qtext(d, t), group));
        // The function pointer is copied into the handler, since the parameters of `back` are gone
        // by the time the button is clicked. Only the dialog, which outlives the button, is held
        // by reference.
        QObject::connect(b, &QPushButton::clicked, &d, [&d, f] {
            debugger_dialog_read(d);
            bool ok = f(d.state, d.workbench, d.machine);
            // Success passes an empty text, which also clears a message left by an earlier
            // attempt.
            show_error(d, ok ? QString() : qtext(d, Text::no_history));
            debugger_dialog_after(d, false);
        });
        runs->addWidget(b);
    };
    back("step-back", Text::step_back, debugger_step_back);
    back("step-back-over", Text::back_over, debugger_step_back_over);
    back("run-back", Text::run_back, debugger_run_back);
    auto* label = named("add-label", new QPushButton(qtext(d, Text::add_label), group));
    QObject::connect(label, &QPushButton::clicked, &d, [&d] {
        int32_t address = selected_line_address(d);
        if (address < 0) {
            show_error(d, qtext(d, Text::no_line));
            return;
        }
        // The current label, if there is one, is offered as the starting text of the input box.
        const std::string* old = d.workbench.symbols.label_at(static_cast<uint16_t>(address));
        bool ok = false;
        QString name = QInputDialog::getText(&d, d.windowTitle(), qtext(d, Text::label_name),
                                             QLineEdit::Normal,
                                             old ? QString::fromStdString(*old) : QString(), &ok);
        // Cancel changes nothing, whereas OK with an empty or blank name goes on and removes the
        // user's label at this address.
        if (!ok) return;
        std::string n = name.trimmed().toStdString();
        // Only a label present in the user's own table is removed; one that comes from elsewhere
        // in the merged symbols stays.
        if (old && d.workbench.user.address_of(*old)) d.workbench.user.remove(*old);
        if (!n.empty() && !d.workbench.user.define(n, static_cast<uint16_t>(address))) {
            show_error(d, qtext(d, Text::label_name) + " " + name);
            return;
        }
        // The edit went into `user`, but this panel looks names up in `symbols`, so the merge has
        // to come before the redraw.
        workbench_merge_symbols(d.workbench);
        std::string err;
        // User symbols are written to disk only when a path for them is set.
        if (!d.workbench.user_symbols_path.empty()) save_user_symbols(d.workbench, err);
        debugger_dialog_show(d);
    });
    runs->addWidget(label);
    auto* load = named("load-symbols", new QPushButton(qtext(d, Text::load_symbols), group));
    QObject::connect(load, &QPushButton::clicked, &d, [&d] {
        QString path = QFileDialog::getOpenFileName(&d, qtext(d, Text::load_symbols), QString(),
                                                    "Symbols (*.sym *.lst *.txt);;* (*)");
        if (path.isEmpty()) return;
        SymbolReadReport report;
        std::string err;
        if (!load_user_symbols(d.workbench, path.toStdString(), report, err)) {
            show_error(d, qtext(d, Text::symbols_unreadable).arg(QString::fromStdString(err)));
            return;
        }
        QString lines;
        // At most eight line numbers are listed, while the message still gives the full count:
        // with 20 bad lines it says 20 and names the first eight.
        for (size_t i = 0; i < report.bad_lines.size() && i < 8; ++i)
            lines += (i ? ", " : "") + QString::number(report.bad_lines[i].line);
        // The count of symbols is reported only when some lines were skipped; a load without bad
        // lines just clears the message.
        show_error(d, report.bad_lines.empty() ? QString()
                                               : qtext(d, Text::symbols_read)
                                                     .arg(report.added)
                                                     .arg(report.bad_lines.size())
                                                     .arg(lines));
        debugger_dialog_show(d);
    });
    runs->addWidget(load);
    runs->addStretch(1);
    grid->addLayout(runs, 3, 0, 1, 6);

    auto* writer = named("written-by", new QLabel(group));
    writer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(writer, 4, 0, 1, 4);
    auto* go_writer = named("go-writer", new QPushButton(qtext(d, Text::go_writer), group));
    QObject::connect(go_writer, &QPushButton::clicked, &d, [&d] {
        // Uses the address text held in the dialog's state, the same text that
        // show_workbench_panel uses for the last writer line.
        auto address = parse_address_text(d.state.dump_address_box, &d.workbench.symbols);
        if (!address) return;
        int32_t pc = last_writer(d.workbench, *address);
        // A negative result means that no writer is known, and the dump stays where it is.
        if (pc < 0) return;
        // The new address goes into the settings first, then the dump group is refreshed with
        // them, and the dialog is drawn last.
        d.settings.debug_dump_address = static_cast<uint16_t>(pc);
        debugger_refresh_dump_group(d.state, d.machine, d.settings);
        debugger_dialog_show(d);
    });
    grid->addWidget(go_writer, 4, 4, 1, 2);

    auto* stopwatch = named("stopwatch", new QLabel(group));
    grid->addWidget(stopwatch, 5, 0, 1, 2);
    auto* reach = named("history", new QLabel(group));
    grid->addWidget(reach, 7, 0, 1, 6);
    auto* reset = named("stopwatch-reset", new QPushButton(qtext(d, Text::reset), group));
    QObject::connect(reset, &QPushButton::clicked, &d, [&d] {
        stopwatch_reset(d.workbench, d.machine);
        show_workbench_panel(d);
    });
    grid->addWidget(reset, 5, 2);
    auto* count = named("trace-count", new QSpinBox(group));
    count->setRange(0, 10000000);
    count->setValue(1000);
    count->setToolTip(qtext(d, Text::trace_count));
    grid->addWidget(count, 5, 3);
    auto* trace = named("trace", new QPushButton(qtext(d, Text::trace), group));
    QObject::connect(trace, &QPushButton::clicked, &d, [&d, count] {
        // One button both starts and stops: while a trace file is open, a click ends the trace
        // without asking for a path.
        if (d.workbench.trace.file) {
            trace_stop(d.workbench);
            return;
        }
        QString path = QFileDialog::getSaveFileName(&d, qtext(d, Text::trace), "trace.txt",
                                                    "Text (*.txt);;* (*)");
        if (path.isEmpty()) return;
        std::string err;
        if (!trace_start(d.workbench, path.toStdString(), count->value(), err))
            show_error(d, qtext(d, Text::trace_unwritable).arg(QString::fromStdString(err)));
    });
    grid->addWidget(trace, 5, 4, 1, 2);

    auto* io = named("io-decoded", new QLabel(group));
    io->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(io, 6, 0, 1, 6);
    // Spare width goes to column 2, where the condition box begins.
    grid->setColumnStretch(2, 1);
    return group;
}

// Recomputes each view from the dialog's state and the machine. The error line is left alone, so a
// message set by a handler survives the redraw.
void show_workbench_panel(DebuggerDialog& d) {
    fill_breakpoints(d);
    auto address = parse_address_text(d.state.dump_address_box, &d.workbench.symbols);
    std::string writer =
        address ? written_by_text(d.workbench, *address, d.settings.language) : std::string();
    char head[16];
    // Address $00FC gives "$00FC " in front of the writer's text. Without a valid address the
    // buffer holds $0000, but the label is then set to empty.
    std::snprintf(head, sizeof head, "$%04X ", address ? *address : 0);
    find<QLabel>(d, "written-by")->setText(QString::fromStdString(address ? head + writer : ""));
    find<QLabel>(d, "stopwatch")
        ->setText(qtext(d, Text::stopwatch) +
                  QString::fromStdString(stopwatch_text(d.workbench, d.machine, d.settings.cpu_khz,
                                                        d.settings.language)));
    // Stepping back needs both an active history and a hook that can restore a state, so the three
    // buttons are greyed out if either is absent.
    for (const char* name : {"step-back", "step-back-over", "run-back"})
        find<QPushButton>(d, name)->setEnabled(d.workbench.history.active &&
                                               d.workbench.history.hooks.restore != nullptr);
    find<QLabel>(d, "history")
        ->setText(
            QString::fromStdString(history_text(d.workbench, d.machine, d.settings.language)));
    std::string io = io_page_text(d.machine, d.settings.language);
    // The devices' text is optional and is added after the I/O page on the same label.
    if (d.hooks.devices_text) io += "   " + d.hooks.devices_text();
    find<QLabel>(d, "io-decoded")->setText(QString::fromStdString(io));
}
