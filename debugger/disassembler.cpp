// Disassembly and dump lines over the memory map (see disassembler.h).
#include "debugger/disassembler.h"

#include <cstdio>
#include <cstring>

namespace {

// Writes blanks without a terminator, and nothing at all when `length` is already at or past
// `column`, so the caller must end the string itself.
void pad_to(char* line, int& length, int column) {
    while (length < column) line[length++] = ' ';
}

} // namespace

int disassembly_length(uint8_t opcode) {
    const OpcodeInfo& info = opcode_info(opcode);
    return info.mode == AddressMode::undefined ? 1 : info.length;
}

int32_t disassemble_line(Machine& m, char* line, int32_t address) {
    uint16_t at = static_cast<uint16_t>(address);
    int length = std::snprintf(line, line_buffer_size, "%04x ", at);

    // Zeroed because `word` below is computed for every mode, including instructions that fill
    // fewer than three bytes.
    uint8_t bytes[3] = {};
    bytes[0] = mem_peek(m, at);
    length += std::snprintf(line + length, line_buffer_size - length, "%02x", bytes[0]);
    const OpcodeInfo& info = opcode_info(bytes[0]);
    const int instruction_length = disassembly_length(bytes[0]);
    for (int k = 1; k < instruction_length; ++k) {
        bytes[k] = mem_peek(m, static_cast<uint16_t>(at + k));
        length += std::snprintf(line + length, line_buffer_size - length, "%02x", bytes[k]);
    }
    // Address, blank and at most three bytes end by column 11, so the mnemonic column is still
    // free.
    pad_to(line, length, 15);
    // Copies four characters over the terminator snprintf left; from here the line is unterminated
    // until the end of the function.
    std::memcpy(line + length, info.mnemonic, 4);
    length += 4;
    pad_to(line, length, 21);

    char* operand = line + length;
    int room = line_buffer_size - length;
    unsigned word = static_cast<unsigned>(bytes[1]) << 8 | bytes[2];
    switch (info.mode) {
    case AddressMode::relative: {
        // The signed offset counts from the byte after the two-byte branch: at $C000 an operand of
        // $FE is -2 and gives $C000, a branch to itself. The cast wraps targets at either end of
        // memory.
        uint16_t target = static_cast<uint16_t>(at + 2 + static_cast<int8_t>(bytes[1]));
        length += std::snprintf(operand, room, "$%04x", target);
        break;
    }
    case AddressMode::indexed: length += std::snprintf(operand, room, "$%02x,X", bytes[1]); break;
    case AddressMode::extended: length += std::snprintf(operand, room, "$%04x", word); break;
    case AddressMode::immediate8: length += std::snprintf(operand, room, "#$%02x", bytes[1]); break;
    case AddressMode::immediate16: length += std::snprintf(operand, room, "#$%04x", word); break;
    case AddressMode::direct: length += std::snprintf(operand, room, "/$%02x", bytes[1]); break;
    default: break;
    }
    // The longest operand, "#$1234", ends at column 27, so padding reaches the full width without
    // cutting text.
    pad_to(line, length, disassembly_line_length);
    line[length] = '\0';
    // Unsigned arithmetic, so that even an address at the very top of the int range wraps.
    return static_cast<int32_t>(static_cast<uint32_t>(address) +
                                static_cast<uint32_t>(instruction_length));
}

int format_dump_line(Machine& m, char* line, int32_t address) {
    // Collected while the hex columns are written, then appended unterminated: 4 + 16 * 3 + 3 + 16
    // gives the 71 characters.
    char characters[dump_line_bytes];
    int length = std::snprintf(line, line_buffer_size, "%04x", static_cast<uint16_t>(address));
    for (int k = 0; k < dump_line_bytes; ++k) {
        // Reduced again after adding `k`, so a line at $FFF8 takes its ninth byte from $0000.
        uint8_t byte = mem_peek(m, static_cast<uint16_t>(static_cast<uint16_t>(address) + k));
        length += std::snprintf(line + length, line_buffer_size - length, "\t%02x", byte);
        characters[k] = byte >= 0x20 && byte <= 0x7F ? static_cast<char>(byte) : '.';
    }
    line[length++] = '\t';
    line[length++] = ' ';
    line[length++] = ' ';
    std::memcpy(line + length, characters, dump_line_bytes);
    length += dump_line_bytes;
    line[length] = '\0';
    return dump_line_bytes;
}
