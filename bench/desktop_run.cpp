// The desktop program driven through one whole link without a person, for the benchmark: the
// About box, the file dialog (the chart's path typed into its name field) and the notice are
// answered the way a user would answer them, through the toolkit's own dialogs, so the figure
// holds the cost of the windows. With --about it ends as soon as the About box is on the screen,
// which times the program's start-up.

#include "app/desktop_main.h"
#include "tests/support/desktop_driver.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    const bool aboutOnly = argc == 2 && std::string_view(argv[1]) == "--about";
    if (argc != 2) {
        std::fprintf(stderr, "usage: ferrox_bench_desktop CHART.IIF | --about\n");
        return 2;
    }
    TDesktopDriver user;
    if (aboutOnly) {
        // Nothing is chosen yet, so no file is touched; the toolkit's teardown is not start-up.
        user.Then([](QWidget*) { std::_Exit(0); });
    } else {
        user.PressOk();
        user.ChooseFile(argv[1]);
        user.PressOk();
    }
    const int status = RunDesktop(DesktopArgc(), DesktopArgv());
    // A box that the script did not expect means the run did not go as a good link goes.
    return status != 0 ? status : (user.Unexpected() != 0 ? 1 : 0);
}
