/*
 * Turns the text of a journal CSV into entries, or into the first problem found and its line. The
 * reader splits the text into records of plain values, the row check turns one record into dates,
 * names and cents, and the main loop gathers neighbouring rows of one number into an entry. An
 * entry is checked for balance only when the next number or the end of the file closes it. The
 * reader keeps its place and line count between records, so the header must be read before the
 * rows. A refusal drops the entries gathered so far.
 */
#include "tests/support/journal_reader.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <set>

namespace {

constexpr std::size_t Columns = 7;
const char* const Header[Columns] = {"JournalNo", "JournalDate", "AccountName", "Debits",
                                     "Credits",   "Description", "Name"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The test for empty text is needed because all_of is true over an empty range.
bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Reads the file record by record, counting its lines.
class TCsvReader {
public:
    // The reader holds a view, not a copy, so the text must outlive it.
    explicit TCsvReader(std::string_view file) : File(file) {}

    bool AtEnd() const { return At == File.size(); }
    // Between records this is the line where the next one starts; after a failure it is the line
    // where reading stopped.
    long long Line() const { return LineNumber; }

    // The values of the next record, which must end with CR LF; false with the problem.
    bool Next(std::vector<std::string>& values, std::string& problem) {
        // A record has at least one value, so an empty line gives one empty value, and a,,b gives
        // three with the middle one empty.
        values.assign(1, std::string());
        for (;;) {
            if (At == File.size()) {
                problem = "the last row does not end with CR LF";
                return false;
            }
            const char c = File[At];
            // A quote opens a quoted value only while nothing has been read into it; in a"b the
            // quote falls through to the refusal below.
            if (c == '"' && values.back().empty() && !QuotedHere) {
                if (!ReadQuoted(values.back(), problem)) {
                    return false;
                }
                continue;
            }
            if (c == ',') {
                values.emplace_back();
                QuotedHere = false;
                ++At;
                continue;
            }
            // The bound is tested before the next character is read, as a CR may be the last byte
            // of the file. A lone CR falls through and is refused.
            if (c == '\r' && At + 1 < File.size() && File[At + 1] == '\n') {
                At += 2;
                ++LineNumber;
                QuotedHere = false;
                return true;
            }
            // Anything here would be taken as plain text, so what may not stand bare is refused
            // first. With QuotedHere set only a comma or CR LF may follow, which is why "a"b
            // fails.
            if (c == '\r' || c == '\n' || c == '"' || QuotedHere) {
                problem = c == '"' ? "a quote inside a value that is not quoted"
                          : QuotedHere
                              ? "a quoted value is followed by more than a comma or the row end"
                              : "a line break outside quotes that is not CR LF";
                return false;
            }
            values.back().push_back(c);
            ++At;
        }
    }

private:
    // Starts on the opening quote and leaves At just behind the closing one, so that Next goes on
    // with the comma or the row end.
    bool ReadQuoted(std::string& value, std::string& problem) {
        ++At; // the opening quote
        for (; At < File.size(); ++At) {
            const char c = File[At];
            // Only LF is counted, so a CR LF inside quotes is one line and not two.
            if (c == '\n') {
                ++LineNumber;
            }
            if (c != '"') {
                value.push_back(c);
            } else if (At + 1 < File.size() && File[At + 1] == '"') {
                // A doubled quote stands for one: "a""b" reads as a"b. The extra step skips the
                // first of the pair and the loop's own step the second.
                value.push_back('"');
                ++At;
            } else {
                ++At;
                QuotedHere = true;
                return true;
            }
        }
        problem = "a quoted value is never closed";
        return false;
    }

    std::string_view File;
    std::size_t At = 0;
    long long LineNumber = 1;
    bool QuotedHere = false; // the value being read was quoted and is closed
};

// An amount as the import reads it without a sign: digits, and one or two decimals behind a
// point.
std::optional<long long> Cents(std::string_view text) {
    // Without a point, find gives npos and whole is the entire text. For "12.5" whole is "12" and
    // decimals "5", which gives 1200 + 50 = 1250 cents; "12.05" gives 1205.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Fifteen digits keep the result below 10^17 cents, well inside long long. Both ".5" and "5."
    // are refused, and a sign fails the digit test.
    if (!AllDigits(whole) || whole.size() > 15 ||
        (point != std::string_view::npos && (decimals.empty() || decimals.size() > 2)) ||
        !std::all_of(decimals.begin(), decimals.end(), IsDigit)) {
        return std::nullopt;
    }
    long long cents = 0;
    for (const char c : whole) {
        cents = cents * 10 + (c - '0');
    }
    cents *= 100;
    if (!decimals.empty()) {
        cents += (decimals[0] - '0') * 10 + (decimals.size() == 2 ? decimals[1] - '0' : 0);
    }
    return cents;
}

bool IsLongDate(std::string_view date) {
    // The length is tested first, so the indexing and the substr calls after it stay inside the
    // text.
    if (date.size() != 10 || date[2] != '/' || date[5] != '/' || !AllDigits(date.substr(0, 2)) ||
        !AllDigits(date.substr(3, 2)) || !AllDigits(date.substr(6, 4))) {
        return false;
    }
    const int month = (date[0] - '0') * 10 + (date[1] - '0');
    const int day = (date[3] - '0') * 10 + (date[4] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The row's problem, or "" with the row filled.
std::string ReadRow(const std::vector<std::string>& values, TJournalRow& row) {
    // The count comes first because the checks below index values up to 6.
    if (values.size() != Columns) {
        return "the row has " + std::to_string(values.size()) + " values, not 7";
    }
    if (!AllDigits(values[0])) {
        return "JournalNo \"" + values[0] + "\" is no number";
    }
    if (!IsLongDate(values[1])) {
        return "JournalDate \"" + values[1] + "\" is no MM/DD/YYYY date";
    }
    if (values[2].empty()) {
        return "the row names no account";
    }
    // The two sides are equal when both are empty or both are filled. An amount of "0.00" counts
    // as filled, which is why IsDebit is kept apart from the cents.
    if (values[3].empty() == values[4].empty()) {
        return "the row has an amount in both or neither of Debits and Credits";
    }
    row.IsDebit = !values[3].empty();
    const std::optional<long long> cents = Cents(row.IsDebit ? values[3] : values[4]);
    if (!cents) {
        return "the amount \"" + (row.IsDebit ? values[3] : values[4]) +
               "\" is no amount without a sign of at most two decimals";
    }
    row.DebitCents = row.IsDebit ? *cents : 0;
    row.CreditCents = row.IsDebit ? 0 : *cents;
    row.Date = values[1];
    row.Account = values[2];
    row.Description = values[5];
    row.Name = values[6];
    return {};
}

std::string Balance(const TJournalEntry& entry) {
    // One amount can be nearly 10^17 cents, so 93 such rows would overflow a long long; the
    // 128-bit sums do not. __extension__ keeps pedantic builds from warning about the type.
    __extension__ __int128 debits = 0;
    __extension__ __int128 credits = 0;
    for (const TJournalRow& row : entry.Rows) {
        debits += row.DebitCents;
        credits += row.CreditCents;
    }
    return debits == credits
               ? std::string()
               : "the debits and credits of journal entry " + entry.JournalNo + " differ";
}

TJournalReadResult Refused(std::string problem, long long line) {
    TJournalReadResult result;
    result.Problem = std::move(problem);
    result.Line = line;
    return result;
}

} // namespace

TJournalReadResult ReadJournalEntries(std::string_view file) {
    TCsvReader reader(file);
    std::vector<std::string> values;
    std::string problem;
    if (!reader.Next(values, problem)) {
        return Refused(problem, reader.Line());
    }
    // The form of equal with four iterators also compares the lengths, so a header with a column
    // too many or too few is refused.
    if (!std::equal(values.begin(), values.end(), std::begin(Header), std::end(Header))) {
        return Refused("the header row does not name the journal-entry columns", 1);
    }
    TJournalReadResult result;
    std::set<std::string> closed;
    while (!reader.AtEnd()) {
        // Taken before Next, which moves the count on past the row and any line breaks inside its
        // quotes.
        const long long line = reader.Line();
        if (!reader.Next(values, problem)) {
            return Refused(problem, reader.Line());
        }
        TJournalRow row;
        row.LineNumber = line;
        if (std::string rowProblem = ReadRow(values, row); !rowProblem.empty()) {
            return Refused(rowProblem, line);
        }
        // Numbers are compared as text, so "7" and "07" are two entries. For the rows 1, 1, 2, 1
        // the third closes entry 1, and the fourth closes entry 2 and is then refused because 1 is
        // already closed.
        if (result.Entries.empty() || result.Entries.back().JournalNo != values[0]) {
            if (!result.Entries.empty()) {
                if (std::string unbalanced = Balance(result.Entries.back()); !unbalanced.empty()) {
                    return Refused(unbalanced, result.Entries.back().Rows.front().LineNumber);
                }
                closed.insert(result.Entries.back().JournalNo);
            }
            if (closed.count(values[0]) != 0) {
                return Refused("journal entry " + values[0] + " has rows apart from each other",
                               line);
            }
            result.Entries.push_back({values[0], {}});
        } else if (result.Entries.back().Rows.front().Date != row.Date) {
            return Refused("the rows of journal entry " + values[0] + " have different dates",
                           line);
        }
        result.Entries.back().Rows.push_back(std::move(row));
    }
    // No later row closes the last entry, so it is balanced here. A file with only the header has
    // no entry and is accepted.
    if (!result.Entries.empty()) {
        if (std::string unbalanced = Balance(result.Entries.back()); !unbalanced.empty()) {
            return Refused(unbalanced, result.Entries.back().Rows.front().LineNumber);
        }
    }
    result.Ok = true;
    return result;
}

std::string DescribeJournalRead(const TJournalReadResult& result) {
    if (result.Ok) {
        return "accepted: " + std::to_string(result.Entries.size()) + " journal entries";
    }
    return "refused at line " + std::to_string(result.Line) + ": " + result.Problem;
}
