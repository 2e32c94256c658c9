// The terminal program: the link run over the console backend, and nothing of the desktop.

#include "app/console_front_end.h"
#include "jobs/system.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return RunConsole(System().ProgramArguments(argc, argv));
}
