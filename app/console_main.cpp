// The terminal program: the link run over the console backend, and nothing of the desktop.

#include "app/console_front_end.h"

int main(int argc, char** argv) {
    return ConsoleMain(argc, argv);
}
