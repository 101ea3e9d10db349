// Turns messages.txt into the C++ message table and the names of the messages (see the file's
// own header for its format):
//
//   kelvane-msggen messages.txt table.cpp names.h 180
//
// names.h holds `enum class Message`, one name per message that has a text, and
// `message_count`. Fails, naming the line, on a malformed entry, a number out of order or
// missing, a text without a name, a name given twice or not written in lower case with
// underscores, an unknown escape, a raw control character or a text that is not valid UTF-8.
// Non-ASCII bytes are written as octal escapes so the generated source is plain ASCII.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name; // empty for an entry without texts
    std::string french;
    std::string english;
};

// A name: a lower-case letter, then lower-case letters, digits and underscores.
bool read_name(const std::string& line, size_t& pos, std::string& name) {
    name.clear();
    if (pos >= line.size() || line[pos] < 'a' || line[pos] > 'z') return false;
    while (pos < line.size() && ((line[pos] >= 'a' && line[pos] <= 'z') ||
                                 (line[pos] >= '0' && line[pos] <= '9') || line[pos] == '_'))
        name += line[pos++];
    return true;
}

bool write_file(const char* path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (file) return true;
    std::cerr << path << ": cannot write\n";
    return false;
}

bool valid_utf8(const std::string& s) {
    static const unsigned smallest[] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < s.size()) {
        unsigned c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        unsigned code = c;
        if (c >= 0x80) {
            if ((c & 0xE0) == 0xC0)
                extra = 1, code = c & 0x1F;
            else if ((c & 0xF0) == 0xE0)
                extra = 2, code = c & 0x0F;
            else if ((c & 0xF8) == 0xF0)
                extra = 3, code = c & 0x07;
            else
                return false;
        }
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Reads a quoted text at `pos`, undoing the escapes; false with `error` set on a fault.
bool read_text(const std::string& line, size_t& pos, std::string& text, std::string& error) {
    if (pos >= line.size() || line[pos] != '"') {
        error = "expected a text in double quotes";
        return false;
    }
    ++pos;
    text.clear();
    while (pos < line.size() && line[pos] != '"') {
        char c = line[pos++];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            error = "raw control character in a text (write \\n for a line feed)";
            return false;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (pos >= line.size()) break;
        char e = line[pos++];
        if (e == 'n')
            text += '\n';
        else if (e == '"' || e == '\\')
            text += e;
        else {
            error = std::string("unknown escape \\") + e;
            return false;
        }
    }
    if (pos >= line.size()) {
        error = "text without its closing double quote";
        return false;
    }
    ++pos;
    if (!valid_utf8(text)) {
        error = "text is not valid UTF-8";
        return false;
    }
    return true;
}

void skip_spaces(const std::string& line, size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
}

bool expect_bar(const std::string& line, size_t& pos, std::string& error) {
    skip_spaces(line, pos);
    if (pos >= line.size() || line[pos] != '|') {
        error = "expected '|' between the columns";
        return false;
    }
    ++pos;
    skip_spaces(line, pos);
    return true;
}

std::string cpp_literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: kelvane-msggen messages.txt table.cpp names.h count\n";
        return 2;
    }
    const std::string input = argv[1];
    const int count = std::atoi(argv[4]);
    std::ifstream in(input);
    if (!in) {
        std::cerr << input << ": cannot open\n";
        return 1;
    }
    std::vector<Entry> entries;
    std::set<std::string> names;
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        size_t pos = 0;
        skip_spaces(line, pos);
        if (pos == line.size() || line[pos] == '#') continue;
        std::string error;
        size_t digits = pos;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') ++pos;
        Entry entry;
        if (pos == digits)
            error = "expected a message number";
        else if (std::stoi(line.substr(digits, pos - digits)) != int(entries.size()))
            error = "expected message number " + std::to_string(entries.size());
        else {
            skip_spaces(line, pos);
            if (pos < line.size() && line[pos] != '|' && !read_name(line, pos, entry.name))
                error = "a message name is written in lower case: letters, digits and '_'";
            else if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '|')
                error = "a message name is written in lower case: letters, digits and '_'";
            else if (expect_bar(line, pos, error) && read_text(line, pos, entry.french, error) &&
                     expect_bar(line, pos, error) && read_text(line, pos, entry.english, error)) {
                skip_spaces(line, pos);
                if (pos != line.size())
                    error = "unexpected text after the English column";
                else if (entry.name.empty() && !(entry.french.empty() && entry.english.empty()))
                    error = "a message with a text needs a name after its number";
                else if (!entry.name.empty() && !names.insert(entry.name).second)
                    error = "the name " + entry.name + " is given twice";
            }
        }
        if (error.empty() && int(entries.size()) >= count)
            error = "more than " + std::to_string(count) + " messages";
        if (!error.empty()) {
            std::cerr << input << ":" << line_number << ": " << error << "\n";
            return 1;
        }
        entries.push_back(entry);
    }
    if (int(entries.size()) != count) {
        std::cerr << input << ": " << entries.size() << " messages, expected " << count << "\n";
        return 1;
    }

    std::ostringstream out;
    out << "// Generated from data/messages/messages.txt by kelvane-msggen: do not edit.\n"
        << "#include \"data/messages/message_table.h\"\n\n"
        << "extern const MessageTable builtin_message_table = {{\n";
    for (size_t i = 0; i < entries.size(); ++i)
        out << "    /* " << i << " */ {" << cpp_literal(entries[i].french) << ", "
            << cpp_literal(entries[i].english) << "},\n";
    out << "}};\n";

    std::ostringstream header;
    header << "// Generated from data/messages/messages.txt by kelvane-msggen: do not edit.\n"
           << "// Every message that has a text, by name; its value is its number in the table.\n"
           << "#pragma once\n\n"
           << "enum class Message : int {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].name.empty()) header << "    " << entries[i].name << " = " << i << ",\n";
    header << "};\n\n"
           << "constexpr int message_count = " << count << ";\n\n"
           << "constexpr int message_number(Message m) {\n"
           << "    return static_cast<int>(m);\n"
           << "}\n";
    return write_file(argv[2], out.str()) && write_file(argv[3], header.str()) ? 0 : 1;
}
