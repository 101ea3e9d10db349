// A BASIC program shown as LIST shows it, in a window of its own: fixed pitch, the machine's
// glyphs as their Unicode look-alikes (the up arrow, lower case, the semigraphic characters),
// with "Save as text" writing the listing as the tape tool's extract does (UTF-8, "^" for the
// up arrow, so that the file can be typed or added to a tape again). Any number may be open;
// each closes by itself. Also the save chooser and the writing that File > Save program as
// text shares with it.
#pragma once

#include "peripherals/recordings/basic_program.h"
#include "shell/ui_text.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QPlainTextEdit;

struct ListingWindowHooks {
    // Where to save: the path, or nullopt when the user cancels (null: the save chooser).
    std::function<std::optional<std::string>(const std::string& suggested)> choose_path;
    BoxFn show_box; // a failed save is told in a box (null: the default)
};

class ListingWindow : public QWidget {
    Q_OBJECT
  public:
    // `title` names the program (its recording's name), `text` is its listing (UTF-8).
    ListingWindow(QWidget* parent, const std::string& title, std::string text, int language,
                  ListingWindowHooks hooks);
    std::string text; // the listing as saved
    QPlainTextEdit* view = nullptr;
    int language;
    ListingWindowHooks hooks;
};

// The listing as the window shows it: "^" as the machine's up arrow.
QString listing_display_text(const std::string& text);

// The save chooser for listings ("save_listing"), starting with `suggested`.
std::optional<std::string> choose_listing_path(QWidget* parent, const std::string& suggested,
                                               int language);

// Writes a listing to the path the user chooses; a failure is told in a box. Returns whether
// a file was written.
bool save_listing_as_text(QWidget* parent, const std::string& text, const std::string& suggested,
                          int language, const ListingWindowHooks& hooks);
