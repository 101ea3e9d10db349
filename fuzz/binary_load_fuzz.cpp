// A binary file of any bytes loaded at any address: it fills RAM only, never past $FFFF, and
// says where every byte went.
#include "debugger/debugger.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Bytes 0 and 1 give the load address, high byte first, byte 2 picks the configuration by its low
// two bits, and the rest is the file, which is empty for an input of exactly 3 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static std::string path = [] {
        char pattern[] = "/tmp/kelvane-fuzz-load-XXXXXX";
        return std::string(::mkdtemp(pattern)) + "/in.bin";
    }();
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data + 3), std::streamsize(size - 3));
    }
    auto m = std::make_unique<Machine>();
    // Both device hooks count into this one variable, so a load that reaches the tape or the
    // terminal shows up as a nonzero count.
    int writes = 0;
    m->devices.context = &writes;
    m->devices.tape_write_byte = [](void* c, uint8_t) { ++*static_cast<int*>(c); };
    m->devices.terminal_put_char = [](void* c, uint8_t) { ++*static_cast<int*>(c); };
    std::vector<uint8_t> rom(basic14_rom_bytes, 0xA5);
    m->roms.basic14 = rom.data();
    select_configuration(*m, data[2] & 1, data[2] & 2 ? 1 : 0);
    clear_memory(*m);
    uint8_t io_before[io_page_bytes];
    std::memcpy(io_before, m->io_page, sizeof io_before);
    DebuggerState d;
    Settings s;
    s.debug_dump_address = uint16_t(data[0] << 8 | data[1]);
    BinaryLoad load = load_binary_file(d, *m, s, path);
    // Room is at least 1. At $FFFE a 5-byte file has room 2, so to_ram and skipped must add up to
    // 2 and beyond_top must be 3.
    uint64_t room = 0x10000 - s.debug_dump_address;
    uint64_t file = size - 3;
    if (!load.loaded || load.bytes != file || load.to_ram + load.skipped != std::min(room, file) ||
        load.beyond_top != (file > room ? file - room : 0) || writes != 0 ||
        std::memcmp(io_before, m->io_page, sizeof io_before) != 0)
        std::abort();
    for (uint32_t a = 0; a < 0x10000; ++a) {
        bool loaded = a >= s.debug_dump_address && a - s.debug_dump_address < file;
        // Outside the file, and from ram_top up, RAM must still hold the zero that clear_memory
        // left.
        uint8_t expected =
            loaded && a < uint32_t(m->ram_top) ? data[3 + a - s.debug_dump_address] : 0;
        // Addresses from $8000 up are not compared here; the byte counts and the I/O page copy
        // cover them.
        if (a < 0x8000 && m->ram[a] != expected) std::abort();
    }
    return 0;
}
