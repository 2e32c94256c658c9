/*
 * Runs a program as a forked child whose standard streams are files in a temporary folder. The
 * constructor writes the input file, gathers the settings and forks; RunChild prepares the new
 * process and turns it into the program. Wait and WaitFor reap the child and give its status to
 * Collect, which reads the output files and fills Result. Once Result is set, the child is neither
 * waited for nor signalled again.
 */
#include "tests/support/child_process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Leaves only by becoming the program or through _exit, which skips the exit handlers and
// unwritten stream buffers copied from the test. Status 126 means the preparation failed, 127 that
// the program could not be run.
[[noreturn]] void RunChild(const TChildRun& run, const std::vector<std::string>& environment,
                           const TTempDir& io) {
    const int in = ::open(io.File("in").c_str(), O_RDONLY);
    const int out = ::open(io.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(io.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0) {
        ::_exit(126);
    }
    if (!run.WorkingDirectory.empty() && ::chdir(run.WorkingDirectory.c_str()) != 0) {
        ::_exit(126);
    }
    // Ignored signals stay ignored across execve, so the setting reaches the program.
    if (run.FileSizeLimit) {
        // Writing past the limit then fails with EFBIG instead of killing the program.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(*run.FileSizeLimit),
                           static_cast<rlim_t>(*run.FileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Split at the first equals sign only: "A=b=c" sets A to "b=c".
    for (const std::string& setting : environment) {
        const auto equals = setting.find('=');
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    for (const std::string& arg : run.Args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
}

} // namespace

TChildProcess::TChildProcess(const TChildRun& run) {
    Io.Write("in", run.Input);
    const std::vector<std::string> environment = EnvironmentOf(run);
    Child = ::fork();
    if (Child == 0) {
        RunChild(run, environment, Io);
    }
}

TChildProcess::~TChildProcess() {
    // Killing alone would leave a zombie, so the child is also reaped.
    if (Child > 0 && !Result) {
        ::kill(Child, SIGKILL);
        Wait();
    }
}

void TChildProcess::Signal(int signal) {
    if (Child > 0 && !Result) {
        ::kill(Child, signal);
    }
}

TProgramResult TChildProcess::Wait() {
    // A waitpid interrupted by a signal is simply tried again.
    while (Child > 0 && !Result) {
        int status = 0;
        if (::waitpid(Child, &status, 0) == Child) {
            Collect(status);
        }
    }
    return Result.value_or(TProgramResult{});
}

// The child is polled before the deadline is looked at, so even a limit of zero collects one that
// has already ended.
std::optional<TProgramResult> TChildProcess::WaitFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Child > 0 && !Result) {
        int status = 0;
        const pid_t ended = ::waitpid(Child, &status, WNOHANG);
        if (ended == Child) {
            Collect(status);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return Result;
}

TProgramResult TChildProcess::Collect(int status) {
    TProgramResult result;
    if (WIFEXITED(status)) {
        result.ExitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Signal = WTERMSIG(status);
    }
    result.Out = Io.Read("out");
    result.Err = Io.Read("err");
    Result = result;
    return result;
}

std::vector<std::string> FaultEnvironment(const std::string& library,
                                          std::vector<std::string> settings) {
    settings.push_back("LD_PRELOAD=" + library);
    // A sanitizer build wants its runtime first among the libraries; the fault library comes
    // first on purpose, so that it sees the program's calls before anything else.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Settings already there are kept: "a=1" becomes "a=1:verify_asan_link_order=0".
    settings.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                       (asan != nullptr && *asan != '\0' ? ":" : "") + "verify_asan_link_order=0");
    return settings;
}
