// The transfer import on any bytes given as GLXFER.DAT, converting records in batches of a few
// records on helper threads, against the same import one record at a time: both must end alike,
// with the same message, the same GLXFER.IIF (or GLXFER.CSV, the journal-entry file) byte for
// byte, the same GLXFER.DAT afterwards and the same progress, wherever a batch or a stretch of it
// happens to begin or end.

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_workspace.h"
#include "fuzz/transfer_chart.h"
#include "jobs/account_index.h"
#include "jobs/job_progress.h"
#include "jobs/transfer_import.h"
#include "tests/support/iif_reader.h"
#include "tests/support/journal_reader.h"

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

TOutcome Import(std::string_view transfer, const TBatchSettings& batching, TOutputFormat format) {
    const char* target = format == TOutputFormat::Iif ? "GLXFER.IIF" : "GLXFER.CSV";
    TFuzzWorkspace& workspace = TFuzzWorkspace::Get();
    workspace.Clear();
    workspace.Put("GLXFER.DAT", transfer);
    FillTransferChart();
    TOutcome outcome;
    TPositions meter;
    {
        TTransferImport job(workspace.File("GLXFER.DAT"), workspace.File(target));
        job.Batching = batching;
        job.Format = format;
        outcome.Status = job.Run(&meter);
        outcome.ErrorText = job.LastError().text;
    }
    AccountIndex.reset();
    workspace.Read("GLXFER.DAT", outcome.TransferAfter);
    if (!workspace.Read(target, outcome.Iif)) {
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

// Chunks of one record, of two or three, and of a few dozen.
TBatchSettings Batches(std::size_t bytes, unsigned helpers) {
    TBatchSettings settings;
    settings.BatchBytes = bytes;
    settings.Pool = &FuzzSessionPool(helpers);
    settings.MinRecords = 1;
    return settings;
}

// Both files the import writes, each held to its reader. The link writes a date of another shape
// than MM/DD/YY as it stands (the check warns of it), and a transaction's lines may differ in
// their dates, neither of which the journal-entry reader takes.
void ExpectWhatItsReaderTakes(const TOutcome& outcome, TOutputFormat format) {
    if (outcome.Status != 0) {
        return;
    }
    if (format == TOutputFormat::Iif && !ReadIifTransactions(outcome.Iif).Ok) {
        FuzzFailure("a completed import wrote a GLXFER.IIF that would not be posted as written");
    }
    if (format == TOutputFormat::Iif) {
        return;
    }
    const TJournalReadResult read = ReadJournalEntries(outcome.Iif);
    const bool dates =
        read.Problem.starts_with("JournalDate ") || read.Problem.ends_with(" have different dates");
    if (!read.Ok && !dates) {
        FuzzFailure("a completed import wrote a GLXFER.CSV that would not be imported as written");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view transfer(reinterpret_cast<const char*>(data), size);
    const TBatchSettings layouts[] = {Batches(1, 2), Batches(300, 3), Batches(4000, 3)};
    const TOutputFormat formats[] = {TOutputFormat::Iif, TOutputFormat::JournalCsv};
    // Under the fuzzer each input is batched in one layout and written in one format, picked by
    // its hash, so that a session keeps its rate and still gives every layout a third of the
    // inputs; the replay tries all.
    const std::size_t hash = std::hash<std::string_view>{}(transfer);
    const std::size_t picked = hash % std::size(layouts);
    const std::size_t pickedFormat = hash / std::size(layouts) % std::size(formats);
    for (std::size_t f = 0; f < std::size(formats); ++f) {
        if (!FuzzReplaying && f != pickedFormat) {
            continue;
        }
        const TOutcome expected = Import(transfer, OneAtATime(), formats[f]);
        ExpectWhatItsReaderTakes(expected, formats[f]);
        for (std::size_t i = 0; i < std::size(layouts); ++i) {
            if (!FuzzReplaying && i != picked) {
                continue;
            }
            const TOutcome batched = Import(transfer, layouts[i], formats[f]);
            if (batched.Status != expected.Status || batched.ErrorText != expected.ErrorText) {
                FuzzFailure("batches ended otherwise than one record at a time");
            }
            if (!(batched == expected)) {
                FuzzFailure("batches left other files or progress than one record at a time");
            }
        }
    }
    return 0;
}
