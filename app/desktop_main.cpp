#include "app/desktop_main.h"

#include "app/console_front_end.h"
#include "app/link_app.h"
#include "app/starting_point.h"
#include "jobs/system.h"
#include "resources/program_resources.h"

#include <csignal>
#include <cstdio>
#include <string>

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
    desktop->OnStopRequest([] { System().NoteInterruption(SIGHUP); });
    RegisterProgramResources();
    TBackend* previous = SetBackend(desktop.get());
    const int status = WinMain(nullptr, nullptr, DialogStartingPoint(chart), SW_SHOWNORMAL);
    SetBackend(previous);
    return status;
}
