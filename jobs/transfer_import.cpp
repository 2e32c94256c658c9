#include "jobs/transfer_import.h"

#include "jobs/account_index.h"
#include "jobs/decimal.h"
#include "jobs/glxfer_conversion.h"
#include "jobs/glxfer_record.h"
#include "jobs/in_use_wait.h"
#include "jobs/job_messages.h"
#include "jobs/job_progress.h"
#include "jobs/message_format.h"
#include "jobs/record_batch.h"
#include "jobs/record_problems.h"
#include "system/system.h"

#include <cerrno>
#include <memory>
#include <utility>

namespace {

constexpr std::string_view ZeroCount = "000000";
static_assert(ZeroCount.size() == GlxferCountWidth);

// Zeroes the count and syncs it. When that fails, the count as read is put back, so that the
// file reads as still waiting, as the failure's message says.
bool WriteConsumedCount(TSourceFile& transfer, std::string_view headerAsRead) {
    const auto offset = static_cast<std::int64_t>(GlxferCountOffset);
    if (transfer.WriteAt(offset, ZeroCount) == 0) {
        return true;
    }
    transfer.WriteAt(offset, headerAsRead.substr(GlxferCountOffset, GlxferCountWidth));
    return false;
}

// Both files are named: the transfer file that stays waiting and the finished IIF file.
int FailMarking(TTransferImport& job, const char* format) {
    job.ReportError(JobError{ErrorCode, ErrorCaption,
                             FormatText(format, job.SourcePath.c_str(), job.TargetPath.c_str())});
    return -1;
}

} // namespace

// Gives the conversion's problems the link's words: the first stops the link, or each goes to
// the observer.
class TProblemReporter final : public TProblemSink {
public:
    explicit TProblemReporter(TTransferImport& job) : Job(job) {}

    bool Found(const TRecordProblem& problem) override {
        const TProblemText text =
            DescribeProblem(problem, Job.SourcePath, Job.ChartPath, AccountIndex.get());
        return Job.Problem(ProblemLine(problem), text.FirstLine, text.Detail, &problem) > 0;
    }

private:
    TTransferImport& Job;
};

TTransferImport::TTransferImport(std::string sourcePath, std::string targetPath)
    : TTransferJob(std::move(sourcePath), std::move(targetPath)) {}

TTransferImport::~TTransferImport() {
    AccountIndex.reset();
}

int TTransferImport::CheckHeader() {
    std::string_view line;
    if (SourceFile.Rewind() != 0) {
        return FailRead(SourcePath);
    }
    if (!SourceFile.ReadLine(line)) {
        return SourceFile.Failed() ? FailRead(SourcePath) : Fail(SignatureErrorText, SourcePath);
    }
    RememberTransfer(line);
    // The records are summed as they are read, for a later reopening to know them again.
    SourceFile.StartSum();
    const TGlxferHeader header = ReadGlxferHeader(line);
    if (line.size() != GlxferLineLength || header.Signature != GlxferSignature) {
        return Fail(SignatureErrorText, SourcePath);
    }
    ItemCount = ReadDecimalInteger(header.Count);
    if (ItemCount == 0) {
        return Fail(NothingToImportText, SourcePath, NothingToImportCode, "");
    }
    if (header.OriginMark != GlxferOriginMark) {
        return Fail(SignatureErrorText, SourcePath);
    }
    if (ItemCount < 0) {
        return Fail(InvalidCountText, SourcePath);
    }
    return 0;
}

int TTransferImport::HoldSource(TJobProgress* meter) {
    SourceHeld = true;
    const int opened = WhileInUse(SourcePath, meter, [this] { return OpenForUpdate(); });
    if (opened == EBUSY) {
        return StopRequested() ? -1 : FailInUse(SourcePath);
    }
    if (opened != 0 && MeansReadOnly(opened)) {
        // Read-only, or not even readable though it is there: either stops the link before
        // anything changes. What is no file at all is a transfer file not found.
        TSourceFile reader;
        if (reader.Open(SourcePath.c_str(), "r") == 0) {
            return FailReadOnly(SourcePath);
        }
        if (System().PathStatus(SourcePath, TLinks::Follow).Type == TFileType::Regular) {
            return Fail(NoAccessText, SourcePath);
        }
    }
    return 0;
}

// 0 with the file open and other writers kept out, or why not.
int TTransferImport::OpenForUpdate() {
    if (SourceFile.Open(SourcePath.c_str(), "r+b") != 0) {
        return SourceFile.OpenError();
    }
    const int kept = SourceFile.KeepWritersOut();
    if (kept != 0) {
        SourceFile.Close();
    }
    return kept;
}

// The count is zeroed only in the very file that was converted: a transfer file that the
// billing program wrote anew in the meantime still waits for its own import.
int TTransferImport::MarkConsumed() {
    if (!SourceFile.IsOpen() && OpenSource("r+b") != 0) {
        return FailMarking(*this, NotMarkedText);
    }
    if (!IsRememberedTransfer()) {
        const bool unreadable = SourceFile.Failed();
        SourceFile.Close();
        return FailMarking(*this, unreadable ? NotMarkedText : TransferChangedText);
    }
    if (!WriteConsumedCount(SourceFile, ReadHeader)) {
        SourceFile.Close();
        return FailMarking(*this, NotMarkedText);
    }
    // The zeroed count is already on disk, so the transfer is consumed whatever the close says.
    if (SourceFile.Close() != 0) {
        return FailWrite(SourcePath);
    }
    return 0;
}

int TTransferImport::ConvertRecord(std::string_view record, std::string& line,
                                   long long recordIndex) {
    line.clear();
    if (AccountIndex == nullptr) {
        AccountIndex = std::make_unique<TAccountIndex>(); // an empty chart lacks every account
    }
    AccountIndex->Prepare();
    TProblemReporter reporter(*this);
    if (!::ConvertRecord(line, record, recordIndex, *AccountIndex, Transaction, Totals, &reporter,
                         Format)) {
        line.clear();
        return Observer != nullptr ? 1 : 0;
    }
    return 1;
}

int TTransferImport::Problem(long long line, const std::string& firstLine,
                             const std::string& detail, const TRecordProblem* record) {
    if (Observer != nullptr) {
        Observer->ProblemFound(line, WithoutLineEnds(detail.empty() ? firstLine : detail), record);
        return 1;
    }
    ReportError(JobError{ErrorCode, ErrorCaption, firstLine + detail});
    return -1;
}

int TTransferImport::CheckRecords(TImportObserver& observer) {
    Observer = &observer;
    const int result = ConvertRecords(nullptr);
    Observer = nullptr;
    return result;
}

int TTransferImport::Run(TJobProgress* meter) {
    WaitMeter = meter;
    if (!SourceHeld && HoldSource(meter) != 0) {
        return -1;
    }
    if (!SourceFile.IsOpen()) {
        return Fail(SourceNotFoundText, SourcePath);
    }
    if (CheckHeader() != 0 || OpenTarget("wb") != 0) {
        return -1;
    }
    if (meter != nullptr) {
        meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", PercentMode, true,
                     ItemCount, 0);
    }
    // Whatever fails from here on, the earlier GLXFER.IIF stays as it was.
    RecordsSum.reset();
    if (ConvertRecords(meter) != 0) {
        TargetFile.Discard();
        return -1;
    }
    if (const std::optional<std::uint32_t> sum = SourceFile.SumToEnd()) {
        RecordsSum = TRecordsChecksum{TChecksumKind::Crc32, *sum};
    }
    // The last safe point: from the commit on, the link completes with the marking.
    if (StopRequested()) {
        TargetFile.Discard();
        return -1;
    }
    ReportSaving(meter, TargetPath);
    if (TargetFile.Commit(meter) != 0) {
        TargetFile.Discard();
        return FailCommit();
    }
    if (Committed) {
        Committed();
    }
    ReportSaving(meter, SourcePath);
    return MarkConsumed() == 0 ? 0 : -1;
}

int TTransferImport::ConvertRecords(TJobProgress* meter) {
    Transaction = {};
    HasPendingLine = false;
    if (AccountIndex != nullptr) {
        // Before any record: batches and an observer alike look accounts up in it.
        AccountIndex->Prepare();
    }
    if (Put(OutputHeaderOf(Format)) != 0) {
        return -1;
    }
    std::unique_ptr<TBatchConverter> batches;
    // The observer is told of every record in order, so a check converts them one at a time.
    if (Observer == nullptr && AccountIndex != nullptr && ItemCount >= Batching.MinRecords) {
        batches = std::make_unique<TBatchConverter>(*AccountIndex, Batching, Format);
    }
    std::string line;
    line.reserve(2 * GlxferLineLength);
    std::string_view record;
    for (long long index = 0; index < ItemCount; ++index) {
        if (batches != nullptr && ConvertBatches(*batches, meter, index) != 0) {
            return -1;
        }
        if (index == ItemCount) {
            break;
        }
        if (StopRequested()) {
            return -1;
        }
        // One record the plain way: whatever a batch stopped before is settled here.
        if (meter != nullptr) {
            meter->Update(index + 1);
        }
        const int next = NextRecord(record, index);
        if (next < 0) {
            return -1;
        }
        if (next > 0) {
            break; // the records ended, and the observer was told
        }
        if (record.size() != GlxferLineLength) {
            continue; // a malformed record the observer was told of
        }
        if (AccountIndex != nullptr) {
            FetchAccountsAhead(SourceFile.Buffered(), *AccountIndex);
        }
        if (Observer != nullptr) {
            Observer->RecordRead(index, record);
        }
        if (ConvertRecord(record, line, index) == 0 || Put(line) != 0) {
            return -1;
        }
    }
    return FinishRecords();
}

// Behind the last record: nothing but empty lines may follow, and the last transaction ends.
int TTransferImport::FinishRecords() {
    bool lineFollows = false;
    if (SkipEmptyLines(lineFollows) != 0) {
        return -1;
    }
    if (lineFollows && FailCountMismatch(-1) < 0) {
        return -1;
    }
    std::string closing;
    TProblemReporter reporter(*this);
    if (!CloseTransaction(closing, Transaction, Totals, &reporter, Format) && Observer == nullptr) {
        return -1;
    }
    return Put(closing);
}

// recordsHeld: how many records the file holds, or -1 for more than the header counts.
int TTransferImport::FailCountMismatch(long long recordsHeld) {
    const std::string detail = recordsHeld < 0
                                   ? FormatText(MoreRecordsText, ItemCount)
                                   : FormatText(FewerRecordsText, ItemCount, recordsHeld);
    return Problem(1, FormatText(CountMismatchText, SourcePath.c_str()), detail);
}

// Writes what the batches converted, in record order: the progress dialog sees every record of
// the runs, in order, as it would one by one.
class TRunWriter final : public TRunSink {
public:
    TRunWriter(TTransferImport& job, TJobProgress* meter) : Job(job), Meter(meter) {}

    int Take(const TConvertedRun& run, long long firstIndex) override {
        if (Meter != nullptr) {
            for (long long r = 1; r <= run.Records; ++r) {
                Meter->Update(firstIndex + r);
            }
        }
        Job.Totals.Add(run.Totals);
        return Job.Put(run.Closing) != 0 || Job.Put(run.Output) != 0 ? -1 : 0;
    }
    bool Stopping() override { return Job.StopRequested(); }

private:
    TTransferImport& Job;
    TJobProgress* Meter;
};

// Converts chunks of the whole records that are read next until one ends before a record or
// the records run out, and moves index behind them.
int TTransferImport::ConvertBatches(TBatchConverter& batches, TJobProgress* meter,
                                    long long& index) {
    TRunWriter writer(*this, meter);
    return batches.Convert(SourceFile, index, ItemCount, Transaction, writer);
}

// 0 with the next record; -1 after reporting why there is none. With an observer, the records'
// early end gives 1; a malformed record is told of and handed out to be skipped, and empty lines
// before a record are told of as malformed records, skipped moving the index behind them.
int TTransferImport::NextRecord(std::string_view& record, long long& recordIndex) {
    if (HasPendingLine) {
        HasPendingLine = false;
        record = PendingLine;
    } else if (!SourceFile.ReadLine(record)) {
        return SourceFile.Failed() ? FailRead(SourcePath) : FailCountMismatch(recordIndex);
    }
    if (record.empty()) {
        // Empty lines are allowed only at the end of the file, where they hold no record.
        long long emptyLines = 0;
        bool lineFollows = false;
        if (SkipEmptyLines(lineFollows, &emptyLines) != 0) {
            return -1;
        }
        if (!lineFollows) {
            return FailCountMismatch(recordIndex);
        }
        for (long long empty = 0; empty <= emptyLines; ++empty) {
            if (FailMalformed(recordIndex + empty) < 0) {
                return -1;
            }
        }
        recordIndex += emptyLines + 1;
        record = PendingLine;
        HasPendingLine = recordIndex >= ItemCount; // more lines than the header counts
        if (HasPendingLine) {
            return 1;
        }
    }
    if (record.size() != GlxferLineLength) {
        return FailMalformed(recordIndex) < 0 ? -1 : 0;
    }
    return 0;
}

// Reads past empty lines; lineFollows tells whether a non-empty one came before the end, which
// is then kept as the pending line. emptyLines, when given, counts the lines passed.
int TTransferImport::SkipEmptyLines(bool& lineFollows, long long* emptyLines) {
    lineFollows = HasPendingLine;
    if (lineFollows) {
        return 0;
    }
    std::string_view line;
    while (SourceFile.ReadLine(line)) {
        if (!line.empty()) {
            lineFollows = true;
            PendingLine.assign(line);
            return 0;
        }
        if (emptyLines != nullptr) {
            ++*emptyLines;
        }
    }
    return SourceFile.Failed() ? FailRead(SourcePath) : 0;
}

int TTransferImport::FailMalformed(long long recordIndex) {
    return Problem(recordIndex + 2,
                   FormatText(MalformedRecordText, recordIndex + 1, SourcePath.c_str()), "");
}

int TTransferImport::Put(std::string_view bytes) {
    // A check writes nothing.
    if (!bytes.empty() && Observer == nullptr && TargetFile.Write(bytes) != 0) {
        return FailWrite(TargetPath);
    }
    return 0;
}

void TTransferImport::RememberTransfer(std::string_view headerLine) {
    ReadHeader.assign(headerLine);
    ReadIdentity = SourceFile.Identity();
    ReadSize = SourceFile.Size();
}

// The file held since the reading: still the one its name leads to, of the size it had, with the
// header it had. Where the system lets other programs write it meanwhile (Linux), the billing
// program may have replaced it, rewritten it or added to it.
bool TTransferImport::IsRememberedTransfer() {
    const TFileStatus now = SourceFile.StatusNow();
    const TFileStatus named = System().PathStatus(SourcePath, TLinks::Follow);
    std::string_view headerLine;
    return now.Error == 0 && named.Error == 0 && now.Identity == ReadIdentity &&
           named.Identity == ReadIdentity && now.Size == ReadSize && SourceFile.Rewind() == 0 &&
           SourceFile.ReadLine(headerLine) && headerLine == ReadHeader;
}
