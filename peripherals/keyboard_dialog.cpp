/*
 * Builds the dialog that feeds a text file or the clipboard to the keyboard simulation, and ties
 * its end to the end of the typing. The buttons only load a text and set the simulation running;
 * the characters go in later, at the timer ticks. The refresh choice is written straight into the
 * shared simulation, so it also affects a text already being typed. Every way of closing ends in
 * one routine that stops the typing before it tells the opener.
 */
#include "peripherals/keyboard_dialog.h"

#include "peripherals/keyboard_simulation.h"
#include "peripherals/text_bytes.h"
#include "settings/choose_file.h"
#include "settings/settings.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

template <class W> W* with_id(W* w, const char* id) {
    w->setObjectName(id);
    return w;
}

// Closing: the typing stops, then the window that opened this one hears of it.
void close_keyboard_window(KeyboardWindow& k) {
    // Both the finished signal and the destructor come here, so the flag lets the steps run once.
    // It is set before the hook is called, so a hook that leads back here returns at once.
    if (k.closed) return;
    k.closed = true;
    keyboard_simulation_stop(k.sim);
    if (k.hooks.closed) k.hooks.closed();
}

} // namespace

std::string keyboard_text_bytes(const QString& text) {
    std::u32string chars;
    // Going through whole code points makes a character stored as a surrogate pair count as one,
    // so it becomes a single "?" and not two.
    for (char32_t c : text.toUcs4()) chars += c;
    return text_bytes_of(chars);
}

// The simulation and the settings are held by reference, so both must outlive the window.
KeyboardWindow::KeyboardWindow(QWidget* parent, KeyboardSimulation& k, Settings& s,
                               KeyboardWindowHooks h)
    : QDialog(parent), sim(k), settings(s), hooks(std::move(h)) {
    setObjectName("KELVANEKEYBSIMULATION");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // deleteLater waits for the event loop, so the dialog is not destroyed while its own signal is
    // still being handled.
    connect(this, &QDialog::finished, this, [this] {
        close_keyboard_window(*this);
        deleteLater();
    });
    auto m = [&s](Message index) { return ui_string(message(s.language, index)); };
    using C = KeyboardControl;
    setWindowTitle(m(Message::keyboard_caption));

    auto* group = with_id(new QGroupBox(m(Message::keyboard_text_file), this), C::file_group);
    auto* browse = with_id(new QPushButton(m(Message::keyboard_browse), group), C::browse);
    path = with_id(new QLineEdit(QString::fromStdString(sim.text_file_path), group), C::path);
    auto* gl = new QGridLayout(group);
    gl->addWidget(browse, 0, 1, Qt::AlignRight);
    gl->addWidget(path, 1, 0, 1, 2);
    auto* help = with_id(new QLabel(m(Message::keyboard_explanation), this), C::explanation);
    help->setWordWrap(true);
    auto* every = with_id(new QRadioButton(m(Message::keyboard_refresh_every_key), this),
                          C::refresh_every_key);
    auto* lines = with_id(new QRadioButton(m(Message::keyboard_refresh_every_line), this),
                          C::refresh_every_line);
    auto* quit = with_id(new QPushButton(m(Message::keyboard_quit), this), C::quit);
    auto* clipboard =
        with_id(new QPushButton(m(Message::keyboard_clipboard), this), C::simulate_clipboard);
    auto* file = with_id(new QPushButton(m(Message::keyboard_file), this), C::simulate_file);
    file->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(help);
    auto* radios = new QHBoxLayout;
    radios->addWidget(every);
    radios->addWidget(lines);
    layout->addLayout(radios);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(quit, 1);
    buttons->addWidget(clipboard, 1);
    buttons->addWidget(file, 1);
    layout->addLayout(buttons);

    // The button is checked before its toggled signal is connected, so the matching value is set
    // by hand on the next line. Each opening therefore starts again at 40.
    lines->setChecked(true);
    sim.chars_per_feed = 40;
    // Changing the choice toggles both buttons, one off and one on; only the one going on sets the
    // value.
    connect(every, &QRadioButton::toggled, this, [this](bool on) {
        if (on) sim.chars_per_feed = 1;
    });
    connect(lines, &QRadioButton::toggled, this, [this](bool on) {
        if (on) sim.chars_per_feed = 40;
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        std::string chosen;
        FileChoiceStart start{"", path->text().toStdString(), settings.language};
        // Any result other than 0 leaves both the stored path and the field as they were.
        if (choose_file(file_purpose_text, start, chosen, this) == 0) {
            sim.text_file_path = chosen;
            path->setText(QString::fromStdString(chosen));
        }
    });
    connect(file, &QPushButton::clicked, this, [this] {
        // The path is taken from the field, so one typed by hand works without Browse. If the file
        // cannot be loaded, the next feed finds no text and stops.
        sim.text_file_path = path->text().toStdString();
        keyboard_simulation_start_file(sim, sim.text_file_path);
    });
    connect(clipboard, &QPushButton::clicked, this, [this] {
        const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
        // Content without text, such as an image, gets the error box. Starting with an empty text
        // then drops whatever was still being typed, and the next feed goes idle. A clipboard with
        // no formats skips the box and types nothing.
        if (offered && !offered->formats().isEmpty() && !offered->hasText()) {
            show_box_with(hooks.show_box, clipboard_error_box(settings.language));
            keyboard_simulation_start_text(sim, {});
            return;
        }
        std::string bytes = offered ? keyboard_text_bytes(offered->text()) : std::string();
        keyboard_simulation_start_text(sim, bytes);
    });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    int em = fontMetrics().averageCharWidth();
    // The width is at least 90 average characters, so 630 pixels at 7 pixels each, or more if the
    // layout asks for it.
    resize(std::max(sizeHint().width(), 90 * em), sizeHint().height());
}

KeyboardWindow::~KeyboardWindow() {
    // This covers a window destroyed without finishing first, for example along with its parent.
    // The hooks are still alive here, as members are destroyed after the destructor's body.
    close_keyboard_window(*this);
}
