// Ctrl+C, SIGTERM and a closed terminal during a real terminal run: the fault library stops the
// program just before a chosen call, the test sends the signals and lets it go on. The run must
// stop at its next safe point, say in one line what it left, exit with 128 and the signal, leave
// exactly the files that line speaks of and nothing of its own, and let the next run finish.

#include "tests/support/child_process.h"
#include "tests/support/fault_run.h"
#include "tests/support/link_invariants.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string Ferrox = FERROX_CONSOLE_BINARY;

enum class TLeft { Nothing, Chart, Link };

struct TCase {
    const char* Name;
    const char* StopBefore; // the fault library's call to stop at
    std::vector<int> Signals;
    TLeft Left;
    // The counts of its log line, as far as the run came; a link that completed has its totals.
    std::string Counts;
};

// Cases are named by their row, in test names and in failure messages alike.
void PrintTo(const TCase& c, std::ostream* out) {
    *out << c.Name;
}

std::string StateLine(TLeft left, const TTempDir& dir) {
    switch (left) {
    case TLeft::Nothing:
        return "Interrupted: nothing was changed; GLXFER.DAT still waits to be linked.\n";
    case TLeft::Chart:
        return "Interrupted after GLCOAT.DAT was written; GLXFER.DAT still waits to be linked.\n";
    case TLeft::Link:
        break;
    }
    return "Interrupted after the link completed: import " + dir.File("GLXFER.IIF") +
           " in QuickBooks.\n";
}

// The files of a link that ran through, laid out as the test's own are.
TLinkFiles CompleteLink(int records) {
    const TTempDir dir;
    LayLink(dir, 3, records);
    const TProgramResult result = RunProgram({{Ferrox, dir.File("CHART.IIF")}, "", "", {}});
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    return ReadLinkFiles(dir);
}

class Interruption : public ::testing::TestWithParam<TCase> {};

TEST_P(Interruption, StopsAtASafePointAndSaysWhatItLeft) {
#ifdef FERROX_THREAD_SANITIZE
    // ThreadSanitizer runs a signal's handler only at some later call into the C library, and
    // under load that came after the run's last safe point: the table would test the sanitizer.
    GTEST_SKIP() << "signals are handled late under ThreadSanitizer";
#endif
    const TCase& c = GetParam();
    constexpr int Records = 5000; // enough to be converted in batches
    const TTempDir dir;
    const TLinkFiles before = LayLink(dir, 3, Records);
    const TLinkFiles complete = CompleteLink(Records);

    // Stopped at the system seam, and let go only once the program has taken the signals.
    TChildProcess run(FaultedLinkRun(TFaultMechanism::Seam, dir,
                                     {std::string("FERROX_FAULT=") + c.StopBefore + ":stop"}));
    ASSERT_TRUE(run.WaitStopped());
    for (const int signal : c.Signals) {
        run.Signal(signal);
    }
    ASSERT_TRUE(run.WaitInterruptionNoted());
    run.Continue();
    const TProgramResult result = run.Wait();

    EXPECT_EQ(result.Signal, 0);
    EXPECT_EQ(result.ExitStatus, 128 + c.Signals.front());
    EXPECT_THAT(result.Err, ::testing::EndsWith(StateLine(c.Left, dir)));
    EXPECT_THAT(result.Out, ::testing::Not(::testing::HasSubstr("Important Notice")));
    const TLinkFiles now = ReadLinkFiles(dir);
    EXPECT_EQ(now.Chart == before.Chart, c.Left == TLeft::Nothing);
    EXPECT_EQ(WithoutDate(now.Chart),
              WithoutDate(c.Left == TLeft::Nothing ? before.Chart : complete.Chart));
    EXPECT_EQ(now.Import, c.Left == TLeft::Link ? complete.Import : before.Import);
    EXPECT_EQ(now.Transfer, c.Left == TLeft::Link ? complete.Transfer : before.Transfer);
    EXPECT_THAT(Strangers(dir, false), ::testing::IsEmpty());
    // The log tells how far it came: never the sums of a conversion cut short, which would read
    // as the transfer's.
    const std::string log = dir.Read("ferrox-history/ferrox.log");
    const std::string line = log.substr(0, log.find('\n'));
    EXPECT_THAT(
        line,
        ::testing::HasSubstr(
            "\t" + StateLine(c.Left, dir).substr(0, StateLine(c.Left, dir).size() - 1) + c.Counts));
    if (c.Left != TLeft::Link) {
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("debits")));
    }

    // The next run takes up what is left: the link, or nothing when it already completed.
    const TProgramResult next = RunProgram({{Ferrox, dir.File("CHART.IIF")}, "", "", {}});
    EXPECT_EQ(next.ExitStatus, c.Left == TLeft::Link ? 3 : 0) << next.Err;
    const TLinkFiles after = ReadLinkFiles(dir);
    EXPECT_EQ(after.Import, complete.Import);
    EXPECT_EQ(after.Transfer, complete.Transfer);
    EXPECT_THAT(Strangers(dir, false), ::testing::IsEmpty());
}

// The calls of a run: open 1 the lock, 2 the chart, 3 GLCOAT.DAT's temporary file (the scan
// follows), rename 1 GLCOAT.DAT, open 5 GLXFER.DAT, 6 GLXFER.IIF's temporary file (the
// conversion follows), rename 2 GLXFER.IIF, after which only the marking is left.
const std::string NoChart = "\tGLCOAT.DAT not written";
const std::string NoImport = "\taccounts 3\trecords converted 0";
const std::string CutShort = "\taccounts 3\trecords converted 0 of 5000";
const std::string Linked = "\taccounts 3\trecords 5000\ttransactions ";

const TCase Cases[] = {
    {"InterruptWhileScanning", "open:3", {SIGINT}, TLeft::Nothing, NoChart},
    {"TerminateWhileScanning", "open:3", {SIGTERM}, TLeft::Nothing, NoChart},
    {"HangUpWhileScanning", "open:3", {SIGHUP}, TLeft::Nothing, NoChart},
    {"InterruptWhileGlcoatIsPutInPlace", "rename:1", {SIGINT}, TLeft::Chart, NoImport},
    {"InterruptWhileConverting", "open:5", {SIGINT}, TLeft::Chart, CutShort},
    {"TerminateWhileConverting", "open:5", {SIGTERM}, TLeft::Chart, CutShort},
    {"HangUpWhileConverting", "open:5", {SIGHUP}, TLeft::Chart, CutShort},
    {"InterruptJustBeforeTheMarking", "rename:2", {SIGINT}, TLeft::Link, Linked},
    {"TerminateJustBeforeTheMarking", "rename:2", {SIGTERM}, TLeft::Link, Linked},
    {"HangUpJustBeforeTheMarking", "rename:2", {SIGHUP}, TLeft::Link, Linked},
    // A second request while it winds down changes nothing: the first one is answered.
    {"InterruptThenTerminateWhileConverting", "open:5", {SIGINT, SIGTERM}, TLeft::Chart, CutShort},
};

INSTANTIATE_TEST_SUITE_P(Table, Interruption, ::testing::ValuesIn(Cases),
                         [](const auto& param) { return std::string(param.param.Name); });

} // namespace
