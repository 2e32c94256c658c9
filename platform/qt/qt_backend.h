#pragma once
// The desktop backend of the window system, made without showing Qt to its callers.

#include "platform/backend.h"

#include <memory>
#include <optional>
#include <string>

struct TDesktopOptions {
    // A screen size to report instead of the primary screen's (tests of placement).
    std::optional<TSize> ScreenSize;
};

// Whether a desktop can be opened at all; false with the reason in *why.
bool DesktopDisplayAvailable(std::string* why);

// Starts the toolkit's application object the first time; it then lives as long as the process.
void StartDesktopToolkit(int& argc, char** argv);

// Makes the desktop backend (and, the first time, the toolkit's application object, which then
// lives as long as the process). argc and argv must outlive the process's use of the toolkit.
std::unique_ptr<TBackend> MakeDesktopBackend(int& argc, char** argv, TDesktopOptions options);
