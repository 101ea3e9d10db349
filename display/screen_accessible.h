// The emulated screen for assistive technology: the machine's screen is text, so the picture
// widget is offered to screen readers (Orca through AT-SPI, or any Qt accessibility client) as
// a read-only multi-line text of 16 lines of 64 characters, lines ended by a line feed, with
// the cursor's position as the caret. The characters are those of Edit > Copy screen as text
// (display/screen_text.h).
//
// Changes are told as they happen: `screen_accessible_update` compares the text with the one
// last told and sends a text update for each line that changed and a caret move when the
// cursor moved. It costs nothing while no assistive technology listens.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ScreenWidget;

struct ScreenTextSource {
    std::function<QStringList()> lines; // 16 lines of 64 characters
    std::function<int()> cursor_cell;   // 0..1023
};

// Makes `widget` accessible with the text from `source` (once per widget).
void screen_accessible_attach(ScreenWidget& widget, ScreenTextSource source);

// What changed since the last call: a line's new text (`position` its first character), or
// the caret's new place. The first call gives every line that is not blank.
struct ScreenTextChange {
    bool caret = false;
    int position = 0;
    QString old_text, new_text;
};
std::vector<ScreenTextChange> screen_accessible_changes(ScreenWidget& widget);

// Tells listening assistive technology (when the platform has any) those changes, as text
// update and caret events.
void screen_accessible_update(ScreenWidget& widget);

// The whole text as offered: 16 lines of 64 characters, each followed by a line feed.
QString screen_accessible_text(const ScreenWidget& widget);
