#pragma once
// A terminal run inside the test's own process, its output kept from the test's: for a test that
// asks only what the run left on its disk and the status it ended with.

#include "app/console_front_end.h"
#include "system/system.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <string>
#include <vector>

inline int RunConsoleQuietly(const std::vector<std::string>& args) {
    std::FILE* out = TemporaryStream();
    std::FILE* err = TemporaryStream();
    const int status = RunConsole(args, {stdin, out, err});
    std::fclose(out);
    std::fclose(err);
    return status;
}

// A link of the chart over the given system.
inline int LinkOn(TSystem& system, const std::string& chart) {
    const TSystemOverride over(system);
    return RunConsoleQuietly({chart});
}
