#include "tests/support/run_program.h"

#include "tests/support/temp_dir.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void RunChild(const TProgramRun& run, const TTempDir& io) {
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
    if (run.FileSizeLimit) {
        // Writing past the limit then fails with EFBIG instead of killing the program.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(*run.FileSizeLimit),
                           static_cast<rlim_t>(*run.FileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const std::string& arg : run.Args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

} // namespace

TProgramResult RunProgram(const TProgramRun& run) {
    TTempDir io;
    io.Write("in", run.Input);
    TProgramResult result;
    const pid_t child = ::fork();
    if (child == 0) {
        RunChild(run, io);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return result;
    }
    if (WIFEXITED(status)) {
        result.ExitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Signal = WTERMSIG(status);
    }
    result.Out = io.Read("out");
    result.Err = io.Read("err");
    return result;
}
