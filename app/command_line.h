#pragma once
// The command line of every program, from one table of options: which program takes each one,
// which shows it in its usage, and what the usage says of it. The parser and the usage text both
// walk the table, so an option is added in one place.

#include <optional>
#include <string>
#include <vector>

// The programs: the terminal program, the desktop program (whose --console run is the terminal
// program's), and the Windows desktop program, which takes no terminal run.
enum class TConsoleProgram { Console, Desktop, WindowsDesktop };

struct TCommandLine {
    bool Help = false;
    bool Version = false;
    bool Console = false;
    bool Check = false;
    bool Reopen = false;
    bool Yes = false;
    std::optional<std::string> ChartPath;
    std::string Problem; // a usage error, in one line
    // Whether any option was given at all: the desktop program then runs in the terminal.
    bool AnyOption = false;
};

// args are the words after the program name; "--" ends the options.
TCommandLine ParseCommandLine(const std::vector<std::string>& args, TConsoleProgram program);
// The lines of the usage that tell the chart and each option the program shows.
std::string OptionLines(TConsoleProgram program);
