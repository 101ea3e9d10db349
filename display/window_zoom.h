// The window's size and the two zoom percentages of the settings, tied together.
//
// `WindowMetrics` holds what surrounds the picture inside the window: `border_width` on each
// side, `top_height` above (menu bar), `bottom_height` below (status bar). With Qt the window
// manager's own frame is outside the sizes Qt sets, so the border is 0 and the heights are
// those of the real menu bar and status bar. The width percentage is of 560 pixels, the height
// percentage of 432 (two screen rows per picture row at 100 %). Integer arithmetic, quotients
// truncated, so that a size made from a zoom gives that zoom back.
#pragma once

struct WindowMetrics {
    int screen_width = 0;
    int screen_height = 0;
    int border_width = 0;
    int top_height = 0;
    int bottom_height = 0;
};

struct OuterSize {
    int width = 0;
    int height = 0;
};

inline OuterSize window_size_from_zoom(const WindowMetrics& m, int width_percent,
                                       int height_percent) {
    return {(width_percent * 560 + 50) / 100 + 2 * m.border_width,
            m.top_height + m.bottom_height + (height_percent * 216 + 25) / 50};
}

inline int zoom_width_from_window(const WindowMetrics& m, OuterSize s) {
    return ((s.width - 2 * m.border_width) * 100 + 280) / 560;
}

inline int zoom_height_from_window(const WindowMetrics& m, OuterSize s) {
    return ((s.height - m.top_height - m.bottom_height) * 100 + 216) / 432;
}
