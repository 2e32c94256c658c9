// A second link started in a directory while one runs there is refused at once and touches no
// file; the lock goes with a run that dies; a transfer file that the billing program changes
// while it is converted is never marked.

#include "app/link_window.h"
#include "jobs/link_lock.h"
#include "resources/program_resources.h"
#include "tests/faults/faults.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_run.h"
#include "tests/support/link_invariants.h"
#include "tests/support/recording_backend.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string Ferrox = FERROX_CONSOLE_BINARY;
const std::string AboutText =
    "About: ORB - QuickBooks Link\n\nCopyright (C) 2026 the FERROX developers.\n";
// A second run that waited for the first would never end while the first is stopped.
constexpr std::chrono::seconds Patience{60};

TChildRun LinkRun(const TTempDir& dir) {
    return {{Ferrox, dir.File("CHART.IIF")}, {}, {}};
}

// The complete output of a plain run on a fresh copy of the same directory.
TLinkFiles CompleteRun(int accounts = 3, int records = 3) {
    TTempDir dir;
    LayLink(dir, accounts, records);
    TChildProcess run(LinkRun(dir));
    EXPECT_EQ(run.Wait().ExitStatus, 0);
    return ReadLinkFiles(dir);
}

// A second run while the directory is held: refused at once with the lock's message, and every
// file of the directory as it was.
void ExpectRefused(const TTempDir& dir) {
    const auto before = Snapshot(dir);
    TChildProcess second(LinkRun(dir));
    const auto refused = second.WaitFor(Patience);
    ASSERT_TRUE(refused.has_value()) << "the second run waited for the lock";
    EXPECT_EQ(refused->ExitStatus, 1);
    EXPECT_EQ(refused->Out, AboutText);
    EXPECT_EQ(refused->Err, "Error: Another link run is using " + dir.Path() + "/\n");
    EXPECT_EQ(Snapshot(dir), before);
}

} // namespace

// A first run that stops itself, through each fault mechanism of the build.
class SecondRunBeside : public testing::TestWithParam<TFaultMechanism> {
protected:
    // Stops before its n-th rename: 1 with GLCOAT.DAT written but not in place, 2 with
    // GLXFER.IIF written but not in place.
    TChildRun StoppedBeforeRename(const TTempDir& dir, int rename) const {
        return FaultedLinkRun(
            GetParam(), dir,
            {std::string(FaultVariable) + "=rename:" + std::to_string(rename) + ":stop"});
    }
};

INSTANTIATE_TEST_SUITE_P(Through, SecondRunBeside, testing::ValuesIn(FaultMechanisms()),
                         FaultMechanismName);

// Another process holds the directory: this test, as a run would.
TEST(SecondRun, IsRefusedWhileAnotherProcessHoldsTheDirectory) {
    TTempDir dir;
    LayLink(dir);
    TLinkLock held;
    ASSERT_EQ(held.Acquire(dir.Path() + "/"), TLockResult::Held);
    ExpectRefused(dir);
}

TEST_P(SecondRunBeside, IsRefusedAtOnceAndTouchesNoFile) {
    const TLinkFiles complete = CompleteRun();
    TTempDir dir;
    LayLink(dir);
    TChildProcess first(StoppedBeforeRename(dir, 1));
    ASSERT_TRUE(first.WaitStopped());
    ExpectRefused(dir);

    first.Continue();
    const TProgramResult finished = first.Wait();
    EXPECT_EQ(finished.ExitStatus, 0) << finished.Err;
    const TLinkFiles now = ReadLinkFiles(dir);
    EXPECT_EQ(WithoutDate(now.Chart), WithoutDate(complete.Chart));
    EXPECT_EQ(now.Import, complete.Import);
    EXPECT_EQ(now.Transfer, complete.Transfer);
    EXPECT_EQ(Strangers(dir, false), std::vector<std::string>{});
}

TEST(SecondRun, IsToldWithAnErrorBoxOfItsOwn) {
    RegisterProgramResources();
    TTempDir dir;
    const TLinkFiles before = LayLink(dir);
    TLinkLock held; // as a run in another process holds it
    ASSERT_EQ(held.Acquire(dir.Path() + "/"), TLockResult::Held);
    TRecordingBackend ui;
    ui.ChooseFile(dir.File("CHART.IIF"));
    TLinkWindow window(nullptr, ApplicationTitle());
    window.RunLink();
    EXPECT_EQ(window.Outcome, TLinkOutcome::JobFailed);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Caption, "Error");
    EXPECT_EQ(boxes[1].Text, "Another link run is using " + dir.Path() + "/\n");
    EXPECT_EQ(boxes[1].Style, static_cast<unsigned>(MB_OKCANCEL)); // code 0
    EXPECT_TRUE(boxes[1].Dialogs().empty()) << "refused before any job began";
    EXPECT_EQ(BrokenInvariants(ReadLinkFiles(dir), before, before), "");
    EXPECT_EQ(ReadLinkFiles(dir).Transfer, before.Transfer);
}

TEST_P(SecondRunBeside, ARunThatDiesLeavesTheDirectoryToTheNext) {
    const TLinkFiles complete = CompleteRun();
    TTempDir dir;
    LayLink(dir);
    TChildProcess first(StoppedBeforeRename(dir, 1));
    ASSERT_TRUE(first.WaitStopped());
    first.Signal(KillSignal);
    EXPECT_EQ(first.Wait().Signal, KillSignal);
    ASSERT_NE(Strangers(dir, false), std::vector<std::string>{}) << "the killed run left nothing";
    EXPECT_EQ(Strangers(dir, true), std::vector<std::string>{});

    TChildProcess next(LinkRun(dir));
    const TProgramResult result = next.Wait();
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(ReadLinkFiles(dir).Import, complete.Import);
    EXPECT_EQ(Strangers(dir, false), std::vector<std::string>{});
}

TEST(SecondRun, ClearsOnlyStaleTemporariesOfOurTargets) {
    TTempDir dir;
    LayLink(dir);
    const char* stale[] = {".GLCOAT.DAT.ferrox-123-0.tmp", ".GLXFER.IIF.ferrox-45-7.tmp"};
    const char* kept[] = {
        ".GLXFER.DAT.ferrox-1-0.tmp", // not a target: never removed
        ".GLCOAT.DAT.ferrox-x-0.tmp", // not a name we give
        "GLCOAT.DAT.ferrox-1-0.tmp",  // not hidden: not ours
        ".GLCOAT.DAT.ferrox-1-0.tmp.bak",
        ".GLXFER.IIF.ferrox-9-9.tmp", // changed after the run began (dated ahead)
    };
    for (const char* name : stale) {
        dir.Write(name, "left by a killed run");
    }
    for (const char* name : kept) {
        dir.Write(name, "someone else's");
    }
    std::filesystem::last_write_time(dir.File(".GLXFER.IIF.ferrox-9-9.tmp"),
                                     std::filesystem::file_time_type::clock::now() +
                                         std::chrono::hours(1));
    TChildProcess run(LinkRun(dir));
    EXPECT_EQ(run.Wait().ExitStatus, 0);
    for (const char* name : stale) {
        EXPECT_FALSE(dir.Exists(name)) << name;
    }
    for (const char* name : kept) {
        EXPECT_TRUE(dir.Exists(name)) << name;
    }
}

// On Windows the run holds the transfer file sharing no writing from its reading to its marking,
// so the billing program cannot change it meanwhile: the change is refused, and the link
// completes.
TEST_P(SecondRunBeside, ATransferChangedMeanwhileIsNeverMarked) {
    const TLinkFiles complete = CompleteRun();
    const std::string newer = TransferFile("000001", {TransferRecord({.Account = "1"})});
    const struct {
        const char* Name;
        std::function<void(const TTempDir&, const TLinkFiles&)> Change;
    } cases[] = {
        {"a new file took its place",
         [&](const TTempDir& dir, const TLinkFiles&) {
             dir.Write("GLXFER.NEW", newer);
             std::error_code refused;
             std::filesystem::rename(dir.File("GLXFER.NEW"), dir.File("GLXFER.DAT"), refused);
             std::filesystem::remove(dir.File("GLXFER.NEW"), refused);
         }},
        {"rewritten in place with the same size",
         [](const TTempDir& dir, const TLinkFiles& before) {
             std::string other = before.Transfer;
             dir.Write("GLXFER.DAT", other.replace(20, 6, "000002"));
         }},
        {"records added behind",
         [&](const TTempDir& dir, const TLinkFiles& before) {
             dir.Write("GLXFER.DAT", before.Transfer + TransferRecord({.Account = "1"}) + "\r\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const TLinkFiles before = LayLink(dir);
        TChildProcess run(StoppedBeforeRename(dir, 2));
        ASSERT_TRUE(run.WaitStopped());
        c.Change(dir, before);
        const std::string changed = dir.Read("GLXFER.DAT");
        run.Continue();
        const TProgramResult result = run.Wait();
#ifdef _WIN32
        EXPECT_EQ(changed, before.Transfer);
        EXPECT_EQ(result.ExitStatus, 0) << result.Err;
        EXPECT_EQ(dir.Read("GLXFER.DAT"), ConsumedTransfer(before.Transfer));
        EXPECT_EQ(dir.Read("GLXFER.IIF"), complete.Import);
#else
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Err, "Error: " + dir.File("GLXFER.DAT") +
                                  " was changed while it was being imported, so it was not marked "
                                  "as imported. " +
                                  dir.File("GLXFER.IIF") +
                                  " holds the transactions as they were before the change.\n");
        EXPECT_EQ(dir.Read("GLXFER.DAT"), changed);
        EXPECT_EQ(dir.Read("GLXFER.IIF"), complete.Import);
#endif
        EXPECT_EQ(Strangers(dir, false), std::vector<std::string>{});
    }
}
