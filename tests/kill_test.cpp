// A link run killed with SIGKILL at any moment: whatever it had done, GLCOAT.DAT and GLXFER.IIF
// are each as they were or complete, GLXFER.DAT is marked only with the complete GLXFER.IIF in
// place, and what it may leave behind is only a temporary file or its lock file, named so that no
// program takes it for a target, and a link folder it had not completed. The next run in that
// directory succeeds, clears them and completes or removes the folder.

#include "tests/faults/faults.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_run.h"
#include "tests/support/link_invariants.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string Ferrox = FERROX_CONSOLE_BINARY;
using Clock = std::chrono::steady_clock;

TChildRun LinkRun(const TTempDir& dir) {
    return {{Ferrox, dir.File("CHART.IIF")}, {}, {}};
}

// A directory laid out anew from the files of another.
std::unique_ptr<TTempDir> CopyOf(const TTempDir& model) {
    auto dir = std::make_unique<TTempDir>();
    for (const char* name : {"CHART.IIF", "GLCOAT.DAT", "GLXFER.DAT", "GLXFER.IIF"}) {
        dir->Write(name, model.Read(name));
    }
    return dir;
}

// What a killed run had got to, for the closing figures.
struct TTally {
    int Killed = 0;
    int EndedFirst = 0;
    int NothingReplaced = 0;
    int ChartReplaced = 0;
    int ImportReplaced = 0;
    int Marked = 0;
    int LeftTemporaries = 0;

    std::string Describe() const {
        std::ostringstream text;
        text << Killed << " killed, " << EndedFirst << " more ended before their kill; of all "
             << Killed + EndedFirst << ": " << NothingReplaced
             << " before any target was replaced, " << ChartReplaced
             << " with only GLCOAT.DAT replaced, " << ImportReplaced
             << " with GLXFER.IIF replaced but not marked, " << Marked << " after marking; "
             << LeftTemporaries << " left a temporary file";
        return text.str();
    }
};

// Checks a directory after a killed run; true when the killed run had marked the transfer.
bool CheckKilled(const TTempDir& dir, const TLinkFiles& before, const TLinkFiles& complete,
                 TTally& tally) {
    const TLinkFiles now = ReadLinkFiles(dir);
    EXPECT_EQ(BrokenInvariants(now, before, complete), "");
    EXPECT_EQ(BrokenHistory(dir, complete), "");
    EXPECT_EQ(Strangers(dir, true), std::vector<std::string>{});
    const bool marked = now.Transfer == complete.Transfer;
    const bool chartNew = WithoutDate(now.Chart) == WithoutDate(complete.Chart);
    tally.Marked += marked ? 1 : 0;
    tally.ImportReplaced += !marked && now.Import == complete.Import ? 1 : 0;
    tally.ChartReplaced += chartNew && now.Import != complete.Import ? 1 : 0;
    tally.NothingReplaced += !chartNew ? 1 : 0;
    const std::vector<std::string> left = Strangers(dir, false);
    tally.LeftTemporaries += std::any_of(left.begin(), left.end(),
                                         [](const std::string& n) { return n != ".ferrox.lock"; })
                                 ? 1
                                 : 0;
    return marked;
}

// The run after a killed one succeeds and leaves the directory clean.
void CheckNext(const TTempDir& dir, const TProgramResult& result, bool wasMarked,
               const TLinkFiles& complete) {
    // A transfer marked by the killed run has nothing left to import.
    EXPECT_EQ(result.ExitStatus, wasMarked ? 3 : 0) << result.Err;
    const TLinkFiles after = ReadLinkFiles(dir);
    EXPECT_EQ(WithoutDate(after.Chart), WithoutDate(complete.Chart));
    EXPECT_EQ(after.Import, complete.Import);
    EXPECT_EQ(after.Transfer, complete.Transfer);
    EXPECT_EQ(BrokenHistory(dir, complete), "");
    EXPECT_EQ(IncompleteFolders(dir), std::vector<std::string>{});
    EXPECT_EQ(Strangers(dir, false), std::vector<std::string>{});
}

// Waits for runs started together at `start`; each one's result and how long it took.
struct TTimedEnd {
    TProgramResult Result;
    Clock::duration Took{};
};

std::vector<TTimedEnd> WaitAll(const std::vector<TChildProcess*>& runs, Clock::time_point start) {
    std::vector<TTimedEnd> ends(runs.size());
    std::size_t left = runs.size();
    while (left > 0) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (!runs[i]->Ended() && runs[i]->WaitFor(std::chrono::milliseconds(0))) {
                ends[i] = {runs[i]->Wait(), Clock::now() - start};
                --left;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return ends;
}

// The median time of the runs that did the whole link; nothing when none did.
std::optional<Clock::duration> MedianWholeRun(const std::vector<TTimedEnd>& ends) {
    std::vector<Clock::duration> whole;
    for (const TTimedEnd& end : ends) {
        if (end.Result.ExitStatus == 0) {
            whole.push_back(end.Took);
        }
    }
    if (whole.empty()) {
        return std::nullopt;
    }
    std::sort(whole.begin(), whole.end());
    return whole[whole.size() / 2];
}

std::vector<std::string> LoggedCalls(const std::string& log) {
    std::vector<std::string> calls;
    std::istringstream lines(ReadWholeFile(log));
    std::string kind;
    std::string nth;
    std::string rest;
    while (lines >> kind >> nth && std::getline(lines, rest)) {
        calls.push_back(kind + ":" + nth);
    }
    return calls;
}

} // namespace

// Tens of thousands of records, so that a run lasts long enough to be killed in every phase.
TEST(Kill, AtSpreadOutMomentsLosesNothing) {
    TTempDir model;
    const TLinkFiles before = LayLink(model, 10000, 20000);
    const std::size_t parallel =
        std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 8);

    // How long a whole run takes here with as many beside it as are killed at once, so that the
    // kills spread over this time land in every phase of a run. The machine's speed changes as
    // other tests start and end, so the runs after each batch's kills measure it again.
    TLinkFiles complete;
    Clock::duration runTime{};
    {
        std::vector<std::unique_ptr<TTempDir>> dirs;
        std::vector<std::unique_ptr<TChildProcess>> runs;
        std::vector<TChildProcess*> started;
        for (std::size_t i = 0; i < parallel; ++i) {
            dirs.push_back(CopyOf(model));
        }
        const auto start = Clock::now();
        for (const auto& dir : dirs) {
            runs.push_back(std::make_unique<TChildProcess>(LinkRun(*dir)));
            started.push_back(runs.back().get());
        }
        const std::vector<TTimedEnd> ends = WaitAll(started, start);
        for (const TTimedEnd& end : ends) {
            ASSERT_EQ(end.Result.ExitStatus, 0) << end.Result.Err;
        }
        runTime = *MedianWholeRun(ends);
        complete = ReadLinkFiles(*dirs.front());
    }

    constexpr int Moments = 60;
    constexpr int MaxRuns = 3 * Moments; // runs that end before their kill do not count
    TTally tally;
    for (int first = 0; tally.Killed < Moments && first < MaxRuns;
         first += static_cast<int>(parallel)) {
        struct TKill {
            std::unique_ptr<TTempDir> Dir;
            std::unique_ptr<TChildProcess> Run;
            Clock::time_point At;
            bool Marked = false;
        };
        std::vector<TKill> batch(parallel);
        for (TKill& kill : batch) {
            kill.Dir = CopyOf(model);
        }
        const auto start = Clock::now();
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const auto i = static_cast<double>((static_cast<std::size_t>(first) + k) % Moments);
            batch[k].At =
                start + std::chrono::duration_cast<Clock::duration>(runTime * (i + 0.5) / Moments);
            batch[k].Run = std::make_unique<TChildProcess>(LinkRun(*batch[k].Dir));
        }
        for (TKill& kill : batch) {
            std::this_thread::sleep_until(kill.At);
            kill.Run->Signal(KillSignal);
        }
        int killedHere = 0;
        for (TKill& kill : batch) {
            const TProgramResult result = kill.Run->Wait();
            if (result.Signal == KillSignal) {
                ++tally.Killed;
                ++killedHere;
            } else {
                ++tally.EndedFirst;
                EXPECT_EQ(result.ExitStatus, 0) << result.Err;
            }
            kill.Marked = CheckKilled(*kill.Dir, before, complete, tally);
        }
        std::vector<TChildProcess*> next;
        const auto nextStart = Clock::now();
        for (TKill& kill : batch) {
            kill.Run = std::make_unique<TChildProcess>(LinkRun(*kill.Dir));
            next.push_back(kill.Run.get());
        }
        const std::vector<TTimedEnd> ends = WaitAll(next, nextStart);
        for (std::size_t k = 0; k < batch.size(); ++k) {
            CheckNext(*batch[k].Dir, ends[k].Result, batch[k].Marked, complete);
        }
        if (const auto measured = MedianWholeRun(ends)) {
            runTime = *measured;
        } else if (killedHere == 0) {
            runTime /= 2;
        }
    }
    std::cout << "timed kills over a run of "
              << std::chrono::duration_cast<std::chrono::milliseconds>(runTime).count()
              << " ms: " << tally.Describe() << "\n";
    EXPECT_GE(tally.Killed, 50);
}

// Killed by each fault mechanism of the build; the runs of its tests go through it.
class KillAtCall : public testing::TestWithParam<TFaultMechanism> {
protected:
    TChildRun LinkRun(const TTempDir& dir, std::vector<std::string> faults = {}) const {
        return FaultedLinkRun(GetParam(), dir, std::move(faults));
    }
};

INSTANTIATE_TEST_SUITE_P(Through, KillAtCall, testing::ValuesIn(FaultMechanisms()),
                         FaultMechanismName);

// Killed just before each of its file calls in turn: every step boundary of a run, the moments
// between a rename and the directory sync and between GLXFER.IIF and the marking included.
TEST_P(KillAtCall, BeforeEachFileCallLosesNothing) {
    TTempDir model;
    const TLinkFiles before = LayLink(model);
    TTempDir logs;
    TLinkFiles complete;
    {
        const auto reference = CopyOf(model);
        TChildProcess counted(
            LinkRun(*reference, {std::string(FaultLogVariable) + "=" + logs.File("calls")}));
        ASSERT_EQ(counted.Wait().ExitStatus, 0);
        complete = ReadLinkFiles(*reference);
    }
    const std::vector<std::string> calls = LoggedCalls(logs.File("calls"));
    ASSERT_GE(calls.size(), 20u);
    TTally tally;
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        const auto dir = CopyOf(model);
        TChildProcess run(LinkRun(*dir, {std::string(FaultVariable) + "=" + call + ":kill"}));
        const TProgramResult result = run.Wait();
        EXPECT_EQ(result.Signal, KillSignal);
        ++tally.Killed;
        const bool marked = CheckKilled(*dir, before, complete, tally);
        TChildProcess next(LinkRun(*dir));
        CheckNext(*dir, next.Wait(), marked, complete);
    }
    std::cout << "kills before each file call: " << tally.Describe() << "\n";
    EXPECT_GT(tally.LeftTemporaries, 0) << "no kill left a temporary for the next run to clear";
    EXPECT_GT(tally.Marked, 0);
}
