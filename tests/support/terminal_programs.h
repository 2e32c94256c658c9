#pragma once
// The programs that take a terminal run, as a test starts them: the terminal program, and the
// desktop program with --console where the build has it. Defined by the test's build
// (FERROX_CONSOLE_BINARY, FERROX_DESKTOP_BINARY).

#include <string>
#include <vector>

// How each program is started for a terminal run, and the name it gives itself.
struct TTerminalProgram {
    std::vector<std::string> Command;
    std::string Name;
};

inline const TTerminalProgram ConsoleProgram{{FERROX_CONSOLE_BINARY}, "ferrox-console"};

inline std::vector<TTerminalProgram> TerminalPrograms() {
    std::vector<TTerminalProgram> programs{ConsoleProgram};
#ifdef FERROX_DESKTOP_BINARY
    programs.push_back({{FERROX_DESKTOP_BINARY, "--console"}, "ferrox"});
#endif
    return programs;
}
