// Texts for the Qt widgets: the message table's entries (by index, in the current language)
// handed to dialogs as a function, and the conversion of the table's 8-bit strings.
#pragma once

#include <QString>

#include <functional>
#include <string_view>

// The text of a message-table entry in the language of the moment.
using MessageFn = std::function<QString(int index)>;

// UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise.
QString ui_string(std::string_view bytes);
