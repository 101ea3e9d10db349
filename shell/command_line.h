// The desktop program's command line:
//
//   kelvane [--basic 14|8] [--ram 16|32] [--khz N] [--tape FILE.k7] [--type FILE]
//           [--load-address HEX] [FILE]
//
// plus --help and --version. A lone FILE is taken by its kind, from its extension (any case):
// .k7 a tape to mount, .bas or .txt a listing to type, .bin a binary file loaded into memory at
// --load-address (which is then required). The options apply to this run only: kelvane.ini
// keeps what it held unless the user changes the same option in the program.
//
// Bad arguments end the program with a message and exit status 2, as kelvane-run does; --help
// and --version print their text and end it with status 0.
#pragma once

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

enum class FileKind { tape, listing, binary, unknown };

// By the extension: .k7 tape; .bas, .txt listing; .bin binary; anything else unknown.
FileKind file_kind_of(const std::string& path);

// What the command line asks of this run.
struct LaunchOptions {
    std::optional<int> basic_variant; // --basic: 8 gives 0, 14 gives 1
    std::optional<int> ram_option;    // --ram: 16 gives 0, 32 gives 1
    std::optional<int> cpu_khz;       // --khz: 100..9999
    std::string tape;                 // --tape, or a lone .k7
    std::string listing;              // --type, or a lone .bas / .txt
    std::string binary;               // a lone .bin
    uint16_t load_address = 0;        // --load-address, for `binary`
    bool any() const {
        return basic_variant || ram_option || cpu_khz || !tape.empty() || !listing.empty() ||
               !binary.empty();
    }
};

struct CommandLine {
    LaunchOptions options;
    std::optional<int> exit_status; // set: the program ends here with this status
    std::string output;             // for stdout (help, version)
    std::string error;              // for stderr (bad arguments)
};

// `arguments` as QCoreApplication::arguments() gives them, the program's name first.
CommandLine parse_command_line(const QStringList& arguments, const std::string& version);

// Parses the hexadecimal address of --load-address ("c000", "$C000", "0xC000"); none when it
// is not a 16-bit hexadecimal number.
std::optional<uint16_t> parse_load_address(const std::string& text);
