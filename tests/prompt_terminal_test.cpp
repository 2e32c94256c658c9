// The prompt of the real terminal program at a pseudo-terminal, where it edits the line: paths
// as file managers and shells paste them, the home folder, Tab completion, Ctrl+D and Ctrl+C.

#include "tests/support/link_invariants.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

const std::string Ferrox = FERROX_CONSOLE_BINARY;
constexpr std::string_view Prompt = "Open Chart of Accounts (*.iif): ";

struct TTerminalRun {
    int ExitStatus = -1;
    std::string Screen; // all the program wrote to the terminal
    bool NoTerminal = false;
};

// Reads what the terminal shows until it contains text (or, with text empty, until the program
// lets go of the terminal); false when that did not come within a few seconds.
bool ReadUntil(int master, std::string& screen, std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.empty() || screen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char bytes[4096];
        const ssize_t got = ::read(master, bytes, sizeof bytes);
        if (got <= 0) {
            return text.empty();
        }
        screen.append(bytes, static_cast<std::size_t>(got));
    }
    return true;
}

// The line editor takes the terminal out of line mode just after the prompt shows; keys typed
// before that would be echoed by the terminal itself, as a fast typist's would.
void WaitForLineEditing(int master) {
#ifdef FERROX_LIBEDIT
    for (int tries = 0; tries < 2000; ++tries) {
        termios modes{};
        if (::tcgetattr(master, &modes) != 0 || (modes.c_lflag & ICANON) == 0) {
            return;
        }
        ::usleep(1000);
    }
#else
    static_cast<void>(master);
#endif
}

// Starts the program without a chart at a terminal of 80 columns, with HOME in home, types keys
// once the prompt shows, and waits for its end.
TTerminalRun TypeAtPrompt(const std::string& keys, const std::string& home) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TERM", "xterm", 1);
        ::execl(Ferrox.c_str(), Ferrox.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    TTerminalRun run;
    if (child < 0) {
        run.NoTerminal = true;
        return run;
    }
    if (ReadUntil(master, run.Screen, Prompt)) {
        WaitForLineEditing(master);
        // A completion is typed ahead of nothing: the keys after a Tab come once it is shown.
        for (std::size_t from = 0; from < keys.size();) {
            const std::size_t tab = keys.find('\t', from);
            const std::size_t end = tab == std::string::npos ? keys.size() : tab + 1;
            const ssize_t put = ::write(master, keys.data() + from, end - from);
            EXPECT_EQ(put, static_cast<ssize_t>(end - from));
            if (tab != std::string::npos) {
                ::usleep(300'000);
            }
            from = end;
        }
        ReadUntil(master, run.Screen, {});
    } else {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct TCase {
    const char* Name;
    std::string Keys; // "DIR" stands for the chart's directory
    int ExitStatus;
    bool Linked;
    bool NeedsLineEditing = false; // Tab and the arrow keys come from libedit
};

// Cases are named by their row, in test names and in failure messages alike.
void PrintTo(const TCase& c, std::ostream* out) {
    *out << c.Name;
}

class PromptAtTerminal : public ::testing::TestWithParam<TCase> {};

TEST_P(PromptAtTerminal, TakesThePathAsPasted) {
    const TCase& c = GetParam();
#ifndef FERROX_LIBEDIT
    if (c.NeedsLineEditing) {
        GTEST_SKIP() << "built without libedit: the prompt reads plain lines";
    }
#endif
    const TTempDir home;
    const std::string dir = home.File("my books");
    std::filesystem::create_directory(dir);
    const std::string chart = dir + "/CHART.IIF";
    // A link directory whose name has a blank in it, as a file manager's names often do.
    TTempDir scratch;
    LayLink(scratch);
    for (const char* name : {"CHART.IIF", "GLXFER.DAT"}) {
        std::filesystem::copy_file(scratch.File(name), dir + "/" + name);
    }
    std::string keys = c.Keys;
    for (const auto& [name, path] : {std::pair{"DIR", dir}, {"HOME", home.Path()}}) {
        for (std::size_t at = keys.find(name); at != std::string::npos; at = keys.find(name)) {
            keys.replace(at, std::string_view(name).size(), path);
        }
    }
    const TTerminalRun run = TypeAtPrompt(keys, home.Path());
    if (run.NoTerminal) {
        GTEST_SKIP() << "no pseudo-terminal can be opened here (is /dev/pts mounted?)";
    }
    SCOPED_TRACE(run.Screen);
    EXPECT_EQ(run.ExitStatus, c.ExitStatus);
    EXPECT_EQ(std::filesystem::exists(dir + "/GLCOAT.DAT"), c.Linked);
    EXPECT_EQ(std::filesystem::exists(dir + "/GLXFER.IIF"), c.Linked);
    EXPECT_THAT(run.Screen, ::testing::Not(::testing::HasSubstr("^[[")));
    if (c.Linked) {
        EXPECT_THAT(run.Screen, ::testing::HasSubstr("Use IMPORT to retrieve the data in " + dir +
                                                     "/GLXFER.IIF"));
    } else {
        // The shell's prompt comes back on a line of its own.
        const std::size_t prompt = run.Screen.rfind(Prompt);
        ASSERT_NE(prompt, std::string::npos);
        EXPECT_THAT(run.Screen.substr(prompt + Prompt.size()), ::testing::HasSubstr("\n"));
    }
}

const TCase Cases[] = {
    {"SingleQuoted", "'DIR/CHART.IIF'\r", 0, true},
    {"DoubleQuotedWithBlanksAround", "  \"DIR/CHART.IIF\"  \r", 0, true},
    {"Plain", "DIR/CHART.IIF\r", 0, true},
    {"EscapedBlanks", "HOME/my\\ books/CHART.IIF\r", 0, true},
    {"HomeFolder", "~/my\\ books/CHART.IIF \r", 0, true},
    // Tab completes the unique name; the arrow keys move in the line instead of printing.
    {"TabCompletion", "HOME/my\\ books/CHA\t\r", 0, true, true},
    {"EditedWithTheArrowKeys", "DIR/CHART.IF\x1b[D\x1b[DI\r", 0, true, true},
    {"CtrlDCancels", "\x04", 0, false},
    {"CtrlCStops", "\x03", 130, false},
};

INSTANTIATE_TEST_SUITE_P(Table, PromptAtTerminal, ::testing::ValuesIn(Cases),
                         [](const auto& param) { return std::string(param.param.Name); });

} // namespace
