#pragma once
// The desktop program: the link run in real windows, from the program entry to its status.

#include "platform/qt/qt_backend.h"

// Opens the desktop, runs WinMain's steps and gives back the exit status; without a display it
// says so in one line on stderr, pointing to the terminal program, and answers ExitUsage.
int RunDesktop(int& argc, char** argv, TDesktopOptions options = {});
