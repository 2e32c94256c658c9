// The prompt of the real terminal program at a pseudo-terminal, where it edits the line: paths
// as file managers and shells paste them, the home folder, Tab completion as a shell's, Ctrl+D
// and Ctrl+C, the answers of earlier runs, and characters beyond ASCII whatever the locale.

#include "tests/support/link_invariants.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// Variables of the program's environment: set to a value, or unset without one.
using TEnvironment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Starts the program without a chart at a terminal of 80 columns, with HOME in home (and the
// history in it, unless env says otherwise), types keys once the prompt shows, and waits for its
// end.
TTerminalRun TypeAtPrompt(const std::string& keys, const std::string& home,
                          const TEnvironment& env = {}) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TERM", "xterm", 1);
        ::unsetenv("XDG_STATE_HOME");
        for (const auto& [name, value] : env) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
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
    // A run that linked nothing leaves no history.
    EXPECT_EQ(std::filesystem::exists(dir + "/ferrox-history"), c.Linked);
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
    // A folder gets its separator and no blank, so the name in it follows at once; Ctrl+D ends
    // the prompt should it ask again.
    {"TabOnAFolder", "HOME/my\\ boo\tCHART.IIF\r\x04", 0, true, true},
    {"TabOnAFolderInTheHomeFolder", "~/my\tCHART.IIF\r\x04", 0, true, true},
    // A folder, or a file that is not there, is asked for again.
    {"AFolderIsAskedForAgain", "DIR\rDIR/CHRT.IIF\rDIR/CHART.IIF\r", 0, true},
    {"EditedWithTheArrowKeys", "DIR/CHART.IF\x1b[D\x1b[DI\r", 0, true, true},
    {"CtrlDCancels", "\x04", 0, false},
    {"CtrlCStops", "\x03", 130, false},
};

INSTANTIATE_TEST_SUITE_P(Table, PromptAtTerminal, ::testing::ValuesIn(Cases),
                         [](const auto& param) { return std::string(param.param.Name); });

// A link directory of a balanced transfer, waiting, in a folder of the home folder.
std::string LayBooks(const TTempDir& home, const std::string& folder) {
    const std::string dir = home.File(folder);
    std::filesystem::create_directories(dir);
    WriteWholeFile(dir + "/CHART.IIF", ChartFile({{"4000", "Sales"}}));
    WriteWholeFile(dir + "/GLXFER.DAT", TransferFile("000002", BalancedTransaction()));
    return dir;
}

bool Linked(const TTerminalRun& run, const std::string& dir) {
    return run.ExitStatus == 0 && run.Screen.find("Use IMPORT to retrieve the data in " + dir +
                                                  "/GLXFER.IIF") != std::string::npos;
}

#ifdef FERROX_LIBEDIT
// Up recalls the answer of the run before, from a history made on first use where
// XDG_STATE_HOME says.
TEST(PromptHistory, RecallsTheAnswersOfEarlierRuns) {
    const TTempDir home;
    const std::string dir = LayBooks(home, "books");
    const std::string state = home.File("state");
    const TEnvironment env{{"XDG_STATE_HOME", state}};
    const TTerminalRun first = TypeAtPrompt(dir + "/CHART.IIF\r", home.Path(), env);
    if (first.NoTerminal) {
        GTEST_SKIP() << "no pseudo-terminal can be opened here (is /dev/pts mounted?)";
    }
    ASSERT_TRUE(Linked(first, dir)) << first.Screen;
    EXPECT_EQ(ReadWholeFile(state + "/ferrox/history"), dir + "/CHART.IIF\n");

    WriteWholeFile(dir + "/GLXFER.DAT", TransferFile("000002", BalancedTransaction()));
    const TTerminalRun second = TypeAtPrompt("\x1b[A\r\x04", home.Path(), env);
    EXPECT_TRUE(Linked(second, dir)) << second.Screen;
    EXPECT_EQ(ReadWholeFile(state + "/ferrox/history"), dir + "/CHART.IIF\n");
}

// The history is never required: where it cannot be made, the prompt works as without it, and
// says nothing of it.
TEST(PromptHistory, ThatCannotBeMadeChangesNothing) {
    const TTempDir home;
    const std::string dir = LayBooks(home, "books");
    WriteWholeFile(home.File("state"), "a file where the folder would be");
    const TTerminalRun run =
        TypeAtPrompt(dir + "/CHART.IIF\r", home.Path(), {{"XDG_STATE_HOME", home.File("state")}});
    if (run.NoTerminal) {
        GTEST_SKIP() << "no pseudo-terminal can be opened here (is /dev/pts mounted?)";
    }
    EXPECT_TRUE(Linked(run, dir)) << run.Screen;
    EXPECT_THAT(run.Screen, ::testing::Not(::testing::HasSubstr("history")));
}

// The default place, made on first use.
TEST(PromptHistory, LivesInTheHomeFolderWithoutXdgStateHome) {
    const TTempDir home;
    const std::string dir = LayBooks(home, "books");
    const TTerminalRun run = TypeAtPrompt(dir + "/CHART.IIF\r", home.Path());
    if (run.NoTerminal) {
        GTEST_SKIP() << "no pseudo-terminal can be opened here (is /dev/pts mounted?)";
    }
    EXPECT_TRUE(Linked(run, dir)) << run.Screen;
    EXPECT_EQ(ReadWholeFile(home.File(".local/state/ferrox/history")), dir + "/CHART.IIF\n");
}
#endif

// A name beyond ASCII is typed as UTF-8 and taken as such, even where the locale is C.
TEST(PromptAtTerminal, TakesCharactersBeyondAsciiInTheCLocale) {
    const TTempDir home;
    const std::string dir = LayBooks(home, "B\xc3\xbc"
                                           "cher");
    const TTerminalRun run =
        TypeAtPrompt(dir + "/CHART.IIF\r\x04", home.Path(),
                     {{"LANG", "C"}, {"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}});
    if (run.NoTerminal) {
        GTEST_SKIP() << "no pseudo-terminal can be opened here (is /dev/pts mounted?)";
    }
    EXPECT_TRUE(Linked(run, dir)) << run.Screen;
}

} // namespace
