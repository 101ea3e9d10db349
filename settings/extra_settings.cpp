/*
 * Holds an INI text as a list of lines and maps the known options between it and ExtraSettings.
 * Reading goes from the file through ini_parse to ini_find and the typed readers. Writing sets
 * each option in the kept document, formats it and passes the text to write_file_atomically.
 * Because extra_settings_encode starts from the document that extra_settings_decode stored, a read
 * must come before a write for the file's other lines to be carried along. The unreadable flag
 * ties the two directions together: a failed read sets it, and extra_settings_write then refuses.
 */
#include "settings/extra_settings.h"

#include "settings/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

constexpr std::string_view spaces = " \t\r";

std::string_view trim(std::string_view s) {
    size_t first = s.find_first_not_of(spaces);
    if (first == std::string_view::npos) return {};
    size_t last = s.find_last_not_of(spaces);
    return s.substr(first, last - first + 1);
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Keeps the two forms of a value in step: value is the plain text that readers get, text the
// escaped line that ini_format writes.
IniLine entry_line(std::string_view section, std::string_view key, std::string_view value) {
    IniLine line;
    line.kind = IniLine::Kind::entry;
    line.section = section;
    line.key = key;
    line.value = value;
    line.text = line.key + "=" + ini_escape(value);
    return line;
}

// Sections and keys are compared exactly, so "Mode" and "mode" are different keys; only the values
// read by ini_choice ignore case.
bool is_entry(const IniLine& line, std::string_view section, std::string_view key) {
    return line.kind == IniLine::Kind::entry && line.section == section && line.key == key;
}

constexpr std::string_view section_kelvane = "kelvane";
constexpr std::string_view section_keyboard = "keyboard";
constexpr std::string_view section_screenshots = "screenshots";
constexpr std::string_view section_display = "display";
constexpr std::string_view section_recent = "recent_tapes";

// The order must match the numbers of KeyboardMode: reading casts the index found here to the
// enum, and writing uses the enum as the index.
const std::vector<std::string_view> keyboard_modes = {"symbolic", "positional"};
// Tied to ScreenshotFormat in the same way.
const std::vector<std::string_view> screenshot_formats = {"bmp", "png"};

} // namespace

// Makes a value fit on one line and survive the trimming in ini_parse. One escaped space at each
// end is enough to shield the spaces further in: " a b " becomes "\sa b\s".
std::string ini_escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == ' ' && (i == 0 || i + 1 == value.size()))
            out += "\\s";
        else
            out += c;
    }
    return out;
}

std::string ini_unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        char e = value[++i];
        switch (e) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 's': out += ' '; break;
        default: // not an escape of ours: kept as written
            out += '\\';
            out += e;
        }
    }
    return out;
}

// Splits the text into lines and gives each its kind and section. Nothing is rejected: a line that
// fits no form is kept as other.
IniDocument ini_parse(std::string_view text) {
    IniDocument doc;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        // After a last line without a line feed, start passes the end and the loop stops; a final
        // line feed adds no empty line.
        start = end + 1;
        // Accepts CR LF line endings.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        IniLine line;
        line.text = raw;
        // Only this trimmed view is used to sort the line; line.text keeps the indentation.
        std::string_view t = trim(raw);
        // The first '=' divides the line, so "a=b=c" has the key a and the value b=c. A line
        // starting with '=' has no key and stays other.
        size_t equal = t.find('=');
        if (t.empty() || t[0] == '#' || t[0] == ';') {
            line.kind = IniLine::Kind::other;
        } else if (t[0] == '[' && t.back() == ']') {
            line.kind = IniLine::Kind::section;
            section = trim(t.substr(1, t.size() - 2));
        } else if (equal != std::string_view::npos && equal > 0) {
            line.kind = IniLine::Kind::entry;
            line.key = trim(t.substr(0, equal));
            line.value = ini_unescape(trim(t.substr(equal + 1)));
        }
        // Set after the header case has updated section, so a header carries its own name. Lines
        // before the first header have an empty section.
        line.section = section;
        doc.lines.push_back(std::move(line));
    }
    return doc;
}

std::string ini_format(const IniDocument& doc) {
    std::string out;
    for (const IniLine& line : doc.lines) {
        out += line.text;
        out += '\n';
    }
    return out;
}

// The pointer leads into the document's own line, so it must not be used after ini_set or
// ini_remove has changed the lines.
const std::string* ini_find(const IniDocument& doc, std::string_view section,
                            std::string_view key) {
    for (const IniLine& line : doc.lines)
        if (is_entry(line, section, key)) return &line.value;
    return nullptr;
}

void ini_set(IniDocument& doc, std::string_view section, std::string_view key,
             std::string_view value) {
    auto& lines = doc.lines;
    auto first = std::find_if(lines.begin(), lines.end(),
                              [&](const IniLine& l) { return is_entry(l, section, key); });
    if (first != lines.end()) {
        // An equal value leaves the line alone, which preserves hand-made spacing such as "mode =
        // bmp".
        if (first->value != value) *first = entry_line(section, key, value);
        lines.erase(std::remove_if(first + 1, lines.end(),
                                   [&](const IniLine& l) { return is_entry(l, section, key); }),
                    lines.end());
        return;
    }
    // After the last entry (or the header) of the section, before the blank lines that end it.
    size_t insert = lines.size();
    bool found = false;
    // Comments and blanks do not move the insertion point: with a header at 0, an entry at 1 and a
    // blank at 2, insert ends as 2, ahead of the blank. If the section appears twice, its later
    // part takes the new key.
    for (size_t i = 0; i < lines.size(); ++i) {
        const IniLine& l = lines[i];
        if (l.section != section) continue;
        if (l.kind == IniLine::Kind::section) found = true;
        if (found && l.kind != IniLine::Kind::other) insert = i + 1;
    }
    if (found) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert),
                     entry_line(section, key, value));
        return;
    }
    // A blank line sets the new section apart, unless the document is empty or already ends with
    // one.
    if (!lines.empty() && !trim(lines.back().text).empty()) {
        IniLine blank;
        // Belongs to the section above, just as ini_parse would assign it.
        blank.section = lines.back().section;
        lines.push_back(blank);
    }
    IniLine header;
    header.kind = IniLine::Kind::section;
    header.section = section;
    header.text = "[" + std::string(section) + "]";
    lines.push_back(header);
    lines.push_back(entry_line(section, key, value));
}

void ini_remove(IniDocument& doc, std::string_view section, std::string_view key) {
    auto& lines = doc.lines;
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const IniLine& l) { return is_entry(l, section, key); }),
                lines.end());
}

// The whole value must be a number, so "12x" gives the fallback. A number outside min to max also
// gives the fallback and is not clamped.
int ini_int(const IniDocument& doc, std::string_view section, std::string_view key, int min,
            int max, int fallback) {
    const std::string* v = ini_find(doc, section, key);
    if (!v || v->empty()) return fallback;
    long long n = 0;
    size_t i = 0;
    bool negative = (*v)[0] == '-';
    if (negative || (*v)[0] == '+') i = 1;
    if (i == v->size()) return fallback;
    for (; i < v->size(); ++i) {
        char c = (*v)[i];
        if (c < '0' || c > '9') return fallback;
        n = n * 10 + (c - '0');
        // Stopping at 2^40 keeps n from overflowing however many digits follow, and every int lies
        // below it.
        if (n > (1LL << 40)) return fallback;
    }
    if (negative) n = -n;
    return n >= min && n <= max ? static_cast<int>(n) : fallback;
}

bool ini_bool(const IniDocument& doc, std::string_view section, std::string_view key,
              bool fallback) {
    // The words alternate between false and true, so an odd index means true: "yes" is 3, "off" is
    // 4. A new pair must keep that order.
    int i =
        ini_choice(doc, section, key, {"false", "true", "no", "yes", "off", "on", "0", "1"}, -1);
    return i < 0 ? fallback : (i % 2) == 1;
}

int ini_choice(const IniDocument& doc, std::string_view section, std::string_view key,
               const std::vector<std::string_view>& choices, int fallback) {
    const std::string* v = ini_find(doc, section, key);
    if (!v) return fallback;
    for (size_t i = 0; i < choices.size(); ++i)
        if (same_text(*v, choices[i])) return static_cast<int>(i);
    return fallback;
}

std::string extra_settings_path(const std::string& folder) {
    return folder + extra_settings_file_name;
}

void extra_settings_decode(ExtraSettings& e, std::string_view text) {
    // Built apart from e, so options absent from the text get their defaults and not the values e
    // held before.
    ExtraSettings fresh;
    fresh.document = ini_parse(text);
    const IniDocument& d = fresh.document;
    fresh.keyboard_mode = static_cast<KeyboardMode>(
        ini_choice(d, section_keyboard, "mode", keyboard_modes, int(fresh.keyboard_mode)));
    fresh.quick_screenshot_format = static_cast<ScreenshotFormat>(
        ini_choice(d, section_screenshots, "quick_format", screenshot_formats,
                   int(fresh.quick_screenshot_format)));
    fresh.full_screen_stretch =
        ini_bool(d, section_display, "full_screen_stretch", fresh.full_screen_stretch);
    // Taken in number order, whatever the order in the file. Gaps close up: with only keys 1 and 3
    // present, the list has two entries, which the next write numbers 1 and 2.
    for (size_t n = 1; n <= recent_tapes_max; ++n) {
        const std::string* path = ini_find(d, section_recent, std::to_string(n));
        if (!path || path->empty()) continue;
        auto& list = fresh.recent_tapes;
        if (std::find(list.begin(), list.end(), *path) == list.end()) list.push_back(*path);
    }
    e = std::move(fresh);
}

std::string extra_settings_encode(ExtraSettings& e) {
    IniDocument& d = e.document;
    // Only a document without lines gets the heading, so it is not added again at each write.
    if (d.lines.empty()) {
        IniLine comment;
        comment.text = "# Kelvane's further options (kelvane.ini holds the others). Text: edit "
                       "it with care while the program is not running.";
        d.lines.push_back(comment);
    }
    // A higher version found in the file is kept: 3 stays 3, while a missing or invalid one
    // becomes 1.
    int version = ini_int(d, section_kelvane, "version", 1, 1 << 30, extra_settings_version);
    ini_set(d, section_kelvane, "version",
            std::to_string(std::max(version, extra_settings_version)));
    ini_set(d, section_keyboard, "mode", keyboard_modes[size_t(e.keyboard_mode)]);
    ini_set(d, section_screenshots, "quick_format",
            screenshot_formats[size_t(e.quick_screenshot_format)]);
    ini_set(d, section_display, "full_screen_stretch", e.full_screen_stretch ? "true" : "false");
    // Numbers past the end of the list are removed, or old tapes would come back at the next read:
    // with two tapes, keys 3 to 8 go.
    for (size_t n = 1; n <= recent_tapes_max; ++n) {
        std::string key = std::to_string(n);
        if (n <= e.recent_tapes.size())
            ini_set(d, section_recent, key, e.recent_tapes[n - 1]);
        else
            ini_remove(d, section_recent, key);
    }
    return ini_format(d);
}

bool extra_settings_read(ExtraSettings& e, const std::string& folder) {
    e = ExtraSettings{};
    FILE* file = std::fopen(extra_settings_path(folder).c_str(), "rbe");
    if (!file) {
        // No file yet is a normal start: the document stays empty and the next write creates the
        // file.
        if (errno == ENOENT) return true;
        e.unreadable = true;
        return false;
    }
    // One byte more than the limit, so that a file that is too large shows itself by filling it;
    // exactly 1,048,576 bytes still pass.
    std::string text(extra_settings_max_bytes + 1, '\0');
    size_t size = std::fread(text.data(), 1, text.size(), file);
    bool failed = std::ferror(file) != 0 || size > extra_settings_max_bytes;
    std::fclose(file);
    if (failed) {
        e.unreadable = true;
        return false;
    }
    text.resize(size);
    extra_settings_decode(e, text);
    return true;
}

ExtraSettingsWriteResult extra_settings_write(ExtraSettings& e, const std::string& folder) {
    // No system call has failed at this point, so EACCES is supplied as the reason.
    if (e.unreadable) return {false, EACCES};
    // This also updates e.document, even if the write then fails.
    std::string text = extra_settings_encode(e);
    AtomicWriteResult r = write_file_atomically(
        extra_settings_path(folder), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return {r.ok, r.error_number};
}

void recent_tapes_add(std::vector<std::string>& list, const std::string& path) {
    if (path.empty()) return;
    // Taking the path out first moves a known tape to the front without doubling it: adding c to
    // a, b, c gives c, a, b. Paths are compared as text, so two spellings of one file count as two
    // tapes.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > recent_tapes_max) list.resize(recent_tapes_max);
}
