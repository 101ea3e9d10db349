// Recording the inputs of a run and playing them back from its start state.
#include "core/state_format.h"
#include "shell/replay.h"
#include "shell/system_state.h"
#include "tests/rom/basic14/programs/basic_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// A run with every kind of input the desktop gives: keys, typing, a reset, the tape wound.
Replay record_a_run(BasicSession& a, std::vector<uint8_t>& final_state) {
    EXPECT_TRUE(a.run_to_key());
    ReplayRecorder rec;
    // The start state is taken after the machine has reached its wait for a key, and before the
    // recorder is attached, so a playback begins here and not at power-on.
    replay_record_start(rec, a.s);
    a.s.recorder = &rec;
    // One character per feed turns the 43 characters of the text into separate feeds, which gives
    // the recording many events to check against.
    a.s.keyboard_simulation.chars_per_feed = 1;
    keyboard_simulation_start_text(a.s.keyboard_simulation,
                                   "10 FOR I=1 TO 2000\n20 PRINT I;\n30 NEXT\nRUN\n");
    for (int t = 0; t < 120; ++t) {
        // Inputs are given before the tick of the same round, so each falls between two ticks;
        // Escape is held during ticks 60 and 61.
        if (t == 60) system_press_key(a.s, vk_escape, 0);
        if (t == 62) system_release_key(a.s, vk_escape);
        if (t == 70) system_press_key(a.s, 'L', 0);
        if (t == 71) system_press_key(a.s, 'I', 4);
        if (t == 80) system_program_reset(a.s);
        // A plain assignment, with no call that could report it: the recorder has to notice the
        // changed setting by itself.
        if (t == 90) a.s.settings.tape_write_protect = 1;
        system_tick(a.s);
    }
    // The recorder is a local variable, so the System must let go of it before this function
    // returns.
    a.s.recorder = nullptr;
    // No tick runs between this save and the end of the recording, so both describe the same
    // moment.
    final_state = system_save_state(a.s);
    return replay_record_finish(rec, a.s);
}

TEST(Replay, PlayingBackReproducesTheMachineAtEveryRecordedPoint) {
    BasicSession a;
    std::vector<uint8_t> final_state;
    Replay recorded = record_a_run(a, final_state);
    // The keys, the reset, the protection and the end make only seven events, so passing 40
    // requires the typed feeds to be recorded too.
    ASSERT_GT(recorded.events.size(), 40u); // the feeds, the keys, the reset, the protection
    std::vector<uint8_t> file = replay_encode(recorded);

    std::string why;
    std::optional<Replay> back = replay_decode(file, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(replay_encode(*back), file);

    // A fresh session that has not been run to the prompt: the start state has to come from the
    // replay itself.
    BasicSession b;
    ReplayPlayResult played = replay_play(b.s, *back);
    ASSERT_TRUE(played.ok) << played.error;
    EXPECT_EQ(played.events_checked, recorded.events.size());
    EXPECT_EQ(b.s.machine.cycle_count, a.s.machine.cycle_count);
    EXPECT_EQ(state_machine_digest(system_save_state(b.s)), state_machine_digest(final_state));
    // The pictures are compared as shown, not as stored, because two equal pictures may lie
    // differently in the frame's memory.
    std::vector<uint32_t> shown_a(frame_pixels), shown_b(frame_pixels);
    frame_copy_picture(a.s.frame, shown_a.data());
    frame_copy_picture(b.s.frame, shown_b.data());
    EXPECT_EQ(shown_a, shown_b);
    EXPECT_EQ(b.s.settings.tape_write_protect, 1);
}

TEST(Replay, WhatTheTapeUnitDoesBetweenTicksIsRecordedAndPlayedBack) {
    namespace fs = std::filesystem;
    // The process number keeps test programs that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("kelvane-replay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string tape = (dir / "t.k7").string();
    // The temporary stream closes at the end of the statement, so all 2000 bytes are on disk
    // before the mount; position 1024 below lies within them.
    std::ofstream(tape, std::ios::binary) << std::string(2000, 'Z');

    BasicSession a;
    ASSERT_TRUE(a.run_to_key());
    ReplayRecorder rec;
    replay_record_start(rec, a.s);
    a.s.recorder = &rec;
    for (int t = 0; t < 30; ++t) {
        if (t == 5) {
            ASSERT_TRUE(a.mount_tape(tape)); // as the tape unit's Load button does
        }
        if (t == 10) tape_set_position(a.s.tape, 1024);
        if (t == 20) tape_unload(a.s.tape, a.s.settings);
        system_tick(a.s);
    }
    a.s.recorder = nullptr;
    Replay recorded = replay_record_finish(rec, a.s);
    std::vector<ReplayEventKind> kinds;
    for (const ReplayEvent& e : recorded.events) kinds.push_back(e.kind);
    // The list is exact, so ticks without input must add nothing. The protection event was not
    // asked for by the test: it follows from the unload, which is given the settings.
    EXPECT_EQ(kinds,
              (std::vector<ReplayEventKind>{ReplayEventKind::tape_mount, ReplayEventKind::tape_wind,
                                            ReplayEventKind::tape_unload,
                                            ReplayEventKind::protection, ReplayEventKind::end}));

    // This session never mounts or unloads a tape on its own; the events do it.
    BasicSession b;
    ReplayPlayResult played = replay_play(b.s, recorded);
    EXPECT_TRUE(played.ok) << played.error;
    EXPECT_FALSE(b.s.tape.mounted);
    EXPECT_EQ(state_machine_digest(system_save_state(b.s)),
              state_machine_digest(system_save_state(a.s)));
    fs::remove_all(dir);
}

TEST(Replay, APlaybackThatPartsFromTheRecordingSaysWhere) {
    BasicSession a;
    std::vector<uint8_t> final_state;
    Replay recorded = record_a_run(a, final_state);
    // A key the recording never had, in the middle.
    const size_t middle = recorded.events.size() / 2;
    auto at = recorded.events.begin() + long(middle);
    // A copy of the event it will precede, so only the kind and the key differ. It is taken before
    // the insertion, which may move the vector's storage and invalidate the iterator.
    ReplayEvent extra = *at;
    extra.kind = ReplayEventKind::key_press;
    extra.a = 'Q';
    recorded.events.insert(at, extra);

    BasicSession b;
    ReplayPlayResult played = replay_play(b.s, recorded);
    EXPECT_FALSE(played.ok);
    EXPECT_NE(played.error.find("parted from the recording"), std::string::npos) << played.error;
    // With 50 events, middle is 25: the extra key lands at index 25, and only the 25 events before
    // it, 0 to 24, count as checked.
    EXPECT_EQ(played.events_checked, middle);
}

// Seals an altered file again, so that the decoder gets past the checksum and refuses it for the
// altered field. The input needs at least four bytes, or the size subtraction wraps around.
std::vector<uint8_t> with_checksum(std::vector<uint8_t> bytes) {
    uint32_t crc = state_crc32(std::span(bytes).first(bytes.size() - 4));
    // Lowest byte first: 0xCBF43926 is stored as 26 39 F4 CB.
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
    return bytes;
}

TEST(Replay, UnknownOrDamagedFilesAreRefusedWithTheReason) {
    BasicSession a;
    std::vector<uint8_t> final_state;
    std::vector<uint8_t> good = replay_encode(record_a_run(a, final_state));

    std::vector<uint8_t> version = good;
    version[8] = 7;
    std::vector<uint8_t> kind = good;
    // The first event's kind byte: after the header, the state blob and the digest and count.
    size_t first_event = 16 + 4 + (good[16] | good[17] << 8 | good[18] << 16) + 8 + 4;
    // The blob length is read lowest byte first from bytes 16 to 18, so the blob must stay under
    // 16 MB. Bytes 34 12 01 give 70196, the first event starts at 70228 and its kind byte is at
    // 70236.
    kind[first_event + 8] = 99;
    std::vector<uint8_t> flipped = good;
    // Left without a new checksum on purpose, unlike the version and kind cases.
    flipped[good.size() / 2] ^= 1;
    std::vector<uint8_t> state_file = system_save_state(a.s);

    // Cutting the file also spoils its checksum, yet the truncated cases expect "truncated": the
    // reason given must be the more telling one.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expected;
    } cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 10), "truncated"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "truncated"},
        {"bad checksum", flipped, "checksum"},
        {"other version", with_checksum(version), "version 7"},
        {"unknown event", with_checksum(kind), "unknown kind"},
        {"a state file", state_file, "not a Kelvane replay"},
        {"empty", {}, "not a Kelvane replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so a message left by the previous one cannot satisfy the search.
        std::string why;
        EXPECT_FALSE(replay_decode(c.bytes, why));
        EXPECT_NE(why.find(c.expected), std::string::npos) << why;
    }
}

} // namespace
