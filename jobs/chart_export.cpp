/*
 * Turns a chart of accounts into GLCOAT.DAT in two passes: one reads the source into the account
 * index, the other walks the index in order and writes a line per account. Run drives both, and
 * the number of accounts and the longest account number found by ScanChart must be known before
 * the second pass, as they shape its lines and header. FindAccountSection decides between the IIF
 * and account list readers, which both hand their accounts to KeepAccount. Failures are reported
 * where they are met and passed up as 0, false or -1, so a caller only unwinds.
 */
#include "jobs/chart_export.h"

#include "jobs/account_index.h"
#include "jobs/glcoat_format.h"
#include "jobs/job_messages.h"
#include "jobs/job_progress.h"
#include "jobs/message_format.h"
#include "system/system.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* ExportTitle = "Export Chart of Account";
// Lines are handed to the target in blocks, so a large chart costs few calls.
constexpr std::size_t WriteBlockBytes = 1024 * GlcoatLineLength;

// A null meter stands for a run without a progress display; testing it here spares every caller
// the check.
void StartMeter(TJobProgress* meter, const char* status, const char* itemLabel, int mode,
                bool display, long long total) {
    if (meter != nullptr) {
        meter->Start(ExportTitle, status, itemLabel, mode, display, total, 0);
    }
}

void UpdateMeter(TJobProgress* meter, long long position) {
    if (meter != nullptr) {
        meter->Update(position);
    }
}

} // namespace

TChartExport::TChartExport(std::string sourcePath, std::string targetPath)
    : TTransferJob(std::move(sourcePath), std::move(targetPath)) {
    AccountIndex = std::make_unique<TAccountIndex>();
}

TChartExport::~TChartExport() = default;

int TChartExport::OpenSource(const char* mode) {
    if (OpenSourceFile(mode, ChartNotFoundText) != 0) {
        return -1;
    }
    // Exports from some machines end their lines with a CR alone.
    SourceFile.EndLinesAtLoneCr();
    return 0;
}

// Because a chart without accounts is reported as a failure too, 0 never means success, and
// ItemCount stays 0 until the whole chart has been read.
long long TChartExport::ScanChart(TJobProgress* meter) {
    ItemCount = 0;
    if (SourceFile.Rewind() != 0) {
        FailRead(SourcePath);
        return 0;
    }
    // Names and numbers come out of the file's own bytes, so its size serves as the estimate. The
    // test also keeps a negative size from becoming a huge unsigned one in the cast.
    if (SourceFile.Size() > 0) {
        AccountIndex->ReserveTexts(static_cast<std::size_t>(SourceFile.Size()));
    }
    long long lines = 0;
    long long accounts = 0;
    TChartColumns columns;
    Kind = TChartKind::Iif;
    ForeignColumns.reset();
    if (FindAccountSection(meter, lines, columns)) {
        ForeignColumns.reset(); // the file is a chart, whatever stands above its accounts
        // A reader that gives false has already reported its failure or was stopped, so nothing
        // more is reported here.
        if (!(Kind == TChartKind::AccountList ? ReadAccountList(meter, lines, accounts)
                                              : ReadAccounts(meter, lines, columns, accounts))) {
            return 0;
        }
    }
    // An interrupted search returns false just like one that found no section; without this check
    // it would be reported as a chart without accounts.
    if (LastError().code == InterruptedCode) {
        return 0;
    }
    // ReadLine gives false at the end of the file and on a read error alike. Asking here, before
    // the count is looked at, keeps a chart cut short by an error from passing as complete or as
    // empty.
    if (SourceFile.Failed()) {
        FailRead(SourcePath);
        return 0;
    }
    if (accounts == 0) {
        FailNoAccounts();
        return 0;
    }
    ItemCount = accounts;
    return accounts;
}

bool TChartExport::FindAccountSection(TJobProgress* meter, long long& lines,
                                      TChartColumns& columns) {
    std::string_view line;
    long long nonEmpty = 0;
    while (!StopRequested() && SourceFile.ReadLine(line)) {
        UpdateMeter(meter, ++lines);
        if (lines == 1) {
            // A byte order mark can stand only before the first line, where it would hide an
            // "!ACCNT" at its start.
            line = WithoutByteOrderMark(line);
        }
        if (StartsAccountSection(line)) {
            columns = ReadChartColumns(line);
            if (Observer != nullptr) {
                Observer->SectionStarts(lines, columns);
            }
            return true;
        }
        // The online edition's report puts its title and the company's name above the header;
        // a line of an IIF file's other sections, tab-separated, is never taken for it.
        if (line.empty() || ++nonEmpty > AccountListHeaderLines || EndsAccountSection(line) ||
            line.find('\t') != std::string_view::npos) {
            // Only the search for a list header ends after the limit; the loop reads on, since
            // "!ACCNT" may come at any depth of an IIF file.
            continue;
        }
        if (std::optional<TAccountListColumns> header = ReadAccountListHeader(line)) {
            ListColumns = std::move(*header);
            Kind = TChartKind::AccountList;
            return true;
        }
        // The first such row is kept, as later ones may be that report's data rather than its
        // column names.
        if (!ForeignColumns) {
            ForeignColumns = ForeignHeaderColumns(line);
        }
    }
    return false;
}

bool TChartExport::ReadAccountList(TJobProgress* meter, long long& lines, long long& accounts) {
    if (ListColumns.Number == NoColumn) {
        ReportError(JobError{ErrorCode, ErrorCaption,
                             FormatText(NoNumberColumnText, SourcePath.c_str(),
                                        ColumnList(ListColumns.Columns).c_str())});
        return false;
    }
    TCsvRecord record(ListColumns.Delimiter);
    std::string_view line;
    while (SourceFile.ReadLine(line)) {
        if (StopRequested()) {
            return false;
        }
        UpdateMeter(meter, ++lines);
        const long long first = lines;
        if (!record.Start(line) && !ReadRestOfRecord(meter, lines, record)) {
            return false;
        }
        // The account's views point into record, so they must be used before the next Start
        // overwrites its values.
        const TAccountLine account = AccountOfRow(record, ListColumns);
        if (account.Kind != TAccountLineKind::Account) {
            continue;
        }
        if (!KeepAccount(account, first, accounts)) {
            return false;
        }
    }
    // Also reached after a read error, which ScanChart asks about next.
    return true;
}

bool TChartExport::ReadRestOfRecord(TJobProgress* meter, long long& lines, TCsvRecord& record) {
    // Kept for the message: a quote that is never closed swallows the rest of the file, and lines
    // would then name its last line instead of the one where the record began.
    const long long opened = lines;
    std::string_view line;
    while (SourceFile.ReadLine(line)) {
        if (StopRequested()) {
            return false;
        }
        UpdateMeter(meter, ++lines);
        if (record.Continue(line)) {
            return true;
        }
    }
    if (SourceFile.Failed()) {
        FailRead(SourcePath);
        return false;
    }
    ReportError(JobError{ErrorCode, ErrorCaption,
                         FormatText(UnclosedQuoteText, SourcePath.c_str(), opened)});
    return false;
}

// ForeignColumns is empty once an account section or list header was found, so a real chart that
// merely holds no accounts gets the plain message.
void TChartExport::FailNoAccounts() {
    if (!ForeignColumns) {
        Fail(NoAccountsText, SourcePath);
        return;
    }
    ReportError(JobError{
        ErrorCode, ErrorCaption,
        FormatText(NotAnAccountListText, SourcePath.c_str(), ColumnList(*ForeignColumns).c_str())});
}

bool TChartExport::ReadAccounts(TJobProgress* meter, long long& lines, const TChartColumns& columns,
                                long long& accounts) {
    std::string_view line;
    while (SourceFile.ReadLine(line) && !EndsAccountSection(line)) {
        if (StopRequested()) {
            return false;
        }
        UpdateMeter(meter, ++lines);
        const TAccountLine account = SplitAccountLine(line, columns);
        if (account.Kind == TAccountLineKind::EndOfSection) {
            break;
        }
        if (account.Kind == TAccountLineKind::NoAccount) {
            continue;
        }
        if (!KeepAccount(account, lines, accounts)) {
            return false;
        }
    }
    return true;
}

// Puts the account into the index and tells the observer; false after reporting too many.
bool TChartExport::KeepAccount(const TAccountLine& account, long long line, long long& accounts) {
    // Tested before adding: the 999999th account is still taken, and the next one fails the job.
    if (accounts == MaxChartAccounts) {
        Fail(TooManyAccountsText, SourcePath);
        return false;
    }
    const std::string_view number = TakeAccount(account);
    if (Observer != nullptr) {
        Observer->AccountRead(line, account, number);
    }
    ++accounts;
    return true;
}

// The index holds the name as the chart writes it, quotes and all, for the IIF file; GLCOAT.DAT
// gets it unquoted. An account list's values are unquoted already.
std::string_view TChartExport::TakeAccount(const TAccountLine& account) {
    std::string scratch;
    const std::string_view number =
        Kind == TChartKind::AccountList ? account.Number : ChartNumberOf(account, scratch);
    NumberWidth = std::max(NumberWidth, static_cast<long long>(number.size()));
    AccountIndex->Add(number, account.Name);
    // The view comes from the index, since number may point into scratch, which ends with this
    // call.
    return AccountIndex->Last().NumberPart();
}

// Call it after ScanChart, which sets both ItemCount and NumberWidth.
std::string TChartExport::FormatHeader() {
    return FormatGlcoatHeader(ItemCount, NumberWidth, System().LocalDateTimeNow());
}

int TChartExport::Run(TJobProgress* meter) {
    WaitMeter = meter;
    // The link opens the chart before it opens the files it changes.
    if (!SourceFile.IsOpen() && OpenSource("r") != 0) {
        return -1;
    }
    if (OpenTarget("wb") != 0) {
        return -1;
    }
    // The number of accounts is unknown until the scan ends, so this phase counts upwards; the
    // writing phase can show a percentage of ItemCount.
    StartMeter(meter, "Scanning source file", "Reading item ", CountMode, true, 0);
    if (ScanChart(meter) == 0) {
        return Abandon();
    }
    StartMeter(meter, "Writing GLCOAT.DAT", "Writing item ", PercentMode, false, ItemCount);
    // The header is dated when it is formatted, after the last account line. The import's
    // look-up table is made while the lines are written.
    if (AccountIndex->PrepareBeside([this, meter] { return WriteAccounts(meter); }) != 0 ||
        TargetFile.WriteAt(0, FormatHeader()) != 0) {
        FailWrite(TargetPath);
        return Abandon();
    }
    if (SourceFile.Close() != 0) {
        FailRead(SourcePath);
        return Abandon();
    }
    // The last safe point: once the commit begins, GLCOAT.DAT is put in place whatever comes.
    if (StopRequested()) {
        return Abandon();
    }
    ReportSaving(meter, TargetPath);
    if (TargetFile.Commit(meter) != 0) {
        FailCommit();
        return Abandon();
    }
    return 0;
}

int TChartExport::WriteAccounts(TJobProgress* meter) {
    const auto width = static_cast<std::size_t>(NumberWidth);
    std::string block(GlcoatLineLength, ' '); // the header's place, written over at the end
    std::string scratch;
    // The size is tested after a line is added, so the room for one line more lets the block cross
    // the limit without growing.
    block.reserve(WriteBlockBytes + GlcoatLineLength);
    const TAccountWalk keys = AccountIndex->Ordered();
    for (std::size_t i = 0; i < keys.Count(); ++i) {
        keys.FetchAhead(i);
        const TAccountEntry key = keys[i];
        UpdateMeter(meter, static_cast<long long>(i) + 1);
        // Unquoting a list's name a second time could strip quotes that belong to it. The name may
        // point into scratch, so it is appended before the next round reuses that.
        const std::string_view name =
            Kind == TChartKind::AccountList ? key.NamePart() : Unquoted(key.NamePart(), scratch);
        AppendGlcoatLine(block, key.NumberPart(), name, width);
        if (block.size() >= WriteBlockBytes) {
            if (TargetFile.Write(block) != 0) {
                return -1;
            }
            block.clear();
        }
    }
    // Writes what is left below a full block; in a small chart that is the whole file, header
    // placeholder included.
    return TargetFile.Write(block);
}

int TChartExport::Abandon() {
    TargetFile.Discard();
    return -1;
}
