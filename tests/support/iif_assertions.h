#pragma once
// The check every test makes of a completed link's GLXFER.IIF: that the accounting program would
// post it as written (iif_reader.h), whatever else the test compares it with; and of GLXFER.CSV,
// that the online edition would import it (journal_reader.h).

#include "tests/support/iif_reader.h"
#include "tests/support/journal_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

inline testing::AssertionResult PostsAsWritten(std::string_view iif) {
    const TIifReadResult read = ReadIifTransactions(iif);
    if (read.Ok) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "GLXFER.IIF would not be posted as written: " << DescribeIifRead(read);
}

inline testing::AssertionResult ImportsAsWritten(std::string_view csv) {
    const TJournalReadResult read = ReadJournalEntries(csv);
    if (read.Ok) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "GLXFER.CSV would not be imported as written: " << DescribeJournalRead(read);
}

// MM/DD/YYYY as GLXFER.CSV writes the MM/DD/YY of GLXFER.IIF.
inline std::string JournalDateOf(const std::string& date) {
    if (date.size() != 8 || date[2] != '/' || date[5] != '/') {
        return date;
    }
    return date.substr(0, 6) + (date[6] >= '7' ? "19" : "20") + date.substr(6);
}

// GLXFER.CSV holds the transactions of GLXFER.IIF for the same records, as the online edition
// takes them: each in a journal entry numbered by its TRNSID, every line with its account, its
// amount (debits positive), date, name (the IIF file's "Kronwell" for none is left empty) and its
// memo behind an invoice's or payment's number. Values with a line break in GLXFER.CSV hold a
// blank in GLXFER.IIF.
inline testing::AssertionResult SameTransactions(std::string_view iif, std::string_view csv) {
    const TIifReadResult posted = ReadIifTransactions(iif);
    const TJournalReadResult imported = ReadJournalEntries(csv);
    if (!posted.Ok || !imported.Ok) {
        return testing::AssertionFailure()
               << DescribeIifRead(posted) << "; " << DescribeJournalRead(imported);
    }
    if (posted.Transactions.size() != imported.Entries.size()) {
        return testing::AssertionFailure() << posted.Transactions.size() << " transactions, "
                                           << imported.Entries.size() << " journal entries";
    }
    const auto blanked = [](std::string text) {
        for (char& c : text) {
            c = c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
        }
        return text;
    };
    for (std::size_t t = 0; t < posted.Transactions.size(); ++t) {
        const std::vector<TIifPostedLine>& lines = posted.Transactions[t].Lines;
        const TJournalEntry& entry = imported.Entries[t];
        if (entry.JournalNo != lines.front().Id || entry.Rows.size() != lines.size()) {
            return testing::AssertionFailure() << "journal entry " << entry.JournalNo
                                               << " is not transaction " << lines.front().Id;
        }
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const TIifPostedLine& line = lines[l];
            const TJournalRow& row = entry.Rows[l];
            const bool documented =
                (line.Type == "INVOICE" || line.Type == "PAYMENT") && !line.DocumentNumber.empty();
            const std::string memo = line.Memo.empty() || !documented ? line.Memo : " " + line.Memo;
            const std::string description = documented ? line.DocumentNumber + memo : memo;
            const std::string name = line.Name == "Kronwell" ? "" : line.Name;
            if (row.Account != line.Account ||
                row.DebitCents - row.CreditCents != line.AmountCents ||
                row.Date != JournalDateOf(line.Date) || row.Name != name ||
                blanked(row.Description) != description) {
                return testing::AssertionFailure()
                       << "line " << row.LineNumber << " of GLXFER.CSV differs from line "
                       << line.LineNumber << " of GLXFER.IIF";
            }
        }
    }
    return testing::AssertionSuccess();
}
