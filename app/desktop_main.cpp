#include "app/desktop_main.h"

#include "app/console_front_end.h"
#include "app/link_app.h"
#include "jobs/system.h"
#include "resources/program_resources.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The chart as a full path; a folder ends with a separator, so that it is shown without a name.
std::string StartingPoint(std::string_view chart) {
    if (chart.empty()) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path given(chart);
    std::string path = std::filesystem::absolute(given, error).string();
    if (error) {
        path = std::string(chart);
    }
    if (std::filesystem::is_directory(given, error) && !path.ends_with('/')) {
        path += '/';
    }
    return path;
}

} // namespace

int RunDesktop(int& argc, char** argv, TDesktopOptions options, std::string_view chart) {
    std::string why;
    if (!DesktopDisplayAvailable(&why)) {
        std::fprintf(stderr,
                     "ferrox: cannot open the desktop: %s; run 'ferrox --console CHART.IIF' in "
                     "a terminal instead.\n",
                     why.c_str());
        return ExitUsage;
    }
    std::unique_ptr<TBackend> desktop = MakeDesktopBackend(argc, argv, options);
    // Noted as a terminal's closing would be; the run then ends without a further box.
    OnStopRequest(*desktop, [] { System().NoteInterruption(SIGHUP); });
    RegisterProgramResources();
    TBackend* previous = SetBackend(desktop.get());
    const int status = WinMain(nullptr, nullptr, StartingPoint(chart), SW_SHOWNORMAL);
    SetBackend(previous);
    return status;
}
