#include "system_fixture.h"

#include <fstream>

extern const unsigned char echo_rom_image[14336];

void SystemTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path().toStdString() + "/";
}

// The program's end: the window closes (settings and tape written), and its deletion then
// deletes whatever dialog the test left open, as when the user quits with them open.
void SystemTest::TearDown() {
    window.close();
}

void SystemTest::start(const Settings& s, bool stand_in) {
    if (stand_in)
        write_file("basic14.rom", std::string(reinterpret_cast<const char*>(echo_rom_image),
                                              sizeof echo_rom_image));
    ASSERT_TRUE(settings_write(s, folder).ok);
    main_window_link_system(window, *sys);
    record_boxes(window, boxes);
    main_window_start(window, folder);
    window.tick_timer.stop();
    const char* banner = stand_in ? "KELVANE TEST ROM" : "READY";
    for (int k = 0; k < 50 && !screen_contains(screen(), banner); ++k) tick();
    ASSERT_TRUE(screen_contains(screen(), banner)) << screen_dump(screen());
}

void SystemTest::tick(int n) {
    for (int k = 0; k < n; ++k) main_window_tick(window);
}

std::string SystemTest::write_file(const std::string& name, const std::string& bytes) {
    std::string path = folder + name;
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}
