#pragma once
// The lines of GLXFER.CSV, the journal-entry import file that the online edition of the
// accounting program takes in place of an IIF file: a header row naming the columns, then one
// row per transfer record that GLXFER.IIF would give a line, the rows of a transaction sharing
// its JournalNo. Values are quoted as RFC 4180 has it; every row ends with CR LF.

#include <string>
#include <string_view>

inline constexpr std::string_view JournalCsvHeader =
    "JournalNo,JournalDate,AccountName,Debits,Credits,Description,Name\r\n";

// The columns of one row. The views must live until the row is appended.
struct TJournalLine {
    long long JournalNo = 0; // the index of the transaction's TRNS record
    std::string_view Date;   // MM/DD/YY, as the record holds it
    std::string_view Account;
    // As TIifLine has it: the debit text as it stands, or the credit text, which goes the
    // other way. The amount that GLXFER.IIF would write goes in Debits when it is positive,
    // in Credits without its sign when it is negative.
    std::string_view Amount;
    bool IsCredit = false;
    std::string_view DocumentNumber; // put in front of the memo when not empty
    std::string_view Memo;
    std::string_view Name;
};

// Appends the row with its CR LF.
void AppendJournalLine(std::string& out, const TJournalLine& line);

// MM/DD/YYYY for MM/DD/YY, the years 00 to 69 in this century and 70 to 99 in the last; a date
// that is not digits in that shape as it stands (the check warns of it).
void AppendJournalDate(std::string& out, std::string_view date);

// The value as a CSV field: quoted, with its quotes doubled, when it holds a comma, a quote, a
// CR or an LF; as it stands otherwise.
void AppendCsvValue(std::string& out, std::string_view value);
