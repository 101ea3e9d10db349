// Saving and restoring the whole system.
#include "shell/system_state.h"

#include "core/state_format.h"
#include "data/charset/builtin_charset.h"
#include "peripherals/peripheral_state.h"
#include "settings/atomic_file.h"
#include "video/terminal_state.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Four i32 fields of 4 bytes each. decode refuses any other length, and state_machine_digest
// relies on it to find the clock's bytes.
constexpr size_t conf_payload_bytes = 16;

// An empty image gets the blank identity. Otherwise it is marked as the user's own when there is
// no built-in image to compare with or when a byte differs from it.
RomIdentity identity_of(const std::vector<uint8_t>& image, const uint8_t* builtin) {
    if (image.empty()) return RomIdentity{};
    bool user = !builtin || std::memcmp(image.data(), builtin, image.size()) != 0;
    return rom_identity(image.data(), image.size(), user);
}

// Everything a state holds, decoded and checked, ready to be put in place.
struct Decoded {
    int32_t basic_variant = 1, ram_option = 1, cpu_khz = 1000, tape_write_protect = 0;
    MachineImage machine;
    TerminalImage terminal;
    TapeIdentity tape;
    KeyboardSimulationImage typing;
};

// Adds the final period itself, so the reason passed in should come without one.
std::string refused(const std::string& why) {
    return "The machine state cannot be loaded: " + why + ".";
}

// Fills `d` from `bytes`; the refusal's text otherwise.
std::string decode(const System& s, std::span<const uint8_t> bytes, Decoded& d) {
    StateFile f = state_file_parse(bytes);
    if (f.error != StateFileError::none) return refused(state_file_error_text(f));
    // This order is part of the format and must match the one system_save_state writes. The count
    // is checked first, which keeps the indexing below in range.
    static const char* const order[] = {"CONF", "ROMS", "MACH", "TERM", "TAPE", "KSIM"};
    if (f.sections.size() != std::size(order))
        return refused("it does not hold the sections of a machine state");
    // Sections are matched by place, not searched for: a TERM found at index 2 is refused as
    // section 3 is "TERM" where "MACH" belongs.
    for (size_t i = 0; i < std::size(order); ++i)
        if (!f.sections[i].is(order[i]))
            return refused("section " + std::to_string(i + 1) + " is \"" +
                           f.sections[i].tag_text() + "\" where \"" + order[i] + "\" belongs");

    StateReader conf{f.sections[0].payload};
    d.basic_variant = conf.i32();
    d.ram_option = conf.i32();
    d.cpu_khz = conf.i32();
    d.tape_write_protect = conf.i32();
    // The length must be exact, so a 20-byte section is refused even if its first four fields read
    // well.
    if (f.sections[0].payload.size() != conf_payload_bytes || d.cpu_khz < 1 ||
        d.tape_write_protect < 0 || d.tape_write_protect > 1)
        return refused("its configuration section is damaged");

    std::optional<RomIdentities> roms = rom_identities_decode(f.sections[1].payload);
    if (!roms) return refused("its ROM section is damaged");

    std::string why;
    std::optional<MachineImage> machine = machine_state_decode(f.sections[2].payload, why);
    if (!machine) return refused(why);
    // The machine is decoded before this check because its rom_config is needed to compare the
    // recorded ROM images with those of `s`.
    std::string missing =
        rom_identities_check(*roms, system_rom_identities(s), machine->rom_config);
    if (!missing.empty()) return refused(missing);
    std::optional<TerminalImage> terminal = terminal_state_decode(f.sections[3].payload, why);
    if (!terminal) return refused(why);
    std::optional<TapeIdentity> tape = tape_state_decode(f.sections[4].payload, why);
    if (!tape) return refused(why);
    std::optional<KeyboardSimulationImage> typing =
        keyboard_simulation_state_decode(f.sections[5].payload, why);
    if (!typing) return refused(why);

    // Reached only when all six sections have passed. The configuration fields were already
    // written above, so after a refusal `d` is partly filled and must not be used.
    d.machine = *machine;
    d.terminal = *terminal;
    d.tape = std::move(*tape);
    d.typing = std::move(*typing);
    return "";
}

std::string describe_tape(const TapeIdentity& id) {
    return id.mounted ? "the tape " + id.path : "no tape";
}

} // namespace

// Saving records these identities and loading compares against them, so a change in how they are
// computed affects whether existing states are accepted.
RomIdentities system_rom_identities(const System& s) {
    BuiltinImages b = builtin_images();
    RomIdentities ids;
    ids[size_t(RomSlot::basic14)] = identity_of(s.roms.basic14, b.basic14);
    ids[size_t(RomSlot::basic8)] = identity_of(s.roms.basic8, b.basic8);
    ids[size_t(RomSlot::monitor)] = identity_of(s.roms.monitor, b.monitor);
    // Unlike the other three slots, an empty charset does not get a blank identity: the
    // compiled-in charset is recorded, marked as not the user's.
    if (s.roms.charset.empty())
        ids[size_t(RomSlot::charset)] = rom_identity(builtin_charset, charset_bytes, false);
    else
        ids[size_t(RomSlot::charset)] = identity_of(s.roms.charset, b.charset);
    return ids;
}

// Sections are opened and closed one at a time, in the order decode expects.
std::vector<uint8_t> system_save_state(const System& s) {
    StateFileBuilder b;
    // The field order fixes the offsets: cpu_khz takes bytes 8 to 11, which state_machine_digest
    // leaves out.
    StateWriter conf = b.begin_section("CONF");
    conf.i32(s.settings.basic_variant);
    conf.i32(s.settings.ram_option);
    conf.i32(s.settings.cpu_khz);
    conf.i32(s.settings.tape_write_protect);
    b.end_section();
    StateWriter roms = b.begin_section("ROMS");
    rom_identities_write(system_rom_identities(s), roms);
    b.end_section();
    StateWriter mach = b.begin_section("MACH");
    machine_state_write(s.machine, mach);
    b.end_section();
    StateWriter term = b.begin_section("TERM");
    terminal_state_write(s.terminal, s.frame, term);
    b.end_section();
    StateWriter tape = b.begin_section("TAPE");
    tape_state_write(tape_identity(s.tape), tape);
    b.end_section();
    StateWriter typing = b.begin_section("KSIM");
    keyboard_simulation_state_write(s.keyboard_simulation, typing);
    b.end_section();
    return b.finish();
}

StateLoadResult system_check_state(const System& s, std::span<const uint8_t> bytes) {
    Decoded d;
    StateLoadResult r;
    r.error = decode(s, bytes, d);
    r.loaded = r.error.empty();
    // A different tape does not refuse the state; it only sets the warning, which
    // system_load_state then reads as the sign to leave the tape position alone.
    if (r.loaded && !tape_state_matches(s.tape, d.tape))
        r.warning = "The tape was not restored: the state was saved with " + describe_tape(d.tape) +
                    " and here " + describe_tape(tape_identity(s.tape)) +
                    " is mounted. The tape keeps its position; its file is not changed.";
    return r;
}

StateLoadResult system_load_state(System& s, std::span<const uint8_t> bytes) {
    Decoded d;
    StateLoadResult r = system_check_state(s, bytes);
    if (!r.loaded) return r;
    // The result can be ignored: the same bytes were just accepted against the same system, and
    // nothing has changed since. From here on no step can refuse, so the system is not left half
    // restored.
    decode(s, bytes, d);

    s.settings.basic_variant = d.basic_variant;
    s.settings.ram_option = d.ram_option;
    s.settings.cpu_khz = d.cpu_khz;
    s.settings.tape_write_protect = d.tape_write_protect;
    machine_state_apply(s.machine, d.machine);
    terminal_state_apply(s.terminal, s.frame, d.terminal);
    // An empty warning means the tapes matched, so the saved position belongs to the mounted tape.
    if (r.warning.empty() && s.tape.mounted) s.tape.position = size_t(d.tape.position);
    keyboard_simulation_state_apply(s.keyboard_simulation, std::move(d.typing));

    // The host is told only after everything is in place, so it draws the restored state. Unset
    // entries are skipped, which lets a System without a window load too.
    if (s.host.present_frame) s.host.present_frame(s.host.context);
    if (s.host.refresh_status_bar) s.host.refresh_status_bar(s.host.context);
    if (s.host.refresh_tape_counter) s.host.refresh_tape_counter(s.host.context);
    return r;
}

std::string state_difference(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    StateFile fa = state_file_parse(a), fb = state_file_parse(b);
    // Bytes that do not parse can still be equal to each other. When both fail, the message gives
    // the error of `a`.
    if (fa.error != StateFileError::none || fb.error != StateFileError::none) {
        if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin())) return "";
        return "not comparable: " +
               state_file_error_text(fa.error != StateFileError::none ? fa : fb);
    }
    if (fa.sections.size() != fb.sections.size()) return "different section lists";
    for (size_t i = 0; i < fa.sections.size(); ++i) {
        const StateSection &x = fa.sections[i], &y = fb.sections[i];
        if (x.tag != y.tag) return "section " + std::to_string(i + 1) + " differs in its tag";
        // The common part is compared first, so a 4-byte payload against a 6-byte one reports a
        // differing byte if there is one among the first 4, and "length" otherwise.
        size_t n = std::min(x.payload.size(), y.payload.size());
        for (size_t k = 0; k < n; ++k)
            if (x.payload[k] != y.payload[k]) return x.tag_text() + " byte " + std::to_string(k);
        if (x.payload.size() != y.payload.size()) return x.tag_text() + " length";
    }
    return "";
}

uint64_t state_machine_digest(std::span<const uint8_t> bytes) {
    StateFile f = state_file_parse(bytes);
    // 0 means there is no digest: the bytes do not parse, or one of the three sections below is
    // absent.
    if (f.error != StateFileError::none) return 0;
    // Each hash starts from the previous one, so the order of the sections is part of the result.
    uint64_t h = state_hash64({});
    for (const char* tag : {"CONF", "MACH", "TERM"}) {
        const StateSection* s = state_find_section(f, tag);
        if (!s) return 0;
        auto payload = s->payload;
        // The clock (third field of CONF) only sets the pace, not what happens.
        if (s->is("CONF") && payload.size() == conf_payload_bytes) {
            // Hashes bytes 0 to 7 and 12 to 15, so states that differ only in cpu_khz, say 1000
            // and 4000, share a digest.
            h = state_hash64(payload.first(8), h);
            h = state_hash64(payload.subspan(12), h);
        } else {
            h = state_hash64(payload, h);
        }
    }
    // TAPE is optional here, and only its first 25 bytes count; the minimum keeps a shorter
    // payload within bounds.
    if (const StateSection* t = state_find_section(f, "TAPE"))
        h = state_hash64(t->payload.first(std::min<size_t>(t->payload.size(), 25)), h);
    return h;
}

// `error` is written only on failure; after a success it still holds whatever the caller had in
// it.
bool state_write_file(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    AtomicWriteResult r = write_file_atomically(path, bytes.data(), bytes.size());
    if (!r.ok) error = "cannot write " + path + ": " + std::strerror(r.error_number);
    return r.ok;
}

std::optional<std::vector<uint8_t>> state_read_file(const std::string& path, std::string& error) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, so the file
    // type check below gets its chance to refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    // Asks the open descriptor rather than the path, so the file checked is the file read. The
    // size is limited before memory is reserved for it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        uint64_t(st.st_size) > state_file_max_bytes) {
        ::close(fd);
        error = "cannot read " + path + ": not a regular file of a reasonable size";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size_t(st.st_size));
    size_t done = 0;
    // read may deliver less than asked, so it continues from `done`. An empty file skips the loop
    // and returns an empty vector, not nullopt.
    while (done < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // errno is saved before close can change it. A read of 0 means the file ended before
            // the size fstat gave; that sets no errno, so EIO stands in.
            int e = got < 0 ? errno : EIO;
            ::close(fd);
            error = "cannot read " + path + ": " + std::strerror(e);
            return std::nullopt;
        }
        done += size_t(got);
    }
    ::close(fd);
    return bytes;
}
