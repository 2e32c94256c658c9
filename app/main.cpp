// The desktop program's entry: the terminal run with --console (or --help, --version), exactly as
// the terminal program gives it, the desktop otherwise.

#include "app/console_front_end.h"
#include "app/desktop_main.h"
#include "jobs/system.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args = System().ProgramArguments(argc, argv);
    for (const std::string& arg : args) {
        if (arg == "--console" || arg == "--help" || arg == "-h" || arg == "--version") {
            return RunConsole(args, {}, TConsoleProgram::Desktop);
        }
        if (arg == "--") {
            break;
        }
    }
    return RunDesktop(argc, argv);
}
