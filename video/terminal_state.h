// The terminal's share of a saved state: the "TERM" section. The picture itself is not
// stored: what the screen shows is kept as the contents of its 1,024 cells and their cursor
// underlines, from which the picture is drawn again on restore.
//
// "TERM" payload, little-endian, 8,344 bytes:
//   i32 cursor_cell (0..1023), i32 blink_phase (0 or 1)
//   u8[8] saved_cell, u8[8] blank_cell: one byte per pixel row, bit 0 the leftmost pixel
//   u8[8192] the cells 0..1023 in order, 8 row bytes each, laid out as saved_cell
//   u8[128] the underlines: bit (cell % 8) of byte (cell / 8) set where it is drawn white
#pragma once

#include "core/state_format.h"
#include "video/frame_buffer.h"
#include "video/terminal.h"

#include <array>
#include <optional>
#include <string>

constexpr size_t terminal_state_payload_bytes = 4 + 4 + 8 + 8 + screen_cells * 8 + screen_cells / 8;

void terminal_state_write(const TerminalState& t, const FrameBuffer& fb, StateWriter& w);

struct TerminalImage {
    int cursor_cell = 0;
    int blink_phase = 0;
    CellPattern saved_cell{};
    CellPattern blank_cell{};
    std::array<uint8_t, screen_cells * 8> cells{};
    std::array<uint8_t, screen_cells / 8> underlines{};
};

std::optional<TerminalImage> terminal_state_decode(std::span<const uint8_t> payload,
                                                   std::string& why);

// Sets the terminal's fields and draws the picture again (palette, cells, underlines). Does
// not present.
void terminal_state_apply(TerminalState& t, FrameBuffer& fb, const TerminalImage& image);
