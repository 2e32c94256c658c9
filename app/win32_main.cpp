// The Windows desktop program: the link run in the system's windows, from the program entry to
// its status. The arguments come from the system's own command line (UTF-16, read as UTF-8 by
// the system seam). A chart (a file or a folder, relative to the working directory) is where
// the file dialog starts; an option other than --help and --version, or a second chart, is a
// usage error, told in a box before any window opens. An exception that escapes the run is told
// in a box of the system's own, which needs nothing of the window layer that it may have left
// midway, and ends the program with ExitUnexpected (app/unexpected_error.h).

#include "ferrox_version.h"

#include "app/console_front_end.h"
#include "app/link_app.h"
#include "app/unexpected_error.h"
#include "platform/backend.h"
#include "platform/win32/native_windows.h"
#include "platform/win32/win32_backend.h"
#include "platform/windows_api.h"
#include "system/system.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* ProgramCaption = "ferrox";

TCommandLine ParseArgs(const TProgramArguments& given) {
    if (!given.Unreadable.empty()) {
        TCommandLine parsed;
        parsed.Problem = UnreadableArgumentText(given.Unreadable);
        return parsed;
    }
    return ParseCommandLine(given.Words, TConsoleProgram::WindowsDesktop);
}

// The usage text is laid out for an 80-column terminal; a box wraps its lines itself. So the
// lines of a paragraph become one, each option stays on a line of its own, and lines break with
// CR LF. The usage line itself stands alone.
std::string BoxText(const std::string& text) {
    std::string box;
    std::size_t start = 0;
    bool joinable = false;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) {
            box += "\r\n\r\n";
            joinable = false;
            continue;
        }
        const bool option = indent == 2;
        if (option) {
            const std::size_t gap = line.find("  ", indent);
            const std::size_t next =
                gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
            if (next != std::string::npos) {
                line = line.substr(0, gap) + "  " + line.substr(next);
            }
        }
        if (!box.empty() && !box.ends_with("\n")) {
            box += joinable && !option ? " " : "\r\n";
        }
        box += option ? line : line.substr(indent);
        joinable = !line.starts_with("Usage:");
    }
    return box;
}

int Run(int argc, char** argv) {
    const TCommandLine parsed = ParseArgs(System().ProgramArguments(argc, argv));
    TWin32Backend desktop;
    TBackend* previous = SetBackend(&desktop);
    int status = 0;
    if (!parsed.Problem.empty()) {
        MessageBox(nullptr,
                   BoxText("ferrox: " + parsed.Problem + "\n\n" +
                           UsageText(TConsoleProgram::WindowsDesktop)),
                   ProgramCaption, MB_ICONSTOP);
        status = ExitUsage;
    } else if (parsed.Help) {
        MessageBox(nullptr, BoxText(UsageText(TConsoleProgram::WindowsDesktop)), ProgramCaption,
                   MB_ICONINFORMATION);
    } else if (parsed.Version) {
        MessageBox(nullptr, std::string("ferrox ") + FERROX_VERSION, ProgramCaption,
                   MB_ICONINFORMATION);
    } else {
        status = RunLinkOnDesktop(desktop, parsed.ChartPath.value_or(""));
    }
    SetBackend(previous);
    return status;
}

void TellInABox(const std::string& line) {
    win32native::ShowNativeBox(nullptr, line, ProgramCaption, MB_ICONSTOP);
}

} // namespace

int main(int argc, char** argv) {
    return RunGuarded([argc, argv] { return Run(argc, argv); }, TellInABox);
}
