// A tape image as any bytes, mounted from a file, listed, then driven by a script taken from
// the same bytes: reads, writes, winding, protection, write-backs and remounts. The file on
// disk must always be what the tape said it wrote.
#include "peripherals/tape.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string folder() {
    static std::string f = [] {
        char pattern[] = "/tmp/kelvane-fuzz-tape-XXXXXX";
        return std::string(::mkdtemp(pattern)) + "/";
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first half is the image, the second half the script.
    size_t image = size / 2;
    {
        std::ofstream f(folder() + "t.k7", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(image));
    }
    Tape t;
    Settings s;
    s.tape_write_protect = 0;
    t.folder = folder();
    t.name = "t.k7";
    t.program_folder = folder();
    if (tape_mount(t, s, TapeMount::reload).result != TapeResult::done) std::abort();
    if (t.length != image) std::abort();
    (void)tape_file_list(t);
    for (size_t i = image; i + 1 < size; i += 2) {
        uint8_t op = data[i], arg = data[i + 1];
        switch (op % 7) {
        case 0: (void)tape_read_byte(t); break;
        case 1: tape_write_byte(t, s, arg); break;
        case 2: tape_set_position(t, int64_t(arg) * 37 - 512); break;
        case 3: s.tape_write_protect = arg & 1; break;
        case 4: (void)tape_write_back(t); break;
        case 5: (void)tape_file_list(t); break;
        case 6:
            if (tape_mount(t, s, TapeMount::reload).result != TapeResult::done) std::abort();
            break;
        }
        if (t.position > t.length + 1 || t.length > t.capacity) std::abort();
    }
    if (tape_write_back(t).result != TapeResult::done) std::abort();
    std::ifstream f(folder() + "t.k7", std::ios::binary);
    std::string on_disk((std::istreambuf_iterator<char>(f)), {});
    if (on_disk.size() != t.length ||
        on_disk.compare(0, t.length,
                        std::string(reinterpret_cast<const char*>(t.data.get()), t.length)) != 0)
        std::abort();
    return 0;
}
