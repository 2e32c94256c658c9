/*
 * Runs the link in real windows once a display is found, and otherwise points to the terminal run.
 */
#include "app/desktop_main.h"

#include "app/console_front_end.h"
#include "app/link_app.h"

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
    TBackend* previous = SetBackend(desktop.get());
    const int status = RunLinkOnDesktop(*desktop, chart);
    // Put back before desktop is destroyed at the return, so the installed pointer does not
    // outlive its backend.
    SetBackend(previous);
    return status;
}
