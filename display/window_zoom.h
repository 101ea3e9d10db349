// The window's size and the two zoom percentages of the settings, tied together.
//
// `WindowMetrics` holds what surrounds the picture inside the window: `border_width` on each
// side, `top_height` above (menu bar), `bottom_height` below (status bar). With Qt the window
// manager's own frame is outside the sizes Qt sets, so the border is 0 and the heights are
// those of the real menu bar and status bar. The width percentage is of 560 pixels, the height
// percentage of 432 (two screen rows per picture row at 100 %). Integer arithmetic, quotients
// truncated, so that a size made from a zoom gives that zoom back.
#pragma once

#include <algorithm>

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

// The zoom percentages the window uses: each kept within 10..999 % (the settings file keeps up
// to 999), then, when the window they give would be larger than the available area
// (`available_width` x `available_height`, the screen's room for windows less the window
// frame; 0 for unknown), both made smaller in the same proportion, so that the window is as
// large as fits and keeps its shape.
struct ZoomPercents {
    int width = 100;
    int height = 100;
};
constexpr int zoom_percent_min = 10;
constexpr int zoom_percent_max = 999;

inline ZoomPercents zoom_within(const WindowMetrics& m, int width_percent, int height_percent,
                                int available_width, int available_height) {
    auto clamp = [](int v) {
        return v < zoom_percent_min   ? zoom_percent_min
               : v > zoom_percent_max ? zoom_percent_max
                                      : v;
    };
    ZoomPercents z{clamp(width_percent), clamp(height_percent)};
    if (available_width <= 0 || available_height <= 0) return z;
    OuterSize size = window_size_from_zoom(m, z.width, z.height);
    if (size.width <= available_width && size.height <= available_height) return z;
    // The largest percentages that fit each way, then the smaller of the two ratios for both.
    long max_w = ((long(available_width) - 2 * m.border_width) * 100 - 50) / 560;
    long max_h = ((long(available_height) - m.top_height - m.bottom_height) * 50 - 25) / 216;
    double ratio = std::min(double(max_w) / z.width, double(max_h) / z.height);
    if (ratio >= 1) return z;
    z.width = clamp(int(z.width * ratio));
    z.height = clamp(int(z.height * ratio));
    return z;
}
