// The cassette: a `.k7` image held whole in memory and read or written one byte at a time by
// the tape port ($8009), plus the recorder's controls (mount, unload, wind, write back).
//
// What is modelled: the raw byte stream of the tape port. A `.k7` file is exactly those bytes,
// position 0 first, with no header; its length is the tape length. There is no timing, signal
// or motor: a byte is always there to read and the port is always ready to send. Reading past
// the end gives $00 (the user is warned once); writing in the middle overwrites, writing at
// the end appends, and the buffer grows by doubling. The tape counter counts blocks of 512
// bytes; the file list finds recordings by their "TZ" header and numbers them by offset / 500.
//
// What is left out: the file chooser, the dialogs and the status bar. The tape reaches them
// through the front end's `Host` (core/host.h), which `host` points to (null: nobody to tell):
// the views are told to refresh after each change that concerns them, warnings go out as
// message numbers, and the interactive mount asks `choose_tape_path` for a path.
//
// Driving it: set `host` and `program_folder`, fill `folder` and `name` from the settings, and
// call tape_mount(t, settings, TapeMount::reload) at every hard reset. Wire tape_read_byte
// and tape_write_byte to the machine's tape port. At program end call tape_write_back and
// tell the user when it fails. The write protection is the settings' `tape_write_protect`.
//
// Files are never destroyed: a write-back goes to a temporary file beside the image that is
// then renamed over it, and when it fails the tape stays modified in memory. Unloading or
// mounting over a tape whose write-back failed keeps that tape rather than dropping it.
#pragma once

#include "core/host.h"
#include "core/machine.h"
#include "settings/settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr int tape_block_size = 512;      // one step of the tape counter
constexpr int tape_list_unit = 500;       // the file list numbers offsets in these units
constexpr size_t tape_spare_bytes = 4096; // room added to the file length at mount
constexpr size_t tape_max_file_bytes = size_t{64} << 20; // larger files are not tapes

// Warnings the tape posts: Message::tape_open_error ("K7 file open error"), tape_end ("End of
// tape. Please rewind."), tape_protected ("K7 is write protected") and tape_full ("K7 is full:
// bytes refused", when a write would make the tape larger than tape_max_file_bytes, the most
// a mount reads: a tape that was saved can always be loaded again).

// A tape is written back once it has been modified and no byte has been written to it for
// this long (host time), so that a crash or a power cut loses at most that last second.
constexpr int tape_write_back_delay_ms = 1000;

// What the tape's file was when it was read or last written: a write-back that finds the file
// changed by someone else (another size, time or file) does not overwrite it.
struct TapeFileIdentity {
    bool known = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified_ns = 0;
    bool operator==(const TapeFileIdentity&) const = default;
};

struct Tape {
    std::unique_ptr<uint8_t[]> data; // `capacity` bytes, zero beyond `length`
    size_t capacity = 0;
    size_t length = 0;
    size_t position = 0; // 0..length, or length + 1 once a read has hit the end
    bool mounted = false;
    bool modified = false;
    bool read_only = false;       // the file may not be written: mounted protected, and said so
    bool refused = false;         // a byte written was refused since tape_check last looked
    int64_t last_write_ms = 0;    // host time of the last byte written (tape_now_ms)
    TapeFileIdentity on_disk;     // the file as it was read or last written
    bool change_reported = false; // changed_on_disk already reported by the idle write-back
    std::string folder;           // ends with "/" (or is empty: the current directory)
    std::string name;             // file name without folder; empty: no tape loaded
    std::string program_folder;   // where `folder` points after a failed mount
    const Host* host = nullptr;   // the views, warnings and file chooser; not owned
};

enum class TapeMount {
    reload, // reload the image named in the record (hard reset, start-up)
    choose, // ask the user for a file, then unload and load it (the tape unit's Load button);
            // a cancelled choice keeps the tape
};

enum class TapeResult {
    done,              // including "nothing to do"
    cancelled,         // the user closed the chooser
    open_failed,       // the image could not be read: no tape is loaded
    write_back_failed, // the modified tape could not be saved and is still in memory
    changed_on_disk,   // the file was changed by someone else: it was left as it is, and the
                       // modified tape is still in memory
};

// The outcome of an operation that touches files.
struct TapeReport {
    TapeResult result = TapeResult::done;
    int error_number = 0; // errno of the failed file operation
    std::string path;     // the file concerned
};

// The tape port. Reads return the next byte ($00 with no tape or past the end); writes store
// at the position unless the settings protect the tape.
uint8_t tape_read_byte(Tape& t);
void tape_write_byte(Tape& t, const Settings& s, uint8_t value);
// The tape check byte of the port ($800A): tape_check_no_tape while no tape is mounted,
// tape_check_refused once a write was refused (no tape, protected, or no room) since the last
// call, which forgets it. tape_check_peek: the same, forgetting nothing.
uint8_t tape_check(Tape& t);
uint8_t tape_check_peek(const Tape& t);
// The byte tape_read_byte would return next, leaving the tape where it is and warning nobody.
uint8_t tape_peek_byte(const Tape& t);

// Winds to n, clamped to 0..length.
void tape_set_position(Tape& t, int64_t n);

// Writes a modified tape to folder + name through a temporary file renamed over it. Clears
// `modified` on success only. A file that is not what was mounted any more (another program
// changed or replaced it) is not overwritten unless `overwrite` says so: changed_on_disk. A
// file without write permission is never replaced (EACCES).
TapeReport tape_write_back(Tape& t, bool overwrite = false);

// Host time in milliseconds (a monotonic clock).
int64_t tape_now_ms();
// The write-back of a tape that has been left alone: when it is modified and no byte has
// been written for tape_write_back_delay_ms before `now_ms`. Otherwise nothing (done). A file
// changed on disk is reported once (changed_on_disk), then left to the caller's decision.
TapeReport tape_write_back_when_idle(Tape& t, int64_t now_ms);

// A name beside `path` that no file has: "game.k7" gives "game-kelvane-1.k7", then -2...
std::string tape_path_beside(const std::string& path);

// Removes our own leftover temporary files of interrupted write-backs beside `path` (".<name>
// .kelvane-<pid>-<n>"), those of processes that no longer run. Returns how many went.
int tape_remove_stale_temporaries(const std::string& path);

// Writes the tape back, then forgets it and sets the write protection. When the write-back
// fails the tape stays loaded; clear `modified` first to give up its changes.
TapeReport tape_unload(Tape& t, Settings& s);

// Writes the tape in memory back, then loads an image: the one named in the record (reload),
// or one the user chooses (a name that does not exist yet gives a new blank tape). A failed
// reload leaves no tape loaded without a warning; a failed choice posts warning 28.
TapeReport tape_mount(Tape& t, Settings& s, TapeMount how);
// The same as the Load button with `path` chosen (opening a file from the command line, a drop
// on the window, the recent tapes).
TapeReport tape_mount_file(Tape& t, Settings& s, const std::string& path);

// The recordings on the tape as the tape unit lists them: "%04d : %s", offset / 500 and the
// first bytes of the name.
std::vector<std::string> tape_file_list(const Tape& t);

inline std::string tape_path(const Tape& t) {
    return t.folder + t.name;
}
inline int64_t tape_counter(const Tape& t) {
    return int64_t(t.position / tape_block_size);
}
inline int64_t tape_length_blocks(const Tape& t) {
    return int64_t(t.length / tape_block_size);
}
