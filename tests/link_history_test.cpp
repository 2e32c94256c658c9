// The history of the links in a directory, through the terminal program: a completed link keeps
// its two files, every run gets a log line, the newest 50 links stay, and a history that cannot
// be written leaves the link exactly as it would be without one, with a warning.

#include "jobs/file_paths.h"
#include "jobs/link_history.h"
#include "jobs/transfer_seal.h"
#include "tests/support/link_invariants.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
    EXPECT_EQ(Logged(LogLines(dir)[0]), dir.File("CHART.IIF") + "\t" + Notice(dir) +
                                            "\taccounts 3\trecords 3\ttransactions 1\tdebits "
                                            "250.00\tcredits 250.00\tcount 000003\tfnv1a64 " +
                                            ChecksumText(Fnv1a64(records)));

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
    EXPECT_EQ(Logged(LogLines(dir)[0]),
              dir.File("CHART.IIF") + "\tError: Invalid account number found in file " +
                  dir.File("GLXFER.DAT") + " Account 9 of record 1 is not in the chart of " +
                  "accounts " + dir.File("CHART.IIF") +
                  ".\taccounts 3\trecords 0\ttransactions 0\tdebits 0.00\tcredits 0.00");
    EXPECT_EQ(dir.Read("GLXFER.IIF"), before.Import);
}

TEST(LinkHistory, KeepsTheNewestFiftyLinks) {
    TTempDir dir;
    LayLink(dir);
    fs::create_directory(History(dir));
    for (int n = 0; n < 50; ++n) {
        const std::string name =
            "2000-01-01_00-00-" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        fs::create_directory(History(dir) + "/" + name);
        WriteWholeFile(History(dir) + "/" + name + "/GLXFER.IIF", "old");
    }
    ASSERT_EQ(Link(dir).ExitStatus, 0);
    const std::vector<std::string> folders = Folders(dir);
    ASSERT_EQ(folders.size(), 50u);
    EXPECT_EQ(folders.front(), "2000-01-01_00-00-01");
    EXPECT_EQ(ReadWholeFile(History(dir) + "/" + folders.back() + "/GLXFER.IIF"),
              dir.Read("GLXFER.IIF"));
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
