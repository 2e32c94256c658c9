/*
 * Turns a refused record into the two texts shown for it. DescribeProblem chooses both by the
 * problem's kind, and leaves the second line of the four account kinds to AccountDetail, which may
 * look up names in the index. Record text passes through Shown and record indexes through Counted
 * before they are formatted. Nothing is kept between calls.
 */
#include "jobs/record_problems.h"

#include "jobs/account_index.h"
#include "jobs/glxfer_record.h"
#include "jobs/job_messages.h"
#include "jobs/message_format.h"

#include <vector>

namespace {

// The record's text for a %s, which would end at a NUL: one is spelled out as the terminal
// spells the other control characters.
std::string Shown(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        // The bytes A, NUL, B come out as A\x00B, six characters, where a %s would have stopped
        // after A.
        if (c == '\0') {
            shown += "\\x00";
        } else {
            shown += c;
        }
    }
    return shown;
}

// Records are counted from 1 in messages, as a person counts them.
long long Counted(long long recordIndex) {
    return recordIndex + 1;
}

std::string AccountDetail(const TRecordProblem& problem, const std::string& chartPath,
                          const TAccountIndex* index) {
    const long long record = Counted(problem.Record);
    switch (problem.Kind) {
    case TRecordProblemKind::CutAccount:
        // The string that Shown returns lives until the whole call is done, so its c_str() may be
        // passed on here but not stored for later.
        return FormatText(CutAccountText, Shown(problem.Text).c_str(), record);
    case TRecordProblemKind::NamelessAccount:
        return FormatText(NamelessAccountText, Shown(problem.Text).c_str(), record,
                          chartPath.c_str());
    default:
        break;
    }
    // Unknown and ambiguous accounts get here. Without an index the candidate names can't be
    // listed, so an ambiguous number is then worded as an unknown one; the test also guards the
    // use of index below.
    if (problem.Kind == TRecordProblemKind::UnknownAccount || index == nullptr) {
        return FormatText(UnknownAccountText, Shown(problem.Text).c_str(), record,
                          chartPath.c_str());
    }
    const std::vector<std::string_view> names = index->NamesOf(AccountNumberOf(problem.Text));
    std::string list;
    for (const std::string_view name : names) {
        // The separator goes before each name but the first: A and B give "A, B".
        list.append(list.empty() ? "" : ", ").append(name);
    }
    return FormatText(AmbiguousAccountText, Shown(problem.Text).c_str(), record,
                      static_cast<long long>(names.size()), chartPath.c_str(), list.c_str());
}

} // namespace

TProblemText DescribeProblem(const TRecordProblem& problem, const std::string& transferPath,
                             const std::string& chartPath, const TAccountIndex* index) {
    const char* path = transferPath.c_str();
    const long long record = Counted(problem.Record);
    switch (problem.Kind) {
    case TRecordProblemKind::UnknownAccount:
    case TRecordProblemKind::AmbiguousAccount:
    case TRecordProblemKind::CutAccount:
    case TRecordProblemKind::NamelessAccount:
        return {FormatText(InvalidAccountText, path), AccountDetail(problem, chartPath, index)};
    case TRecordProblemKind::LineKind:
        return {FormatText(BrokenTransactionText, path),
                FormatText(LineKindText, record, Shown(problem.Text).c_str())};
    case TRecordProblemKind::FirstIsSpl:
        return {FormatText(BrokenTransactionText, path), FirstIsSplText};
    case TRecordProblemKind::SplWithoutTrns:
        // Both indexes count from 0: Record 4 and Transaction 2 are shown as 5 and 3.
        return {FormatText(BrokenTransactionText, path),
                FormatText(SplWithoutTrnsText, record, Counted(problem.Transaction))};
    case TRecordProblemKind::Unbalanced:
        return {FormatText(UnbalancedTransactionText, path),
                FormatText(UnbalancedText, record, FormatWideCents(problem.Difference).c_str())};
    case TRecordProblemKind::DebitAmount:
    case TRecordProblemKind::CreditAmount:
        return {FormatText(InvalidAmountText, path),
                FormatText(AmountText, record,
                           problem.Kind == TRecordProblemKind::DebitAmount ? "debit" : "credit",
                           Shown(problem.Text).c_str())};
    }
    // A kind that no case names gives two empty texts.
    return {};
}

long long ProblemLine(const TRecordProblem& problem) {
    return problem.Record + 2;
}
