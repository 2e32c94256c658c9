// Faults injected into the file calls of the terminal program, the C library's or the seam's
// (tests/support/fault_run.h): every open, write, sync, rename, close, mkdir and link of a full
// link run is made to fail in turn, and each time the run must say so, naming the file, and leave
// nothing half-written, nothing lost and nothing of its own behind. A call of the history only
// warns: the link it keeps is complete all the same. The link of an account list, which writes
// GLXFER.CSV, is swept as well.

#include "tests/faults/faults.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_run.h"
#include "tests/support/link_invariants.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// One line of the fault library's log.
struct TCall {
    std::string Kind;
    long Nth = 0;
    std::string Function;
    std::string File;
    std::string Second; // a rename's new name
};

std::vector<TCall> ReadCalls(const std::string& log) {
    std::vector<TCall> calls;
    std::istringstream lines(ReadWholeFile(log));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        TCall call;
        words >> call.Kind >> call.Nth >> call.Function >> call.File >> call.Second;
        calls.push_back(call);
    }
    return calls;
}

std::string NameOf(const std::string& path) {
    const auto cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

constexpr const char* History = "ferrox-history";

bool InHistory(const TCall& call) {
    return call.File.find(std::string("/") + History) != std::string::npos ||
           call.Second.find(std::string("/") + History) != std::string::npos;
}

// Once GLXFER.IIF is in place, the history reads the records of GLXFER.DAT for the log line
// through a handle of its own, before the marking writes the count through the handle the run
// has held from the start.
bool IsHistoryReading(const std::vector<TCall>& calls, std::size_t at) {
    const auto isTransfer = [](const TCall& call) { return NameOf(call.File) == "GLXFER.DAT"; };
    if (!isTransfer(calls[at])) {
        return false;
    }
    const auto before = calls.begin() + static_cast<std::ptrdiff_t>(at);
    const bool committed = std::any_of(calls.begin(), before, [](const TCall& call) {
        return call.Kind == "rename" && NameOf(call.Second) == "GLXFER.IIF";
    });
    const bool markedLater = std::any_of(before + 1, calls.end(), [&](const TCall& call) {
        return call.Kind == "write" && isTransfer(call);
    });
    return committed && markedLater;
}

// The file that a failure of the call concerns, as the user knows it: a temporary file stands
// for its target, the directory for the target whose rename it makes durable. dir is the one
// that the calls were logged in.
std::string ConcernedName(const std::vector<TCall>& calls, std::size_t at, const TTempDir& dir) {
    const TCall& call = calls[at];
    if (InHistory(call) || IsHistoryReading(calls, at)) {
        return History;
    }
    // The directory is synced after a rename, and after the history folder was made in it.
    if (call.File == dir.Path() || call.File == dir.Path() + "/") {
        for (std::size_t i = at; i-- > 0;) {
            if (calls[i].Kind == "rename") {
                return NameOf(calls[i].Second);
            }
            if (calls[i].Kind == "mkdir" && InHistory(calls[i])) {
                return History;
            }
        }
    }
    const std::string name = NameOf(call.File);
    for (const char* target : {"GLCOAT.DAT", "GLXFER.IIF", "GLXFER.CSV"}) {
        if (IsTemporaryNameOf(name, target)) {
            return target;
        }
    }
    return name;
}

std::string Text(const char* format, const std::string& first, const std::string& second = {}) {
    std::string text(format);
    text.replace(text.find("%s"), 2, first);
    const auto next = text.find("%s");
    return next == std::string::npos ? text : text.replace(next, 2, second);
}

// One injected fault and the directory it ran in.
struct TPosition {
    std::size_t Call = 0;
    std::unique_ptr<TTempDir> Dir;
    TLinkFiles Before;
    std::unique_ptr<TChildProcess> Child;
};

} // namespace

// A link of either chart, with its faults put in by one mechanism.
struct TFaultedLink {
    TFaultMechanism Mechanism;
    TLinkKind Kind;
};

void PrintTo(const TFaultedLink& link, std::ostream* out) {
    PrintTo(link.Mechanism, out);
    if (link.Kind == TLinkKind::AccountList) {
        *out << "AccountList";
    }
}

// Each mechanism this build has, for a link of each chart.
std::vector<TFaultedLink> FaultedLinks() {
    std::vector<TFaultedLink> links;
    for (const TLinkKind kind : {TLinkKind::Iif, TLinkKind::AccountList}) {
        for (const TFaultMechanism mechanism : FaultMechanisms()) {
            links.push_back({mechanism, kind});
        }
    }
    return links;
}

// The same sweep through each mechanism that this build has.
class FaultInjection : public testing::TestWithParam<TFaultedLink> {
protected:
    TChildRun LinkRun(const TTempDir& dir, std::vector<std::string> faults) const {
        return FaultedLinkRun(GetParam().Mechanism, dir, std::move(faults),
                              ChartNameOf(GetParam().Kind));
    }
    TLinkFiles Lay(const TTempDir& dir) const { return LayLink(dir, 3, 3, GetParam().Kind); }
    TLinkFiles Read(const TTempDir& dir) const { return ReadLinkFiles(dir, GetParam().Kind); }
};

INSTANTIATE_TEST_SUITE_P(Through, FaultInjection, testing::ValuesIn(FaultedLinks()),
                         [](const testing::TestParamInfo<TFaultedLink>& row) {
                             return testing::PrintToString(row.param);
                         });

TEST_P(FaultInjection, EveryFailingCallFailsTheRunAndLosesNothing) {
    TTempDir logs;
    TTempDir reference;
    const TLinkFiles earlier = Lay(reference);
    TChildProcess counted(
        LinkRun(reference, {std::string(FaultLogVariable) + "=" + logs.File("calls")}));
    const TProgramResult full = counted.Wait();
    ASSERT_EQ(full.ExitStatus, 0) << full.Err;
    const TLinkFiles complete = Read(reference);
    ASSERT_NE(complete.Import, earlier.Import);
    ASSERT_EQ(complete.Transfer, ConsumedTransfer(earlier.Transfer));

    const std::vector<TCall> calls = ReadCalls(logs.File("calls"));
    std::map<std::string, int> perKind;
    for (const TCall& call : calls) {
        ++perKind[call.Kind];
    }
    // The library must really see the program's calls, or the sweep would prove nothing.
    for (const char* kind : {"open", "write", "fsync", "close"}) {
        EXPECT_GE(perKind[kind], 3) << kind;
    }
    EXPECT_EQ(perKind["rename"], 2);
    // The history folder (again before the log line) with the folder of the link, and a name in
    // it for each target.
    EXPECT_EQ(perKind["mkdir"], 3);
    EXPECT_EQ(perKind["link"], 2);

    const std::size_t parallel = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::size_t injected = 0;
    for (std::size_t first = 0; first < calls.size(); first += parallel) {
        std::vector<TPosition> batch;
        for (std::size_t at = first; at < std::min(calls.size(), first + parallel); ++at) {
            TPosition position;
            position.Call = at;
            position.Dir = std::make_unique<TTempDir>();
            position.Before = Lay(*position.Dir);
            const std::string fault = std::string(FaultVariable) + "=" + calls[at].Kind + ":" +
                                      std::to_string(calls[at].Nth);
            position.Child = std::make_unique<TChildProcess>(LinkRun(*position.Dir, {fault}));
            batch.push_back(std::move(position));
        }
        for (TPosition& position : batch) {
            const TCall& call = calls[position.Call];
            const TTempDir& dir = *position.Dir;
            SCOPED_TRACE(call.Kind + ":" + std::to_string(call.Nth) + " " + call.Function + " " +
                         call.File);
            const TProgramResult result = position.Child->Wait();
            ++injected;
            const TLinkFiles now = Read(dir);
            EXPECT_EQ(BrokenInvariants(now, position.Before, complete), "");
            EXPECT_EQ(BrokenHistory(dir, complete), "");
            EXPECT_EQ(Strangers(dir, false), std::vector<std::string>{});
            const std::string concerned = ConcernedName(calls, position.Call, reference);
            if (concerned == History) {
                // The link is complete and marked; only its history is missing, which is said.
                EXPECT_EQ(result.ExitStatus, 0) << result.Err;
                EXPECT_EQ(result.Err.rfind("warning: ", 0), 0u) << result.Err;
                EXPECT_NE(result.Err.find(dir.File(History)), std::string::npos) << result.Err;
                EXPECT_EQ(WithoutDate(now.Chart), WithoutDate(complete.Chart));
                EXPECT_EQ(now.Import, complete.Import);
                EXPECT_EQ(now.Transfer, complete.Transfer);
                continue;
            }
            if (concerned == ".ferrox.lock" && call.Kind != "open") {
                // Letting go of the lock at the end cannot undo a link that is complete.
                EXPECT_EQ(result.ExitStatus, 0) << result.Err;
                EXPECT_EQ(WithoutDate(now.Chart), WithoutDate(complete.Chart));
                EXPECT_EQ(now.Import, complete.Import);
                EXPECT_EQ(now.Transfer, complete.Transfer);
                continue;
            }
            EXPECT_EQ(result.ExitStatus, 1);
            EXPECT_EQ(result.Err.rfind("Error: ", 0), 0u) << result.Err;
            EXPECT_NE(result.Err.find(dir.File(concerned)), std::string::npos)
                << result.Err << " does not name " << concerned;
        }
    }
    std::cout << "fault positions injected: " << injected << "\n";
    EXPECT_EQ(injected, calls.size());
}

// Marking GLXFER.DAT consumed is the last step; how each of its calls fails decides what the
// user is told and whether the transfer is still waiting. The file is opened once, for update,
// before anything is changed; a failure of that open is one of the sweep's above.
TEST_P(FaultInjection, AFailedMarkingTellsWhetherTheTransferIsStillWaiting) {
    TTempDir logs;
    TTempDir reference;
    Lay(reference);
    TChildProcess counted(
        LinkRun(reference, {std::string(FaultLogVariable) + "=" + logs.File("calls")}));
    ASSERT_EQ(counted.Wait().ExitStatus, 0);
    const std::vector<TCall> calls = ReadCalls(logs.File("calls"));
    const TCall* rewrite = nullptr;
    const TCall* sync = nullptr;
    const TCall* close = nullptr;
    for (const TCall& call : calls) {
        if (NameOf(call.File) != "GLXFER.DAT") {
            continue;
        }
        if (call.Kind == "write") {
            rewrite = &call;
        } else if (call.Kind == "fsync") {
            sync = &call;
        } else if (call.Kind == "close" && rewrite != nullptr) {
            close = &call;
        }
    }
    ASSERT_TRUE(rewrite && sync && close);
    const struct {
        const char* Name;
        const TCall* Call;
        bool Consumed;
    } cases[] = {
        {"the header rewrite", rewrite, false},
        {"its sync", sync, false},
        {"the close after the sync", close, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const TLinkFiles before = Lay(dir);
        TChildProcess child(LinkRun(dir, {std::string(FaultVariable) + "=" + c.Call->Kind + ":" +
                                          std::to_string(c.Call->Nth)}));
        const TProgramResult result = child.Wait();
        EXPECT_EQ(result.ExitStatus, 1);
        const TLinkFiles now = Read(dir);
        EXPECT_EQ(now.Import, Read(reference).Import);
        if (c.Consumed) {
            // The zeroed count is on disk already; only the close failed.
            EXPECT_EQ(now.Transfer, ConsumedTransfer(before.Transfer));
            EXPECT_EQ(result.Err, "Error: " + Text("Failure on write transfer file %s\n",
                                                   dir.File("GLXFER.DAT")));
        } else {
            EXPECT_EQ(now.Transfer, before.Transfer);
            EXPECT_EQ(result.Err,
                      "Error: " + Text("Could not mark %s as imported. %s is complete, but the "
                                       "transfer is still waiting: running the link again would "
                                       "import the same transactions twice.\n",
                                       dir.File("GLXFER.DAT"),
                                       dir.File(ImportNameOf(GetParam().Kind))));
        }
    }
}

// A call that throws, as one that cannot go on would, ends the run through the program's entry:
// one line says so and what the run left, the status is its own, and the files are as a failed
// step leaves them, with no temporary file of the run behind. The calls are the seam's, so it is
// the fault program's alone.
TEST(ThrowingCall, EndsTheRunWithOneLineAndItsOwnStatus) {
    TTempDir logs;
    TTempDir reference;
    LayLink(reference);
    TChildProcess counted(
        FaultedLinkRun(TFaultMechanism::Seam, reference,
                       {std::string(FaultLogVariable) + "=" + logs.File("calls")}));
    ASSERT_EQ(counted.Wait().ExitStatus, 0);
    const TLinkFiles complete = ReadLinkFiles(reference);
    std::string marking; // the sync of the marked GLXFER.DAT, once GLXFER.IIF is in place
    for (const TCall& call : ReadCalls(logs.File("calls"))) {
        if (call.Kind == "fsync" && NameOf(call.File) == "GLXFER.DAT") {
            marking = "fsync:" + std::to_string(call.Nth);
        }
    }
    ASSERT_FALSE(marking.empty());
    const struct {
        std::string Fault;
        const char* Left; // what the line says after the error; %s the import file
        bool ChartWritten;
        bool LinkWritten;
    } cases[] = {
        // GLCOAT.DAT put in place
        {"rename:1", "nothing was changed.", false, false},
        // GLXFER.IIF put in place
        {"rename:2", "GLCOAT.DAT was written, GLXFER.DAT still waits to be linked.", true, false},
        {marking,
         "%s is complete, but GLXFER.DAT may not be marked as imported: running the link again "
         "could import the same transactions twice.",
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fault);
        TTempDir dir;
        const TLinkFiles before = LayLink(dir);
        TChildProcess child(FaultedLinkRun(
            TFaultMechanism::Seam, dir, {std::string(FaultVariable) + "=" + c.Fault + ":throw"}));
        const TProgramResult result = child.Wait();
        EXPECT_EQ(result.ExitStatus, 5);
        const std::string left = std::string(c.Left).find("%s") == std::string::npos
                                     ? std::string(c.Left)
                                     : Text(c.Left, dir.File("GLXFER.IIF"));
        EXPECT_EQ(result.Err,
                  std::string("Unexpected error: ") + FaultThrownText + "; " + left + "\n");
        const TLinkFiles now = ReadLinkFiles(dir);
        EXPECT_EQ(BrokenInvariants(now, before, complete), "");
        EXPECT_EQ(Strangers(dir, false), std::vector<std::string>{});
        EXPECT_EQ(WithoutDate(now.Chart), WithoutDate((c.ChartWritten ? complete : before).Chart));
        EXPECT_EQ(now.Import, (c.LinkWritten ? complete : before).Import);
    }
}
