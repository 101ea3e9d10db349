// The tape unit KELVANECASSETTE: the cassette recorder's front panel, modeless, one instance.
// It shows the mounted image's name, the list of recorded programs and the counter, winds
// the tape, loads and unloads images and sets the write protection; the tape logic does the
// rest and tells the open panel what to refresh. Controls carry their resource ids as object
// names ("850" name line, "851" list, "853" counter, "852" Protection, "880" Load, ...).
// The other controls: "860" |<, "863" <<, "864" >>, "861" >|, "881" Unload. Esc, Return and
// Tab do nothing in it; the close box closes it.
//
// A load or unload whose write-back fails keeps the tape in memory; the panel then tells the
// user which file could not be written and why.
//
// What the main window does: command 9001 calls `open_tape_window` (an open panel is brought
// to the front instead of opening a second); the System's tape views (SystemHost's
// refresh_tape_counter, _list and _protection) and the options dialog's tape change call the
// three tape_window_refresh_ functions below, which do nothing while the panel is closed.
#pragma once

#include "shell/main_window.h"

#include <QWidget>

class QListWidget;
class QCheckBox;

class TapeWindow : public QWidget {
    Q_OBJECT
  public:
    TapeWindow(MainWindow& main, Tape& tape, Settings& settings);
    ~TapeWindow() override;
    MainWindow& main;
    Tape& tape;
    Settings& settings;
    QListWidget* name_line = nullptr; // 850
    QListWidget* file_list = nullptr; // 851
    QListWidget* counter = nullptr;   // 853
    QCheckBox* protection = nullptr;  // 852

  protected:
    bool focusNextPrevChild(bool) override { return false; }
    void closeEvent(QCloseEvent* e) override;
};

// Opens the tape unit unless it is open.
void open_tape_window(MainWindow& w, Tape& t, Settings& s);

// The tape's refresh notifications; each does nothing while the panel is closed.
void tape_window_refresh_counter(MainWindow& w);
void tape_window_refresh_file_list(MainWindow& w);
void tape_window_refresh_protection(MainWindow& w);
