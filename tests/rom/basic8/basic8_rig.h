// The 8 KB configuration with its built-in BASIC: the monitor's bench (tests/monitor) with the
// 8 KB image mapped at $C000. Keys are typed at the monitor's key wait, which is where the BASIC
// waits for them too; `output` keeps every code sent to the terminal, so that a command's
// answer can be read even after it has scrolled away.
#pragma once

#include "rom/basic8/basic8_rom.h"
#include "tests/rom/monitor/monitor_rig.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

struct Basic8Rig : MonitorRig {
    explicit Basic8Rig(int ram_option = 0)
        : MonitorRig(ram_option, {builtin_basic8, builtin_basic8 + sizeof builtin_basic8}) {}

    // The monitor's B: what the BASIC's cold start shows after clearing the screen, up to its
    // first prompt.
    std::string start() {
        std::string a = command("B");
        if (!a.empty() && a[0] == '\f') a.erase(0, 1);
        return a;
    }

    // Types each line with Return (program lines or commands) and gives what they answered.
    std::string enter(std::string_view lines) {
        std::string answers;
        std::istringstream in{std::string(lines)};
        for (std::string l; std::getline(in, l);) answers += command(l);
        return answers;
    }

    // The answer of a command without the READY prompt that ends it, and without the space
    // PRINT leaves after a number at the end of a line.
    std::string answer(std::string_view text) {
        std::string a;
        std::istringstream in(command(text));
        for (std::string l; std::getline(in, l);) {
            while (!l.empty() && l.back() == ' ') l.pop_back();
            a += l + "\n";
        }
        const std::string ready = "READY\n";
        if (a.size() >= ready.size() &&
            a.compare(a.size() - ready.size(), ready.size(), ready) == 0)
            a.erase(a.size() - ready.size());
        return a;
    }

    // The 16 screen lines, trailing spaces dropped.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        ScreenText s = screen();
        for (int i = 0; i < ::screen_lines; ++i) out.push_back(screen_line(s, i));
        return out;
    }
};
