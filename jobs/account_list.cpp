/*
 * Reads a list of accounts kept as delimited text: a header line settles the delimiter and the
 * columns, and AccountOfRow then uses them to pick an account out of each parsed row. TCsvRecord
 * parses a row line by line. Start returns false while a quoted value is still open, and Continue
 * must then be given the next line until it returns true. The record keeps its strings from one
 * row to the next, so Used, not the size of Values, tells how many belong to the current row.
 */
#include "jobs/account_list.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t ListedColumns = 12;
constexpr std::size_t ListedColumnLength = 40;

// A header's value with case and blanks ignored: "Account #" and "account#" name one column.
std::string Folded(std::string_view value) {
    std::string folded;
    for (const char c : value) {
        if (c != ' ') {
            folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    return folded;
}

// The first value that is one of the names, the earlier names first.
template <std::size_t N>
std::size_t ColumnOf(const std::vector<std::string>& folded,
                     const std::array<std::string_view, N>& names) {
    for (const std::string_view name : names) {
        const auto found = std::find(folded.begin(), folded.end(), name);
        if (found != folded.end()) {
            return static_cast<std::size_t>(found - folded.begin());
        }
    }
    return NoColumn;
}

// These must be in folded form, lower case without blanks, or they match nothing. Their order is
// the preference: in "Name,Full Name" the second column is taken.
constexpr std::array<std::string_view, 3> NameColumns{"fullname", "account", "name"};
constexpr std::array<std::string_view, 3> NumberColumns{"account#", "number", "accountnumber"};
constexpr std::array<std::string_view, 2> TypeColumns{"type", "accounttype"};

std::optional<TAccountListColumns> HeaderWith(std::string_view line, char delimiter) {
    TCsvRecord record(delimiter);
    if (!record.Start(line)) {
        return std::nullopt;
    }
    TAccountListColumns columns;
    columns.Delimiter = delimiter;
    std::vector<std::string> folded;
    // Both lists grow together, so a position found in folded is also the column's position in the
    // record.
    for (std::size_t at = 0; at < record.Count(); ++at) {
        columns.Columns.push_back(record.Value(at));
        folded.push_back(Folded(record.Value(at)));
    }
    columns.Name = ColumnOf(folded, NameColumns);
    columns.Number = ColumnOf(folded, NumberColumns);
    columns.Type = ColumnOf(folded, TypeColumns);
    // Only the name column is required here; the number and type may stay NoColumn.
    if (columns.Name == NoColumn) {
        return std::nullopt;
    }
    return columns;
}

// A tab or line break in a value becomes a blank; the blanks at its ends go.
std::string_view Mended(std::string& value) {
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; },
        ' ');
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    // The view points into value, which was changed in place. For "  Cash " first is 2 and the
    // last non-blank is 5, so the length is 5 + 1 - 2 = 4.
    return std::string_view(value).substr(first, value.find_last_not_of(' ') + 1 - first);
}

bool IsPrintable(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) {
        // As a signed char, bytes from 0x80 up would be negative and fail the comparison, refusing
        // accented text.
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7f;
    });
}

} // namespace

std::string_view TCsvRecord::ValueOr(std::size_t index) const {
    return index < Used ? std::string_view(Values[index]) : std::string_view();
}

bool TCsvRecord::Start(std::string_view line) {
    Used = 0;
    State = TState::ValueStart;
    NextValue();
    return Scan(line);
}

bool TCsvRecord::Continue(std::string_view line) {
    // Puts back the line break that the split into lines took out of the open quoted value.
    Values[Used - 1].push_back('\n');
    return Scan(line);
}

void TCsvRecord::NextValue() {
    if (Used == Values.size()) {
        Values.emplace_back();
    }
    // Clearing is needed because the string may still hold a value of an earlier row.
    Values[Used++].clear();
    State = TState::ValueStart;
}

// A quote opens a quoted value only at its start; anywhere else, and behind the closing quote,
// it is taken as it stands, as spreadsheets read such a line.
bool TCsvRecord::Scan(std::string_view text) {
    for (const char c : text) {
        // Taken anew for each character, since NextValue moves on to another value and may grow
        // Values.
        std::string& value = Values[Used - 1];
        switch (State) {
        case TState::ValueStart:
        case TState::Plain:
            if (c == Delimiter) {
                NextValue();
            } else if (c == '"' && State == TState::ValueStart) {
                State = TState::Quoted;
            } else {
                value.push_back(c);
                State = TState::Plain;
            }
            break;
        case TState::Quoted:
            if (c == '"') {
                // This quote either closes the value or is the first of a doubled pair; the next
                // character decides. So "a ""b""",c gives the values a "b" and c.
                State = TState::QuoteInQuoted;
            } else {
                value.push_back(c);
            }
            break;
        case TState::QuoteInQuoted:
            if (c == Delimiter) {
                NextValue();
            } else {
                value.push_back(c);
                State = c == '"' ? TState::Quoted : TState::Plain;
            }
            break;
        }
    }
    // A line ending in QuoteInQuoted is complete, as its last quote closed the value.
    return State != TState::Quoted;
}

std::optional<TAccountListColumns> ReadAccountListHeader(std::string_view line) {
    std::optional<TAccountListColumns> comma = HeaderWith(line, ',');
    std::optional<TAccountListColumns> semicolon = HeaderWith(line, ';');
    if (!semicolon) {
        return comma;
    }
    if (!comma) {
        return semicolon;
    }
    const auto found = [](const TAccountListColumns& columns) {
        return (columns.Number != NoColumn ? 1 : 0) + (columns.Type != NoColumn ? 1 : 0);
    };
    // Both readings can find a name: "Name,x;Name;Type" has one at either delimiter, but only the
    // semicolon also finds a type, so it wins 1 to 0. A tie goes to the comma.
    return found(*semicolon) > found(*comma) ? semicolon : comma;
}

std::optional<std::vector<std::string>> ForeignHeaderColumns(std::string_view line) {
    if (!IsPrintable(line)) {
        return std::nullopt;
    }
    for (const char delimiter : {',', ';'}) {
        TCsvRecord record(delimiter);
        // A single value means the delimiter did not split the line. The comma is tried first, so
        // "a,b;c" gives "a" and "b;c".
        if (record.Start(line) && record.Count() >= 2) {
            std::vector<std::string> columns;
            for (std::size_t at = 0; at < record.Count(); ++at) {
                columns.push_back(record.Value(at));
            }
            return columns;
        }
    }
    return std::nullopt;
}

TAccountLine AccountOfRow(TCsvRecord& record, const TAccountListColumns& columns) {
    // Checked before Value is asked for either column, as a row may have fewer values than the
    // header.
    if (record.Count() <= columns.Name || record.Count() <= columns.Number) {
        return {};
    }
    TAccountLine account;
    account.Name = Mended(record.Value(columns.Name));
    if (account.Name.empty()) {
        return {};
    }
    account.Kind = TAccountLineKind::Account;
    // Cut after mending, so leading blanks do not use up the limit.
    account.Number = Mended(record.Value(columns.Number)).substr(0, AccountNumberLimit);
    account.Type = record.ValueOr(columns.Type);
    return account;
}

std::string ColumnList(const std::vector<std::string>& columns) {
    std::string list;
    for (std::size_t at = 0; at < columns.size() && at < ListedColumns; ++at) {
        list += at > 0 ? ", " : "";
        const std::string& column = columns[at];
        list += column.empty() ? "(empty)" : column.substr(0, ListedColumnLength);
    }
    // Thirteen columns list the first twelve, then ", ...".
    return columns.size() > ListedColumns ? list + ", ..." : list;
}

bool IsReceivableOrPayableType(std::string_view type) {
    const std::string folded = Folded(type);
    // The long forms match as prefixes, so "Accounts Receivable (A/R)" counts; the short ones must
    // be the whole type.
    return folded.starts_with("accountsreceivable") || folded.starts_with("accountspayable") ||
           folded == "a/r" || folded == "a/p";
}
