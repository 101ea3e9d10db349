// The memory map's slow side: the I/O page dispatch and the configuration switch.
#include "core/machine.h"

#include <cstring>

// Serves the I/O page accesses passed on by mem_read and mem_write, offers a look at the whole map
// without side effects, and sets up RAM size and ROM window. Device pointers are tested for null
// before each call. mem_peek repeats the cases of io_read with the peeking calls, so a special
// address added to one belongs in the other too.
uint8_t io_read(Machine& m, uint16_t address) {
    switch (address) {
    case 0x8008: return 3; // cassette status: always ready
    case 0x8009: return m.devices.tape_read_byte ? m.devices.tape_read_byte(m.devices.context) : 0;
    case tape_check_address:
        if (m.devices.tape_check) return m.devices.tape_check(m.devices.context);
        return m.io_page[address - io_page_base]; // no tape unit: a latch ($FF after reset)
    default: return m.io_page[address - io_page_base];
    }
}

uint8_t mem_peek(const Machine& m, uint16_t address) {
    if (address < 0x8000) return address < m.ram_top ? m.ram[address] : 0;
    if (address >= rom_window_base) return m.rom_window[address - rom_window_base];
    if (address >= io_page_base + io_page_bytes) return 0;
    switch (address) {
    case 0x8008: return 3;
    case 0x8009: return m.devices.tape_peek_byte ? m.devices.tape_peek_byte(m.devices.context) : 0;
    case tape_check_address:
        if (m.devices.tape_check_peek) return m.devices.tape_check_peek(m.devices.context);
        return m.io_page[address - io_page_base];
    default: return m.io_page[address - io_page_base];
    }
}

void io_write(Machine& m, uint16_t address, uint8_t value) {
    m.io_page[address - io_page_base] = value;
    // Only $3C sends the character: $41 stored at $8004 goes out when $3C follows at $8005.
    if (address == 0x8005 && value == 0x3C) {
        m.io_page[7] = 0x00; // the strobe acknowledges a waiting key
        if (m.devices.terminal_put_char)
            m.devices.terminal_put_char(m.devices.context, m.io_page[4]);
    } else if (address == 0x8009) {
        if (m.devices.tape_write_byte) m.devices.tape_write_byte(m.devices.context, value);
    }
}

void select_configuration(Machine& m, int basic_variant, int ram_option) {
    m.rom_config = basic_variant;
    m.ram_top = ram_option == 0 ? 0x4000 : 0x8000;
    auto map = [&m](uint16_t first, const uint8_t* image, int bytes) {
        // No bounds test: the image must end inside the window, as the monitor does at $3800 +
        // $0800 = $4000.
        if (image) std::memcpy(m.rom_window + (first - rom_window_base), image, size_t(bytes));
    };
    // Clearing first leaves gaps such as $E000-$F7FF reading 0, with nothing left of the previous
    // configuration.
    std::memset(m.rom_window, 0, sizeof m.rom_window);
    if (m.rom_config == 0) {
        map(0xC000, m.roms.basic8, basic8_rom_bytes);
        map(0xF800, m.roms.monitor, monitor_rom_bytes);
    } else if (m.rom_config == 1) {
        map(0xC800, m.roms.basic14, basic14_rom_bytes);
    }
    // Comes last, so the callback finds the new configuration in place.
    if (m.devices.build_key_map) m.devices.build_key_map(m.devices.context);
}

void clear_memory(Machine& m) {
    std::memset(m.ram, 0x00, sizeof m.ram);
    std::memset(m.io_page, 0xFF, sizeof m.io_page);
}
