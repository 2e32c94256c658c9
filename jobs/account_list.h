#pragma once
// The chart of accounts as the online edition of the accounting program gives it: the account
// list report saved as CSV. A few title lines (the report's name, the company's, a blank line)
// stand above a header row that names the columns (never one that starts with '!' or holds a
// tab, as the lines of an IIF file do); then one account per row, and a footer of
// rows without an account name (the date the report was run). The values are separated by
// commas, or by semicolons where the user's system writes decimal commas, and quoted as
// RFC 4180 has it: a quoted value may hold the separator, a doubled quote and a line break.

#include "jobs/iif_chart.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the chart file turned out to be, by its content: the link writes GLXFER.IIF for an IIF
// chart and GLXFER.CSV, a journal-entry import file, for an account list.
enum class TChartKind { Iif, AccountList };

// The header row is looked for among so many non-empty lines at the start of the file.
inline constexpr long long AccountListHeaderLines = 10;

inline constexpr std::size_t NoColumn = std::string::npos;

// The columns of an account list, counted from 0, as its header row names them.
struct TAccountListColumns {
    char Delimiter = ',';
    std::size_t Name = NoColumn;
    std::size_t Number = NoColumn;
    std::size_t Type = NoColumn;
    std::vector<std::string> Columns; // the header's values, as it writes them
};

// The values of one CSV record, read line by line: a record whose quoted value holds a line
// break goes on in the next line, which Continue joins to it with an LF. The values' strings are
// kept from record to record, so a long list costs no allocation per row.
class TCsvRecord {
public:
    explicit TCsvRecord(char delimiter) : Delimiter(delimiter) {}
    // Reads the line as a new record; false when a quoted value is still open at its end.
    bool Start(std::string_view line);
    // Goes on with the next line of the open record; false while the value is still open.
    bool Continue(std::string_view line);

    std::size_t Count() const { return Used; }
    std::string& Value(std::size_t index) { return Values[index]; }
    // Empty for a value the record does not reach.
    std::string_view ValueOr(std::size_t index) const;

private:
    enum class TState { ValueStart, Plain, Quoted, QuoteInQuoted };
    bool Scan(std::string_view text);
    void NextValue();

    char Delimiter;
    std::vector<std::string> Values;
    std::size_t Used = 0;
    TState State = TState::ValueStart;
};

// The columns when the line is an account list's header row: one of its values, with case and
// blanks ignored, is "Account", "Full name" or "Name" (the first of these that the row has, in
// this order: a full name is what a journal entry names), and the number column is "Account #",
// "Number" or "Account number" (NoColumn when there is none); a "Type" or "Account type" column
// is kept for the check. Of comma and semicolon, the delimiter that finds more of the columns
// counts, comma when both find as many. Nothing when neither finds a name column.
std::optional<TAccountListColumns> ReadAccountListHeader(std::string_view line);

// The values of a line that looks like the header row of some other report (two values or more,
// printable text without a tab), for the message that says what the file holds instead of an
// account list; nothing for any other line.
std::optional<std::vector<std::string>> ForeignHeaderColumns(std::string_view line);

// The account of a row: its name and number without the blanks at their ends, and any tab or
// line break in them a blank, so that neither can break a line of GLCOAT.DAT or the key of the
// index; the number at most AccountNumberLimit characters. The views point into the record.
// NoAccount for a row without a name, or one that ends before the name or the number column:
// the report's footer lines hold a single value.
TAccountLine AccountOfRow(TCsvRecord& record, const TAccountListColumns& columns);

// The columns for a message: "Account, Type, Detail type"; at most a dozen, each of at most 40
// characters, an empty one as "(empty)".
std::string ColumnList(const std::vector<std::string>& columns);

// Whether an account list names the type of a receivable or payable account: "Accounts
// receivable (A/R)", "Accounts payable (A/P)", as the online edition writes them.
bool IsReceivableOrPayableType(std::string_view type);
