// The desktop program's entry: the terminal run with --console (or --help, --version), exactly as
// the terminal program gives it, the desktop otherwise. Any other option, or more than one chart,
// is the terminal front end's usage error, so it is told on stderr before any window opens. An
// exception that escapes either ends the program with its line on stderr (app/unexpected_error.h).

#include "app/console_front_end.h"
#include "app/desktop_main.h"
#include "app/unexpected_error.h"
#include "system/system.h"

#include <string>
#include <vector>

namespace {

int Run(int& argc, char** argv) {
    const TProgramArguments given = System().ProgramArguments(argc, argv);
    if (!given.Unreadable.empty()) {
        return UnreadableArgument(stderr, TConsoleProgram::Desktop, given.Unreadable);
    }
    const TCommandLine parsed = ParseCommandLine(given.Words, TConsoleProgram::Desktop);
    if (parsed.AnyOption || !parsed.Problem.empty()) {
        return RunConsole(given.Words, {}, TConsoleProgram::Desktop);
    }
    // A file manager's "Open with" hands over the chart this way.
    return RunDesktop(argc, argv, {}, parsed.ChartPath.value_or(""));
}

} // namespace

int main(int argc, char** argv) {
    return RunGuarded([&argc, argv] { return Run(argc, argv); }, TellOnStandardError);
}
