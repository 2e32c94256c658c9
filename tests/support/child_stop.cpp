// How a child stops at a fault and goes on, the same on every system: it makes a marker file that
// the test removes to let it go on (tests/faults/faults.h). Windows has no SIGSTOP, and a marker
// also lets a stop be told from the end of the child without the system's help.

#include "tests/faults/faults.h"
#include "tests/support/child_process.h"
#include "tests/support/utf8_path.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

constexpr const char* StopMarker = "stopped";

} // namespace

std::vector<std::string> TChildProcess::EnvironmentOf(const TChildRun& run) const {
    std::vector<std::string> environment = run.Environment;
    environment.push_back(std::string(FaultStoppedVariable) + "=" + Io.File(StopMarker));
    return environment;
}

// Waits until the child has made the marker (at most limit polls, or for ever when it has none);
// false when the child ended first.
bool TChildProcess::AwaitMarker(const std::string& name, std::optional<int> limit) {
    for (int waited = 0; !Io.Exists(name) && (!limit || waited < *limit); ++waited) {
        if (!Started() || WaitFor(std::chrono::milliseconds(1))) {
            return false;
        }
    }
    return Io.Exists(name);
}

bool TChildProcess::WaitStopped() {
    return AwaitMarker(StopMarker, std::nullopt);
}

bool TChildProcess::WaitInterruptionNoted() {
    return AwaitMarker(std::string(StopMarker) + ".noted", 5000);
}

// The child may still hold the marker it has only just made, and Windows removes no file that is
// open: the removal is tried again until the marker is gone, or the child would wait for ever.
void TChildProcess::Continue() {
    const std::filesystem::path marker = PathOfUtf8(Io.File(StopMarker));
    for (int tried = 0; tried < 10'000; ++tried) {
        std::error_code error;
        if (std::filesystem::remove(marker, error) || !error) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
