#pragma once
// Our own reading of a GLXFER.CSV as the online edition of the accounting program imports a
// journal-entry file: whether it would take the file as written, and the journal entries it
// would post. Like iif_reader.h, it holds every GLXFER.CSV a completed link leaves to it, written
// apart from the code that writes the file, so that the two cannot share a mistake.
//
// What is accepted: the header row JournalNo,JournalDate,AccountName,Debits,Credits,Description,
// Name; then rows of exactly those seven values, quoted as RFC 4180 has it (a quoted value may
// hold commas, doubled quotes and line breaks; a quote anywhere else is refused), each ended with
// CR LF. A row has an account, a date MM/DD/YYYY, and an amount of at most two decimals without
// a sign in exactly one of Debits and Credits. The rows of one JournalNo follow each other, share
// their date, and their debits equal their credits to the cent.

#include <string>
#include <string_view>
#include <vector>

struct TJournalRow {
    std::string Date;
    std::string Account;
    long long DebitCents = 0;
    long long CreditCents = 0;
    bool IsDebit = false; // the amount stands in Debits
    std::string Description;
    std::string Name;
    long long LineNumber = 0; // where the row starts in the file, from 1
};

struct TJournalEntry {
    std::string JournalNo;
    std::vector<TJournalRow> Rows; // in file order
};

struct TJournalReadResult {
    bool Ok = false;
    std::string Problem; // why the file would not be imported as written; empty when Ok
    long long Line = 0;  // where the problem was found, from 1; 0 when Ok
    std::vector<TJournalEntry> Entries; // of an accepted file, in file order; none when refused
};

TJournalReadResult ReadJournalEntries(std::string_view file);

// "accepted: 3 journal entries" or "refused at line 4: <problem>".
std::string DescribeJournalRead(const TJournalReadResult& result);
