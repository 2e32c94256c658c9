#include "jobs/transfer_import.h"

#include "jobs/account_index.h"
#include "jobs/decimal.h"
#include "jobs/glxfer_iif.h"
#include "jobs/glxfer_record.h"
#include "jobs/job_messages.h"
#include "jobs/message_format.h"
#include "progress/meter_dialog.h"

#include <optional>
#include <utility>

namespace {

constexpr std::string_view ZeroCount = "000000";
static_assert(ZeroCount.size() == GlxferCountWidth);

// The billing program leaves the name empty for its own bookings.
constexpr std::string_view DefaultName = "Kronwell";

std::string_view RowTypeOf(char lineKind) {
    switch (lineKind) {
    case '1':
        return "TRNS";
    case '2':
        return "SPL";
    default:
        return {};
    }
}

std::string_view TransactionTypeOf(char typeLetter) {
    switch (typeLetter) {
    case 'C':
        return "CREDIT MEMO";
    case 'I':
        return "INVOICE";
    case 'P':
        return "PAYMENT";
    default:
        return "GENERAL JOURNAL";
    }
}

std::string_view DocumentNumberOf(const TGlxferRecord& record) {
    switch (record.TypeLetter) {
    case 'C':
        return "CREDIT";
    case 'I':
        return record.InvoiceNumber;
    case 'P':
        return record.PaymentNumber;
    default:
        return "TOTAL";
    }
}

// Zeroes the count and syncs it. When that fails, the count as read is put back, so that the
// file reads as still waiting, as the failure's message says.
bool WriteConsumedCount(TSourceFile& transfer, std::string_view headerAsRead) {
    const auto offset = static_cast<off_t>(GlxferCountOffset);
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

// A large chart's look-up table does not stay in the cache, and each record's look-up would
// wait for memory. So the accounts of records already read are fetched early: the entry of the
// record two ahead, whose table place was fetched two records before, and the table place of
// the record four ahead. Only hints: a line that is not a record here costs a useless fetch.
void LookAhead(std::string_view ahead, TAccountIndex& index) {
    constexpr std::size_t AccountOffset = 8;
    constexpr std::size_t AccountWidth = 15;
    constexpr std::size_t EntryDistance = 2;
    constexpr std::size_t PlaceDistance = 4;
    if (ahead.size() <= GlxferLineLength) {
        return;
    }
    // Records end in CR LF or in LF alone; the next record shows which.
    const std::size_t stride =
        ahead[GlxferLineLength] == '\n' ? GlxferLineLength + 1 : GlxferLineLength + 2;
    const auto accountOf = [&](std::size_t distance, std::string_view& number) {
        const std::size_t at = (distance - 1) * stride + AccountOffset;
        if (ahead.size() < at + AccountWidth) {
            return false;
        }
        number = AccountNumberOf(ahead.substr(at, AccountWidth));
        return true;
    };
    std::string_view number;
    if (accountOf(EntryDistance, number)) {
        index.PrefetchEntry(number);
    }
    if (accountOf(PlaceDistance, number)) {
        index.PrefetchPlace(number);
    }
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
    const TGlxferRecord fields = ReadGlxferRecord(record);
    const std::optional<std::string_view> accountName =
        AccountIndex != nullptr ? AccountIndex->FindName(fields.AccountNumber) : std::nullopt;
    if (!accountName) {
        Fail(InvalidAccountText, SourcePath);
        return 0;
    }
    TIifLine iif;
    iif.RowType = RowTypeOf(fields.LineKind);
    iif.Id = recordIndex;
    iif.TransactionType = TransactionTypeOf(fields.TypeLetter);
    iif.Date = fields.Date;
    iif.Account = *accountName;
    iif.Name = fields.Name.empty() ? DefaultName : fields.Name;
    iif.DocumentNumber = DocumentNumberOf(fields);
    iif.Memo = fields.Memo;
    // Each transaction starts with its TRNS line; the one before it is closed first.
    if (fields.LineKind == '1' && recordIndex != 0 && Put(IifEndTransaction) != 0) {
        return 0;
    }
    line.clear();
    if (IsNonZeroAmount(fields.Debit)) {
        iif.Amount = fields.Debit;
    } else if (!fields.Credit.empty()) {
        iif.Amount = fields.Credit;
        iif.IsCredit = true;
    } else {
        return 1; // no amount, no line
    }
    AppendIifLine(line, iif);
    return 1;
}

int TTransferImport::Run(TMeterDialog* meter) {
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
    if (TargetFile.Commit() != 0) {
        TargetFile.Discard();
        return FailWrite(TargetPath);
    }
    return MarkConsumed() == 0 ? 0 : -1;
}

int TTransferImport::ConvertRecords(TMeterDialog* meter) {
    if (Put(IifHeaderLines) != 0) {
        return -1;
    }
    std::string line;
    line.reserve(2 * GlxferLineLength);
    std::string_view record;
    for (long long index = 0; index < ItemCount; ++index) {
        if (meter != nullptr) {
            meter->Update(index + 1);
        }
        if (NextRecord(record, index) != 0) {
            return -1;
        }
        if (AccountIndex != nullptr) {
            LookAhead(SourceFile.Buffered(), *AccountIndex);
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
    ReadDevice = SourceFile.Device();
    ReadInode = SourceFile.Inode();
    ReadSize = SourceFile.Size();
}

bool TTransferImport::IsRememberedTransfer() {
    std::string_view headerLine;
    return SourceFile.Device() == ReadDevice && SourceFile.Inode() == ReadInode &&
           SourceFile.Size() == ReadSize && SourceFile.ReadLine(headerLine) &&
           headerLine == ReadHeader;
}
