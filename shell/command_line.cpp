/*
 * Turns the argument list into a CommandLine: either options for this run, or an exit status with
 * text to print. Toolkit options are taken out first, the rest goes through QCommandLineParser,
 * then the values are checked and a lone FILE is sorted by its extension into the tape, listing or
 * binary field. The first complaint ends the work through bad(). Nothing is mounted, loaded or
 * printed here, and no application object is needed, so main can call it before QApplication
 * exists.
 */
#include "shell/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>

namespace {

// Changes A to Z only, whatever the locale; the bytes of UTF-8 sequences pass through unchanged.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

CommandLine bad(const std::string& complaint) {
    CommandLine c;
    c.exit_status = 2;
    c.error = "kelvane: " + complaint + "\nTry 'kelvane --help'.\n";
    return c;
}

bool readable_file(const std::string& path) {
    QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.isReadable();
}

// The toolkit's own options (-platform offscreen, -style fusion, -reverse...), which the
// toolkit takes from the same command line: they are not ours to refuse.
QStringList without_toolkit_options(const QStringList& arguments) {
    static const QStringList with_value = {
        "platform",     "platformpluginpath", "platformtheme", "plugin",     "display",
        "geometry",     "qwindowgeometry",    "style",         "stylesheet", "title",
        "qwindowtitle", "qwindowicon",        "session",       "name",       "dialogs",
        "fontengine",   "qmljsdebugger",      "qwindowcolor"};
    static const QStringList flags = {"reverse", "nograb", "dograb", "sync", "widgetcount"};
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // The program's name at index 0 and a bare -- are kept, as the parser needs both.
        if (i > 0 && a.startsWith('-') && a != "--") {
            QString name = a.mid(a.startsWith("--") ? 2 : 1);
            if (flags.contains(name)) continue;
            if (with_value.contains(name)) {
                // Steps over the value as well: -style fusion loses both words, while
                // -style=fusion is one word and is caught below.
                ++i;
                continue;
            }
            if (name.contains('=') && with_value.contains(name.section('=', 0, 0))) continue;
        }
        out << a;
    }
    return out;
}

} // namespace

FileKind file_kind_of(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in v1.2/tape the dot is at 2 and the slash
    // at 4, so the file has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return FileKind::unknown;
    }
    std::string ext = lower(path.substr(dot + 1));
    if (ext == "k7") return FileKind::tape;
    if (ext == "bas" || ext == "txt") return FileKind::listing;
    if (ext == "bin") return FileKind::binary;
    return FileKind::unknown;
}

std::optional<uint16_t> parse_load_address(const std::string& text) {
    std::string t = lower(text);
    if (!t.empty() && t[0] == '$')
        t.erase(0, 1);
    else if (t.rfind("0x", 0) == 0)
        t.erase(0, 2);
    // Four digits at most keep the value within 16 bits, so the cast at the end loses nothing. A
    // lone $ or 0x leaves an empty text and is refused.
    if (t.empty() || t.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : t) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        // c000 goes 12, 192, 3072, 49152, which is 0xc000.
        value = value * 16 + unsigned(digit);
    }
    return uint16_t(value);
}

CommandLine parse_command_line(const QStringList& arguments, const std::string& version) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Kelvane, an emulator of the Marbeck III.\n"
        "FILE is opened by its kind: a .k7 tape is mounted, a .bas or .txt listing is typed in\n"
        "once the machine waits for a key, a .bin file is loaded into memory at --load-address.\n"
        "Options apply to this run; kelvane.ini keeps its own values.");
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version_option = parser.addVersionOption();
    QCommandLineOption basic(QStringLiteral("basic"),
                             "the BASIC: 14 (14 KB) or 8 (8 KB with the monitor)", "14|8");
    QCommandLineOption ram(QStringLiteral("ram"), "the RAM size in KB: 16 or 32", "16|32");
    QCommandLineOption khz(QStringLiteral("khz"), "the processor clock in kHz, 100 to 9999", "N");
    QCommandLineOption tape(QStringLiteral("tape"),
                            "the tape to mount (.k7); a new name gives a blank tape", "FILE.k7");
    QCommandLineOption type(QStringLiteral("type"),
                            "a text file to type in once the machine waits for a key", "FILE");
    QCommandLineOption address(QStringLiteral("load-address"),
                               "where a .bin FILE goes in memory (hexadecimal)", "HEX");
    parser.addOptions({basic, ram, khz, tape, type, address});
    parser.addPositionalArgument("FILE", "a tape (.k7), a listing (.bas, .txt) or a binary (.bin)",
                                 "[FILE]");

    // parse() only reports errors, where process() would print and exit by itself. An unknown
    // option is refused here, even beside --help.
    if (!parser.parse(without_toolkit_options(arguments)))
        return bad(parser.errorText().toStdString());
    CommandLine c;
    // Help, then version, are answered before any value is checked, so --help --ram 99 still
    // prints the help.
    if (parser.isSet(help)) {
        c.exit_status = 0;
        // Without an application object the parser has no program name and puts this placeholder
        // in the usage line.
        c.output = parser.helpText().replace("<executable_name>", "kelvane").toStdString();
        return c;
    }
    if (parser.isSet(version_option)) {
        c.exit_status = 0;
        c.output = "kelvane " + version + "\n";
        return c;
    }
    LaunchOptions& o = c.options;
    if (parser.isSet(basic)) {
        QString v = parser.value(basic);
        if (v == "14")
            o.basic_variant = 1;
        else if (v == "8")
            o.basic_variant = 0;
        else
            return bad("--basic takes 14 or 8, not '" + v.toStdString() + "'");
    }
    if (parser.isSet(ram)) {
        QString v = parser.value(ram);
        if (v == "16")
            o.ram_option = 0;
        else if (v == "32")
            o.ram_option = 1;
        else
            return bad("--ram takes 16 or 32, not '" + v.toStdString() + "'");
    }
    if (parser.isSet(khz)) {
        bool ok = false;
        int v = parser.value(khz).toInt(&ok);
        if (!ok || v < 100 || v > 9999)
            return bad("--khz takes a clock from 100 to 9999, not '" +
                       parser.value(khz).toStdString() + "'");
        o.cpu_khz = v;
    }
    // Not checked for existence, since a new name is allowed here; a lone FILE must already be
    // readable.
    if (parser.isSet(tape)) o.tape = parser.value(tape).toStdString();
    if (parser.isSet(type)) {
        o.listing = parser.value(type).toStdString();
        if (!readable_file(o.listing)) return bad("cannot read the text to type: " + o.listing);
    }
    // Kept apart from the options until a .bin FILE claims it: 0 is a valid address, so the plain
    // load_address field could not tell whether one was given.
    std::optional<uint16_t> load_address;
    if (parser.isSet(address)) {
        load_address = parse_load_address(parser.value(address).toStdString());
        if (!load_address)
            return bad("--load-address takes a hexadecimal address from 0 to ffff, not '" +
                       parser.value(address).toStdString() + "'");
    }

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return bad("one FILE at most");
    if (files.size() == 1) {
        std::string file = files[0].toStdString();
        if (!readable_file(file)) return bad("cannot read " + file);
        switch (file_kind_of(file)) {
        case FileKind::tape:
            // --tape and a lone .k7 share one field, so giving both is refused rather than letting
            // one replace the other.
            if (!o.tape.empty()) return bad("two tapes: --tape " + o.tape + " and " + file);
            o.tape = file;
            break;
        case FileKind::listing:
            if (!o.listing.empty()) return bad("two texts: --type " + o.listing + " and " + file);
            o.listing = file;
            break;
        case FileKind::binary:
            if (!load_address) return bad(file + " is a binary file: give --load-address HEX");
            o.binary = file;
            o.load_address = *load_address;
            break;
        case FileKind::unknown:
            return bad(file + ": not a tape (.k7), a listing (.bas, .txt) or a binary (.bin)");
        }
    }
    // An address with a tape, a listing or no FILE at all has nothing to place.
    if (load_address && o.binary.empty()) return bad("--load-address needs a .bin FILE");
    // A lone .k7 FILE has passed this test in the switch already, so this one catches a --tape
    // with another extension.
    if (!o.tape.empty() && file_kind_of(o.tape) != FileKind::tape)
        return bad("--tape takes a .k7 file, not " + o.tape);
    return c;
}
