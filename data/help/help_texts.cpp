/*
 * Picks one of four embedded texts by page and language, and cuts a text into the indented entries
 * of the help window. The lookups return views of the embedded bytes without copying them. The
 * cutting works on UTF-32, so the caller must decode the UTF-8 text in between.
 */
#include "data/help/help_texts.h"

#include <algorithm>
#include <cstddef>

// Declared without bounds, so each array needs its separate size.
extern const unsigned char help_general_fr[], help_general_en[], help_keyboard_fr[],
    help_keyboard_en[];
extern const std::size_t help_general_fr_size, help_general_en_size, help_keyboard_fr_size,
    help_keyboard_en_size;

namespace {
std::string_view view(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}
} // namespace

std::string_view help_text(HelpText which) {
    switch (which) {
    case HelpText::general_fr: return view(help_general_fr, help_general_fr_size);
    case HelpText::general_en: return view(help_general_en, help_general_en_size);
    case HelpText::keyboard_fr: return view(help_keyboard_fr, help_keyboard_fr_size);
    case HelpText::keyboard_en: return view(help_keyboard_en, help_keyboard_en_size);
    }
    return {};
}

// Any page other than 1 gives the general text, and any language other than 1 gives French.
std::string_view help_text_for(int help_page, int language) {
    bool english = language == 1;
    if (help_page == 1) return help_text(english ? HelpText::keyboard_en : HelpText::keyboard_fr);
    return help_text(english ? HelpText::general_en : HelpText::general_fr);
}

std::vector<std::u32string> help_entries(std::u32string_view text) {
    constexpr std::size_t max_line = 1019;
    std::vector<std::u32string> entries;
    std::size_t start = 0;
    // `<=` lets an empty text yield one blank entry.
    while (start <= text.size()) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string_view::npos) end = text.size();
        std::u32string_view line = text.substr(start, end - start);
        if (!line.empty() && line[0] == U'\\') {
            entries.push_back(std::u32string(4, U' ') + std::u32string(120, U'-'));
        } else {
            // A line too long for one entry goes on in the next one; nothing is dropped.
            do {
                // The loop body runs at least once, so an empty line still gives an entry of four
                // spaces. A line of 2500 characters gives three entries, holding 1019, 1019 and
                // 462 of them.
                entries.push_back(std::u32string(4, U' ') +
                                  std::u32string(line.substr(0, max_line)));
                line.remove_prefix(std::min(line.size(), max_line));
            } while (!line.empty());
        }
        start = end + 1;
        // Reaching the end of the text marks the last line. "a" plus a line feed makes one more
        // pass with an empty line, whose entry is removed below.
        if (end == text.size()) break;
    }
    // A text ending with a line feed has no empty last line.
    if (!text.empty() && text.back() == U'\n' && !entries.empty()) entries.pop_back();
    return entries;
}
