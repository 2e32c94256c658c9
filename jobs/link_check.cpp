#include "jobs/link_check.h"

#include "jobs/account_index.h"
#include "jobs/chart_export.h"
#include "jobs/decimal.h"
#include "jobs/glxfer_record.h"
#include "jobs/message_format.h"
#include "jobs/transfer_import.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A job's message, which names its file, without its line end, on one line: a message of two
// lines has its second joined to the first with a blank.
std::string MessageOf(const JobError& error) {
    std::string text = WithoutLineEnds(error.text);
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    return text;
}

class TReport {
public:
    TReport(TCheckResult& result, std::string chartPath)
        : Result(result), ChartPath(std::move(chartPath)) {}

    void Error(const std::string& path, long long line, std::string text) {
        Result.Problems.push_back({path, line, true, std::move(text)});
    }
    void Warning(const std::string& path, long long line, std::string text) {
        Result.Problems.push_back({path, line, false, std::move(text)});
    }
    // Problems of one file are told in the order of its lines, whenever they were found.
    void SortFrom(std::size_t first) {
        std::stable_sort(
            Result.Problems.begin() + static_cast<std::ptrdiff_t>(first), Result.Problems.end(),
            [](const TCheckProblem& a, const TCheckProblem& b) { return a.Line < b.Line; });
    }

    TCheckResult& Result;
    std::string ChartPath;
};

// What the chart says of an account number, as its first line with the number has it.
struct TChartAccount {
    std::string Name;
    long long Line = 0;
    bool Hidden = false;
    bool ReceivableOrPayable = false; // as an account list's type column says
};

class TChartChecker final : public TChartObserver {
public:
    TChartChecker(TReport& report, std::string path) : Report(report), Path(std::move(path)) {}

    void SectionStarts(long long line, const TChartColumns& columns) override {
        if (columns.Named && !columns.NumberNamed) {
            Report.Warning(Path, line,
                           "the header names columns but no ACCNUM column, so the third field is "
                           "taken as the account number");
        }
    }

    void AccountRead(long long line, const TAccountLine& account,
                     std::string_view number) override {
        if (number.empty()) {
            Report.Warning(Path, line, "account " + Quoted(account.Name) + " has no number");
        }
        // Numbers are compared as a transfer record gives them, without leading zeros.
        const auto [first, added] =
            Accounts.try_emplace(std::string(LookupNumberOf(number)),
                                 TChartAccount{std::string(account.Name), line, account.Hidden,
                                               IsReceivableOrPayableType(account.Type)});
        // Accounts without a number are told of one by one above.
        if (!added && first->second.Name != account.Name && !first->first.empty()) {
            Report.Warning(Path, line,
                           "account " + std::string(number) + " is named " + Quoted(account.Name) +
                               " here and " + Quoted(first->second.Name) + " on line " +
                               std::to_string(first->second.Line) +
                               "; a transfer record with this number is refused");
        }
    }

    const TChartAccount* Find(std::string_view number) const {
        const auto found = Accounts.find(std::string(LookupNumberOf(number)));
        return found == Accounts.end() ? nullptr : &found->second;
    }

private:
    TReport& Report;
    std::string Path;
    std::unordered_map<std::string, TChartAccount> Accounts;
};

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsCalendarDate(std::string_view date) {
    if (date.size() != 8 || date[2] != '/' || date[5] != '/' || !IsDigits(date.substr(0, 2)) ||
        !IsDigits(date.substr(3, 2)) || !IsDigits(date.substr(6, 2))) {
        return false;
    }
    const long long month = ReadDecimalInteger(date.substr(0, 2));
    const long long day = ReadDecimalInteger(date.substr(3, 2));
    const long long year = ReadDecimalInteger(date.substr(6, 2));
    constexpr int Days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > Days[month - 1]) {
        return false;
    }
    // Two-digit years divisible by four are leap years in both centuries they can mean.
    return !(month == 2 && day == 29 && year % 4 != 0);
}

// The records of the transfer as the import converts them: the import tells of every problem
// the link would fail on, and the check adds what the link lets through.
class TTransferChecker final : public TImportObserver {
public:
    TTransferChecker(TReport& report, const std::string& path, const TChartChecker* chart)
        : Report(report), Path(path), Chart(chart) {}

    void RecordRead(long long index, std::string_view line) override {
        const TGlxferRecord record = ReadGlxferRecord(line);
        const std::string where = "record " + std::to_string(index + 1);
        const std::string number(TrimBlanks(record.AccountField));
        // A number behind a blank is refused as it stands, not looked up as the empty one.
        const TAccountMatch match =
            AccountIndex != nullptr && !AccountNumberIsCut(record.AccountField)
                ? AccountIndex->FindPrepared(record.AccountNumber)
                : TAccountMatch{};
        const TChartAccount* account = Chart != nullptr && match.Kind == TAccountLookup::Found
                                           ? Chart->Find(record.AccountNumber)
                                           : nullptr;
        if (account != nullptr && account->Hidden) {
            Report.Warning(Path, index + 2,
                           where + ": account " + number + " is marked inactive in the chart (" +
                               "line " + std::to_string(account->Line) + ")");
        }
        if (!IsCalendarDate(record.Date)) {
            Report.Warning(Path, index + 2,
                           where + ": date " + Quoted(record.Date) +
                               " is not a real MM/DD/YY calendar date");
        }
        const TAmountSource source = AmountSourceOf(record);
        if (Report.Result.ChartKind == TChartKind::AccountList) {
            // GLXFER.CSV leaves an empty name empty, which the online edition refuses here.
            if (account != nullptr && account->ReceivableOrPayable &&
                source != TAmountSource::None && record.Name.empty()) {
                Report.Warning(Path, index + 2,
                               where + ": account " + number +
                                   " is a receivable or payable account, and the record names "
                                   "no client: the online edition asks for a customer on "
                                   "receivable and payable lines");
            }
            return;
        }
        // Only these types name a client; a journal entry without one is the billing program's.
        const bool namesClient =
            record.TypeLetter == 'I' || record.TypeLetter == 'P' || record.TypeLetter == 'C';
        if (source != TAmountSource::None && record.Name.empty() && namesClient) {
            Report.Warning(Path, index + 2,
                           where + ": " + std::string(TransactionTypeOf(record.TypeLetter)) +
                               " without a client name is written as \"Kronwell\", which "
                               "QuickBooks files under Other Names");
        }
    }

    void ProblemFound(long long line, const std::string& text,
                      const TRecordProblem* record) override {
        // Without a chart read, every account would be missing; the chart's error says why.
        const bool accountProblem =
            record != nullptr && (record->Kind == TRecordProblemKind::UnknownAccount ||
                                  record->Kind == TRecordProblemKind::AmbiguousAccount ||
                                  record->Kind == TRecordProblemKind::NamelessAccount);
        if (Chart != nullptr || !accountProblem) {
            Report.Error(Path, line, text);
        }
    }

private:
    TReport& Report;
    const std::string& Path;
    const TChartChecker* Chart;
};

// The chart as the chart export reads it; false when it gives no index to check accounts with.
bool CheckChart(TReport& report, TChartChecker& checker, const std::string& path) {
    TChartExport chart(path, std::string());
    chart.Observer = &checker;
    if (chart.OpenSource("r") != 0) {
        report.Error(path, 0, MessageOf(chart.LastError()));
        return false;
    }
    const long long accounts = chart.ScanChart(nullptr); // the check shows no progress
    chart.SourceFile.Close();
    report.Result.Accounts = accounts;
    report.Result.ChartKind = chart.Kind;
    if (accounts == 0) {
        report.Error(path, 0, MessageOf(chart.LastError()));
        return false;
    }
    return true;
}

void CheckTransfer(TReport& report, const TChartChecker* chart, const std::string& path) {
    TTransferImport transfer(path, std::string());
    if (transfer.OpenSource("r") != 0) {
        report.Error(path, 0, MessageOf(transfer.LastError()));
        return;
    }
    if (transfer.CheckHeader() != 0) {
        const JobError& error = transfer.LastError();
        report.Result.NothingToImport = error.code == NothingToImportCode;
        if (report.Result.NothingToImport) {
            report.Warning(path, 1, MessageOf(error));
        } else {
            report.Error(path, 1, MessageOf(error));
        }
        return;
    }
    const std::size_t first = report.Result.Problems.size();
    TTransferChecker checker(report, path, chart);
    transfer.ChartPath = report.ChartPath;
    transfer.Format = report.Result.ChartKind == TChartKind::AccountList ? TOutputFormat::JournalCsv
                                                                         : TOutputFormat::Iif;
    if (transfer.CheckRecords(checker) != 0) {
        report.Error(path, 0, MessageOf(transfer.LastError()));
    }
    report.Result.Records = transfer.Totals.Records;
    report.Result.Totals = transfer.Totals;
    report.SortFrom(first);
}

} // namespace

bool TCheckResult::HasErrors() const {
    return std::any_of(Problems.begin(), Problems.end(),
                       [](const TCheckProblem& p) { return p.IsError; });
}

bool TCheckResult::HasWarnings() const {
    return std::any_of(Problems.begin(), Problems.end(),
                       [](const TCheckProblem& p) { return !p.IsError; });
}

TCheckResult CheckLink(const std::string& chartPath, const std::string& transferPath) {
    TCheckResult result;
    TReport report(result, chartPath);
    TChartChecker chart(report, chartPath);
    const std::size_t first = result.Problems.size();
    const bool indexed = CheckChart(report, chart, chartPath);
    report.SortFrom(first);
    CheckTransfer(report, indexed ? &chart : nullptr, transferPath);
    // The transfer import owns the index's end; a chart that failed leaves it to us.
    AccountIndex.reset();
    return result;
}

std::string FormatProblem(const TCheckProblem& problem) {
    const std::string line = problem.Line > 0 ? ":" + std::to_string(problem.Line) : "";
    return problem.Path + line + (problem.IsError ? ": error: " : ": warning: ") + problem.Text;
}

std::string FormatCheckSummary(const TCheckResult& result) {
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    const auto errors =
        static_cast<std::size_t>(std::count_if(result.Problems.begin(), result.Problems.end(),
                                               [](const TCheckProblem& p) { return p.IsError; }));
    const std::size_t warnings = result.Problems.size() - errors;
    const bool list = result.ChartKind == TChartKind::AccountList;
    return count(static_cast<std::size_t>(result.Accounts), "account", "accounts") +
           (list ? " in the account list (a link writes GLXFER.CSV), " : " in the chart, ") +
           count(static_cast<std::size_t>(result.Records), "record", "records") + ", " +
           count(static_cast<std::size_t>(result.Totals.Transactions), "transaction",
                 "transactions") +
           (result.Totals.LeftOut > 0
                ? " (" + std::to_string(result.Totals.LeftOut) + " without amounts, left out)"
                : std::string()) +
           ", debits " + FormatCents(result.Totals.DebitCents) + ", credits " +
           FormatCents(result.Totals.CreditCents) + "; " + count(errors, "error", "errors") + ", " +
           count(warnings, "warning", "warnings");
}
