// kelvane-tape: what is on a tape image, without booting the machine; programs out of it as
// text listings and into it from them. See the usage texts below.
//
// A tape file is only ever changed as a whole: the new image goes to a temporary file beside
// it, which is then renamed over it (write_file_atomically), so that an interrupted run leaves
// the old tape. Every check (arguments, names, the listing's lines, sizes) is made before that.
#include "peripherals/recordings/basic_program.h"
#include "peripherals/recordings/machine_text.h"
#include "peripherals/recordings/recording.h"
#include "peripherals/tape.h"
#include "settings/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each verb runs in one pass: main picks the table entry for the first word, parse sorts the
// remaining words into an Args, and one cmd_ function does the work and returns the exit status.
// Tapes are held whole in memory. The reading verbs scan the bytes with recordings_find, while the
// adding verbs build one recording, append it to the image and hand the result to write_tape.
// Helpers that can fail return an empty optional and leave either a reason in `problem` or a ready
// exit status in `status`, so the caller must stop at once and pass it on.
const char general_usage[] =
    "Usage: kelvane-tape VERB [ARGUMENTS]\n"
    "Lists, checks and changes Marbeck III tape images (.k7) without running the machine.\n"
    "\n"
    "Verbs:\n"
    "  list FILE.k7                         one line a recording\n"
    "  check FILE.k7                        exit status 0 only when every recording is whole\n"
    "  extract FILE.k7 NAME [-o OUT]        a BASIC program as its listing, a memory\n"
    "                                       recording as its bytes\n"
    "  add FILE.k7 LISTING [--name NAME] [--basic 14|8]\n"
    "                                       append a program made from a text listing\n"
    "  add-memory FILE.k7 DATA --from HEX --name NAME\n"
    "                                       append a memory recording of a file's bytes\n"
    "\n"
    "'kelvane-tape VERB --help' tells more about each verb.\n"
    "Exit status: 0 done, 1 (check) a recording is damaged, 2 bad arguments, a file that\n"
    "cannot be read or written, or a listing or name the machine would refuse.\n";

const char list_usage[] =
    "Usage: kelvane-tape list FILE.k7\n"
    "Shows every recording on the tape, one line each:\n"
    "  COUNTER  OFFSET  \"NAME\"  KIND  LENGTH  CHECK\n"
    "COUNTER is the tape unit's counter where the recording starts (512 bytes a step), OFFSET\n"
    "its first byte. KIND is BASIC (a program both BASICs load and list alike), BASIC 8K (a\n"
    "program with the 8 KB BASIC's own keyword MON), MEMORY $ADDR (a monitor recording and\n"
    "where it loads) or UNKNOWN. LENGTH is the length of its data in bytes. CHECK is OK when\n"
    "the recording is whole, otherwise BAD with what is wrong and at which byte. Recordings\n"
    "after damaged ones or after stray bytes are found too.\n";

const char check_usage[] =
    "Usage: kelvane-tape check FILE.k7\n"
    "Lists the damaged recordings (as 'list' does) and exits with status 0 when every\n"
    "recording on the tape is whole, 1 when one is not, 2 when the file cannot be read.\n";

const char extract_usage[] =
    "Usage: kelvane-tape extract FILE.k7 NAME [-o OUT] [--basic 14|8]\n"
    "Writes the first whole recording named NAME (spaces left out, as the BASICs do; \"\" for\n"
    "a recording saved without a name; when none has NAME exactly, upper and lower case are\n"
    "taken alike) to OUT, or to the standard output without -o:\n"
    "a BASIC program as the listing LIST shows (UTF-8 text, the machine's graphic characters\n"
    "as their Unicode look-alikes), a memory recording as its raw bytes.\n"
    "  --basic 14|8   list as that BASIC does (default: the 8 KB BASIC for a program with\n"
    "                 its own keyword MON, else the 14 KB BASIC; the two differ in nothing else)\n";

const char add_usage[] =
    "Usage: kelvane-tape add FILE.k7 LISTING [--name NAME] [--basic 14|8]\n"
    "Appends to the tape (created when missing) a program recording made from a text\n"
    "listing, byte for byte what CSAVE would record after the listing was typed into the\n"
    "BASIC: keywords tokenized as line entry does, lines in order, a later line of the same\n"
    "number replacing the earlier one, a number alone deleting it. A line the BASIC would\n"
    "refuse (over 128 characters, a number above 63999, no number, a character the machine\n"
    "has no code for) or a program too large for 32 KB stops it with the line named, and the\n"
    "tape is left as it was.\n"
    "  --name NAME    the recording's name, at most 5 characters once spaces are left out\n"
    "                 (default: the listing's file name without its extension, in upper\n"
    "                 case); the machine tells lower from upper case: CLOAD \"PROG\" does\n"
    "                 not find prog\n"
    "  --basic 14|8   tokenize as that BASIC does (default 14; 8 knows MON)\n";

const char add_memory_usage[] =
    "Usage: kelvane-tape add-memory FILE.k7 DATA --from HEX --name NAME\n"
    "Appends to the tape (created when missing) a memory recording of DATA's bytes, as the\n"
    "monitor's S command writes it, to be loaded back at address HEX by its L command.\n"
    "  --from HEX     the load address, e.g. 4000 or $4000; the data must end by $FFFF\n"
    "  --name NAME    1 to 5 characters, no spaces\n";

// Returns the exit status so that callers can write `return usage_error(...)`. With an empty verb
// the hint names the general help, otherwise that verb's own, as in 'kelvane-tape add --help'.
int usage_error(const std::string& verb, const std::string& text) {
    std::cerr << "kelvane-tape: " << text << "\nTry 'kelvane-tape "
              << (verb.empty() ? "" : verb + " ") << "--help'.\n";
    return 2;
}

// For failures that the help text would not explain, such as files, names and listings. The status
// is 2, as for usage errors, which keeps 1 free for a damaged tape under check.
int error(const std::string& text) {
    std::cerr << "kelvane-tape: " << text << "\n";
    return 2;
}

// Reads a whole regular file (at most `limit` bytes). On failure `problem` says why.
std::optional<std::vector<uint8_t>> read_file(const std::string& path, size_t limit,
                                              std::string& problem) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the file type
    // could be looked at.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    // A failure is kept either as an error number in `err` or as ready text in `problem`. The
    // number is turned into text only after the file is closed.
    int err = 0;
    // The open descriptor is examined, not the path again, so the file that passes these tests is
    // the one that gets read. The limit is shown in whole megabytes: 1048576 >> 20 is 1.
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    else if (size_t(st.st_size) > limit)
        problem = "larger than " + std::to_string(limit >> 20) + " MB";
    std::vector<uint8_t> bytes;
    // `problem` must be empty on entry, because leftover text would count as a failure here.
    // Callers can pass the same string to several helpers since they return as soon as one fails.
    if (!err && problem.empty()) {
        bytes.resize(size_t(st.st_size));
        // One read may deliver less than was asked, so the loop goes on from `done` until the size
        // seen by fstat is filled. An interrupted read is simply tried again. At an early end of
        // file the resize makes the size equal to `done`, which ends the loop. An empty file skips
        // the loop and gives an empty vector, which is a success.
        for (size_t done = 0; done < bytes.size() && !err;) {
            ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0)
                err = errno;
            else if (got == 0)
                bytes.resize(done); // the file shrank while it was read
            else
                done += size_t(got);
        }
    }
    ::close(fd);
    if (err) problem = std::strerror(err);
    if (!problem.empty()) return std::nullopt;
    return bytes;
}

// Uses the same limit that write_tape enforces, so a tape this program has written is never too
// large for it to read again.
std::optional<std::vector<uint8_t>> read_tape(const std::string& path, std::string& problem) {
    return read_file(path, tape_max_file_bytes, problem);
}

// The tape as it is, or an empty one when the file does not exist yet (for the verbs that
// add). Refuses a file that cannot be replaced.
std::optional<std::vector<uint8_t>> tape_to_change(const std::string& path, std::string& problem) {
    struct stat st {};
    // Only ENOENT means a new tape. After any other stat failure the access call below fails too
    // and supplies the reason, so an unreachable file is not mistaken for a missing one.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return std::vector<uint8_t>{};
    // Renaming a file over another needs write permission on the folder, not on the file replaced.
    // Without this test a tape marked read-only would be replaced all the same.
    if (::access(path.c_str(), W_OK) != 0) {
        problem = std::strerror(errno);
        return std::nullopt;
    }
    return read_tape(path, problem);
}

// Returns 0 or the exit status 2 with the message already printed, so callers only pass a nonzero
// result on. A tape of exactly the maximum size is accepted.
int write_tape(const std::string& path, std::vector<uint8_t>& tape) {
    if (tape.size() > tape_max_file_bytes)
        return error(path + ": the tape would grow beyond " +
                     std::to_string(tape_max_file_bytes >> 20) + " MB");
    AtomicWriteResult written = write_file_atomically(path, tape.data(), tape.size());
    if (!written.ok)
        return error("cannot write " + path + ": " + std::strerror(written.error_number) +
                     " (the tape is unchanged)");
    return 0;
}

std::string quoted_name(const std::vector<uint8_t>& name) {
    return "\"" + machine_text(name) + "\"";
}

std::string recording_line(const Recording& r) {
    std::string kind = recording_kind_name(r.kind);
    if (r.kind == RecordingKind::memory) {
        char b[8];
        // A space, the dollar sign, four digits and the terminator take 7 of the 8 bytes.
        std::snprintf(b, sizeof b, " $%04X", r.load_address);
        kind += b;
    }
    char head[64];
    // The counter is a whole-number division, so a recording need not start on a step: with 512
    // bytes a step, offset 1300 shows as 0002.
    std::snprintf(head, sizeof head, "%04zu  %8zu  ", r.start / tape_block_size, r.start);
    std::string name = quoted_name(r.name);
    // Names take up to 5 columns (their codes may be wider in UTF-8): pad by characters.
    size_t shown = 0;
    // In UTF-8 every byte after a character's first has the form 10xxxxxx. Leaving those out
    // counts characters, where size() would count bytes and misalign names with graphic
    // characters.
    for (char c : name) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // The 7 columns are five characters and the two quotes: "AB" counts 4 and gets 3 spaces. The
    // test keeps the unsigned subtraction from wrapping when a name is longer, and such a name is
    // shown whole.
    name += std::string(shown < 7 ? 7 - shown : 0, ' ');
    char tail[64];
    // Twelve columns are just enough for a kind with its address, such as MEMORY $4000.
    std::snprintf(tail, sizeof tail, "  %-12s  %6zu  ", kind.c_str(), r.length);
    std::string check =
        r.whole ? "OK"
                : "BAD: " + r.problem + " (at byte " + std::to_string(r.problem_offset) + ")";
    return head + name + tail + check;
}

// The name given on the command line, as a recording would carry it.
std::optional<std::vector<uint8_t>> name_argument(const std::string& text, std::string& problem) {
    MachineCodes codes = machine_codes(text);
    if (codes.bad) {
        problem = "the name \"" + text + "\" holds \"" + *codes.bad +
                  "\", which the machine has no code for";
        return std::nullopt;
    }
    // Spaces are dropped before the length is judged: "A B C D" becomes four characters and fits,
    // while "MY PROG" still has six and is refused. An empty result is allowed here, since extract
    // uses it to ask for an unnamed recording; a caller that needs a name must test for that
    // itself.
    std::optional<std::vector<uint8_t>> name = recording_name(codes.codes);
    if (!name) {
        problem = "the name \"" + text + "\" is longer than the " +
                  std::to_string(recording_name_max) +
                  " characters a recording's name may have (spaces left out)";
        return std::nullopt;
    }
    for (uint8_t c : *name)
        if (c < 0x20) {
            problem = "the name \"" + text + "\" holds a control character";
            return std::nullopt;
        }
    return name;
}

// An option that was not given stays an empty optional, which differs from one given an empty
// value: with add, --name "" makes an unnamed recording, while no --name takes the name from the
// listing's path.
struct Args {
    std::vector<std::string> positional;
    std::optional<std::string> out, name, basic, from;
    bool help = false;
};

// Parses the options a verb takes (`allowed`: "o", "name", "basic", "from").
std::optional<Args> parse(int argc, char** argv, const std::vector<std::string>& allowed,
                          const std::string& verb, int& status) {
    Args a;
    auto takes = [&](const std::string& o) {
        for (const auto& x : allowed)
            if (x == o) return true;
        return false;
    };
    // Starts at 2 because argv[1] is the verb.
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Stays null for a word that is not an option, which is how positional arguments are told
        // apart below.
        std::optional<std::string>* slot = nullptr;
        std::string option;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after the help option, so a bad option later on the line still ends
            // in a usage error instead of the help.
            a.help = true;
            continue;
        }
        // A lone "-" falls through the whole chain and becomes positional. Any other word that
        // starts with '-' and matches no branch is an unknown option.
        if (arg == "-o" || arg == "--output")
            option = "o", slot = &a.out;
        else if (arg == "--name")
            option = "name", slot = &a.name;
        else if (arg == "--basic")
            option = "basic", slot = &a.basic;
        else if (arg == "--from")
            option = "from", slot = &a.from;
        else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            status = usage_error(verb, "unknown option " + arg);
            return std::nullopt;
        }
        if (!slot) {
            a.positional.push_back(arg);
            continue;
        }
        // Known options are recognised for every verb first and refused here when this verb does
        // not list them, so the message can say that the verb does not take the option instead of
        // calling it unknown.
        if (!takes(option)) {
            status = usage_error(verb, verb + " takes no " + arg);
            return std::nullopt;
        }
        // The word after an option is its value whatever it looks like: in `--name --basic` the
        // name is "--basic". When an option is repeated, the last value stands.
        if (i + 1 >= argc) {
            status = usage_error(verb, arg + " needs a value");
            return std::nullopt;
        }
        *slot = argv[++i];
    }
    return a;
}

// A missing option means the 14 KB BASIC. `status` is written only on failure, so callers look at
// it only when the result is empty.
std::optional<BasicVersion> basic_option(const std::optional<std::string>& v,
                                         const std::string& verb, int& status) {
    if (!v || *v == "14") return BasicVersion::basic14;
    if (*v == "8") return BasicVersion::basic8;
    status = usage_error(verb, "--basic is 14 or 8, not " + *v);
    return std::nullopt;
}

int cmd_list(const Args& a, bool only_damaged) {
    const std::string verb = only_damaged ? "check" : "list";
    if (a.positional.size() != 1) return usage_error(verb, verb + " takes one tape file");
    const std::string& path = a.positional[0];
    std::string problem;
    std::optional<std::vector<uint8_t>> tape = read_tape(path, problem);
    if (!tape) return error("cannot read " + path + ": " + problem);
    // Starts true, so a tape in which no recordings are found passes check with status 0 and no
    // output.
    bool all_whole = true;
    for (const Recording& r : recordings_find(*tape)) {
        all_whole = all_whole && r.whole;
        if (!only_damaged || !r.whole) std::cout << recording_line(r) << "\n";
    }
    std::cout.flush();
    // A damaged recording changes the status only for check; list has shown it as BAD and still
    // returns 0.
    return only_damaged && !all_whole ? 1 : 0;
}

int cmd_extract(const Args& a) {
    if (a.positional.size() != 2)
        return usage_error("extract", "extract takes a tape file and a name");
    const std::string& path = a.positional[0];
    int status = 0;
    std::optional<BasicVersion> forced;
    // basic_option is called only when --basic was given. Its default of 14 would otherwise hide
    // the case where the recording itself decides which BASIC lists it.
    if (a.basic) {
        forced = basic_option(a.basic, "extract", status);
        if (!forced) return status;
    }
    std::string problem;
    std::optional<std::vector<uint8_t>> name = name_argument(a.positional[1], problem);
    if (!name) return error(problem);
    std::optional<std::vector<uint8_t>> tape = read_tape(path, problem);
    if (!tape) return error("cannot read " + path + ": " + problem);
    // Both pointers refer to elements of `found`, so that vector must not be changed once the
    // search has begun.
    const Recording* chosen = nullptr;
    const Recording* damaged = nullptr;
    std::vector<Recording> found = recordings_find(*tape);
    // The name as given; failing that, with upper and lower case taken alike.
    auto folded = [](std::vector<uint8_t> n) {
        // The two letter cases lie 0x80 apart in the machine's codes, so 0xC1 folds to 0x41 and
        // then equals a code that was 0x41 already. The parameter is a copy, so the recording's
        // own name stays as it is.
        for (uint8_t& c : n)
            if (c >= 0xC1 && c <= 0xDA) c = uint8_t(c - 0x80);
        return n;
    };
    // Pass 0 compares names exactly and pass 1 runs only when that gave no whole recording. A
    // damaged exact match therefore does not end the search: if PROG is damaged and prog is whole,
    // asking for PROG extracts prog.
    for (int pass = 0; pass < 2 && !chosen; ++pass) {
        for (const Recording& r : found) {
            if (pass == 0 ? r.name != *name : folded(r.name) != folded(*name)) continue;
            if (r.whole) {
                chosen = &r;
                break;
            }
            // Keeps the first damaged match for the message. As the exact pass runs first, a
            // damaged recording with the exact name takes precedence over one that differs in
            // case.
            if (!damaged) damaged = &r;
        }
    }
    if (!chosen) {
        if (damaged)
            return error(path + ": the recording " + quoted_name(*name) + " at byte " +
                         std::to_string(damaged->start) + " is damaged: " + damaged->problem);
        return error(path + ": no recording named " + quoted_name(*name));
    }
    // Serves as a plain byte buffer for both kinds. Memory data may contain zero bytes, so it is
    // written by size and never as a C string.
    std::string out;
    if (chosen->kind == RecordingKind::memory) {
        out.assign(chosen->data.begin(), chosen->data.end());
    } else {
        ProgramRead program = recording_program(*chosen);
        // An explicit --basic wins; otherwise the BASIC is chosen from the recording.
        out = basic_listing(program.program, forced ? *forced : recording_basic(*chosen));
    }
    if (!a.out || *a.out == "-") {
        std::cout.write(out.data(), std::streamsize(out.size()));
        // Flushing before the stream is tested brings out write errors that buffering would hide
        // until after the status had been returned.
        std::cout.flush();
        return std::cout ? 0 : error("cannot write the standard output");
    }
    AtomicWriteResult written =
        write_file_atomically(*a.out, reinterpret_cast<const uint8_t*>(out.data()), out.size());
    if (!written.ok)
        return error("cannot write " + *a.out + ": " + std::strerror(written.error_number));
    return 0;
}

// The default name of a listing's recording: its file name without folder and extension, in
// upper case.
std::string name_from_path(const std::string& path) {
    // Without a slash the whole path is the file name: both "demo.bas" and "games/demo.bas" end as
    // DEMO.
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    size_t dot = base.rfind('.');
    // Only the last extension goes, so "game.v2.bas" gives GAME.V2, which name_argument then
    // refuses as too long. A dot in first place does not start an extension, so ".bas" is not
    // reduced to an empty name.
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    // Changes ASCII letters only, which leaves the bytes of multi-byte UTF-8 characters intact.
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return base;
}

int cmd_add(const Args& a) {
    if (a.positional.size() != 2) return usage_error("add", "add takes a tape file and a listing");
    const std::string& path = a.positional[0];
    const std::string& listing_path = a.positional[1];
    int status = 0;
    std::optional<BasicVersion> basic = basic_option(a.basic, "add", status);
    if (!basic) return status;
    std::string problem;
    std::string name_text = a.name ? *a.name : name_from_path(listing_path);
    std::optional<std::vector<uint8_t>> name = name_argument(name_text, problem);
    // The hint is added only for a name derived from the path, since the user never typed that one
    // and may not know where it came from.
    if (!name) return error(problem + (a.name ? "" : "; give one with --name"));
    std::optional<std::vector<uint8_t>> text =
        read_file(listing_path, tape_max_file_bytes, problem);
    if (!text) return error("cannot read " + listing_path + ": " + problem);
    // The view borrows the bytes of `text`, which must stay alive and unchanged during this call.
    ListingEntry entry = basic_enter_listing(
        std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), *basic);
    if (entry.error)
        return error(listing_path + ":" + std::to_string(entry.error->line) + ": " +
                     entry.error->message + " (the tape is unchanged)");
    if (entry.program.lines.empty())
        return error(listing_path + ": no program lines in it (the tape is unchanged)");
    std::optional<std::vector<uint8_t>> tape = tape_to_change(path, problem);
    if (!tape) return error("cannot change " + path + ": " + problem);
    std::vector<uint8_t> program = basic_program_bytes(entry.program);
    std::vector<uint8_t> recording = recording_of_program(*name, program);
    // Taken before the insert, because the old size is the offset at which the new recording
    // starts; on a new tape it is 0. No padding is added, so the bytes already on the tape keep
    // their places.
    size_t at = tape->size();
    tape->insert(tape->end(), recording.begin(), recording.end());
    if (int s = write_tape(path, *tape)) return s;
    size_t lines = entry.program.lines.size();
    // Printed only once the tape has been written. The byte count is that of the program alone,
    // without what the recording adds around it.
    std::printf("%04zu  %8zu  %s  %s  %zu bytes, %zu line%s\n", at / tape_block_size, at,
                quoted_name(*name).c_str(),
                basic_needs_basic8(entry.program) ? "BASIC 8K" : "BASIC", program.size(), lines,
                lines == 1 ? "" : "s");
    return 0;
}

std::optional<unsigned> hex_address(std::string text) {
    // One prefix at most is removed: "$4000", "0x4000" and "4000" mean the same. A bare "0x" is
    // too short to be stripped and fails at the 'x', and a bare "$" leaves nothing and is refused
    // below.
    if (!text.empty() && text[0] == '$')
        text.erase(0, 1);
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.erase(0, 2);
    // Four digits reach at most FFFF, so the sum cannot overflow and the later cast to uint16_t
    // loses nothing. Leading zeros count as digits: "04000" is refused.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return std::nullopt;
        // For "4000" the value goes 4, 64, 1024, 16384.
        v = v * 16 + unsigned(d);
    }
    return v;
}

int cmd_add_memory(const Args& a) {
    if (a.positional.size() != 2)
        return usage_error("add-memory", "add-memory takes a tape file and a data file");
    if (!a.from) return usage_error("add-memory", "add-memory needs --from HEX");
    if (!a.name) return usage_error("add-memory", "add-memory needs --name NAME");
    const std::string& path = a.positional[0];
    const std::string& data_path = a.positional[1];
    std::optional<unsigned> from = hex_address(*a.from);
    if (!from)
        return usage_error("add-memory",
                           "--from wants a hexadecimal address $0000-$FFFF, not " + *a.from);
    // Must come before name_argument, which would silently drop the space and record "A B" as AB.
    if (a.name->find(' ') != std::string::npos)
        return error("the name \"" + *a.name +
                     "\" holds a space, which the monitor's L cannot type");
    std::string problem;
    std::optional<std::vector<uint8_t>> name = name_argument(*a.name, problem);
    if (!name) return error(problem);
    if (name->empty()) return error("a memory recording needs a name");
    std::optional<std::vector<uint8_t>> data = read_file(data_path, tape_max_file_bytes, problem);
    if (!data) return error("cannot read " + data_path + ": " + problem);
    // Besides refusing a pointless recording, this guarantees that the size minus 1 in the range
    // test below is not negative.
    if (data->empty())
        return error(data_path + " is empty: a memory recording holds 1 byte or more");
    // The last byte lands at start plus size minus 1: 256 bytes from $FF00 end exactly at $FFFF
    // and pass, while 257 would reach $10000 and are refused.
    if (*from + data->size() - 1 > 0xFFFF) {
        char b[96];
        std::snprintf(b, sizeof b, ": %zu bytes from $%04X run past $FFFF", data->size(), *from);
        return error(data_path + b);
    }
    std::optional<std::vector<uint8_t>> tape = tape_to_change(path, problem);
    if (!tape) return error("cannot change " + path + ": " + problem);
    std::vector<uint8_t> recording = recording_of_memory(*name, uint16_t(*from), *data);
    size_t at = tape->size();
    tape->insert(tape->end(), recording.begin(), recording.end());
    if (int s = write_tape(path, *tape)) return s;
    std::printf("%04zu  %8zu  %s  MEMORY $%04X  %zu bytes\n", at / tape_block_size, at,
                quoted_name(*name).c_str(), *from, data->size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage_error("", "a verb is needed: list, check, extract, add or add-memory");
    std::string verb = argv[1];
    if (verb == "--help" || verb == "-h" || verb == "help") {
        std::cout << general_usage;
        return 0;
    }
    // `options` holds the short names that parse compares with, "o" and not "-o". An option
    // missing from a verb's list is refused for that verb even if its cmd_ function reads the
    // field.
    struct Verb {
        const char* name;
        const char* usage;
        std::vector<std::string> options;
    };
    const Verb verbs[] = {
        {"list", list_usage, {}},
        {"check", check_usage, {}},
        {"extract", extract_usage, {"o", "basic"}},
        {"add", add_usage, {"name", "basic"}},
        {"add-memory", add_memory_usage, {"name", "from"}},
    };
    for (const Verb& v : verbs) {
        if (verb != v.name) continue;
        int status = 0;
        std::optional<Args> a = parse(argc, argv, v.options, verb, status);
        if (!a) return status;
        // Help is answered before the cmd_ function counts its arguments, so 'kelvane-tape add
        // --help' works without any file names.
        if (a->help) {
            std::cout << v.usage;
            return 0;
        }
        if (verb == "list") return cmd_list(*a, false);
        if (verb == "check") return cmd_list(*a, true);
        if (verb == "extract") return cmd_extract(*a);
        if (verb == "add") return cmd_add(*a);
        // The last verb is reached by elimination. A verb added to the table needs its own test
        // above this line, or it would run as add-memory.
        return cmd_add_memory(*a);
    }
    return usage_error("", "unknown verb " + verb);
}
