// The history of the links in a directory, through the terminal program and the main window's
// run: a completed link keeps its two files in a folder named by its start, every run that came
// as far as writing gets a log line of the same moment naming that folder, a run that did
// nothing leaves no history, the newest 50 links stay, and a history that cannot be written
// leaves the link exactly as it would be without one, with a warning.

#include "app/console_front_end.h"
#include "app/link_window.h"
#include "jobs/file_paths.h"
#include "jobs/link_history.h"
#include "jobs/link_lock.h"
#include "jobs/transfer_seal.h"
#include "resources/program_resources.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/link_invariants.h"
#include "tests/support/quiet_run.h"
#include "tests/support/recording_backend.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Ferrox = FERROX_CONSOLE_BINARY;

TProgramResult Link(const TTempDir& dir, std::optional<long> fileSizeLimit = std::nullopt) {
    TProgramRun run;
    run.Args = {Ferrox, dir.File("CHART.IIF")};
    run.FileSizeLimit = fileSizeLimit;
    return RunProgram(run);
}

std::string History(const TTempDir& dir) {
    return dir.File("ferrox-history");
}

// The link folders, oldest first.
std::vector<std::string> Folders(const TTempDir& dir) {
    std::vector<std::string> folders;
    if (fs::is_directory(History(dir))) {
        for (const auto& entry : fs::directory_iterator(History(dir))) {
            if (entry.is_directory()) {
                folders.push_back(entry.path().filename().string());
            }
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<std::string> LogLines(const TTempDir& dir) {
    std::vector<std::string> lines;
    const std::string log = ReadWholeFile(History(dir) + "/ferrox.log");
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

// The log line without its time.
std::string Logged(const std::string& line) {
    return line.size() > 20 ? line.substr(20) : line;
}

// The link folder's name for the time a log line begins with: "2026-12-25 05:09:30" names
// "2026-12-25_05-09-30".
std::string StampOf(const std::string& line) {
    std::string stamp = line.substr(0, 19);
    std::replace(stamp.begin() + 10, stamp.end(), ':', '-');
    stamp[10] = '_';
    return stamp;
}

ino_t Inode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

std::string Notice(const TTempDir& dir) {
    return "Important Notice: ORB Link complete. Please switch to QuickBooks. Use IMPORT to "
           "retrieve the data in " +
           dir.File("GLXFER.IIF") + ".";
}

} // namespace

TEST(LinkHistory, KeepsEachCompletedLinkWhenTheNextOneReplacesIt) {
    TTempDir dir;
    const std::string records = LayLink(dir).Transfer.substr(128);
    ASSERT_EQ(Link(dir).ExitStatus, 0);
    const TLinkFiles first = ReadLinkFiles(dir);
    ASSERT_EQ(Folders(dir).size(), 1u);
    const std::string folder = History(dir) + "/" + Folders(dir)[0];
    EXPECT_TRUE(IsLinkFolderName(Folders(dir)[0])) << Folders(dir)[0];
    EXPECT_EQ(ReadWholeFile(folder + "/GLXFER.IIF"), first.Import);
    EXPECT_EQ(ReadWholeFile(folder + "/GLCOAT.DAT"), first.Chart);
    // A second name of the file in place, not a copy of it.
    EXPECT_EQ(Inode(folder + "/GLXFER.IIF"), Inode(dir.File("GLXFER.IIF")));
    ASSERT_EQ(LogLines(dir).size(), 1u);
    // The folder is named by the moment its line is dated with, and the line names it.
    EXPECT_EQ(StampOf(LogLines(dir)[0]), Folders(dir)[0]);
    EXPECT_EQ(Logged(LogLines(dir)[0]),
              "folder " + Folders(dir)[0] + "\t" + dir.File("CHART.IIF") + "\t" + Notice(dir) +
                  "\taccounts 3\trecords 3\ttransactions 1\tdebits "
                  "250.00\tcredits 250.00\tcount 000003\t" +
                  ChecksumColumn(Continued(EmptyChecksum(TChecksumKind::Crc32), records)));

    // The next transfer replaces GLXFER.IIF; the earlier one is still in its folder.
    dir.Write("GLXFER.DAT", TransferFile("000002", BalancedTransaction({.Account = "2"})));
    ASSERT_EQ(Link(dir).ExitStatus, 0);
    EXPECT_NE(dir.Read("GLXFER.IIF"), first.Import);
    ASSERT_EQ(Folders(dir).size(), 2u);
    EXPECT_EQ(ReadWholeFile(folder + "/GLXFER.IIF"), first.Import);
    EXPECT_EQ(ReadWholeFile(History(dir) + "/" + Folders(dir)[1] + "/GLXFER.IIF"),
              dir.Read("GLXFER.IIF"));
    EXPECT_EQ(LogLines(dir).size(), 2u);
}

TEST(LinkHistory, AFailedRunLeavesOnlyALogLine) {
    TTempDir dir;
    const TLinkFiles before = LayLink(dir);
    dir.Write("GLXFER.DAT", TransferFile("000001", {TransferRecord({.Account = "9"})}));
    const TProgramResult result = Link(dir);
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(Folders(dir), std::vector<std::string>{});
    ASSERT_EQ(LogLines(dir).size(), 1u);
    // How far it came, never sums that would read as the transfer's.
    EXPECT_EQ(Logged(LogLines(dir)[0]),
              "folder none\t" + dir.File("CHART.IIF") +
                  "\tError: Invalid account number found in file " + dir.File("GLXFER.DAT") +
                  " Account 9 of record 1 is not in the chart of " + "accounts " +
                  dir.File("CHART.IIF") + ".\taccounts 3\trecords converted 0 of 1");
    EXPECT_EQ(dir.Read("GLXFER.IIF"), before.Import);
}

// The link just made stays even where its name sorts first, as it does after the clock was set
// back: the oldest of the others goes.
TEST(LinkHistory, KeepsTheNewestFiftyLinks) {
    for (const std::string year : {"2000", "2999"}) {
        SCOPED_TRACE("earlier links of " + year);
        TTempDir dir;
        LayLink(dir);
        fs::create_directory(History(dir));
        for (int n = 0; n < 50; ++n) {
            const std::string name =
                year + "-01-01_00-00-" + std::string(n < 10 ? "0" : "") + std::to_string(n);
            fs::create_directory(History(dir) + "/" + name);
            WriteWholeFile(History(dir) + "/" + name + "/GLXFER.IIF", "old");
        }
        ASSERT_EQ(Link(dir).ExitStatus, 0);
        const std::vector<std::string> folders = Folders(dir);
        ASSERT_EQ(folders.size(), 50u);
        EXPECT_FALSE(fs::exists(History(dir) + "/" + year + "-01-01_00-00-00"));
        EXPECT_EQ(ReadWholeFile(History(dir) + "/" + StampOf(LogLines(dir).back()) + "/GLXFER.IIF"),
                  dir.Read("GLXFER.IIF"));
    }
}

// A log line that the disk had no room for is left cut short; the next run's line starts a line
// of its own, so that its time and folder are read as its own.
TEST(LinkHistory, ALineCutShortIsNotContinued) {
    TTempDir dir;
    LayLink(dir);
    fs::create_directory(History(dir));
    const std::string cut = "2026-12-20 10:00:00\tfolder none\t" + dir.File("CHART.IIF") + "\tImp";
    WriteWholeFile(History(dir) + "/ferrox.log", cut);
    ASSERT_EQ(Link(dir).ExitStatus, 0);
    const std::vector<std::string> lines = LogLines(dir);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], cut);
    EXPECT_TRUE(fs::is_directory(History(dir) + "/" + StampOf(lines[1]))) << lines[1];
    EXPECT_EQ(lines[1].substr(19, 28), "\tfolder " + StampOf(lines[1]) + "\t") << lines[1];
}

// The link's outputs and marking are those of a run without history, and the user is told.
TEST(LinkHistory, ThatCannotBeWrittenLeavesTheLinkAsWithoutIt) {
    TTempDir reference;
    LayLink(reference);
    ASSERT_EQ(Link(reference).ExitStatus, 0);
    const TLinkFiles complete = ReadLinkFiles(reference);
    constexpr long Limit = 64 * 1024;
    const struct {
        const char* Name;
        std::string Err; // {h} for the history folder
    } cases[] = {
        {"a file in its place", "warning: the link was not kept in {h}: Not a directory\n"
                                "warning: the run was not logged in {h}{/}ferrox.log: Not a "
                                "directory\n"},
#ifndef _WIN32
        // Windows has no file-size limit to stand in for a full disk.
        {"a full disk", "warning: the run was not logged in {h}{/}ferrox.log: File too large\n"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        LayLink(dir);
        std::optional<long> limit;
        if (std::string(c.Name) == "a file in its place") {
            dir.Write("ferrox-history", "not a folder");
        } else {
            fs::create_directory(History(dir));
            WriteWholeFile(History(dir) + "/ferrox.log", std::string(Limit, 'x'));
            limit = Limit;
        }
        const TProgramResult result = Link(dir, limit);
        EXPECT_EQ(result.ExitStatus, 0);
        std::string err = c.Err;
        for (auto at = err.find("{h}"); at != std::string::npos; at = err.find("{h}")) {
            err.replace(at, 3, History(dir));
        }
        // The program joins the names of the paths it makes as the system writes them.
        for (auto at = err.find("{/}"); at != std::string::npos; at = err.find("{/}")) {
            err.replace(at, 3, std::string(1, PathSeparator));
        }
        EXPECT_EQ(result.Err, err);
        const TLinkFiles now = ReadLinkFiles(dir);
        EXPECT_EQ(WithoutDate(now.Chart), WithoutDate(complete.Chart));
        EXPECT_EQ(now.Import, complete.Import);
        EXPECT_EQ(now.Transfer, complete.Transfer);
    }
}

namespace {

// The link run in this process, on the clock of the test: the same second at every look, or a
// second later at each, as a run whose boxes wait for the user sees it.
class TLinkClock : public TForwardingSystem {
public:
    explicit TLinkClock(bool ticking) : Ticking(ticking) {}

    std::tm LocalDateTimeNow() override {
        std::tm now{};
        now.tm_year = 126;
        now.tm_mon = 11;
        now.tm_mday = 25;
        now.tm_hour = 5;
        now.tm_min = 9 + Seconds / 60;
        now.tm_sec = Seconds % 60;
        Seconds += Ticking ? 1 : 0;
        return now;
    }
    // The test process keeps its own signal handling; a row may ask the run to stop.
    void CatchInterruptions() override {}
    int Interruption() override { return Stop; }

    int Stop = 0;

private:
    bool Ticking;
    int Seconds = 30;
};

enum class TFrontEnd { Terminal, Desktop };

// A terminal link through the terminal program's own run, a desktop link through the main
// window's run with the chart chosen in the file dialog; the status a terminal would exit with.
int LinkIn(TFrontEnd front, const std::string& chart) {
    if (front == TFrontEnd::Terminal) {
        return RunConsoleQuietly({chart});
    }
    RegisterProgramResources();
    TRecordingBackend ui;
    ui.ChooseFile(chart);
    TLinkWindow window(nullptr, ApplicationTitle());
    window.RunLink();
    return window.Outcome == TLinkOutcome::Completed ? 0 : 1;
}

void LayBalancedLink(const TTempDir& dir) {
    dir.Write("CHART.IIF", ChartFile({{"4000", "Sales"}}));
    dir.Write("GLXFER.DAT", TransferFile("000002", BalancedTransaction()));
}

std::vector<std::string> Columns(const std::string& line) {
    std::vector<std::string> columns;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        columns.push_back(line.substr(at, tab - at));
        if (tab == std::string::npos) {
            return columns;
        }
        at = tab + 1;
    }
}

} // namespace

// The desktop's link once logged the moment its last box was closed, seconds after it named the
// folder; links in one second share the moment, and each line names its own folder.
TEST(LinkHistory, NamesEachFolderByTheMomentItsLogLineTells) {
    const struct {
        const char* Name;
        TFrontEnd Front;
        bool Ticking;
        std::vector<std::string> Folders;
    } cases[] = {
        {"a terminal link", TFrontEnd::Terminal, true, {"2026-12-25_05-09-30"}},
        {"a desktop link", TFrontEnd::Desktop, true, {"2026-12-25_05-09-30"}},
        {"terminal links in one second",
         TFrontEnd::Terminal,
         false,
         {"2026-12-25_05-09-30", "2026-12-25_05-09-30-2", "2026-12-25_05-09-30-3"}},
        {"desktop links in one second",
         TFrontEnd::Desktop,
         false,
         {"2026-12-25_05-09-30", "2026-12-25_05-09-30-2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        TLinkClock clock(c.Ticking);
        const TSystemOverride over(clock);
        for (std::size_t n = 0; n < c.Folders.size(); ++n) {
            LayBalancedLink(dir);
            ASSERT_EQ(LinkIn(c.Front, dir.File("CHART.IIF")), 0);
        }
        std::vector<std::string> folders = Folders(dir);
        std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        EXPECT_EQ(folders, c.Folders);
        const std::vector<std::string> lines = LogLines(dir);
        ASSERT_EQ(lines.size(), c.Folders.size());
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const std::vector<std::string> columns = Columns(lines[n]);
            ASSERT_GE(columns.size(), 2u) << lines[n];
            EXPECT_EQ(columns[0], "2026-12-25 05:09:30");
            EXPECT_EQ(columns[1], "folder " + c.Folders[n]);
        }
    }
}

// A desktop session may end while the last box waits for its OK: by then the run's line is in
// the log, for a completed link and a failed one alike.
class TLogReadingBackend final : public TRecordingBackend {
public:
    explicit TLogReadingBackend(std::string log) : Log(std::move(log)) {}
    int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned style,
                       TBoxLook look) override {
        LogAtBox.push_back(fs::exists(Log) ? ReadWholeFile(Log) : std::string());
        return TRecordingBackend::ShowMessageBox(owner, text, caption, style, look);
    }

    const std::string Log;
    std::vector<std::string> LogAtBox;
};

TEST(LinkHistory, HoldsTheRunsLineBeforeItsLastBox) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a failed link" : "a completed link");
        TTempDir dir;
        LayBalancedLink(dir);
        if (fails) {
            dir.Write("GLXFER.DAT",
                      TransferFile("000002", BalancedTransaction({.Account = "0009999"})));
        }
        RegisterProgramResources();
        TLogReadingBackend ui(History(dir) + "/ferrox.log");
        ui.ChooseFile(dir.File("CHART.IIF"));
        TLinkWindow window(nullptr, ApplicationTitle());
        window.RunLink();
        EXPECT_EQ(window.Outcome, fails ? TLinkOutcome::JobFailed : TLinkOutcome::Completed);
        ASSERT_EQ(ui.LogAtBox.size(), 2u); // the About box, then the last one
        EXPECT_EQ(ui.LogAtBox[0], "");
        EXPECT_EQ(ui.LogAtBox[1], ReadWholeFile(ui.Log));
        EXPECT_EQ(LogLines(dir).size(), 1u);
    }
}

// A run that ends before the chart export opened GLCOAT.DAT changed nothing, and leaves no
// history where there was none: a typo must not clutter a folder.
TEST(LinkHistory, NoneIsMadeForARunThatEndedBeforeTheChartExport) {
    const auto terminal = [](std::vector<std::string> args, int stop = 0) {
        return [args, stop](const TTempDir& dir) {
            std::vector<std::string> words;
            for (const std::string& arg : args) {
                words.push_back(arg.starts_with("/") ? dir.File(arg.substr(1)) : arg);
            }
            TLinkClock clock(false);
            clock.Stop = stop;
            const TSystemOverride over(clock);
            std::FILE* out = TemporaryStream();
            std::FILE* err = TemporaryStream();
            const int status = RunConsole(words, {stdin, out, err});
            std::fclose(out);
            std::fclose(err);
            return status;
        };
    };
    const auto desktop = [](std::optional<std::string> chosen) {
        return [chosen](const TTempDir& dir) {
            RegisterProgramResources();
            TRecordingBackend ui;
            if (chosen) {
                ui.ChooseFile(dir.File(*chosen));
            } else {
                ui.CancelFileRequest();
            }
            TLinkWindow window(nullptr, ApplicationTitle());
            window.RunLink();
            return window.Outcome == TLinkOutcome::Cancelled ? 0 : 1;
        };
    };
    const struct {
        const char* Name;
        std::function<int(const TTempDir&)> Run; // "/NAME" stands for the name in the directory
        int Status;
    } cases[] = {
        {"a chart that is not there", terminal({"/CHRT.IIF"}), 1},
        {"a directory for the chart", terminal({"/"}), 1},
        {"a directory that is not there", terminal({"/books/CHART.IIF"}), 2},
        {"an unknown option", terminal({"--chekc", "/CHART.IIF"}), 2},
        {"no chart and no terminal to ask", terminal({}), 2},
        {"a stop before the chart export", terminal({"/CHART.IIF"}, SIGINT), 130},
        {"a desktop chart that is not there", desktop("CHRT.IIF"), 1},
        {"a cancelled file dialog", desktop(std::nullopt), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        LayBalancedLink(dir);
        EXPECT_EQ(c.Run(dir), c.Status);
        EXPECT_FALSE(fs::exists(History(dir)));
        EXPECT_THAT(Strangers(dir, false), ::testing::IsEmpty());
    }
    // Nor where another run holds the directory.
    TTempDir dir;
    LayBalancedLink(dir);
    TLinkLock running;
    ASSERT_EQ(running.Acquire(dir.File("")), TLockResult::Held);
    EXPECT_EQ(Link(dir).ExitStatus, 1);
    EXPECT_FALSE(fs::exists(History(dir)));
}
