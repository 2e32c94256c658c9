// The terminal program: the link run over the console backend, and nothing of the desktop.

#include "app/console_front_end.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return RunConsole(std::vector<std::string>(argv + 1, argv + argc));
}
