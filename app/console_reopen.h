#pragma once
// --reopen: the terminal's way to make the transfer of the last link wait again (see
// jobs/link_reopen.h), asked for at the terminal or confirmed by --yes.

#include "app/console_front_end.h"

#include <string>

// chart is the absolute path of a chart in an existing directory. Returns the exit status:
// ExitCompleted when reopened or when the user said no, ExitJobFailed when refused or failed.
int RunReopen(const std::string& chart, bool confirmed, const TConsoleStreams& streams,
              const char* programName);
