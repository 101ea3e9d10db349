// kelvane-extra.ini: the options that kelvane.ini has no room for, in a text file beside it.
//
// kelvane.ini keeps its fixed binary layout so that stored files and other readers of it are
// unaffected; every option added since lives here instead. The file is INI text that people
// may read and edit:
//
//   # comment lines start with '#' or ';'
//   [kelvane]
//   version=1
//
//   [keyboard]
//   mode=symbolic                 symbolic (as printed on the host's keys) or positional
//
//   [screenshots]
//   quick_format=bmp              bmp or png, for the numbered quick screenshots
//
//   [display]
//   full_screen_stretch=false     true: full screen fills the screen whatever the shape
//
//   [recent_tapes]
//   1=/home/me/tapes/game.k7      the last tapes mounted, most recent first, at most 8
//
// A value is the text after '=' up to the end of the line, spaces around it removed. In
// values a backslash escapes: \\ a backslash, \n a line feed, \t a tab, \s a space (for the
// spaces at either end that would otherwise be removed); the writer uses exactly these.
//
// Reading keeps the whole document: keys and sections this build does not know, comments and
// blank lines come back unchanged at the next write, so a newer build's options survive an
// older one. Each known option is taken when its value is valid and keeps its default
// otherwise. A key given twice counts once, the first time. `version` names the layout; a file
// of a newer version is read all the same (its known keys mean what they mean here).
//
// Writing goes through a temporary file renamed over the old one (settings/atomic_file.h). A
// file that exists but could not be read (no permission, too large) is not written over: its
// contents are not known, so writing would lose them.
//
// Other parts add their options as fields of `ExtraSettings` (read in extra_settings_decode,
// written in extra_settings_encode), or read and write their own keys of `document` with the
// ini_* helpers below.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// --- The INI document ---------------------------------------------------------------------

struct IniLine {
    enum class Kind { other, section, entry }; // other: a comment, a blank or an unknown line
    Kind kind = Kind::other;
    std::string text;    // the line as read (other, section); rebuilt for entries
    std::string section; // the section the line is in (its own name for a section line)
    std::string key;     // entries
    std::string value;   // entries, escapes undone
};

struct IniDocument {
    std::vector<IniLine> lines;
};

IniDocument ini_parse(std::string_view text);
std::string ini_format(const IniDocument& doc);

// The value of `key` in `section` (the first one), or null.
const std::string* ini_find(const IniDocument& doc, std::string_view section, std::string_view key);
// Sets `key` in `section`: the first entry of that key takes the value and later ones are
// removed; a new key goes at the end of its section, a new section at the end of the file.
void ini_set(IniDocument& doc, std::string_view section, std::string_view key,
             std::string_view value);
// Removes every entry of `key` in `section`.
void ini_remove(IniDocument& doc, std::string_view section, std::string_view key);

// Typed reading: `fallback` when the key is missing or its value is not valid.
int ini_int(const IniDocument& doc, std::string_view section, std::string_view key, int min,
            int max, int fallback);
bool ini_bool(const IniDocument& doc, std::string_view section, std::string_view key,
              bool fallback); // true/false, yes/no, on/off, 1/0, any case
// The index of the value among `choices` (compared without case), or `fallback`.
int ini_choice(const IniDocument& doc, std::string_view section, std::string_view key,
               const std::vector<std::string_view>& choices, int fallback);

std::string ini_escape(std::string_view value);
std::string ini_unescape(std::string_view value);

// --- The options -------------------------------------------------------------------------

constexpr const char* extra_settings_file_name = "kelvane-extra.ini";
constexpr int extra_settings_version = 1;
constexpr size_t recent_tapes_max = 8;
constexpr size_t extra_settings_max_bytes = size_t{1} << 20;

enum class KeyboardMode { symbolic = 0, positional = 1 };
enum class ScreenshotFormat { bmp = 0, png = 1 };

struct ExtraSettings {
    KeyboardMode keyboard_mode = KeyboardMode::symbolic;
    ScreenshotFormat quick_screenshot_format = ScreenshotFormat::bmp;
    bool full_screen_stretch = false;
    std::vector<std::string> recent_tapes; // most recent first, at most recent_tapes_max

    IniDocument document;    // the file as read, unknown keys included
    bool unreadable = false; // the file exists but could not be read: it is not written over
};

// folder + "kelvane-extra.ini" (the folder ends with "/").
std::string extra_settings_path(const std::string& folder);

// Every option from the text (defaults for what is missing or not valid); keeps the text.
void extra_settings_decode(ExtraSettings& e, std::string_view text);
// The options written into the kept document, and the document's text.
std::string extra_settings_encode(ExtraSettings& e);

// Defaults, then the file in `folder` when there is one. False when the file exists but could
// not be read (the defaults stay, and `unreadable` is set).
bool extra_settings_read(ExtraSettings& e, const std::string& folder);

struct ExtraSettingsWriteResult {
    bool ok = false;
    int error_number = 0;
};
ExtraSettingsWriteResult extra_settings_write(ExtraSettings& e, const std::string& folder);

// A tape mounted: it goes first in the list, once, and the list keeps the 8 latest.
void recent_tapes_add(std::vector<std::string>& list, const std::string& path);
