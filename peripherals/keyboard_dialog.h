// The keyboard simulation window KELVANEKEYBSIMULATION: modeless, one instance. It types a
// text file or the clipboard's text into the machine through the keyboard simulation; the
// tick does the typing. Controls carry their resource ids as object names ("752" the path,
// "754"/"755" the refresh choice, "1" Simulate with the text file, "4" with the clipboard,
// "2" Quit, "750" the group, "751" Browse, "753" the explanation). Esc is Quit, Return is
// Simulate with the text file (or the button that has the focus). While it is open the
// Settings command is greyed; closing it stops the typing at once and gives the command back.
//
// The clipboard's text goes to the machine in its 8-bit character set, Windows-1252 (the
// characters it lacks become "?"). A clipboard that holds something but no text shows the
// clipboard error box; an empty one types nothing.
//
// The window shows a `KeyboardSimulation` and reads the language from the `Settings`; what it
// asks of the window that opens it is in `KeyboardWindowHooks`. That window keeps the one
// instance (an open one is brought to the front instead of opening a second) and greys its
// Settings command while this one is open.
#pragma once

#include "shell/ui_text.h"

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
struct KeyboardSimulation;
struct Settings;

// The window's controls, by the numbers its resource gives them.
enum class KeyboardControl : int {
    simulate_file = 1, // Return
    quit = 2,          // Esc
    simulate_clipboard = 4,
    file_group = 750,
    browse = 751,
    path = 752,
    explanation = 753,
    refresh_every_key = 754,
    refresh_every_line = 755,
};

struct KeyboardWindowHooks {
    BoxFn show_box;               // the clipboard error box (null: the default)
    std::function<void()> closed; // the window closes, the typing has stopped: forget it
};

class KeyboardWindow : public QDialog {
    Q_OBJECT
  public:
    KeyboardWindow(QWidget* parent, KeyboardSimulation& sim, Settings& settings,
                   KeyboardWindowHooks hooks);
    ~KeyboardWindow() override;
    KeyboardSimulation& sim;
    Settings& settings;
    KeyboardWindowHooks hooks;
    QLineEdit* path = nullptr;
    bool closed = false; // the closing steps are done
};

// A text in the machine's 8-bit character set (Windows-1252), "?" for what it lacks.
std::string keyboard_text_bytes(const QString& text);
