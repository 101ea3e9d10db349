// Saving and restoring the whole system: round trips, every refusal, the tape rule, and a
// restored machine going on exactly as one that never stopped.
#include "core/state_format.h"
#include "shell/system_state.h"
#include "tests/rom/basic14/programs/basic_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* program_text = "10 FOR I=1 TO 30000\n20 PRINT I*I;\n30 NEXT I\n";

// A session with a program running: typed, RUN, and some seconds of output.
void start_program(BasicSession& b) {
    ASSERT_TRUE(b.type(program_text));
    ASSERT_TRUE(b.send("RUN\n"));
    b.run_for(3'000'000);
}

// The pictures as shown (the text lines are a ring of bands: the storage may differ).
bool same_picture(const System& a, const System& b) {
    std::vector<uint32_t> x(frame_pixels), y(frame_pixels);
    frame_copy_picture(a.frame, x.data());
    frame_copy_picture(b.frame, y.data());
    return x == y;
}

// Rewrites the header's version and the checksum, as another build's writer would.
std::vector<uint8_t> with_version(std::vector<uint8_t> bytes, uint16_t version) {
    bytes[8] = uint8_t(version);
    bytes[9] = uint8_t(version >> 8);
    uint32_t crc = state_crc32(std::span(bytes).first(bytes.size() - 4));
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
    return bytes;
}

// The offsets where sections start, and the end of the last one.
std::vector<size_t> section_boundaries(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> out;
    StateFile f = state_file_parse(bytes);
    for (const StateSection& s : f.sections)
        out.push_back(size_t(s.payload.data() - bytes.data()) - state_section_header_bytes);
    out.push_back(bytes.size() - state_checksum_bytes);
    return out;
}

TEST(StateFormat, TheChecksumIsTheStandardCrc32) {
    auto crc = [](std::string_view text) {
        return state_crc32({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    };
    EXPECT_EQ(crc(""), 0u);
    EXPECT_EQ(crc("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc("123456789abcdefghij"), 0x4C6BA4E5u);
}

TEST(StateFormat, SaveLoadSaveGivesTheSameBytesAndTheSamePicture) {
    BasicSession a;
    start_program(a);
    std::vector<uint8_t> first = system_save_state(a.s);

    BasicSession b;
    StateLoadResult r = system_load_state(b.s, first);
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(r.warning, "");
    EXPECT_EQ(state_difference(system_save_state(b.s), first), "");
    EXPECT_EQ(system_save_state(b.s), first);
    EXPECT_TRUE(same_picture(a.s, b.s));
    EXPECT_EQ(b.s.machine.cycle_count, a.s.machine.cycle_count);

    // The layout is the documented one: header, six sections, checksum.
    StateFile f = state_file_parse(first);
    ASSERT_EQ(f.error, StateFileError::none);
    std::vector<std::string> tags;
    for (const StateSection& s : f.sections) tags.push_back(s.tag_text());
    EXPECT_EQ(tags, (std::vector<std::string>{"CONF", "ROMS", "MACH", "TERM", "TAPE", "KSIM"}));
    EXPECT_EQ(state_find_section(f, "MACH")->payload.size(), machine_state_payload_bytes);
    EXPECT_EQ(std::memcmp(first.data(), "KVSTATE\x1a", 8), 0);
}

TEST(StateFormat, EveryRefusalSaysWhyAndLeavesTheMachineAsItWas) {
    BasicSession a;
    start_program(a);
    const std::vector<uint8_t> good = system_save_state(a.s);

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string expected; // part of the message
    };
    std::vector<Case> cases;
    for (size_t cut : section_boundaries(good)) {
        for (size_t at : {cut, cut + 3}) {
            if (at >= good.size()) continue;
            cases.push_back({"truncated at " + std::to_string(at),
                             std::vector<uint8_t>(good.begin(), good.begin() + long(at)),
                             at < state_header_bytes ? "" : "truncated"});
        }
    }
    for (size_t cut : section_boundaries(good)) {
        std::vector<uint8_t> flipped = good;
        flipped[std::min(cut + 9, flipped.size() - 1)] ^= 0x40;
        cases.push_back({"byte flipped after " + std::to_string(cut), flipped, "checksum"});
    }
    cases.push_back({"other version", with_version(good, 2), "version 2"});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"bytes after the end", longer, "after its end"});
    cases.push_back({"not a state", {'K', '7', 0, 0, 0}, "not a Kelvane machine state"});
    cases.push_back({"empty", {}, "not a Kelvane machine state"});

    BasicSession b;
    ASSERT_TRUE(b.type("PRINT 12345\n"));
    const std::vector<uint8_t> before = system_save_state(b.s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateLoadResult r = system_load_state(b.s, c.bytes);
        EXPECT_FALSE(r.loaded);
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
        EXPECT_EQ(state_difference(system_save_state(b.s), before), "");
    }
    EXPECT_TRUE(b.shows("12345"));
}

TEST(StateFormat, AStateOfAnotherRomIsRefusedNamingIt) {
    BasicSession a;
    start_program(a);
    const std::vector<uint8_t> good = system_save_state(a.s);

    // The same program with a user's 14 KB BASIC dump that differs in one byte.
    BasicSession b;
    b.s.roms.basic14[100] ^= 0xFF;
    b.s.machine.roms.basic14 = b.s.roms.basic14.data();
    const std::vector<uint8_t> before = system_save_state(b.s);
    StateLoadResult r = system_load_state(b.s, good);
    EXPECT_FALSE(r.loaded);
    EXPECT_NE(r.error.find("14 KB BASIC"), std::string::npos) << r.error;
    EXPECT_EQ(system_save_state(b.s), before);

    // The other direction: a state saved with the user's dump is refused by the built-in one.
    StateLoadResult back = system_load_state(a.s, before);
    EXPECT_FALSE(back.loaded);
    EXPECT_NE(back.error.find("a user's ROM dump"), std::string::npos) << back.error;
}

// Drives a system as the desktop's timer does, with keys pressed at fixed ticks.
void drive(System& s, int ticks, int first_tick) {
    const std::vector<std::pair<int, int>> keys = {
        {40, vk_escape},  {50, 'R'},  {52, 'U'},  {54, 'N'},  {56, vk_return},
        {120, vk_escape}, {125, 'L'}, {126, 'I'}, {127, 'S'}, {128, 'T'},
        {130, vk_return}, {140, 'R'}, {142, 'U'}, {144, 'N'}, {146, vk_return}};
    for (int t = first_tick; t < first_tick + ticks; ++t) {
        for (auto [tick, key] : keys)
            if (tick == t) system_press_key(s, key, 0);
        system_tick(s);
    }
}

TEST(StateFormat, ARestoredMachineGoesOnCycleForCycleAsOneThatNeverStopped) {
    BasicSession a;
    a.s.settings.cpu_khz = 1000;
    ASSERT_TRUE(a.type(program_text));
    // The listing is typed again through the keyboard simulation; the state is taken while
    // it types, so the typing in progress travels with it.
    a.s.keyboard_simulation.chars_per_feed = 1;
    keyboard_simulation_start_text(a.s.keyboard_simulation,
                                   "40 PRINT \"DONE\"\n50 REM A LINE TO TYPE\nRUN\n");
    drive(a.s, 2, 0);
    ASSERT_NE(a.s.keyboard_simulation.state, KeyboardSimulationState::idle);
    const std::vector<uint8_t> saved = system_save_state(a.s);

    BasicSession b;
    ASSERT_TRUE(system_load_state(b.s, saved).loaded);
    // 200 ticks of 78,000 cycles: more than 15 million cycles, with the BASIC running,
    // interrupted, listed and run again; compared at every tenth tick.
    for (int chunk = 0; chunk < 20; ++chunk) {
        drive(a.s, 10, 3 + chunk * 10);
        drive(b.s, 10, 3 + chunk * 10);
        ASSERT_EQ(b.s.machine.cycle_count, a.s.machine.cycle_count) << "tick " << chunk * 10;
        ASSERT_EQ(state_difference(system_save_state(b.s), system_save_state(a.s)), "")
            << "tick " << chunk * 10;
        ASSERT_TRUE(same_picture(a.s, b.s)) << "tick " << chunk * 10;
    }
    EXPECT_GT(a.s.machine.cycle_count, 15'000'000u);
    EXPECT_EQ(b.s.keyboard_simulation.state, KeyboardSimulationState::idle); // typed to the end
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StateFormat, TheTapePositionIsRestoredOnlyOntoTheSameTapeAndNoFileIsWritten) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kelvane-state-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string first = (dir / "first.k7").string(), second = (dir / "second.k7").string();
    {
        std::ofstream(first, std::ios::binary) << std::string(3000, 'A');
        std::ofstream(second, std::ios::binary) << std::string(2000, 'B');
    }

    BasicSession a;
    ASSERT_TRUE(a.mount_tape(first));
    tape_set_position(a.s.tape, 1500);
    const std::vector<uint8_t> saved = system_save_state(a.s);

    // Same tape, wound elsewhere: the position comes back.
    BasicSession b;
    ASSERT_TRUE(b.mount_tape(first));
    tape_set_position(b.s.tape, 10);
    StateLoadResult same = system_load_state(b.s, saved);
    ASSERT_TRUE(same.loaded) << same.error;
    EXPECT_EQ(same.warning, "");
    EXPECT_EQ(b.s.tape.position, 1500u);

    // Another tape: loaded, with a warning; that tape keeps its position and its file.
    BasicSession c;
    ASSERT_TRUE(c.mount_tape(second));
    tape_set_position(c.s.tape, 700);
    StateLoadResult other = system_load_state(c.s, saved);
    ASSERT_TRUE(other.loaded) << other.error;
    EXPECT_NE(other.warning.find("tape was not restored"), std::string::npos) << other.warning;
    EXPECT_EQ(c.s.tape.position, 700u);
    EXPECT_EQ(c.s.machine.cycle_count, a.s.machine.cycle_count);

    // No tape here at all: the same warning.
    BasicSession d;
    EXPECT_NE(system_load_state(d.s, saved).warning, "");

    EXPECT_EQ(file_bytes(first), std::vector<uint8_t>(3000, 'A'));
    EXPECT_EQ(file_bytes(second), std::vector<uint8_t>(2000, 'B'));
    fs::remove_all(dir);
}

TEST(StateFormat, FilesRoundTripAndUnreadableOnesAreReported) {
    namespace fs = std::filesystem;
    BasicSession a;
    start_program(a);
    std::vector<uint8_t> saved = system_save_state(a.s);
    std::string path =
        (fs::temp_directory_path() / ("kelvane-" + std::to_string(::getpid()) + ".kvs")).string();
    std::string error;
    ASSERT_TRUE(state_write_file(path, saved, error)) << error;
    std::optional<std::vector<uint8_t>> back = state_read_file(path, error);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, saved);
    fs::remove(path);
    EXPECT_FALSE(state_read_file(path, error));
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_FALSE(state_read_file(fs::temp_directory_path().string(), error));
}

} // namespace
