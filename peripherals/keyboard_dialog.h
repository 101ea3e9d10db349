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
// What the main window does: command 9013 calls `open_keyboard_window`, which brings an open
// window to the front instead of opening a second; the window keeps itself in
// `keyboard_window` and greys and restores the Settings action (9101) itself.
#pragma once

#include "shell/main_window.h"

#include <QDialog>

class QLineEdit;

class KeyboardWindow : public QDialog {
    Q_OBJECT
  public:
    KeyboardWindow(MainWindow& main, KeyboardSimulation& sim, Settings& settings);
    ~KeyboardWindow() override;
    MainWindow& main;
    KeyboardSimulation& sim;
    Settings& settings;
    QLineEdit* path = nullptr;
    bool closed = false; // the closing steps are done
};

void open_keyboard_window(MainWindow& w, KeyboardSimulation& sim, Settings& s);

// A text in the machine's 8-bit character set (Windows-1252), "?" for what it lacks.
std::string keyboard_text_bytes(const QString& text);
