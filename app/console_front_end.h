#pragma once
// The terminal program: the same link run as on the desktop, over the terminal backend.

#include "app/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

inline constexpr int ExitCompleted = 0;
inline constexpr int ExitJobFailed = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitNothingToImport = 3;
// Of --check: problems found, but only ones that the link does not stop at.
inline constexpr int ExitWarningsOnly = 4;
// 5, an unexpected error, is ExitUnexpected (app/unexpected_error.h), which every program shares.

struct TConsoleStreams {
    std::FILE* In = stdin;
    std::FILE* Out = stdout;
    std::FILE* Err = stderr;
};

// The two programs that take the terminal run, the terminal program itself and the desktop
// program started with --console, differ only in the name they give and the usage they show
// (app/command_line.h). The Windows desktop program takes no terminal run; it only shows the
// usage of its own.

// args are the words after the program name; "--console" may be among them. Returns the exit
// status.
int RunConsole(const std::vector<std::string>& args, TConsoleStreams streams = {},
               TConsoleProgram program = TConsoleProgram::Console);

// The terminal program's main: the run on the system's arguments, where an exception that
// escapes ends the run with its line on stderr and ExitUnexpected (app/unexpected_error.h).
int ConsoleMain(int argc, char** argv);

// An argument that is no text (TProgramArguments::Unreadable) is wrong usage, told in one line
// that names it.
int UnreadableArgument(std::FILE* err, TConsoleProgram program, const std::string& shown);
std::string UnreadableArgumentText(const std::string& shown);
// The line of an unexpected error on stderr, for RunGuarded.
void TellOnStandardError(const std::string& line);

void PrintUsage(std::FILE* to, TConsoleProgram program);
// The text that PrintUsage prints, lines ended by a line feed.
std::string UsageText(TConsoleProgram program);
