// Golden pictures: a known screen rendered through the terminal and written as a screenshot,
// compared byte for byte with the reference BMP stored beside this test in golden/.
//
// A reference changes only on purpose: after a deliberate change to the font or the drawing,
// run the test once with KELVANE_UPDATE_GOLDEN=1 in the environment, look at the rewritten
// BMP, and commit it.
#include "terminal_rig.h"

#include "display/screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void check_golden(const FrameBuffer& fb, const std::string& name) {
    std::string path = std::string(KELVANE_GOLDEN_DIR) + "/" + name;
    std::string image = bmp_image(fb);
    if (std::getenv("KELVANE_UPDATE_GOLDEN")) {
        ASSERT_TRUE(write_bmp(fb, path).ok) << path;
        std::cout << "rewrote " << path << "\n";
        return;
    }
    std::string golden = read_file(path);
    ASSERT_EQ(golden.size(), image.size()) << path << " missing or damaged; "
                                           << "KELVANE_UPDATE_GOLDEN=1 rewrites it";
    if (golden == image) return;
    for (size_t i = bmp_header_bytes; i < image.size(); ++i) {
        if (golden[i] == image[i]) continue;
        size_t pixel = (i - bmp_header_bytes) / 4;
        size_t row = pixel / bmp_width;
        FAIL() << name << " differs first at picture x " << pixel % bmp_width << ", y "
               << frame_height - 1 - row / 2;
    }
    FAIL() << name << ": headers differ";
}

// Every glyph, a box of line pieces, semigraphic bands and a visible cursor.
TEST(Golden, TerminalScreen) {
    TerminalRig rig;
    auto row = [&](int line, int first_code, int count) {
        rig.set_shadow(line * 64);
        for (int code = first_code; code < first_code + count; ++code)
            rig.print_following_shadow(std::string(1, static_cast<char>(code)));
    };
    rig.set_shadow(0);
    rig.print_following_shadow("KELVANE SCREEN TEST: EVERY GLYPH, LINES AND BANDS");
    row(2, 64, 32);  // @ A-Z [ \ ] up arrow _
    row(3, 32, 32);  // space, signs, digits
    row(4, 192, 32); // block, a-z, { | } ~ `
    row(5, 96, 32);  // semigraphics
    rig.set_shadow(7 * 64 + 2);
    rig.print_following_shadow("\x62\x60\x60\x60\x60\x63\r\n");
    rig.set_shadow(8 * 64 + 2);
    rig.print_following_shadow("\x61    \x61\r\n");
    rig.set_shadow(9 * 64 + 2);
    rig.print_following_shadow("\x64\x60\x60\x60\x60\x65");
    rig.set_shadow(7 * 64 + 20);
    rig.print_following_shadow("\x6B\x6B\x6B\x6C\x6C\x6C\x79\x79\x7A\x7A\x7B\x7C\x7D");
    rig.set_shadow(12 * 64);
    rig.print_following_shadow("READY\r\n");
    rig.blink();
    rig.blink(); // phase 0: the cursor shows as an underline at line 13
    ASSERT_EQ(rig.terminal.blink_phase, 0);
    ASSERT_EQ(rig.terminal.cursor_cell, 13 * 64);
    check_golden(rig.fb, "terminal.bmp");
}

} // namespace
