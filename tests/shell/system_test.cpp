// The System as every front end drives it, with a host that records what it is told.
#include "shell/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every call of the host, in order: "present", "status", "pause 1", "counter", "list",
// "protection", "warning 35", "choose <folder>".
struct Recording {
    std::vector<std::string> calls;
    std::optional<std::string> chosen; // what the file chooser answers
};

// The host's callbacks receive nothing but the context pointer, so it must point at a live
// Recording; recording_host stores exactly that type there.
Recording& rec(void* c) {
    return *static_cast<Recording*>(c);
}

// The lambdas capture nothing and reach the recording through the context alone, so the Recording
// must outlive every System that holds this host. Callbacks not set here, such as
// tape_changed_on_disk, stay as Host leaves them until a test sets them.
Host recording_host(Recording& r) {
    Host h;
    h.context = &r;
    h.present_frame = [](void* c) { rec(c).calls.push_back("present"); };
    h.refresh_status_bar = [](void* c) { rec(c).calls.push_back("status"); };
    h.pause_changed = [](void* c, bool on) {
        rec(c).calls.push_back(std::string("pause ") + (on ? "1" : "0"));
    };
    h.refresh_tape_counter = [](void* c) { rec(c).calls.push_back("counter"); };
    h.refresh_tape_list = [](void* c) { rec(c).calls.push_back("list"); };
    h.refresh_tape_protection = [](void* c) { rec(c).calls.push_back("protection"); };
    h.post_warning = [](void* c, Message m) {
        rec(c).calls.push_back("warning " + std::to_string(message_number(m)));
    };
    h.choose_tape_path = [](void* c, const std::string& folder) {
        rec(c).calls.push_back("choose " + folder);
        // The answer is read when the chooser is called, so a test may fill it in after SetUp;
        // until then it is empty, as if no file had been picked.
        return rec(c).chosen;
    };
    return h;
}

// Whole strings are compared: "pause" alone would match neither "pause 1" nor "pause 0".
int count(const Recording& r, const std::string& call) {
    return int(std::count(r.calls.begin(), r.calls.end(), call));
}

class SystemHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kelvane-system-XXXXXX").string();
        // mkdtemp overwrites the six X's in place and returns the same buffer, so it needs
        // writable storage; dir takes its own copy before tmpl goes out of scope.
        dir = ::mkdtemp(tmpl.data());
        // The trailing slash lets the tests append a file name directly, as in folder + "game.k7".
        folder = dir.string() + "/";
        sys->host = recording_host(r);
    }
    // Runs while sys still exists. Removing a file takes write permission on its folder, not on
    // the file, so a read-only tape does not get in the way.
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string folder;
    // Declared before sys and therefore destroyed after it, so the host's context stays valid for
    // the whole life of the System.
    Recording r;
    std::unique_ptr<System> sys = std::make_unique<System>();
};

TEST_F(SystemHostTest, StartsFromTheFolderAndTheFramesAndPauseReachTheHost) {
    EXPECT_FALSE(system_start(*sys, folder)) << "no settings file: a first run";
    EXPECT_EQ(sys->program_folder, folder);
    EXPECT_EQ(sys->tape.folder, folder);
    system_hard_reset(*sys);
    EXPECT_GE(count(r, "status"), 1) << "the hard reset refreshes the status bar";
    r.calls.clear();

    system_tick(*sys); // 78 000 cycles: at least one frame event
    EXPECT_GE(count(r, "present"), 1);
    system_set_pause(*sys, 1);
    EXPECT_EQ(r.calls.back(), "pause 1");
    r.calls.clear();
    // Compared after the paused tick, to show that the processor did not move on.
    uint16_t pc = sys->machine.regs.pc;
    system_tick(*sys);
    EXPECT_EQ(r.calls, std::vector<std::string>{"present"}) << "paused: only a present";
    EXPECT_EQ(sys->machine.regs.pc, pc);

    system_set_debugger_open(*sys, true);
    system_set_pause(*sys, 0);
    EXPECT_TRUE(sys->paused) << "the debugger owns the pause";
    // The list was not cleared since the paused tick, so its single "present" means that neither
    // opening the debugger nor the refused resume added a call.
    EXPECT_EQ(r.calls, std::vector<std::string>{"present"}) << "and the host hears nothing";
    system_set_debugger_open(*sys, false);
    system_set_pause(*sys, 0);
    EXPECT_FALSE(sys->paused);
}

TEST_F(SystemHostTest, AnInvalidOperationCodePausesAndWarnsWhenAskedTo) {
    // No firmware: the reset vector reads 0, and $00 is no instruction.
    sys->settings.stop_on_invalid_opcode = 1;
    // This test calls system_init directly instead of system_start, so it sets the folder itself.
    sys->program_folder = folder;
    system_init(*sys);
    system_hard_reset(*sys); // pauses around itself
    // The reset's own pause calls are dropped here; otherwise the count of exactly one "pause 1"
    // below could not be tied to the invalid opcode.
    r.calls.clear();
    system_tick(*sys);
    EXPECT_TRUE(sys->paused);
    EXPECT_EQ(count(r, "warning 35"), 1);
    EXPECT_EQ(count(r, "pause 1"), 1);
    ASSERT_TRUE(sys->machine.last_illegal_opcode);
    EXPECT_EQ(sys->machine.last_illegal_opcode->opcode, 0x00);
}

TEST_F(SystemHostTest, TheTapeTellsTheSameHostAndSavesAsAnotherFile) {
    { std::ofstream(folder + "game.k7", std::ios::binary) << std::string(1100, 'x'); }
    system_start(*sys, folder);
    system_hard_reset(*sys);
    // Without this, the status refresh of the reset would come before "choose" and would also
    // satisfy the "status" check on its own.
    r.calls.clear();
    r.chosen = folder + "game.k7";
    TapeReport loaded = tape_mount(sys->tape, sys->settings, TapeMount::choose);
    EXPECT_EQ(loaded.result, TapeResult::done);
    // The chooser is asked before any view is refreshed, and it opens in the folder that
    // system_start gave the tape.
    EXPECT_EQ(r.calls.front(), "choose " + folder);
    for (const char* view : {"status", "counter", "list", "protection"})
        EXPECT_GE(count(r, view), 1) << view;
    EXPECT_EQ(system_status_texts(*sys).parts[1], "0000/0002");

    // The flag is set by hand and no byte is written, so the copy must have the 1100 bytes of the
    // original.
    sys->tape.modified = true;
    TapeReport saved = system_tape_save_as(*sys, folder + "copy.k7");
    EXPECT_EQ(saved.result, TapeResult::done);
    EXPECT_EQ(fs::file_size(folder + "copy.k7"), 1100u);
    system_store_tape_in_settings(*sys);
    EXPECT_EQ(sys->settings.tape_folder, folder);
    // Saving under another name makes the copy the mounted tape, so the settings now name it and
    // not game.k7.
    EXPECT_EQ(sys->settings.tape_name, "copy.k7");
}

// A read-only tape file is mounted protected, and the status bar says why; a tape changed on
// disk while mounted is told to the host by the tick that tried to write it back, once.
TEST_F(SystemHostTest, ReadOnlyTapesAreSaidAndChangedFilesAreToldToTheHost) {
    { std::ofstream(folder + "ro.k7", std::ios::binary) << "abc"; }
    fs::permissions(folder + "ro.k7", fs::perms::owner_read | fs::perms::group_read);
    system_start(*sys, folder);
    // Cleared first, so that the 1 expected below can only come from mounting the read-only file.
    sys->settings.tape_write_protect = 0;
    sys->tape.folder = folder;
    sys->tape.name = "ro.k7";
    ASSERT_EQ(tape_mount(sys->tape, sys->settings, TapeMount::reload).result, TapeResult::done);
    EXPECT_EQ(sys->settings.tape_write_protect, 1);
    EXPECT_EQ(system_status_texts(*sys).parts[2], "(R) ro.k7 - fichier en lecture seule");

    { std::ofstream(folder + "rw.k7", std::ios::binary) << "abc"; }
    sys->tape.name = "rw.k7";
    ASSERT_EQ(tape_mount(sys->tape, sys->settings, TapeMount::reload).result, TapeResult::done);
    // The protection left on by ro.k7 still holds for this writable file, hence the "(R)" without
    // the read-only reason.
    EXPECT_EQ(system_status_texts(*sys).parts[2], "(R) rw.k7") << "protected, not read-only";
    // Static, so that the lambda below can use it without a capture; the context is ignored here.
    static std::vector<std::string> told;
    sys->host.tape_changed_on_disk = [](void*, const std::string& path) { told.push_back(path); };
    sys->settings.tape_write_protect = 0;
    // While paused, a tick runs no instructions but still looks after a pending tape write, so
    // only the byte written below is in play.
    sys->paused = true;
    tape_write_byte(sys->tape, sys->settings, 'Z');
    { std::ofstream(folder + "rw.k7", std::ios::binary) << "theirs"; }
    // Moving the last write back by the full delay makes the write-back due at the next tick, with
    // no need to sleep.
    sys->tape.last_write_ms -= tape_write_back_delay_ms;
    system_tick(*sys);
    // The second tick would report the file again if the first had left the report pending.
    system_tick(*sys);
    EXPECT_EQ(told, std::vector<std::string>{folder + "rw.k7"});
    std::ifstream f(folder + "rw.k7", std::ios::binary);
    // The other program's content wins: the pending 'Z' must not reach the file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "theirs");
}

} // namespace
