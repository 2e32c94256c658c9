#include "jobs/journal_csv.h"

#include "jobs/glxfer_record.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// The century before 70 and the one from it, as the billing program's two-digit years mean.
constexpr char FirstYearOfLastCentury = '7';

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsShortDate(std::string_view date) {
    return date.size() == 8 && date[2] == '/' && date[5] == '/' && IsDigit(date[0]) &&
           IsDigit(date[1]) && IsDigit(date[3]) && IsDigit(date[4]) && IsDigit(date[6]) &&
           IsDigit(date[7]);
}

// The sign GLXFER.IIF would write: a credit turns it, and the magnitude is the text without it.
bool IsNegative(std::string_view amount, bool isCredit) {
    const bool minus = !amount.empty() && amount.front() == '-';
    return minus != isCredit;
}

std::string_view Magnitude(std::string_view amount) {
    if (!amount.empty() && (amount.front() == '-' || amount.front() == '+')) {
        amount.remove_prefix(1);
    }
    return amount;
}

// A record's text with each control character as a blank, as GLXFER.IIF writes it, so that both
// files name the same client and memo.
void AppendCsvText(std::string& out, std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ControlAsBlank);
    AppendCsvValue(out, text);
}

void AppendDescription(std::string& out, std::string_view document, std::string_view memo) {
    std::string description(document);
    if (!document.empty() && !memo.empty()) {
        description.append(1, ' ');
    }
    description.append(memo);
    AppendCsvText(out, std::move(description));
}

} // namespace

void AppendCsvValue(std::string& out, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(value);
        return;
    }
    out.push_back('"');
    for (const char c : value) {
        out.push_back(c);
        if (c == '"') {
            out.push_back('"');
        }
    }
    out.push_back('"');
}

void AppendJournalDate(std::string& out, std::string_view date) {
    if (!IsShortDate(date)) {
        AppendCsvValue(out, date);
        return;
    }
    out.append(date.substr(0, 6));
    out.append(date[6] >= FirstYearOfLastCentury ? "19" : "20");
    out.append(date.substr(6, 2));
}

void AppendJournalLine(std::string& out, const TJournalLine& line) {
    char number[24];
    const auto written = std::to_chars(number, number + sizeof number, line.JournalNo);
    out.append(number, written.ptr);
    out.push_back(',');
    AppendJournalDate(out, line.Date);
    out.push_back(',');
    AppendCsvValue(out, line.Account);
    out.push_back(',');
    const bool credits = IsNegative(line.Amount, line.IsCredit);
    if (!credits) {
        AppendCsvValue(out, Magnitude(line.Amount));
    }
    out.push_back(',');
    if (credits) {
        AppendCsvValue(out, Magnitude(line.Amount));
    }
    out.push_back(',');
    AppendDescription(out, line.DocumentNumber, line.Memo);
    out.push_back(',');
    AppendCsvText(out, std::string(line.Name));
    out.append("\r\n");
}
