#include "fuzz/transfer_check.h"

#include "fuzz/fuzz_workspace.h"
#include "fuzz/transfer_chart.h"
#include "jobs/account_index.h"
#include "jobs/glxfer_iif.h"
#include "jobs/glxfer_record.h"
#include "jobs/message_format.h"
#include "jobs/transfer_import.h"
#include "tests/support/iif_reader.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace {

// A failed import leaves every file as it was; a successful one writes GLXFER.IIF and changes
// exactly the record count of GLXFER.DAT.
std::string Consumed(std::string transfer) {
    return transfer.replace(GlxferCountOffset, GlxferCountWidth, GlxferCountWidth, '0');
}

// The records of the transfer, by index: the lines behind the header.
std::vector<std::string_view> RecordLines(std::string_view transfer) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < transfer.size();) {
        const std::size_t end = std::min(transfer.find('\n', at), transfer.size());
        std::string_view line = transfer.substr(at, end - at);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        at = end + 1;
    }
    if (!lines.empty()) {
        lines.erase(lines.begin());
    }
    return lines;
}

// The one account of the chart that a record's number names, or nothing when it names none or
// several of different names.
std::optional<std::string_view> AccountNamed(std::string_view number) {
    std::optional<std::string_view> named;
    for (const TTransferAccount& account : TransferChartAccounts()) {
        if (LookupNumberOf(account.Number) != number) {
            continue;
        }
        if (named && *named != account.Name) {
            return std::nullopt;
        }
        named = account.Name;
    }
    return named;
}

// A line posts to the account its record's number names, and to no other.
void CheckAccount(std::string_view line, long long index,
                  const std::vector<std::string_view>& records) {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) {
        FuzzFailure("a GLXFER.IIF line is numbered by no record");
    }
    const TGlxferRecord record = ReadGlxferRecord(records[static_cast<std::size_t>(index)]);
    std::string_view rest = line;
    for (int column = 0; column < 4; ++column) {
        rest.remove_prefix(rest.find('\t') + 1);
    }
    const std::optional<std::string_view> named = AccountNamed(record.AccountNumber);
    if (!named || rest.substr(0, rest.find('\t')) != *named) {
        FuzzFailure("a GLXFER.IIF line posts to an account other than its number names");
    }
}

// One transaction line: nine columns, the second the record's index, which only grows from line
// to line.
long long CheckRecordLine(std::string_view line, long long& lastIndex) {
    if (std::count(line.begin(), line.end(), '\t') != 8) {
        FuzzFailure("a GLXFER.IIF line does not hold nine columns");
    }
    const std::string_view rest = line.substr(line.find('\t') + 1);
    const std::string_view id = rest.substr(0, rest.find('\t'));
    long long index = -1;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), index);
    if (error != std::errc() || end != id.data() + id.size() || index <= lastIndex) {
        FuzzFailure("a GLXFER.IIF line is not numbered by its record, in order");
    }
    lastIndex = index;
    return index;
}

// The header lines, then transaction lines and ENDTRNS lines, each with its CR LF and no line
// break inside, and an ENDTRNS line last unless no transaction was written at all.
void CheckIif(std::string_view iif, std::string_view transfer) {
    if (!iif.starts_with(IifHeaderLines) ||
        (iif.size() > IifHeaderLines.size() && !iif.ends_with(IifEndTransaction))) {
        FuzzFailure("GLXFER.IIF lacks its header lines or its closing ENDTRNS");
    }
    const std::vector<std::string_view> records = RecordLines(transfer);
    std::string_view body = iif.substr(IifHeaderLines.size());
    long long lastIndex = -1;
    while (!body.empty()) {
        const std::size_t lineEnd = body.find("\r\n");
        if (lineEnd == std::string_view::npos) {
            FuzzFailure("a GLXFER.IIF line does not end with CR LF");
        }
        const std::string_view line = body.substr(0, lineEnd);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            FuzzFailure("a GLXFER.IIF value breaks its line");
        }
        if (line != IifEndTransaction.substr(0, IifEndTransaction.size() - 2)) {
            CheckAccount(line, CheckRecordLine(line, lastIndex), records);
        }
        body.remove_prefix(lineEnd + 2);
    }
}

void CheckFiles(TFuzzWorkspace& workspace, int status, std::string_view transfer) {
    std::string after;
    if (!workspace.Read("GLXFER.DAT", after)) {
        FuzzFailure("GLXFER.DAT is gone");
    }
    std::string iif;
    const bool written = workspace.Read("GLXFER.IIF", iif);
    if (status != 0) {
        if (after != transfer || written) {
            FuzzFailure("a failed import touched a file");
        }
    } else if (after != Consumed(std::string(transfer)) || !written) {
        FuzzFailure("an import did not leave GLXFER.IIF and a consumed GLXFER.DAT");
    } else {
        CheckIif(iif, transfer);
        // A completed import whose file the accounting program would refuse, or post unbalanced,
        // is a failure reported as success.
        if (!ReadIifTransactions(iif).Ok) {
            FuzzFailure(
                "a completed import wrote a GLXFER.IIF that would not be posted as written");
        }
    }
    if (workspace.Listing() != (status == 0 ? "GLXFER.DAT GLXFER.IIF" : "GLXFER.DAT")) {
        FuzzFailure("the import left a file of its own behind");
    }
}

// What the check makes of the transfer: every problem in the order the import met them, and the
// totals of the records it converted.
struct TCheckVerdict {
    std::vector<std::string> Problems;
    std::string HeaderError; // the header was refused: the link's own message
    TTransferTotals Totals;
};

class TProblemList final : public TImportObserver {
public:
    explicit TProblemList(std::vector<std::string>& problems) : Problems(problems) {}
    void RecordRead(long long, std::string_view) override {}
    void ProblemFound(long long, const std::string& text, const TRecordProblem*) override {
        Problems.push_back(text);
    }

private:
    std::vector<std::string>& Problems;
};

TCheckVerdict CheckVerdict(const std::string& path) {
    FillTransferChart();
    TCheckVerdict verdict;
    TTransferImport check(path, std::string());
    if (check.OpenSource("r") != 0 || check.CheckHeader() != 0) {
        verdict.HeaderError = check.LastError().text;
        return verdict;
    }
    TProblemList list(verdict.Problems);
    if (check.CheckRecords(list) != 0) {
        verdict.Problems.push_back(check.LastError().text);
    }
    verdict.Totals = check.Totals;
    return verdict;
}

bool SameTotals(const TTransferTotals& a, const TTransferTotals& b) {
    return a.Records == b.Records && a.Transactions == b.Transactions && a.LeftOut == b.LeftOut &&
           a.DebitCents == b.DebitCents && a.CreditCents == b.CreditCents;
}

// The check runs the import's own code with an observer, so it must come to the link's verdict:
// no problem where the link completes, with the same totals, and as its first problem the one
// the link stopped at, in the link's words.
void CheckAgreement(const TCheckVerdict& check, int status, const JobError& error,
                    const TTransferTotals& totals) {
    if (!check.HeaderError.empty()) {
        if (status == 0 || error.text != check.HeaderError) {
            FuzzFailure("the check and the link disagree on the transfer's header");
        }
        return;
    }
    if (status == 0) {
        if (!check.Problems.empty() || !SameTotals(check.Totals, totals)) {
            FuzzFailure("the check finds problems or other totals where the link completes");
        }
        return;
    }
    if (check.Problems.empty() || !WithoutLineEnds(error.text).ends_with(check.Problems.front())) {
        FuzzFailure("the check's first problem is not the one the link stopped at");
    }
}

} // namespace

void CheckTransferImport(std::string_view transfer) {
    TFuzzWorkspace& workspace = TFuzzWorkspace::Get();
    workspace.Clear();
    workspace.Put("GLXFER.DAT", transfer);
    const TCheckVerdict check = CheckVerdict(workspace.File("GLXFER.DAT"));
    FillTransferChart();
    int status = -1;
    {
        TTransferImport job(workspace.File("GLXFER.DAT"), workspace.File("GLXFER.IIF"));
        job.Batching.Pool = &FuzzSessionPool(3); // thousands of records go in batches
        status = job.Run(nullptr);
        if (status != 0 && job.LastError().text.empty()) {
            FuzzFailure("the import failed without a message");
        }
        CheckAgreement(check, status, job.LastError(), job.Totals);
    }
    if (AccountIndex != nullptr) {
        FuzzFailure("the import did not end the account index");
    }
    CheckFiles(workspace, status, transfer);
}
