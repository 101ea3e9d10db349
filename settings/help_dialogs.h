// The About box (KELVANEABOUT, modal) and the help window (KELVANEHELP, modeless, resizable,
// one instance). Every control carries its resource id as object name ("700", "800", ...).
//
// The help window shows the general help of the current language (proportional font) or the
// keyboard help (fixed-pitch font), one list entry per line of the text as `help_entries`
// makes them; the list always fills the window. Esc and Return do nothing in it; the close
// box destroys it.
#pragma once

#include "shell/ui_text.h"

#include <QDialog>
#include <QWidget>

#include <string>

class QListWidget;

// The controls of KELVANEABOUT and KELVANEHELP.
enum class AboutControl : int {
    ok = 1,
    version_group = 700,
    program = 702,
    authors = 703,
    licence_group = 704,
    licence = 705,
};
enum class HelpControl : int { list = 800 };

// Modal; returns when the user closes it. `version` is the version string (2015.04.07).
void show_about_box(QWidget* parent, const MessageFn& message, const QString& version);

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    QListWidget* list = nullptr;
};

// A new help window for `help_page` (0 general, 1 keyboard) in `language`, deleted when
// closed; the caller keeps it in a QPointer to allow one instance only.
HelpWindow* make_help_window(QWidget* parent, const MessageFn& message, int help_page,
                             int language);
