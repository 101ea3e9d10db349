/*
 * Lets the user edit a `Settings` record through a modal dialog whose controls hold the pending
 * values. Opening builds the controls, fills them from the record, adds the translated texts and
 * then runs the event loop. The clock, zoom and defaults buttons change only the controls; the
 * record is written when Apply or OK runs `apply`, which also calls the application's hooks in a
 * fixed order. Number boxes may hold anything up to nine digits while being edited, and are
 * brought into range when they are taken.
 */
#include "settings/options_dialog.h"

#include "settings/settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// Each step tests its limit before computing, so the result cannot wrap. Halving 150 gives 75,
// which is raised to 100; doubling 4999 gives 9998, while 5000 goes straight to 9999. Halving and
// stepping down do not cap the top: a typed 20000 becomes 10000, and `clock_from_box` brings that
// to 9999 when it is taken.
unsigned clock_button_value(OptionsControl button, unsigned value) {
    switch (button) {
    case OptionsControl::clock_halve: value /= 2; return value <= 99 ? 100 : value;
    case OptionsControl::clock_down: return value <= 100 ? 100 : value - 1;
    case OptionsControl::clock_default: return 1000;
    case OptionsControl::clock_up: return value >= 9999 ? 9999 : value + 1;
    case OptionsControl::clock_double: return value > 9999 / 2 ? 9999 : value * 2;
    default: return value;
    }
}

// An empty box arrives here as 0 and so gives 100. The cast comes after both tests, when the value
// is known to fit an int.
int clock_from_box(unsigned value) {
    if (value <= 99) return 100;
    if (value > 9999) return 9999;
    return static_cast<int>(value);
}

namespace {

// The working state shared by the functions below. The control pointers have no value until
// `build` sets them, so nothing may read them earlier; the controls themselves belong to `dialog`
// through their parents and go with it. `settings` and `hooks` are references to the caller's
// objects, which must outlive the dialog, and writes through `settings` are seen by the caller at
// once.
struct OptionsDialog {
    QDialog dialog;
    Settings& settings;
    const OptionsHooks& hooks;
    QGroupBox *language_group, *cpu_group, *zoom_group, *protection_group;
    QGroupBox *keyboard_group, *screenshot_group;
    QRadioButton *keyboard_symbolic, *keyboard_positional, *shot_bmp, *shot_png;
    QCheckBox* stretch;
    QRadioButton *french, *english, *ram16, *ram32, *ram48, *basic8, *basic14;
    QLineEdit *clock, *zoom_width, *zoom_height;
    QCheckBox *stop_invalid, *protect;
    QLabel *width_label, *width_unit, *height_label, *height_unit;
    QPushButton *cancel, *defaults, *apply, *ok;

    OptionsDialog(QWidget* parent, Settings& s, const OptionsHooks& h)
        : dialog(parent), settings(s), hooks(h) {}
};

using C = OptionsControl;

// `chars` sets only the visible width, with room for one digit more plus 12 pixels; longer input
// scrolls. The limit of nine digits keeps the largest entry, 999999999, within a 32-bit unsigned
// value. The pattern accepts an empty box, so readers must cope with one.
QLineEdit* digits_box(QWidget* parent, C id, int chars) {
    auto* box = with_id(new QLineEdit(parent), id);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), box));
    box->setAlignment(Qt::AlignRight);
    box->setMaxLength(9);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(chars + 1, '0')) + 12);
    return box;
}

QPushButton* small_button(QWidget* parent, C id, const QString& text) {
    auto* b = with_id(new QPushButton(text, parent), id);
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would then take Return away from OK.
    b->setAutoDefault(false);
    int w = b->fontMetrics().horizontalAdvance(text) + 14;
    b->setMinimumWidth(w);
    // The maximum never falls below the minimum: a 20-pixel text may be 34 to 48 pixels wide,
    // while a 60-pixel text is fixed at 74.
    b->setMaximumWidth(std::max(w, 48));
    return b;
}

// An empty box does not convert and counts as 0, which the callers' lower limits then raise: to
// 100 for the clock, to 10 for a zoom.
unsigned box_value(const QLineEdit* box) {
    bool ok = false;
    unsigned v = box->text().toUInt(&ok);
    return ok ? v : 0;
}

// Clamped while still unsigned, before the cast: 5 or an empty box gives 10, and 1500 gives 999.
int zoom_value(const QLineEdit* box) {
    unsigned v = box_value(box);
    return v < 10 ? 10 : v > 999 ? 999 : static_cast<int>(v);
}

// Kept apart from `build` so that it can run again after Apply, when the language may have
// changed. Texts that are the same in both languages, such as "kHz" or "16K", are set once in
// `build`. `hooks.message` is called without a test, so it must be set.
void set_texts(OptionsDialog& d) {
    const MessageFn& m = d.hooks.message;
    d.dialog.setWindowTitle(m(Message::options_caption));
    d.language_group->setTitle(m(Message::options_language));
    d.french->setText(m(Message::options_french));
    d.english->setText(m(Message::options_english));
    d.cpu_group->setTitle(m(Message::options_processor));
    d.stop_invalid->setText(m(Message::options_stop_on_invalid));
    d.zoom_group->setTitle(m(Message::options_zoom));
    d.width_label->setText(m(Message::options_width));
    d.width_unit->setText(m(Message::options_width_unit));
    d.height_label->setText(m(Message::options_height));
    d.height_unit->setText(m(Message::options_height_unit));
    d.protection_group->setTitle(m(Message::options_write_protection));
    d.protect->setText(m(Message::options_tape));
    d.keyboard_group->setTitle(m(Message::keyboard_group));
    d.keyboard_symbolic->setText(m(Message::keyboard_symbolic));
    d.keyboard_positional->setText(m(Message::keyboard_positional));
    d.screenshot_group->setTitle(m(Message::quick_screenshot_group));
    d.stretch->setText(m(Message::full_screen_stretch));
    d.cancel->setText(m(Message::options_cancel));
    d.defaults->setText(m(Message::options_defaults));
    d.apply->setText(m(Message::options_apply));
    d.ok->setText(m(Message::options_ok));
}

// Checking one radio button is enough, since Qt unchecks the others with the same parent.
void show_settings(OptionsDialog& d) {
    const Settings& s = d.settings;
    (s.language == 1 ? d.english : d.french)->setChecked(true);
    // A stored 48 KB option checks its button even though the user cannot click it, so `apply`
    // reads the same option back and sees no change.
    RamOption ram = ram_option_of(s);
    (ram == RamOption::kb16   ? d.ram16
     : ram == RamOption::kb48 ? d.ram48
                              : d.ram32)
        ->setChecked(true);
    (basic_variant_of(s) == BasicVariant::basic8_with_monitor ? d.basic8 : d.basic14)
        ->setChecked(true);
    d.clock->setText(QString::number(s.cpu_khz));
    d.stop_invalid->setChecked(s.stop_on_invalid_opcode == 1);
    d.zoom_width->setText(QString::number(s.zoom_width_percent));
    d.zoom_height->setText(QString::number(s.zoom_height_percent));
    d.protect->setChecked(s.tape_write_protect == 1);
    (s.extra.keyboard_mode == KeyboardMode::positional ? d.keyboard_positional
                                                       : d.keyboard_symbolic)
        ->setChecked(true);
    (s.extra.quick_screenshot_format == ScreenshotFormat::png ? d.shot_png : d.shot_bmp)
        ->setChecked(true);
    d.stretch->setChecked(s.extra.full_screen_stretch);
}

// Touches the controls only: Cancel still discards the result, and Apply or OK takes it. The
// values repeat the defaults written in `Settings`, so a default changed there has to be changed
// here too.
void restore_defaults(OptionsDialog& d) {
    d.french->setChecked(true);
    d.ram32->setChecked(true);
    d.basic14->setChecked(true);
    d.clock->setText("1000");
    d.stop_invalid->setChecked(false);
    d.zoom_width->setText("100");
    d.zoom_height->setText("100");
    d.protect->setChecked(true);
    d.keyboard_symbolic->setChecked(true);
    d.shot_bmp->setChecked(true);
    d.stretch->setChecked(false);
}

// Takes every control into the settings. The order matters: the zoom is stored before the window
// is sized from it, and RAM and BASIC come last because they need the user's consent and a reset.
// The hooks other than `message` may be empty and are then skipped, except that without `confirm`
// a RAM or BASIC change is not taken.
void apply(OptionsDialog& d) {
    Settings& s = d.settings;
    s.cpu_khz = clock_from_box(box_value(d.clock));
    s.stop_on_invalid_opcode = d.stop_invalid->isChecked() ? 1 : 0;
    s.zoom_width_percent = zoom_value(d.zoom_width);
    s.zoom_height_percent = zoom_value(d.zoom_height);
    // The hook takes no arguments, so both zoom fields must already be stored; it may lower them
    // through the same record, which is why they are read again below.
    if (d.hooks.size_window_from_zoom) d.hooks.size_window_from_zoom();
    // The window may have taken less than asked (it fits the screen): the boxes show what is
    // in force.
    d.zoom_width->setText(QString::number(s.zoom_width_percent));
    d.zoom_height->setText(QString::number(s.zoom_height_percent));
    s.tape_write_protect = d.protect->isChecked() ? 1 : 0;
    // A flag read as set from the settings file is cleared by the first Apply or OK, and is
    // written back as 0.
    s.reserved_flag = 0;
    s.extra.keyboard_mode =
        d.keyboard_positional->isChecked() ? KeyboardMode::positional : KeyboardMode::symbolic;
    s.extra.quick_screenshot_format =
        d.shot_png->isChecked() ? ScreenshotFormat::png : ScreenshotFormat::bmp;
    s.extra.full_screen_stretch = d.stretch->isChecked();
    s.language = d.english->isChecked() ? 1 : 0;
    RamOption ram = d.ram48->isChecked()   ? RamOption::kb48
                    : d.ram32->isChecked() ? RamOption::kb32
                                           : RamOption::kb16;
    BasicVariant basic =
        d.basic14->isChecked() ? BasicVariant::basic14 : BasicVariant::basic8_with_monitor;
    // Compared with the stored options, so applying other changes alone asks nothing and resets
    // nothing. If the user refuses, both fields keep their old values while everything taken above
    // stays in force.
    if (basic != basic_variant_of(s) || ram != ram_option_of(s)) {
        if (d.hooks.confirm && d.hooks.confirm(Message::confirm_restart)) {
            // Both options are stored before the reset, so that the reset finds the new
            // configuration.
            set_ram_option(s, ram);
            set_basic_variant(s, basic);
            if (d.hooks.hard_reset) d.hooks.hard_reset();
        }
    }
    // Runs on every Apply or OK, after any reset, even when the write protection did not change.
    if (d.hooks.tape_changed) d.hooks.tape_changed();
}

// Creates the controls, lays them out and connects them, but leaves values to `show_settings` and
// translated texts to `set_texts`. The handlers keep a reference to `d`, so it must stay in place
// as long as the dialog can send signals. Each set of radio buttons has its own group box as
// parent, which is what keeps the sets from unchecking one another.
void build(OptionsDialog& d) {
    QDialog* w = &d.dialog;
    w->setObjectName("KELVANEOPTIONS");

    d.language_group = with_id(new QGroupBox(w), C::language_group);
    d.french = with_id(new QRadioButton(d.language_group), C::french);
    d.english = with_id(new QRadioButton(d.language_group), C::english);
    auto* ll = new QVBoxLayout(d.language_group);
    ll->addWidget(d.french);
    ll->addWidget(d.english);

    d.cpu_group = with_id(new QGroupBox(w), C::cpu_group);
    d.clock = digits_box(d.cpu_group, C::clock, 4);
    auto* khz = with_id(new QLabel("kHz", d.cpu_group), C::khz);
    auto* cl = new QGridLayout(d.cpu_group);
    auto* clock_row = new QHBoxLayout;
    clock_row->setSpacing(2);
    clock_row->addWidget(d.clock);
    clock_row->addWidget(khz);
    clock_row->addSpacing(8);
    const std::pair<C, const char*> clock_buttons[] = {{C::clock_halve, "<<"},
                                                       {C::clock_down, "<"},
                                                       {C::clock_default, "100%"},
                                                       {C::clock_up, ">"},
                                                       {C::clock_double, ">>"}};
    for (auto [id, text] : clock_buttons) {
        QPushButton* b = small_button(d.cpu_group, id, text);
        // `id` is copied because it ends with this pass of the loop. The box is read at the click,
        // so a freshly typed value counts: 1500 followed by "<<" gives 750.
        QObject::connect(b, &QPushButton::clicked, w, [&d, id] {
            d.clock->setText(QString::number(clock_button_value(id, box_value(d.clock))));
        });
        clock_row->addWidget(b);
    }
    clock_row->addStretch();
    cl->addLayout(clock_row, 0, 0);
    d.stop_invalid = with_id(new QCheckBox(d.cpu_group), C::stop_on_invalid);
    cl->addWidget(d.stop_invalid, 1, 0);

    auto* ram_group = with_id(new QGroupBox("RAM", w), C::ram_group);
    d.ram16 = with_id(new QRadioButton("16K", ram_group), C::ram16);
    d.ram32 = with_id(new QRadioButton("32K", ram_group), C::ram32);
    d.ram48 = with_id(new QRadioButton("48K", ram_group), C::ram48);
    // Disabled rather than left out, so that a stored 48 KB option can still be shown.
    d.ram48->setEnabled(false);
    auto* rl = new QVBoxLayout(ram_group);
    rl->addWidget(d.ram16);
    rl->addWidget(d.ram32);
    rl->addWidget(d.ram48);

    auto* basic_group = with_id(new QGroupBox("BASIC", w), C::basic_group);
    d.basic8 = with_id(new QRadioButton(" 8K", basic_group), C::basic8);
    d.basic14 = with_id(new QRadioButton("14K", basic_group), C::basic14);
    auto* bl = new QVBoxLayout(basic_group);
    bl->addWidget(d.basic8);
    bl->addWidget(d.basic14);

    d.zoom_group = with_id(new QGroupBox(w), C::zoom_group);
    auto* zl = new QGridLayout(d.zoom_group);
    d.width_label = with_id(new QLabel(d.zoom_group), C::width_label);
    d.zoom_width = digits_box(d.zoom_group, C::zoom_width, 3);
    d.width_unit = with_id(new QLabel(d.zoom_group), C::width_unit);
    d.height_label = with_id(new QLabel(d.zoom_group), C::height_label);
    d.zoom_height = digits_box(d.zoom_group, C::zoom_height, 3);
    d.height_unit = with_id(new QLabel(d.zoom_group), C::height_unit);
    zl->addWidget(d.width_label, 0, 0);
    zl->addWidget(d.zoom_width, 0, 1);
    zl->addWidget(d.width_unit, 0, 2);
    zl->addWidget(d.height_label, 1, 0);
    zl->addWidget(d.zoom_height, 1, 1);
    zl->addWidget(d.height_unit, 1, 2);
    auto* zoom_row = new QHBoxLayout;
    const std::pair<C, int> zoom_buttons[] = {
        {C::zoom_50, 50}, {C::zoom_100, 100}, {C::zoom_150, 150}, {C::zoom_200, 200}};
    for (auto [id, percent] : zoom_buttons) {
        QString text = percent == 50 ? QString(" 50%") : QString("%1%").arg(percent);
        QPushButton* b = small_button(d.zoom_group, id, text);
        // Gives both directions the same percentage, in the boxes only; the window keeps its size
        // until Apply or OK.
        QObject::connect(b, &QPushButton::clicked, w, [&d, percent] {
            d.zoom_width->setText(QString::number(percent));
            d.zoom_height->setText(QString::number(percent));
        });
        zoom_row->addWidget(b);
    }
    zl->addLayout(zoom_row, 2, 0, 1, 3);

    d.protection_group = with_id(new QGroupBox(w), C::protection_group);
    d.protect = with_id(new QCheckBox(d.protection_group), C::write_protect);
    auto* pl = new QVBoxLayout(d.protection_group);
    pl->addWidget(d.protect);

    // The desktop's own options (kept in kelvane-extra.ini), named rather than numbered.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(name);
        // Returned with its own type, so the result can go straight into a QRadioButton or
        // QCheckBox pointer without a cast.
        return widget;
    };
    d.keyboard_group = named(new QGroupBox(w), "keyboard_mode");
    d.keyboard_symbolic = named(new QRadioButton(d.keyboard_group), "keyboard_symbolic");
    d.keyboard_positional = named(new QRadioButton(d.keyboard_group), "keyboard_positional");
    auto* kl = new QVBoxLayout(d.keyboard_group);
    kl->addWidget(d.keyboard_symbolic);
    kl->addWidget(d.keyboard_positional);
    d.screenshot_group = named(new QGroupBox(w), "quick_screenshot_format");
    d.shot_bmp = named(new QRadioButton("BMP", d.screenshot_group), "quick_screenshot_bmp");
    d.shot_png = named(new QRadioButton("PNG", d.screenshot_group), "quick_screenshot_png");
    auto* sl = new QHBoxLayout(d.screenshot_group);
    sl->addWidget(d.shot_bmp);
    sl->addWidget(d.shot_png);
    sl->addStretch();
    d.stretch = named(new QCheckBox(w), "full_screen_stretch");

    d.cancel = with_id(new QPushButton(w), C::cancel);
    d.defaults = with_id(new QPushButton(w), C::defaults);
    d.apply = with_id(new QPushButton(w), C::apply);
    d.ok = with_id(new QPushButton(w), C::ok);
    // With auto-default off here and in `small_button`, Return presses OK whichever of these
    // buttons has the focus.
    for (QPushButton* b : {d.cancel, d.defaults, d.apply}) b->setAutoDefault(false);
    d.ok->setDefault(true);

    // Left column: language, RAM, BASIC; right column: processor, zoom, protection and
    // Restore; the Cancel, Apply and OK row below both.
    auto* grid = new QGridLayout(w);
    grid->addWidget(d.language_group, 0, 0);
    grid->addWidget(d.cpu_group, 0, 1);
    grid->addWidget(ram_group, 1, 0);
    // Two rows high, so it stands beside both the RAM group and the BASIC group.
    grid->addWidget(d.zoom_group, 1, 1, 2, 1);
    grid->addWidget(basic_group, 2, 0);
    grid->addWidget(d.protection_group, 3, 0);
    grid->addWidget(d.defaults, 3, 1, Qt::AlignBottom);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(d.cancel);
    buttons->addStretch();
    buttons->addWidget(d.apply);
    buttons->addWidget(d.ok);
    grid->addWidget(d.keyboard_group, 4, 0, 1, 2);
    grid->addWidget(d.screenshot_group, 5, 0, 1, 2);
    grid->addWidget(d.stretch, 6, 0, 1, 2);
    grid->addLayout(buttons, 7, 0, 1, 2);

    QObject::connect(d.defaults, &QPushButton::clicked, w, [&d] { restore_defaults(d); });
    // The texts are set after `apply` has stored the language, so the open dialog changes language
    // at once. OK needs no such step because it closes the dialog.
    QObject::connect(d.apply, &QPushButton::clicked, w, [&d] {
        apply(d);
        set_texts(d);
    });
    QObject::connect(d.ok, &QPushButton::clicked, w, [&d] {
        apply(d);
        d.dialog.accept();
    });
    // Drops only the edits made since the last Apply; what an earlier Apply took stays in the
    // settings.
    QObject::connect(d.cancel, &QPushButton::clicked, w, &QDialog::reject);
}

} // namespace

// The window's zoom is fetched first so that `show_settings` puts the current size in the boxes.
// `build` must come before the two functions that fill the controls, since it sets the pointers
// they use. `d` lives on this stack frame until `exec` returns, which covers the handlers that
// refer to it.
void run_options_dialog(QWidget* parent, Settings& settings, const OptionsHooks& hooks) {
    if (hooks.zoom_from_window) hooks.zoom_from_window();
    OptionsDialog d(parent, settings, hooks);
    build(d);
    show_settings(d);
    set_texts(d);
    d.dialog.exec();
}
