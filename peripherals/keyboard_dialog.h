// The keyboard simulation window KELVANEKEYBSIMULATION: modeless, one instance. It types a
// text file or the clipboard's text into the machine through the keyboard simulation; the
// tick does the typing. Controls carry their resource ids as object names ("752" the path,
// "754"/"755" the refresh choice, "1" Simulate with the text file, "4" with the clipboard,
// "2" Quit). Esc is Quit, Return is Simulate with the text file. While it is open the
// Settings command is greyed; closing it stops the typing at once.
//
// The clipboard's text goes to the machine in its 8-bit character set (Latin-1; characters
// beyond it become "?"). A clipboard that holds something but no text shows the clipboard
// error box; an empty one types nothing.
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
};

void open_keyboard_window(MainWindow& w, KeyboardSimulation& sim, Settings& s);
