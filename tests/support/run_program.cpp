/*
 * Starts a child process from the run's settings and awaits its result.
 */
#include "tests/support/run_program.h"

#include "tests/support/child_process.h"

TProgramResult RunProgram(const TProgramRun& run) {
    TChildProcess child({run.Args, {}, run.WorkingDirectory, run.Input, run.FileSizeLimit});
    return child.Wait();
}
