// The desktop program driven through one whole link without a person, for the benchmark: the
// About box, the file dialog (the chart's path typed in) and the notice are answered the way a
// user would answer them, through the real dialogs, so the figure holds the cost of the windows.

#include "app/desktop_main.h"
#include "tests/support/desktop_driver.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ferrox_bench_desktop CHART.IIF\n");
        return 2;
    }
    TDesktopDriver user;
    user.PressOk();
    user.ChooseFile(argv[1]);
    user.PressOk();
    const int status = RunDesktop(DesktopArgc(), DesktopArgv());
    // A box that the script did not expect means the run did not go as a good link goes.
    return status != 0 ? status : (user.Unexpected() != 0 ? 1 : 0);
}
