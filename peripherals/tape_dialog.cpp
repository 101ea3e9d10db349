/*
 * Builds the cassette panel and turns its clicks into changes of the shared Tape and Settings,
 * which it holds by reference and which must therefore outlive it. A button's handler changes that
 * state first and then runs hooks.changed, so the opener sees the new values. The wind, load and
 * unload handlers redraw nothing themselves: the refresh functions set the name, counter and check
 * box, while a timer lists the recordings again when the tape differs from the last snapshot.
 * Closing and destruction share one path that calls hooks.closed at most once.
 */
#include "peripherals/tape_dialog.h"

#include "display/monospaced_font.h"
#include "peripherals/tape.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

// A one-line list serves as a display field, with a fixed height and no scroll bars. For more
// lines the height is only a minimum, so the list can take the extra room its stretch factor gives
// it in the layout.
QListWidget* line_list(QWidget* parent, TapeControl id, int lines) {
    auto* l = with_id(new QListWidget(parent), id);
    l->setSelectionMode(QAbstractItemView::NoSelection);
    l->setFocusPolicy(Qt::NoFocus);
    int row = l->fontMetrics().lineSpacing() + 2;
    if (lines == 1) {
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setFixedHeight(row + 2 * l->frameWidth() + 2);
    } else {
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        l->setMinimumHeight(row * lines + 2 * l->frameWidth());
    }
    return l;
}

// Without focus a button answers the mouse only: Space or Return typed in the panel cannot press
// it.
QPushButton* button(QWidget* parent, TapeControl id, const QString& text) {
    auto* b = with_id(new QPushButton(text, parent), id);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The reason shown is the system's text for the errno kept in the report. The box's last sentence
// relies on tape_mount and tape_unload keeping a tape whose write-back failed.
void report(TapeWindow& t, const TapeReport& r) {
    if (r.result != TapeResult::write_back_failed) return;
    bool french = t.settings.language == 0;
    MessageBoxText b;
    b.caption = message(t.settings.language, Message::warning_caption);
    b.text = (french ? std::string("La cassette n'a pas pu être enregistrée dans le fichier\n")
                     : std::string("The tape could not be saved to the file\n")) +
             r.path + "\n" + std::strerror(r.error_number) +
             (french ? "\n\nElle reste chargée." : "\n\nIt stays loaded.");
    b.icon = BoxIcon::error;
    show_box_with(t.hooks.show_box, b);
}

} // namespace

// The labels keep the language in force at construction, whereas report reads it each time. The
// name line and the counter stay blank until the refresh functions run.
TapeWindow::TapeWindow(QWidget* parent, Tape& t, Settings& s, TapeWindowHooks h)
    : QWidget(parent, Qt::Window), tape(t), settings(s), hooks(std::move(h)) {
    setObjectName("KELVANECASSETTE");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ui_string(message(s.language, Message::tape_caption)));

    name_line = line_list(this, TapeControl::name_line, 1);
    file_list = line_list(this, TapeControl::file_list, 6);
    counter = line_list(this, TapeControl::counter, 1);
    counter->setFixedWidth(counter->fontMetrics().horizontalAdvance("00000") + 12);
    protection = with_id(new QCheckBox("Protection", this), TapeControl::protection);
    protection->setFocusPolicy(Qt::NoFocus);

    auto* start = button(this, TapeControl::rewind, "|<");
    auto* back = button(this, TapeControl::back, "<<");
    auto* forward = button(this, TapeControl::forward, ">>");
    auto* end = button(this, TapeControl::wind_end, ">|");
    auto* unload =
        button(this, TapeControl::unload, ui_string(message(s.language, Message::tape_unload)));
    auto* load =
        button(this, TapeControl::load, ui_string(message(s.language, Message::tape_load)));
    auto* add_listing = button(this, TapeControl::add_listing,
                               s.language == 0 ? QString::fromUtf8("Ajouter un listing...")
                                               : QString("Add a listing..."));
    for (QPushButton* b : {start, back, forward, end})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance("<<") + 16);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_line);
    layout->addWidget(file_list, 1);
    auto* wind = new QHBoxLayout;
    wind->addStretch();
    wind->addWidget(start);
    wind->addWidget(back);
    wind->addWidget(counter);
    wind->addWidget(forward);
    wind->addWidget(end);
    wind->addStretch();
    layout->addLayout(wind);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(unload);
    bottom->addStretch();
    bottom->addWidget(protection);
    bottom->addStretch();
    bottom->addWidget(load);
    layout->addLayout(bottom);
    auto* listings = new QHBoxLayout;
    listings->addStretch();
    listings->addWidget(add_listing);
    layout->addLayout(listings);

    auto after = [this] {
        if (hooks.changed) hooks.changed();
    };
    // `clicked` is emitted for the user's clicks, not for setChecked, so the refresh functions can
    // set the box without writing the setting or running hooks.changed.
    connect(protection, &QCheckBox::clicked, this, [this, after](bool on) {
        settings.tape_write_protect = on ? 1 : 0;
        after();
    });
    connect(start, &QPushButton::clicked, this, [this, after] {
        tape_set_position(tape, 0);
        after();
    });
    connect(end, &QPushButton::clicked, this, [this, after] {
        tape_set_position(tape, int64_t(tape.length));
        after();
    });
    // The position is unsigned, so it is made signed before the subtraction: from 100 this asks
    // for -412, which tape_set_position clamps to 0.
    connect(back, &QPushButton::clicked, this, [this, after] {
        tape_set_position(tape, int64_t(tape.position) - tape_block_size);
        after();
    });
    connect(forward, &QPushButton::clicked, this, [this, after] {
        tape_set_position(tape, int64_t(tape.position) + tape_block_size);
        after();
    });
    // `after` runs whatever the result, because a failed load can also change what is mounted:
    // open_failed leaves no tape.
    connect(load, &QPushButton::clicked, this, [this, after] {
        report(*this, tape_mount(tape, settings, TapeMount::choose));
        after();
    });
    connect(unload, &QPushButton::clicked, this, [this, after] {
        report(*this, tape_unload(tape, settings));
        after();
    });
    connect(add_listing, &QPushButton::clicked, this, [this, after] {
        tape_window_add_listing(*this);
        after();
    });
    // The row number is also the index into `rows`, which is filled in step with the list.
    connect(file_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        tape_window_open_listing(*this, file_list->row(item));
    });
    file_list->setFont(monospaced_font());
    // The list follows the tape while the machine writes and winds it.
    auto* follow = new QTimer(this);
    // A tick costs one comparison while the tape is unchanged. `seen` starts out as an unmounted
    // tape, so the first tick lists a tape that is already mounted.
    connect(follow, &QTimer::timeout, this, [this] { tape_window_follow(*this); });
    follow->start(200);
    int em = fontMetrics().averageCharWidth();
    resize(60 * em, sizeHint().height());
}

TapeWindow::~TapeWindow() {
    forget();
}

// Reached from closeEvent and again from the destructor that WA_DeleteOnClose brings about; a
// panel destroyed with its parent comes through the destructor alone. `closed` is set before the
// hook runs, so a nested call does nothing.
void TapeWindow::forget() {
    if (closed) return;
    closed = true;
    if (hooks.closed) hooks.closed();
}

// The panel is forgotten as it closes; its deletion follows from the event loop.
void TapeWindow::closeEvent(QCloseEvent* e) {
    forget();
    QWidget::closeEvent(e);
}

void tape_window_refresh_counter(TapeWindow& t) {
    t.counter->clear();
    // Position 5120 is block 10 and shows as "0010".
    t.counter->addItem(QString::asprintf("%04d", int(tape_counter(t.tape))));
}

void tape_window_refresh_file_list(TapeWindow& t) {
    t.name_line->clear();
    t.name_line->addItem(QString::fromStdString(t.tape.name));
    if (t.settings.tape_write_protect == 1) t.protection->setChecked(true);
    tape_window_refresh_counter(t);
    tape_window_list_recordings(t);
}

void tape_window_refresh_protection(TapeWindow& t) {
    t.protection->setChecked(t.settings.tape_write_protect == 1);
}
