#pragma once
// Our own reading of a GLXFER.IIF as the accounting program takes a transaction file in: whether
// it would post the file as written, and what it would post. The tests and the fuzz harnesses
// hold every GLXFER.IIF a completed link leaves to it, so that a file the accounting program
// would refuse, or post with money missing, is never taken for a good link because its bytes
// look right.
//
// What is accepted: header rows first (!TRNS, !SPL and !ENDTRNS, each once), naming the columns
// of the data rows with their keyword; then transactions, each a TRNS row, its SPL rows and an
// ENDTRNS row, whose amounts sum to zero in exact cents, each row naming its account. Every line
// ends with CR LF.

#include <string>
#include <string_view>
#include <vector>

// One TRNS or SPL row, its values found by the header's column names (empty for a column the
// header does not name).
struct TIifPostedLine {
    std::string Keyword; // "TRNS" or "SPL"
    std::string Id;      // TRNSID or SPLID, as written
    std::string Type;    // TRNSTYPE
    std::string Date;
    std::string Account; // ACCNT
    std::string Name;
    long long AmountCents = 0;
    std::string DocumentNumber; // DOCNUM
    std::string Memo;
    long long LineNumber = 0; // where the row stands in the file, from 1
};

struct TIifTransaction {
    // The TRNS row first, then its SPL rows in file order.
    std::vector<TIifPostedLine> Lines;
};

struct TIifReadResult {
    bool Ok = false;
    // Why the file would not be posted as written; empty when Ok.
    std::string Problem;
    // The line the problem was found on, from 1; 0 when Ok.
    long long Line = 0;
    // Every transaction of an accepted file, in file order; none when refused.
    std::vector<TIifTransaction> Transactions;
};

TIifReadResult ReadIifTransactions(std::string_view file);

// "accepted: 3 transactions" or "refused at line 4: <problem>", for a failed check's message.
std::string DescribeIifRead(const TIifReadResult& result);
