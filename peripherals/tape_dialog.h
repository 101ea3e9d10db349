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
// The panel shows a `Tape` and the `Settings` (language, write protection); what it asks of
// the window that opens it is in `TapeWindowHooks`. That window keeps the one instance: it
// brings an open panel to the front instead of opening a second, and calls the three
// tape_window_refresh_ functions below when the tape tells its views to show it again.
#pragma once

#include "peripherals/recordings/recording.h"
#include "shell/ui_text.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QCheckBox;
struct Settings;
struct Tape;

// The panel's controls, by the numbers its resource gives them.
enum class TapeControl : int {
    name_line = 850,
    file_list = 851,
    protection = 852,
    counter = 853,
    rewind = 860,   // |<
    wind_end = 861, // >|
    back = 863,     // <<
    forward = 864,  // >>
    load = 880,
    unload = 881,
    add_listing = 882, // "Add a listing..."
};

struct TapeWindowHooks {
    std::function<void()> changed; // after every button: the status bar shows the tape again
    std::function<void()> closed;  // the panel is closing: forget it
    BoxFn show_box;                // a failed write-back is told in a box (null: the default)
};

class TapeWindow : public QWidget {
    Q_OBJECT
  public:
    TapeWindow(QWidget* parent, Tape& tape, Settings& settings, TapeWindowHooks hooks);
    ~TapeWindow() override;
    Tape& tape;
    Settings& settings;
    TapeWindowHooks hooks;
    QListWidget* name_line = nullptr; // 850
    QListWidget* file_list = nullptr; // 851
    QListWidget* counter = nullptr;   // 853
    QCheckBox* protection = nullptr;  // 852
    // What the file list shows: the recordings found on the tape, for each row the index of
    // its recording (-1: a "TZ" that begins none), and the tape as it was then.
    std::vector<Recording> recordings;
    std::vector<int> rows;
    struct Seen {
        const uint8_t* data = nullptr;
        size_t length = 0, position = 0;
        bool mounted = false, modified = false;
        bool operator==(const Seen&) const = default;
    } seen;

  protected:
    bool focusNextPrevChild(bool) override { return false; }
    void closeEvent(QCloseEvent* e) override;

  private:
    bool closed = false; // `hooks.closed` was called
    void forget();
};

// The tape's views shown again: the counter; the name, file list and counter; the
// Protection box.
void tape_window_refresh_counter(TapeWindow& t);
void tape_window_refresh_file_list(TapeWindow& t);
void tape_window_refresh_protection(TapeWindow& t);

// The file list shows every "TZ" on the tape as it always has ("%04d : NAME", the offset / 500),
// and for each one that begins a recording (peripherals/recordings) its kind and length, "BAD"
// after a damaged one; the recording the tape stands in is in bold. The list follows the
// tape: a timer calls tape_window_follow, which lists again as soon as the tape was written,
// wound or replaced. Double-clicking a BASIC recording opens its listing (listing_window.h).
// "Add a listing..." records a program made from a text file at the tape's end (tokenized by
// the BASIC of the settings, after asking its name); the tape stays where it was.
void tape_window_list_recordings(TapeWindow& t);
void tape_window_follow(TapeWindow& t);
void tape_window_open_listing(TapeWindow& t, int row);
void tape_window_add_listing(TapeWindow& t);
// One row of the list: the header's offset, the name as listed, the recording if any.
std::string tape_window_entry(size_t header, const std::string& name, const Recording* r);
