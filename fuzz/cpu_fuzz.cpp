// The processor on random memory: any bytes as RAM (repeated to fill it) and registers, run
// for a slice with the interrupt and the devices wired as nothing. It must never crash, and
// bits 7 and 6 of CC always read 1.
#include "core/cpu.h"
#include "core/machine.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    auto m = std::make_unique<Machine>();
    std::vector<uint8_t> rom(basic14_rom_bytes);
    for (size_t k = 0; k < rom.size(); ++k) rom[k] = data[k % size];
    m->roms.basic14 = rom.data();
    select_configuration(*m, data[8] & 1, 1);
    for (size_t k = 0; k < ram_bytes; ++k) m->ram[k] = data[(k * 7 + 3) % size];
    m->regs.a = data[0];
    m->regs.b = data[1];
    m->regs.x = uint16_t(data[2] << 8 | data[3]);
    m->regs.s = uint16_t(data[4] << 8 | data[5]);
    m->regs.pc = uint16_t(data[6] << 8 | data[7]);
    m->regs.cc = uint8_t(data[8] | cc_fixed);
    for (int k = 0; k < 20; ++k) {
        run_slice(*m, 2000, false);
        if ((m->regs.cc & cc_fixed) != cc_fixed) std::abort();
        if (m->last_illegal_opcode) m->regs.pc = uint16_t(m->regs.pc + 1); // go on past it
        m->last_illegal_opcode.reset();
    }
    return 0;
}
