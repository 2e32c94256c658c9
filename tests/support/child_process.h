#pragma once
// A program started as a child process that the test keeps hold of while it runs: to stop it, to
// kill it at a chosen moment, or to start a second one beside it. What it prints is collected
// when it ends.
//
//   TChildProcess first({.Args = {faults, chart}, .Environment = {"FERROX_FAULT=rename:1:stop"}});
//   first.WaitStopped();      // it stopped itself
//   ...
//   first.Continue();
//   const TProgramResult result = first.Wait();

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// What Signal is given to end a child at once. Windows has no signals: there Signal ends the
// child whatever it is given (TerminateProcess), and the result names the signal given.
#ifdef _WIN32
inline constexpr int KillSignal = 9;
#else
inline constexpr int KillSignal = SIGKILL;
#endif

struct TChildRun {
    std::vector<std::string> Args;        // Args[0] is the program
    std::vector<std::string> Environment; // NAME=VALUE settings added to the test's own
    std::string WorkingDirectory;         // empty: the test's own
    std::string Input{};                  // its standard input (not a terminal)
    // Limits the size of files the child may write, to make a real write failure.
    std::optional<long> FileSizeLimit{};
};

class TChildProcess {
public:
    explicit TChildProcess(const TChildRun& run);
    ~TChildProcess(); // a child still running is killed and reaped
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return Child; }
    bool Started() const { return Child > 0; }
    void Signal(int signal);
    // Waits until the child has stopped at a fault that says so (tests/faults/faults.h), the same
    // on every system; false when it ended instead.
    bool WaitStopped();
    // Waits until a child stopped by the fault program has taken a signal sent to it; false when
    // that did not come within a few seconds.
    bool WaitInterruptionNoted();
    // Lets a stopped child go on.
    void Continue();
    // Waits for the end of the child.
    TProgramResult Wait();
    // Waits at most the time given; nothing when the child is still running then.
    std::optional<TProgramResult> WaitFor(std::chrono::milliseconds limit);
    bool Ended() const { return Result.has_value(); }

private:
    bool AwaitMarker(const std::string& name, std::optional<int> limit);
    TProgramResult Collect(int status);
    // The run's settings, and where the child makes its stop.
    std::vector<std::string> EnvironmentOf(const TChildRun& run) const;

    TTempDir Io;
    pid_t Child = -1;
#ifdef _WIN32
    std::intptr_t Process = 0; // the child's process handle
#endif
    std::optional<TProgramResult> Result;
};

// The environment that loads the fault library into a child, with the settings of
// tests/faults/faults.h: FaultEnvironment(FERROX_FAULTS_LIBRARY, {"FERROX_FAULT=write:3"}).
std::vector<std::string> FaultEnvironment(const std::string& library,
                                          std::vector<std::string> settings);
