// Readable test fixtures kept in text files: a file's cases each start with a line
// "=== name", and their lines are split into parts by lines "--- part" (the lines before the
// first such line form the part ""). Lines before the first case are the file's head, free
// text. Trailing empty lines of every part are dropped.
#pragma once

#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

struct FixtureCase {
    std::string name;
    std::map<std::string, std::vector<std::string>> parts;

    const std::vector<std::string>& part(const std::string& p) const {
        static const std::vector<std::string> none;
        auto it = parts.find(p);
        return it == parts.end() ? none : it->second;
    }
    // The part's lines, each ended by a line feed.
    std::string text(const std::string& p) const {
        std::string out;
        for (const auto& l : part(p)) out += l + "\n";
        return out;
    }
};

// Test names and messages show a case by its name.
inline void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::vector<FixtureCase> load_fixture_cases(const std::string& path) {
    std::vector<FixtureCase> cases;
    std::ifstream in(path);
    std::string part;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("=== ", 0) == 0) {
            cases.push_back({line.substr(4), {}});
            part.clear();
        } else if (cases.empty()) {
            continue; // the file's head
        } else if (line.rfind("--- ", 0) == 0) {
            part = line.substr(4);
            cases.back().parts[part];
        } else {
            cases.back().parts[part].push_back(line);
        }
    }
    for (auto& c : cases)
        for (auto& [name, lines] : c.parts)
            while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return cases;
}
