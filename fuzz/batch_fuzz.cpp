// The transfer import on any bytes given as GLXFER.DAT, converting records in batches of a few
// records on helper threads, against the same import one record at a time: both must end alike,
// with the same message, the same GLXFER.IIF byte for byte, the same GLXFER.DAT afterwards and
// the same progress, wherever a batch or a stretch of it happens to begin or end.

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_workspace.h"
#include "fuzz/transfer_chart.h"
#include "jobs/account_index.h"
#include "jobs/job_progress.h"
#include "jobs/transfer_import.h"
#include "tests/support/iif_reader.h"

#include <climits>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

class TPositions final : public TJobProgress {
public:
    void Start(std::string_view, std::string_view, std::string_view, int, bool, long long total,
               long long position) override {
        Seen.push_back(-total);
        Seen.push_back(position);
    }
    void Update(long long position) override { Seen.push_back(position); }
    std::vector<long long> Seen;
};

struct TOutcome {
    int Status = 0;
    std::string ErrorText;
    std::string Iif;
    std::string TransferAfter;
    std::string Listing;
    std::vector<long long> Positions;

    bool operator==(const TOutcome&) const = default;
};

TOutcome Import(std::string_view transfer, const TBatchSettings& batching) {
    TFuzzWorkspace& workspace = TFuzzWorkspace::Get();
    workspace.Clear();
    workspace.Put("GLXFER.DAT", transfer);
    FillTransferChart();
    TOutcome outcome;
    TPositions meter;
    {
        TTransferImport job(workspace.File("GLXFER.DAT"), workspace.File("GLXFER.IIF"));
        job.Batching = batching;
        outcome.Status = job.Run(&meter);
        outcome.ErrorText = job.LastError().text;
    }
    AccountIndex.reset();
    workspace.Read("GLXFER.DAT", outcome.TransferAfter);
    if (!workspace.Read("GLXFER.IIF", outcome.Iif)) {
        outcome.Iif = "(none)";
    }
    outcome.Listing = workspace.Listing();
    outcome.Positions = std::move(meter.Seen);
    return outcome;
}

TBatchSettings OneAtATime() {
    TBatchSettings settings;
    settings.MinRecords = LLONG_MAX;
    return settings;
}

// Batches of one record, of a few, and of a few dozen split in stretches of one record.
TBatchSettings Batches(std::size_t bytes, unsigned helpers) {
    TBatchSettings settings;
    settings.BatchBytes = bytes;
    settings.Pool = &FuzzSessionPool(helpers);
    settings.MinRecords = 1;
    settings.MinStretch = 1;
    return settings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view transfer(reinterpret_cast<const char*>(data), size);
    const TOutcome expected = Import(transfer, OneAtATime());
    if (expected.Status == 0 && !ReadIifTransactions(expected.Iif).Ok) {
        FuzzFailure("a completed import wrote a GLXFER.IIF that would not be posted as written");
    }
    const TBatchSettings layouts[] = {Batches(1, 2), Batches(300, 3), Batches(4000, 3)};
    // Under the fuzzer each input is batched in one layout, picked by its hash, so that a session
    // keeps its rate and still gives every layout a third of the inputs; the replay tries all.
    const std::size_t picked = std::hash<std::string_view>{}(transfer) % std::size(layouts);
    for (std::size_t i = 0; i < std::size(layouts); ++i) {
        if (!FuzzReplaying && i != picked) {
            continue;
        }
        const TOutcome batched = Import(transfer, layouts[i]);
        if (batched.Status != expected.Status || batched.ErrorText != expected.ErrorText) {
            FuzzFailure("batches ended otherwise than one record at a time");
        }
        if (!(batched == expected)) {
            FuzzFailure("batches left other files or progress than one record at a time");
        }
    }
    return 0;
}
