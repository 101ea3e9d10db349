// Every file the user picks: one chooser set up for one of four purposes.
//
// | purpose        | filters                      | suffix | starts in      | proposes    |
// | tape (1)       | K7 Files, All Files          | k7     | the tape folder| nothing     |
// | screenshot (4) | PNG Files, Bitmap Files      | png/bmp| program folder | kelvane.bmp |
// | text (6)       | Listings, All Files          | txt    | the default    | current text|
// | binary (7)     | Binary files, All Files      | bin    | the default    | nothing     |
//
// A name typed without extension gets the purpose's suffix (for screenshots, that of the filter
// chosen; the proposed name's extension picks the first filter). For the tape, text and binary
// purposes a name that does not exist is accepted after the user agrees to create it (No goes
// back to the chooser); the screenshot chooser is a save dialog, which asks before replacing
// an existing picture.
#pragma once

#include <string>

class QWidget;

enum : int {
    file_purpose_tape = 1,
    file_purpose_screenshot = 4,
    file_purpose_text = 6,
    file_purpose_binary = 7,
};

struct FileChoiceStart {
    std::string folder; // "" for the platform's default
    std::string name;   // proposed file name or path, may be empty
    int language = 0;   // for the creation question
};

// 0 and the chosen full path in `path` when the user confirmed a file; -1 when cancelled or
// when the purpose is unknown (nothing is shown).
// `path` changes only on success.
int choose_file(int purpose, const FileChoiceStart& start, std::string& path,
                QWidget* parent = nullptr);
