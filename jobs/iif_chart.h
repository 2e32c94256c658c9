#pragma once
// The account section of a chart-of-accounts IIF file: a header line that starts with "!ACCNT",
// then one account per line up to the next line that starts with '!'. Each function looks at one
// line already read and hands out views into it, so a chart of any size is read without copying
// its lines.

#include <cstddef>
#include <string>
#include <string_view>

// Only the first 25 characters of an account number are taken.
inline constexpr std::size_t AccountNumberLimit = 25;
// The row tag's tab must lie among the first 64 characters of an account line.
inline constexpr std::size_t RowTagLimit = 64;

// Whether the line starts the account section: its first six characters are exactly "!ACCNT",
// whatever follows them.
bool StartsAccountSection(std::string_view line);
// Whether the line ends the account section: its first character is '!'.
bool EndsAccountSection(std::string_view line);

// Editors that add a UTF-8 byte-order mark put it in front of the first line.
std::string_view WithoutByteOrderMark(std::string_view firstLine);

// The fields of an account line that hold the name and the number, counted from 0 (the row tag),
// and what the header said about them.
struct TChartColumns {
    std::size_t Name = 1;
    std::size_t Number = 2;
    std::size_t Hidden = std::string_view::npos; // the HIDDEN column, where the header has one
    bool Named = false;                          // the header names columns behind its tag
    bool NumberNamed = false;                    // one of them is ACCNUM
};

// The header line names its columns in today's exports, with the account number far from the
// third field; reading those files positionally would post money to internal reference numbers.
// A field named exactly NAME or ACCNUM gives that column; a column not named keeps its place.
TChartColumns ReadChartColumns(std::string_view headerLine);

enum class TAccountLineKind {
    Account,     // Name and Number hold the account
    NoAccount,   // an empty line: the section goes on
    EndOfSection // no tab among the first 64 characters
};

// The fields as the line holds them, quotes included: the IIF file of the link names the account
// the way the chart does, which is how the accounting program reads it back.
struct TAccountLine {
    TAccountLineKind Kind = TAccountLineKind::NoAccount;
    std::string_view Name;
    std::string_view Number;
    bool Hidden = false; // the chart marks the account inactive
    // The account's type as an account list names it ("Accounts receivable (A/R)"); empty for
    // an IIF chart, whose accounts the check never asks it of.
    std::string_view Type;
};

// Splits a line of the section (one that does not start with '!') at its tabs. A field missing
// at the end of the line is empty.
TAccountLine SplitAccountLine(std::string_view line, const TChartColumns& columns);

// A field wholly wrapped in double quotes, as exports write a value with a comma in it, without
// them, and a doubled quote inside as one. Scratch holds the text only when a quote was doubled.
std::string_view Unquoted(std::string_view field, std::string& scratch);
// The account number that the line gives: unquoted, at most AccountNumberLimit characters.
std::string_view ChartNumberOf(const TAccountLine& account, std::string& scratch);
