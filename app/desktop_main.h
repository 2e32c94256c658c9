#pragma once
// The desktop program: the link run in real windows, from the program entry to its status.

#include "platform/qt/qt_backend.h"

#include <string_view>

// Opens the desktop, runs WinMain's steps and gives back the exit status; without a display it
// says so in one line on stderr, pointing to the terminal program, and answers ExitUsage. A chart
// (a file or a folder, relative to the current directory) is where the file dialog starts.
int RunDesktop(int& argc, char** argv, TDesktopOptions options = {}, std::string_view chart = {});
