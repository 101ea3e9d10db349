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

unsigned clock_button_value(int button_id, unsigned value) {
    switch (button_id) {
    case 663: value /= 2; return value <= 99 ? 100 : value;
    case 664: return value <= 100 ? 100 : value - 1;
    case 665: return 1000;
    case 666: return value >= 9999 ? 9999 : value + 1;
    case 667: return value > 9999 / 2 ? 9999 : value * 2;
    default: return value;
    }
}

int clock_from_box(unsigned value) {
    if (value <= 99) return 100;
    if (value > 9999) return 9999;
    return static_cast<int>(value);
}

namespace {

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

template <class W> W* with_id(W* w, const char* id) {
    w->setObjectName(id);
    return w;
}

QLineEdit* digits_box(QWidget* parent, const char* id, int chars) {
    auto* box = with_id(new QLineEdit(parent), id);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), box));
    box->setAlignment(Qt::AlignRight);
    box->setMaxLength(9);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(chars + 1, '0')) + 12);
    return box;
}

QPushButton* small_button(QWidget* parent, const char* id, const QString& text) {
    auto* b = with_id(new QPushButton(text, parent), id);
    b->setAutoDefault(false);
    int w = b->fontMetrics().horizontalAdvance(text) + 14;
    b->setMinimumWidth(w);
    b->setMaximumWidth(std::max(w, 48));
    return b;
}

unsigned box_value(const QLineEdit* box) {
    bool ok = false;
    unsigned v = box->text().toUInt(&ok);
    return ok ? v : 0;
}

int zoom_value(const QLineEdit* box) {
    unsigned v = box_value(box);
    return v < 1 ? 1 : v > 999 ? 999 : static_cast<int>(v);
}

void set_texts(OptionsDialog& d) {
    const MessageFn& m = d.hooks.message;
    d.dialog.setWindowTitle(m(80));
    d.language_group->setTitle(m(81));
    d.french->setText(m(82));
    d.english->setText(m(83));
    d.cpu_group->setTitle(m(88));
    d.stop_invalid->setText(m(89));
    d.zoom_group->setTitle(m(95));
    d.width_label->setText(m(96));
    d.width_unit->setText(m(97));
    d.height_label->setText(m(98));
    d.height_unit->setText(m(99));
    d.protection_group->setTitle(m(85));
    d.protect->setText(m(86));
    d.keyboard_group->setTitle(m(200));
    d.keyboard_symbolic->setText(m(201));
    d.keyboard_positional->setText(m(202));
    d.screenshot_group->setTitle(m(203));
    d.stretch->setText(m(204));
    d.cancel->setText(m(78));
    d.defaults->setText(m(77));
    d.apply->setText(m(76));
    d.ok->setText(m(79));
}

void show_settings(OptionsDialog& d) {
    const Settings& s = d.settings;
    (s.language == 1 ? d.english : d.french)->setChecked(true);
    (s.ram_option == 0 ? d.ram16 : s.ram_option == 2 ? d.ram48 : d.ram32)->setChecked(true);
    (s.basic_variant == 0 ? d.basic8 : d.basic14)->setChecked(true);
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

void apply(OptionsDialog& d) {
    Settings& s = d.settings;
    s.cpu_khz = clock_from_box(box_value(d.clock));
    s.stop_on_invalid_opcode = d.stop_invalid->isChecked() ? 1 : 0;
    s.zoom_width_percent = zoom_value(d.zoom_width);
    s.zoom_height_percent = zoom_value(d.zoom_height);
    if (d.hooks.size_window_from_zoom) d.hooks.size_window_from_zoom();
    s.tape_write_protect = d.protect->isChecked() ? 1 : 0;
    s.reserved_flag = 0;
    s.extra.keyboard_mode =
        d.keyboard_positional->isChecked() ? KeyboardMode::positional : KeyboardMode::symbolic;
    s.extra.quick_screenshot_format =
        d.shot_png->isChecked() ? ScreenshotFormat::png : ScreenshotFormat::bmp;
    s.extra.full_screen_stretch = d.stretch->isChecked();
    s.language = d.english->isChecked() ? 1 : 0;
    int ram = d.ram48->isChecked() ? 2 : d.ram32->isChecked() ? 1 : 0;
    int basic = d.basic14->isChecked() ? 1 : 0;
    if (basic != s.basic_variant || ram != s.ram_option) {
        if (d.hooks.confirm && d.hooks.confirm(15)) {
            s.ram_option = ram;
            s.basic_variant = basic;
            if (d.hooks.hard_reset) d.hooks.hard_reset();
        }
    }
    if (d.hooks.tape_changed) d.hooks.tape_changed();
}

void build(OptionsDialog& d) {
    QDialog* w = &d.dialog;
    w->setObjectName("KELVANEOPTIONS");

    d.language_group = with_id(new QGroupBox(w), "610");
    d.french = with_id(new QRadioButton(d.language_group), "611");
    d.english = with_id(new QRadioButton(d.language_group), "612");
    auto* ll = new QVBoxLayout(d.language_group);
    ll->addWidget(d.french);
    ll->addWidget(d.english);

    d.cpu_group = with_id(new QGroupBox(w), "660");
    d.clock = digits_box(d.cpu_group, "661", 4);
    auto* khz = with_id(new QLabel("kHz", d.cpu_group), "662");
    auto* cl = new QGridLayout(d.cpu_group);
    auto* clock_row = new QHBoxLayout;
    clock_row->setSpacing(2);
    clock_row->addWidget(d.clock);
    clock_row->addWidget(khz);
    clock_row->addSpacing(8);
    const std::pair<const char*, const char*> clock_buttons[] = {
        {"663", "<<"}, {"664", "<"}, {"665", "100%"}, {"666", ">"}, {"667", ">>"}};
    for (auto [id, text] : clock_buttons) {
        QPushButton* b = small_button(d.cpu_group, id, text);
        int button_id = QString(id).toInt();
        QObject::connect(b, &QPushButton::clicked, w, [&d, button_id] {
            d.clock->setText(QString::number(clock_button_value(button_id, box_value(d.clock))));
        });
        clock_row->addWidget(b);
    }
    clock_row->addStretch();
    cl->addLayout(clock_row, 0, 0);
    d.stop_invalid = with_id(new QCheckBox(d.cpu_group), "668");
    cl->addWidget(d.stop_invalid, 1, 0);

    auto* ram_group = with_id(new QGroupBox("RAM", w), "670");
    d.ram16 = with_id(new QRadioButton("16K", ram_group), "671");
    d.ram32 = with_id(new QRadioButton("32K", ram_group), "672");
    d.ram48 = with_id(new QRadioButton("48K", ram_group), "673");
    d.ram48->setEnabled(false);
    auto* rl = new QVBoxLayout(ram_group);
    rl->addWidget(d.ram16);
    rl->addWidget(d.ram32);
    rl->addWidget(d.ram48);

    auto* basic_group = with_id(new QGroupBox("BASIC", w), "680");
    d.basic8 = with_id(new QRadioButton(" 8K", basic_group), "681");
    d.basic14 = with_id(new QRadioButton("14K", basic_group), "682");
    auto* bl = new QVBoxLayout(basic_group);
    bl->addWidget(d.basic8);
    bl->addWidget(d.basic14);

    d.zoom_group = with_id(new QGroupBox(w), "685");
    auto* zl = new QGridLayout(d.zoom_group);
    d.width_label = with_id(new QLabel(d.zoom_group), "686");
    d.zoom_width = digits_box(d.zoom_group, "687", 3);
    d.width_unit = with_id(new QLabel(d.zoom_group), "688");
    d.height_label = with_id(new QLabel(d.zoom_group), "689");
    d.zoom_height = digits_box(d.zoom_group, "690", 3);
    d.height_unit = with_id(new QLabel(d.zoom_group), "691");
    zl->addWidget(d.width_label, 0, 0);
    zl->addWidget(d.zoom_width, 0, 1);
    zl->addWidget(d.width_unit, 0, 2);
    zl->addWidget(d.height_label, 1, 0);
    zl->addWidget(d.zoom_height, 1, 1);
    zl->addWidget(d.height_unit, 1, 2);
    auto* zoom_row = new QHBoxLayout;
    const std::pair<const char*, int> zoom_buttons[] = {
        {"692", 50}, {"693", 100}, {"694", 150}, {"695", 200}};
    for (auto [id, percent] : zoom_buttons) {
        QString text = percent == 50 ? QString(" 50%") : QString("%1%").arg(percent);
        QPushButton* b = small_button(d.zoom_group, id, text);
        QObject::connect(b, &QPushButton::clicked, w, [&d, percent] {
            d.zoom_width->setText(QString::number(percent));
            d.zoom_height->setText(QString::number(percent));
        });
        zoom_row->addWidget(b);
    }
    zl->addLayout(zoom_row, 2, 0, 1, 3);

    d.protection_group = with_id(new QGroupBox(w), "635");
    d.protect = with_id(new QCheckBox(d.protection_group), "636");
    auto* pl = new QVBoxLayout(d.protection_group);
    pl->addWidget(d.protect);

    // The desktop's own options (kept in kelvane-extra.ini).
    d.keyboard_group = with_id(new QGroupBox(w), "keyboard_mode");
    d.keyboard_symbolic = with_id(new QRadioButton(d.keyboard_group), "keyboard_symbolic");
    d.keyboard_positional = with_id(new QRadioButton(d.keyboard_group), "keyboard_positional");
    auto* kl = new QVBoxLayout(d.keyboard_group);
    kl->addWidget(d.keyboard_symbolic);
    kl->addWidget(d.keyboard_positional);
    d.screenshot_group = with_id(new QGroupBox(w), "quick_screenshot_format");
    d.shot_bmp = with_id(new QRadioButton("BMP", d.screenshot_group), "quick_screenshot_bmp");
    d.shot_png = with_id(new QRadioButton("PNG", d.screenshot_group), "quick_screenshot_png");
    auto* sl = new QHBoxLayout(d.screenshot_group);
    sl->addWidget(d.shot_bmp);
    sl->addWidget(d.shot_png);
    sl->addStretch();
    d.stretch = with_id(new QCheckBox(w), "full_screen_stretch");

    d.cancel = with_id(new QPushButton(w), "2");
    d.defaults = with_id(new QPushButton(w), "4");
    d.apply = with_id(new QPushButton(w), "6");
    d.ok = with_id(new QPushButton(w), "1");
    for (QPushButton* b : {d.cancel, d.defaults, d.apply}) b->setAutoDefault(false);
    d.ok->setDefault(true);

    // Left column: language, RAM, BASIC; right column: processor, zoom, protection and
    // Restore; the Cancel, Apply and OK row below both.
    auto* grid = new QGridLayout(w);
    grid->addWidget(d.language_group, 0, 0);
    grid->addWidget(d.cpu_group, 0, 1);
    grid->addWidget(ram_group, 1, 0);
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
    QObject::connect(d.apply, &QPushButton::clicked, w, [&d] {
        apply(d);
        set_texts(d);
    });
    QObject::connect(d.ok, &QPushButton::clicked, w, [&d] {
        apply(d);
        d.dialog.accept();
    });
    QObject::connect(d.cancel, &QPushButton::clicked, w, &QDialog::reject);
}

} // namespace

void run_options_dialog(QWidget* parent, Settings& settings, const OptionsHooks& hooks) {
    if (hooks.zoom_from_window) hooks.zoom_from_window();
    OptionsDialog d(parent, settings, hooks);
    build(d);
    show_settings(d);
    set_texts(d);
    d.dialog.exec();
}
