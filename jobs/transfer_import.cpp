#include "jobs/transfer_import.h"

#include "jobs/account_index.h"
#include "jobs/decimal.h"
#include "jobs/glxfer_conversion.h"
#include "jobs/glxfer_iif.h"
#include "jobs/glxfer_record.h"
#include "jobs/job_messages.h"
#include "jobs/job_progress.h"
#include "jobs/message_format.h"
#include "jobs/record_batch.h"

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

// The count is zeroed only in the very file that was converted: a transfer file that the
// billing program wrote anew in the meantime still waits for its own import.
int TTransferImport::MarkConsumed() {
    if (OpenSource("r+b") != 0) {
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
        FailUnknownAccount(record, recordIndex);
        return 0;
    }
    AccountIndex->Prepare();
    if (!AppendConvertedRecord(line, record, recordIndex, *AccountIndex, Totals)) {
        FailUnknownAccount(record, recordIndex);
        return 0;
    }
    return 1;
}

void TTransferImport::FailUnknownAccount(std::string_view record, long long recordIndex) {
    const std::string number(TrimBlanks(ReadGlxferRecord(record).AccountField));
    ReportError(JobError{
        ErrorCode, ErrorCaption,
        FormatText(InvalidAccountText, SourcePath.c_str()) +
            FormatText(UnknownAccountText, number.c_str(), recordIndex + 1, ChartPath.c_str())});
}

int TTransferImport::Run(TJobProgress* meter) {
    if (OpenSource("r") != 0 || CheckHeader() != 0 || OpenTarget("wb") != 0) {
        return -1;
    }
    if (meter != nullptr) {
        meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", PercentMode, true,
                     ItemCount, 0);
    }
    // Whatever fails from here on, the earlier GLXFER.IIF stays as it was.
    if (ConvertRecords(meter) != 0) {
        TargetFile.Discard();
        return -1;
    }
    if (SourceFile.Close() != 0) {
        TargetFile.Discard();
        return FailRead(SourcePath);
    }
    // The last safe point: from the commit on, the link completes with the marking.
    if (StopRequested()) {
        TargetFile.Discard();
        return -1;
    }
    ReportSaving(meter, TargetPath);
    if (TargetFile.Commit() != 0) {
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
    if (Put(IifHeaderLines) != 0) {
        return -1;
    }
    std::unique_ptr<TBatchConverter> batches;
    if (AccountIndex != nullptr && ItemCount >= Batching.MinRecords) {
        AccountIndex->Prepare();
        batches = std::make_unique<TBatchConverter>(*AccountIndex, Batching);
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
        if (NextRecord(record, index) != 0) {
            return -1;
        }
        if (AccountIndex != nullptr) {
            FetchAccountsAhead(SourceFile.Buffered(), *AccountIndex);
        }
        if (ConvertRecord(record, line, index) == 0 || Put(line) != 0) {
            return -1;
        }
    }
    bool lineFollows = false;
    if (SkipEmptyLines(lineFollows) != 0) {
        return -1;
    }
    if (lineFollows) {
        return Fail(CountMismatchText, SourcePath);
    }
    return Put(IifEndTransaction);
}

// Converts batches of the whole records that are read next until one ends before a record or
// the records run out, and moves index behind them. Each batch's output is written while the
// next one is converted.
int TTransferImport::ConvertBatches(TBatchConverter& batches, TJobProgress* meter,
                                    long long& index) {
    const std::vector<TConvertedRun>* written = nullptr;
    long long writtenFrom = index;
    for (;;) {
        if (StopRequested()) {
            return -1;
        }
        // More is read only once not even a record is left: a batch takes what the last read
        // brought, so the bytes are not moved aside to make room for the next read.
        SourceFile.Prefill(GlxferLineLength + 2);
        const std::string_view bytes = SourceFile.Buffered();
        batches.Begin(bytes, index, ItemCount - index);
        const int put = written != nullptr ? PutRuns(*written, writtenFrom, meter) : 0;
        const std::vector<TConvertedRun>& runs = batches.End();
        if (put != 0) {
            return -1;
        }
        long long converted = 0;
        std::size_t taken = 0;
        for (const TConvertedRun& run : runs) {
            converted += run.Records;
            taken += run.Bytes;
            Totals.Add(run.Totals);
        }
        SourceFile.Consume(taken);
        writtenFrom = index;
        index += converted;
        written = &runs;
        if (converted == 0 || converted < batches.Offered() || index == ItemCount) {
            return PutRuns(runs, writtenFrom, meter);
        }
    }
}

// The progress dialog sees every record of the runs, in order, as it would one by one.
int TTransferImport::PutRuns(const std::vector<TConvertedRun>& runs, long long firstIndex,
                             TJobProgress* meter) {
    for (const TConvertedRun& run : runs) {
        if (meter != nullptr) {
            for (long long r = 1; r <= run.Records; ++r) {
                meter->Update(firstIndex + r);
            }
        }
        firstIndex += run.Records;
        if (Put(run.Output) != 0) {
            return -1;
        }
    }
    return 0;
}

// 0 with the next record, or -1 after reporting why there is none.
int TTransferImport::NextRecord(std::string_view& record, long long recordIndex) {
    if (!SourceFile.ReadLine(record)) {
        return SourceFile.Failed() ? FailRead(SourcePath) : Fail(CountMismatchText, SourcePath);
    }
    if (record.empty()) {
        // Empty lines are allowed only at the end of the file, where they hold no record.
        bool lineFollows = false;
        if (SkipEmptyLines(lineFollows) != 0) {
            return -1;
        }
        return lineFollows ? FailMalformed(recordIndex) : Fail(CountMismatchText, SourcePath);
    }
    if (record.size() != GlxferLineLength) {
        return FailMalformed(recordIndex);
    }
    return 0;
}

// Reads past empty lines; lineFollows tells whether a non-empty one came before the end.
int TTransferImport::SkipEmptyLines(bool& lineFollows) {
    std::string_view line;
    while (SourceFile.ReadLine(line)) {
        if (!line.empty()) {
            lineFollows = true;
            return 0;
        }
    }
    lineFollows = false;
    return SourceFile.Failed() ? FailRead(SourcePath) : 0;
}

int TTransferImport::FailMalformed(long long recordIndex) {
    ReportError(JobError{ErrorCode, ErrorCaption,
                         FormatText(MalformedRecordText, recordIndex + 1, SourcePath.c_str())});
    return -1;
}

int TTransferImport::Put(std::string_view bytes) {
    if (!bytes.empty() && TargetFile.Write(bytes) != 0) {
        return FailWrite(TargetPath);
    }
    return 0;
}

void TTransferImport::RememberTransfer(std::string_view headerLine) {
    ReadHeader.assign(headerLine);
    ReadIdentity = SourceFile.Identity();
    ReadSize = SourceFile.Size();
}

bool TTransferImport::IsRememberedTransfer() {
    std::string_view headerLine;
    return SourceFile.Identity() == ReadIdentity && SourceFile.Size() == ReadSize &&
           SourceFile.ReadLine(headerLine) && headerLine == ReadHeader;
}
