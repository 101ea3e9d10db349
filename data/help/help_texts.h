// The help texts shipped with the program, and how the help window turns them into entries.
//
// Texts are UTF-8 with lines separated by line feeds. A line that starts with a backslash is
// the rule under a section title.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class HelpText { general_fr, general_en, keyboard_fr, keyboard_en };

std::string_view help_text(HelpText which);

// The text for a help page (0 general, 1 keyboard) in a language (0 French, 1 English).
std::string_view help_text_for(int help_page, int language);

// Help window entries, one per line of `text` (as UTF-32, so that the cut counts characters):
// four spaces then at most 1019 characters of the line (a longer line goes on in the next
// entries);
// a line starting with a backslash becomes four spaces and 120 minus signs.
std::vector<std::u32string> help_entries(std::u32string_view text);
