// Texts for the Qt widgets: the message table's entries (by index, in the current language)
// handed to dialogs as a function, the conversion of the table's 8-bit strings, and the
// message boxes that show the shell's box texts.
#pragma once

#include "shell/messages.h"

#include <QString>

#include <functional>
#include <memory>
#include <string_view>

class QMessageBox;

// The text of a message-table entry in the language of the moment.
using MessageFn = std::function<QString(Message m)>;

// A control's object name: its resource id, the number the dialog descriptions give it.
template <class Id> QString control_name(Id id) {
    return QString::number(static_cast<int>(id));
}
template <class W, class Id> W* with_id(W* widget, Id id) {
    widget->setObjectName(control_name(id));
    return widget;
}

// UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise.
QString ui_string(std::string_view bytes);

// Shows a box and returns true for OK. The main window hands its own to the dialogs, so that
// every box follows the language and tests can answer them.
using BoxFn = std::function<bool(const MessageBoxText&)>;

// The default box: ownerless, on top of every window, wide enough for its caption.
bool show_message_box(const MessageBoxText& box);
std::unique_ptr<QMessageBox> make_message_box(const MessageBoxText& box); // the box, not shown
// `show` when there is one, the default box otherwise.
bool show_box_with(const BoxFn& show, const MessageBoxText& box);
