// A file of the link that another program holds, or that this user may not write. A hold is
// waited for up to ten seconds: the link completes when it ends within them; when it does not, or
// when a file the link changes is read-only, the run stops before it changes anything, with a
// message that names the file. The holds are the ones each system has: the sharing modes that
// Windows programs open files with (under Wine), and on Linux the record locks that Wine and Samba
// take for a Windows program's byte-range locks.

#include "tests/support/child_process.h"
#include "tests/support/held_file.h"
#include "tests/support/link_invariants.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

const std::string Ferrox = FERROX_CONSOLE_BINARY;
const std::string Faults = FERROX_CONSOLE_FAULTS_BINARY;
const std::string AboutText =
    "About: ORB - QuickBooks Link\n\nCopyright (C) 2026 the FERROX developers.\n";
const std::string InUseText =
    " is in use by another program. Close it there and run the link again.\n";
const std::string ReadOnlyText = " is read-only. Make it writable and run the link again.\n";
// How long the link waits for a file in use.
constexpr auto Patience = 10s;

enum class TEnd {
    Completes,  // at once: the hold does not stand in the link's way
    AfterWait,  // once the hold is released
    InUse,      // after the wait, with nothing changed
    AnotherRun, // at once: the lock file is held as a run holds it
};

struct THeldCase {
    std::string Name;
    std::string File; // in the link's folder
    THold How;
    std::chrono::seconds ReleasedAfter;
    TEnd End;
};

void PrintTo(const THeldCase& c, std::ostream* out) {
    *out << c.Name;
}

std::string RowName(const std::string& file, const char* how, std::chrono::seconds released) {
    std::string name;
    for (const char c : file) {
        if (c != '.') {
            name += c;
        }
    }
    return name + how + "ReleasedAfter" + std::to_string(released.count()) + "s";
}

std::vector<THeldCase> HeldCases() {
    std::vector<THeldCase> cases;
#ifdef _WIN32
    // A reader that shares reading keeps out all but a reader of the chart; one that shares
    // everything keeps out the files the link replaces, since no move replaces an open file.
    for (const char* file :
         {"GLXFER.DAT", "GLXFER.IIF", "GLCOAT.DAT", "CHART.IIF", ".ferrox.lock"}) {
        const bool replaced =
            std::string(file) == "GLXFER.IIF" || std::string(file) == "GLCOAT.DAT";
        for (const auto& [how, name] :
             {std::pair{THold::ReadSharingRead, "ReadSharingRead"},
              std::pair{THold::ReadWriteSharingNothing, "ReadWriteSharingNothing"},
              std::pair{THold::ReadSharingAll, "ReadSharingAll"}}) {
            const bool inTheWay = how == THold::ReadSharingAll ? replaced
                                                               : std::string(file) != "CHART.IIF" ||
                                                                     how != THold::ReadSharingRead;
            for (const auto released : {1s, 12s}) {
                const TEnd end = !inTheWay             ? TEnd::Completes
                                 : released < Patience ? TEnd::AfterWait
                                                       : TEnd::InUse;
                cases.push_back({RowName(file, name, released), file, how, released, end});
            }
        }
    }
#else
    // Only GLXFER.DAT is written in place; the targets are replaced whatever holds the old ones,
    // and the chart is read whatever holds it.
    for (const auto released : {1s, 12s}) {
        cases.push_back({RowName("GLXFER.DAT", "Locked", released), "GLXFER.DAT",
                         THold::ProcessLock, released,
                         released < Patience ? TEnd::AfterWait : TEnd::InUse});
    }
    // As Wine or Samba lock it for a Windows run.
    cases.push_back({"LockFileLockedAsForAWindowsRun", ".ferrox.lock", THold::ProcessLock, 1s,
                     TEnd::AnotherRun});
#endif
    return cases;
}

class FileHeld : public testing::TestWithParam<THeldCase> {};

// The run is stopped before its first open, so that the hold begins as the run goes on, and the
// time the program takes to start does not count.
TEST_P(FileHeld, IsWaitedForOrStopsTheLinkBeforeAnythingChanges) {
    const THeldCase& c = GetParam();
    TTempDir dir;
    const TLinkFiles before = LayLink(dir);
    if (c.File == ".ferrox.lock") {
        dir.Write(c.File, ""); // as an earlier Windows run leaves it
    }
    TChildProcess run({{Faults, dir.File("CHART.IIF")}, {"FERROX_FAULT=open:1:stop"}, {}});
    ASSERT_TRUE(run.WaitStopped());
    std::shared_ptr<void> held = Hold(dir.File(c.File), c.How);
    ASSERT_NE(held, nullptr);
    const TClock::time_point start = TClock::now();
    run.Continue();
    std::thread release([&] {
        std::this_thread::sleep_for(c.ReleasedAfter);
        held.reset();
    });
    const TProgramResult result = run.Wait();
    const auto took = TClock::now() - start;
    release.join();
    if (!LockFileStays && c.End == TEnd::AnotherRun) {
        fs::remove(dir.File(c.File)); // the lock file of the run that was refused
    }

    EXPECT_EQ(result.Out.substr(0, AboutText.size()), AboutText);
    const TLinkFiles now = ReadLinkFiles(dir);
    EXPECT_EQ(Strangers(dir, false), std::vector<std::string>{});
    switch (c.End) {
    case TEnd::Completes:
    case TEnd::AfterWait:
        EXPECT_EQ(result.ExitStatus, 0) << result.Err;
        EXPECT_EQ(now.Transfer, ConsumedTransfer(before.Transfer));
        EXPECT_EQ(now.Chart.substr(0, 12), "GLCOAT.DAT  ");
        EXPECT_TRUE(ReadIifTransactions(now.Import).Ok) << now.Import;
        if (c.End == TEnd::AfterWait) {
            EXPECT_GE(took, c.ReleasedAfter) << "the link did not wait for the file";
        }
        break;
    case TEnd::InUse:
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Err, "Error: " + dir.File(c.File) + InUseText);
        EXPECT_GE(took, Patience) << "the link gave up before it had waited ten seconds";
        EXPECT_EQ(now.Chart, before.Chart);
        EXPECT_EQ(now.Import, before.Import);
        EXPECT_EQ(now.Transfer, before.Transfer);
        break;
    case TEnd::AnotherRun:
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Err, "Error: Another link run is using " + dir.Path() + "/\n");
        EXPECT_LT(took, c.ReleasedAfter) << "the run waited for another run";
        EXPECT_EQ(now.Chart, before.Chart);
        EXPECT_EQ(now.Import, before.Import);
        EXPECT_EQ(now.Transfer, before.Transfer);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileHeld, testing::ValuesIn(HeldCases()),
                         [](const testing::TestParamInfo<THeldCase>& row) {
                             return row.param.Name;
                         });

// How the run is started so that the permission bits bind it: as the test on Windows, where the
// read-only attribute binds everyone; on Linux as "nobody" when the test runs as root, who may
// write whatever the bits say. Empty when it cannot be done here.
std::vector<std::string> AsUserBoundByPermissions(const TTempDir& dir) {
#ifdef _WIN32
    (void)dir;
    return {Ferrox};
#else
    if (::geteuid() != 0) {
        return {Ferrox};
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || !fs::exists("/usr/bin/setpriv")) {
        return {};
    }
    // The folder and the files are nobody's own, so that only the bits taken away count.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
        if (::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            return {};
        }
    }
    if (::chown(dir.Path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        return {};
    }
    return {"/usr/bin/setpriv",
            "--reuid=" + std::to_string(nobody->pw_uid),
            "--regid=" + std::to_string(nobody->pw_gid),
            "--clear-groups",
            "--",
            Ferrox};
#endif
}

class ReadOnlyFile : public testing::TestWithParam<std::string> {};

TEST_P(ReadOnlyFile, StopsTheLinkBeforeAnythingChanges) {
    const std::string& name = GetParam();
    TTempDir dir;
    const TLinkFiles before = LayLink(dir);
    fs::permissions(dir.File(name),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    std::vector<std::string> args = AsUserBoundByPermissions(dir);
    if (args.empty()) {
        GTEST_SKIP() << "running as root without setpriv or a user \"nobody\": the permission bits "
                        "would not stop the run";
    }
    args.push_back(dir.File("CHART.IIF"));
    TChildProcess run({args, {}, {}});
    const TProgramResult result = run.Wait();
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Out, AboutText);
    EXPECT_EQ(result.Err, "Error: " + dir.File(name) + ReadOnlyText);
    const TLinkFiles now = ReadLinkFiles(dir);
    EXPECT_EQ(now.Chart, before.Chart);
    EXPECT_EQ(now.Import, before.Import);
    EXPECT_EQ(now.Transfer, before.Transfer);
    EXPECT_EQ(Strangers(dir, false), std::vector<std::string>{});
    fs::permissions(dir.File(name), fs::perms::owner_write, fs::perm_options::add);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadOnlyFile,
                         testing::Values("GLXFER.DAT", "GLCOAT.DAT", "GLXFER.IIF"),
                         [](const testing::TestParamInfo<std::string>& row) {
                             std::string name = row.param;
                             name.erase(name.find('.'), 1);
                             return name;
                         });

} // namespace
