#include "system_fixture.h"

extern const unsigned char echo_rom_image[14336];

void SystemTest::start(const Settings& s, bool stand_in) {
    if (stand_in)
        write_file("basic14.rom", std::string(reinterpret_cast<const char*>(echo_rom_image),
                                              sizeof echo_rom_image));
    start_with(s);
    const char* banner = stand_in ? "KELVANE TEST ROM" : "READY";
    for (int k = 0; k < 50 && !screen_contains(screen(), banner); ++k) tick();
    ASSERT_TRUE(screen_contains(screen(), banner)) << screen_dump(screen());
}
