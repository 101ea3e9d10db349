// The built-in message table: every text the emulator shows, by number, in French and in
// English, generated from messages.txt with the messages' names (message_names.h). Reading
// it in the current language is the shell's (shell/messages.h).
#pragma once

#include "data/messages/message_names.h"

#include <string_view>

struct MessageEntry {
    std::string_view french;
    std::string_view english;
};

struct MessageTable {
    MessageEntry entries[message_count];
};

extern const MessageTable builtin_message_table;
