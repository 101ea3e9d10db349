// romgen: assembles one firmware source with crasm and turns the result into a fixed-size ROM
// image, failing loudly where crasm itself would not.
//
//   romgen --crasm PATH --source FILE.asm --out-dir DIR --name NAME --base ADDR --size BYTES
//          [--word ADDR=VALUE]... [--cpp SYMBOL] [--symbols SYMBOL] [--include-dir DIR]...
//
// Writes DIR/NAME.lst (listing with symbol table), DIR/NAME.s19, DIR/NAME.bin and, with --cpp,
// DIR/NAME.cpp defining `extern const unsigned char SYMBOL[BYTES]`. Fails (exit 1) when crasm
// reports errors (it exits 0 even then), when a record falls outside BASE..BASE+BYTES-1, or
// when a --word check (a big-endian word at an address) does not hold. Unwritten bytes are $FF.
//
// crasm finds included files from its working folder only. With --include-dir (files made at
// build time, such as the token tables), romgen runs it in DIR/NAME.src, a folder of links to
// every entry of the current folder and to the .asm and .inc files of each include folder; a
// name found in two of them is an error, so that a stale copy of a generated file cannot be
// taken instead.
//
// With --symbols, DIR/NAME_symbols.cpp defines `extern const BuiltinSymbol SYMBOL[]` and
// `extern const int SYMBOL_count`: the listing's labels of code and data inside the image.
#include "debugger/symbols.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct WordCheck {
    long address;
    long value;
};

int fail(const std::string& text) {
    std::cerr << "romgen: " << text << "\n";
    return 1;
}

bool run_crasm(const std::string& crasm, const std::string& source, const std::string& srec,
               const std::string& listing, const std::string& work_dir) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int fd = open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(127);
        dup2(fd, 1);
        close(fd);
        if (!work_dir.empty() && chdir(work_dir.c_str()) != 0) _exit(127);
        execl(crasm.c_str(), crasm.c_str(), "-o", srec.c_str(), source.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Fills `stage` with links to every entry of the current folder and to the files of `dirs`.
// Returns an error text, empty on success.
std::string make_stage(const std::string& stage, const std::vector<std::string>& dirs) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(stage, ec);
    fs::create_directories(stage, ec);
    if (ec) return "cannot make " + stage + ": " + ec.message();
    std::vector<std::pair<fs::path, bool>> sources{{fs::current_path(), true}};
    for (const auto& d : dirs) sources.push_back({fs::absolute(d), false});
    for (const auto& [dir, with_folders] : sources) {
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
            std::string ext = e.path().extension().string();
            if (!with_folders && (!e.is_regular_file() || (ext != ".asm" && ext != ".inc")))
                continue;
            fs::path link = fs::path(stage) / e.path().filename();
            if (fs::exists(fs::symlink_status(link)))
                return e.path().filename().string() + " is both in " + dir.string() +
                       " and in another source folder";
            fs::create_symlink(e.path(), link, ec);
            if (ec) return "cannot link " + link.string() + ": " + ec.message();
        }
        if (ec) return "cannot read " + dir.string() + ": " + ec.message();
    }
    return "";
}

int hex_byte(const std::string& s, size_t i) {
    return static_cast<int>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
}

} // namespace

int main(int argc, char** argv) {
    std::string crasm = "crasm", source, out_dir = ".", name, cpp_symbol, symbols_symbol;
    long base = -1, size = -1;
    std::vector<WordCheck> checks;
    std::vector<std::string> include_dirs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "romgen: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--crasm")
            crasm = value();
        else if (arg == "--source")
            source = value();
        else if (arg == "--out-dir")
            out_dir = value();
        else if (arg == "--name")
            name = value();
        else if (arg == "--base")
            base = std::strtol(value().c_str(), nullptr, 0);
        else if (arg == "--size")
            size = std::strtol(value().c_str(), nullptr, 0);
        else if (arg == "--cpp")
            cpp_symbol = value();
        else if (arg == "--include-dir")
            include_dirs.push_back(value());
        else if (arg == "--symbols")
            symbols_symbol = value();
        else if (arg == "--word") {
            std::string v = value();
            auto eq = v.find('=');
            if (eq == std::string::npos) return fail("--word wants ADDR=VALUE, got " + v);
            checks.push_back({std::strtol(v.substr(0, eq).c_str(), nullptr, 0),
                              std::strtol(v.substr(eq + 1).c_str(), nullptr, 0)});
        } else
            return fail("unknown argument " + arg);
    }
    if (source.empty() || name.empty() || base < 0 || size <= 0)
        return fail("--source, --name, --base and --size are required");

    const std::string stem = out_dir + "/" + name;
    const std::string listing = stem + ".lst", srec = stem + ".s19";
    std::remove(srec.c_str());
    std::string work_dir;
    if (!include_dirs.empty()) {
        work_dir = stem + ".src";
        std::string problem = make_stage(work_dir, include_dirs);
        if (!problem.empty()) return fail(problem);
    }
    std::string abs_source = std::filesystem::absolute(source).string();
    std::string abs_srec = std::filesystem::absolute(srec).string();
    if (!run_crasm(crasm, abs_source, abs_srec, listing, work_dir))
        return fail("could not run " + crasm);

    // crasm exits 0 even when the source has errors: the listing's summary tells.
    std::ifstream lst(listing);
    std::string line;
    bool summary = false;
    long errors = -1;
    std::vector<std::string> error_lines;
    while (std::getline(lst, line)) {
        // crasm marks each error as ">>>> <line> ERROR: <text>" above the offending line.
        if (line.rfind(">>>>", 0) == 0 && line.find("ERROR") != std::string::npos)
            error_lines.push_back(line);
        auto p = line.find("ERRORS:");
        if (p != std::string::npos) {
            summary = true;
            errors = std::strtol(line.c_str() + p + 7, nullptr, 10);
        }
    }
    if (!summary) return fail(source + ": no error summary in the crasm listing " + listing);
    if (errors != 0) {
        for (auto& l : error_lines) std::cerr << l << "\n";
        return fail(source + ": crasm reported " + std::to_string(errors) + " error(s), see " +
                    listing);
    }

    std::vector<unsigned char> image(static_cast<size_t>(size), 0xFF);
    std::ifstream s19(srec);
    if (!s19) return fail("crasm wrote no code file " + srec);
    while (std::getline(s19, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 2 || line[0] != 'S') continue;
        if (line[1] != '1') continue; // S9 (start address) and S0 carry no data
        int count = hex_byte(line, 2);
        long address = (hex_byte(line, 4) << 8) | hex_byte(line, 6);
        for (int k = 0; k < count - 3; ++k) {
            long a = address + k;
            if (a < base || a >= base + size) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "byte at $%04lX lies outside $%04lX-$%04lX", a, base,
                              base + size - 1);
                return fail(source + ": " + buf);
            }
            image[static_cast<size_t>(a - base)] =
                static_cast<unsigned char>(hex_byte(line, 8 + 2 * static_cast<size_t>(k)));
        }
    }
    for (const auto& c : checks) {
        if (c.address < base || c.address + 1 >= base + size)
            return fail("word check address outside the image");
        long got = (image[static_cast<size_t>(c.address - base)] << 8) |
                   image[static_cast<size_t>(c.address - base + 1)];
        if (got != c.value) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "the word at $%04lX is $%04lX, must be $%04lX",
                          c.address, got, c.value);
            return fail(source + ": " + buf);
        }
    }

    std::ofstream bin(stem + ".bin", std::ios::binary);
    bin.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(size));
    if (!bin) return fail("cannot write " + stem + ".bin");
    if (!cpp_symbol.empty()) {
        std::ofstream cpp(stem + ".cpp");
        cpp << "// Generated by romgen from " << source << "; do not edit.\n";
        cpp << "extern const unsigned char " << cpp_symbol << "[" << size << "];\n";
        cpp << "const unsigned char " << cpp_symbol << "[" << size << "] = {";
        for (long i = 0; i < size; ++i) {
            if (i % 16 == 0) cpp << "\n    ";
            cpp << static_cast<int>(image[static_cast<size_t>(i)]) << ",";
        }
        cpp << "\n};\n";
        if (!cpp) return fail("cannot write " + stem + ".cpp");
    }
    if (!symbols_symbol.empty()) {
        std::ifstream in(listing);
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream cpp(stem + "_symbols.cpp");
        cpp << "// Generated by romgen from " << source << "; do not edit.\n";
        cpp << "#include \"debugger/symbols.h\"\n";
        cpp << "extern const BuiltinSymbol " << symbols_symbol << "[];\n";
        cpp << "extern const int " << symbols_symbol << "_count;\n";
        cpp << "const BuiltinSymbol " << symbols_symbol << "[] = {\n";
        int count = 0;
        for (const auto& [label, address] : listing_code_labels(text.str())) {
            if (address < base || address >= base + size) continue;
            cpp << "    {\"" << label << "\", " << address << "},\n";
            ++count;
        }
        if (count == 0) cpp << "    {\"\", 0},\n";
        cpp << "};\n";
        cpp << "const int " << symbols_symbol << "_count = " << count << ";\n";
        if (!cpp) return fail("cannot write " + stem + "_symbols.cpp");
    }
    return 0;
}
