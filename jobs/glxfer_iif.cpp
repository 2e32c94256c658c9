#include "jobs/glxfer_iif.h"

#include <charconv>

namespace {

void AppendValue(std::string& out, std::string_view value) {
    for (const char c : value) {
        out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
    }
}

void AppendId(std::string& out, long long id) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, id);
    (void)error; // the buffer holds every long long
    out.append(digits, end);
}

// A credit is money going the other way, so its sign is turned: a credit that is already
// negative loses its minus rather than getting a second one, and an explicit plus gives way to
// the minus, since "--50.00" or "-+50.00" would not read as the amount it stands for.
void AppendAmount(std::string& out, std::string_view amount, bool isCredit) {
    if (isCredit) {
        if (!amount.empty() && amount.front() == '-') {
            amount.remove_prefix(1);
        } else {
            if (!amount.empty() && amount.front() == '+') {
                amount.remove_prefix(1);
            }
            out.push_back('-');
        }
    }
    AppendValue(out, amount);
}

} // namespace

void AppendIifLine(std::string& out, const TIifLine& line) {
    AppendValue(out, line.RowType);
    out.push_back('\t');
    AppendId(out, line.Id);
    out.push_back('\t');
    AppendValue(out, line.TransactionType);
    out.push_back('\t');
    AppendValue(out, line.Date);
    out.push_back('\t');
    AppendValue(out, line.Account);
    out.push_back('\t');
    AppendValue(out, line.Name);
    out.push_back('\t');
    AppendAmount(out, line.Amount, line.IsCredit);
    out.push_back('\t');
    AppendValue(out, line.DocumentNumber);
    out.push_back('\t');
    AppendValue(out, line.Memo);
    out.append("\r\n");
}
