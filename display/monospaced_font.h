// The face for text laid out in columns (the keyboard help's table, the debugger's lists).
//
// The platform's fixed-pitch font is taken when its characters really all have one advance.
// It is measured rather than trusted: a face that the font configuration does not mark as
// fixed pitch may be monospaced all the same, and "monospace" may resolve to a face that is
// not. Otherwise the first installed face whose advances are equal is used.
#pragma once

#include <QFont>

// `start` when it is monospaced, else a monospaced face of the same pixel or point size
// (`start` itself when the system has none).
QFont monospaced_font_from(const QFont& start);
// monospaced_font_from the platform's fixed-pitch font, at `pixel_size` when it is above 0.
QFont monospaced_font(int pixel_size = 0);
// Whether narrow and wide characters ("i", "l", ".", "W", "M", "0", space) share one advance.
bool has_equal_advances(const QFont& font);
