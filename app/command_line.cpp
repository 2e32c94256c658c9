/*
 * Turns the words of a command line into a TCommandLine and builds the option lines of the usage,
 * both from one constant table. ParseCommandLine reduces the program to a one-bit mask, looks each
 * dashed word up among the rows that accept that mask, and sets the flag the row points to.
 * OptionLines tests the same mask against a second column, so an option can be accepted without
 * being listed. Nothing is printed here; a wrong word comes back as text in Problem.
 */
#include "app/command_line.h"

#include <cstdint>

namespace {

// Each program is one bit, so a table row holds a set of them and membership is a single AND:
// TerminalRuns is 1 | 2 = 3, AllPrograms is 7.
enum TPrograms : std::uint8_t {
    ConsoleProgram = 1,
    DesktopProgram = 2,
    WindowsProgram = 4,
    TerminalRuns = ConsoleProgram | DesktopProgram,
    AllPrograms = TerminalRuns | WindowsProgram,
};

struct TOption {
    const char* Name;
    const char* Alias; // nullptr: none
    bool TCommandLine::*Flag;
    std::uint8_t Takes; // the programs that accept it
    std::uint8_t Shows; // the programs whose usage lists it
    const char* Help;   // its lines in the usage, after the name's column
};

// As wide as the 15 columns that OptionLine pads a name to; change both together or the further
// help lines lose their alignment.
constexpr const char* Indent = "               ";

// In the order of the usage. --console is taken by the terminal program too, since the desktop
// program hands its whole command line over to the terminal run.
constexpr TOption Options[] = {
    {"--console", nullptr, &TCommandLine::Console, TerminalRuns, DesktopProgram,
     "run in the terminal instead of the window; without CHART.IIF,\n"
     "the terminal asks for the chart at a prompt\n"},
    {"--check", nullptr, &TCommandLine::Check, TerminalRuns, TerminalRuns,
     "only check CHART.IIF and the GLXFER.DAT beside it, as the link\n"
     "would read them, changing nothing: every problem is listed as\n"
     "PATH:LINE: error: TEXT (the link would fail) or\n"
     "PATH:LINE: warning: TEXT (it would not), then a summary line\n"},
    {"--reopen", nullptr, &TCommandLine::Reopen, TerminalRuns, TerminalRuns,
     "make the GLXFER.DAT beside CHART.IIF wait to be linked again, as\n"
     "the last link found it: its record count is put back, but only\n"
     "while GLXFER.DAT is consumed and holds byte for byte the records\n"
     "that link read (ferrox-history/ferrox.log tells which); asks first\n"},
    {"--yes", nullptr, &TCommandLine::Yes, TerminalRuns, TerminalRuns,
     "with --reopen, reopen without asking\n"},
    {"--help", "-h", &TCommandLine::Help, AllPrograms, AllPrograms, "show this help and exit\n"},
    {"--version", nullptr, &TCommandLine::Version, AllPrograms, AllPrograms,
     "show the version and exit\n"},
};

std::uint8_t MaskOf(TConsoleProgram program) {
    switch (program) {
    case TConsoleProgram::Console:
        return ConsoleProgram;
    case TConsoleProgram::Desktop:
        return DesktopProgram;
    case TConsoleProgram::WindowsDesktop:
        break;
    }
    return WindowsProgram;
}

// An option the program does not take is not found, just like a misspelt one: --check has Takes 3,
// and 3 & 4 is 0 for the Windows program.
const TOption* OptionNamed(const std::string& arg, std::uint8_t program) {
    for (const TOption& option : Options) {
        if ((option.Takes & program) != 0 &&
            (arg == option.Name || (option.Alias != nullptr && arg == option.Alias))) {
            return &option;
        }
    }
    return nullptr;
}

// "  --name       " and the help's first line, each further line under it.
std::string OptionLine(const std::string& name, const char* help) {
    std::string text = "  " + name;
    // "  --check" is 9 characters and gets 6 spaces; a name that reaches column 15 still gets one,
    // and the test keeps the unsigned subtraction from wrapping.
    text.append(text.size() < 15 ? 15 - text.size() : 1, ' ');
    for (const char* line = help; *line != '\0';) {
        const char* end = line;
        while (*end != '\n' && *end != '\0') {
            ++end;
        }
        if (line != help) {
            text += Indent;
        }
        text.append(line, end);
        text += '\n';
        // Stepping past the line feed puts line on the terminating null after the last line, so a
        // help text that ends in a line feed adds no blank line.
        line = *end == '\n' ? end + 1 : end;
    }
    return text;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args, TConsoleProgram program) {
    const std::uint8_t mask = MaskOf(program);
    TCommandLine parsed;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // Only the first "--" is swallowed; after it a word such as "-x.iif", or another "--", is
        // taken as the chart. A lone "-" and an empty word count as charts too.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            parsed.AnyOption = true;
            if (const TOption* option = OptionNamed(arg, mask)) {
                parsed.*(option->Flag) = true;
            } else {
                // Scanning goes on, so of several problems the last one is reported.
                parsed.Problem = "unknown option " + arg;
            }
        } else if (parsed.ChartPath) {
            parsed.Problem = "only one chart file can be given";
        } else {
            parsed.ChartPath = arg;
        }
    }
    return parsed;
}

std::string OptionLines(TConsoleProgram program) {
    const std::uint8_t mask = MaskOf(program);
    std::string text = OptionLine("CHART.IIF", program == TConsoleProgram::Console
                                                   ? "the chart to link; without it, ask for it "
                                                     "at a prompt\n"
                                                   : "the file dialog starts at this chart, for "
                                                     "the user to open\n");
    for (const TOption& option : Options) {
        if ((option.Shows & mask) != 0) {
            text += OptionLine(option.Name, option.Help);
        }
    }
    return text;
}
