#pragma once
// What GLXFER.DAT's records become in GLXFER.IIF, or in GLXFER.CSV for the online edition of the
// accounting program, apart from any file: the import converts
// records one at a time with it, and in batches on several threads, and both must give the same
// bytes. The records are read as transactions: a TRNS record (line kind 1) opens one, its SPL
// records (line kind 2) follow, and the accounting program posts a transaction only when its
// lines sum to zero. So besides each record's own line, the conversion carries the transaction
// being read from record to record, and refuses what the accounting program would post other
// than the billing program meant.

#include "jobs/decimal.h"

#include <string>
#include <string_view>

class TAccountIndex;

// The file the records become: GLXFER.IIF, or GLXFER.CSV, the journal-entry import file of the
// online edition (jobs/journal_csv.h). The same records are refused for both.
enum class TOutputFormat { Iif, JournalCsv };

// What the file starts with, before the records' lines.
std::string_view OutputHeaderOf(TOutputFormat format);

// What the converted records add up to, for the history of the link and the check.
struct TTransferTotals {
    long long Records = 0;
    // As GLXFER.DAT groups them: the first record opens one, and so does each TRNS record after.
    long long Transactions = 0;
    // Transactions without any amount, which post nothing and are left out of GLXFER.IIF whole.
    long long LeftOut = 0;
    // The amounts taken from the debit field and from the credit field, in exact cents.
    long long DebitCents = 0;
    long long CreditCents = 0;

    void Add(const TTransferTotals& other);
};

// The transaction that the records read so far have left open.
struct TTransactionState {
    long long First = -1; // the index of its TRNS record; -1 when none is open
    bool Written = false; // its TRNS line is in GLXFER.IIF, so its SPL lines may follow
    TWideCents Balance = 0;
};

// Why a record, or the transaction it closes, cannot go into GLXFER.IIF.
enum class TRecordProblemKind {
    UnknownAccount,   // the chart has no account with the record's number
    AmbiguousAccount, // accounts of different names in the chart share the number
    CutAccount,       // a blank stands in front of the number (AccountNumberIsCut)
    NamelessAccount,  // the one account of the number has no name in the chart
    LineKind,         // the line kind is neither 1 (TRNS) nor 2 (SPL)
    FirstIsSpl,       // the first record is an SPL line, which belongs to no transaction
    SplWithoutTrns,   // an SPL line has an amount, but its TRNS line has none and is left out
    Unbalanced,       // the transaction's amounts do not sum to zero
    DebitAmount,      // the debit text is no plain decimal
    CreditAmount,     // the credit text is no plain decimal
};

struct TRecordProblem {
    TRecordProblemKind Kind;
    long long Record = 0;      // index of the record, from 0; for Unbalanced, of its TRNS record
    long long Transaction = 0; // for SplWithoutTrns, the index of its TRNS record
    std::string Text;          // the account number or the amount as the record holds it
    TWideCents Difference = 0; // for Unbalanced, what the amounts sum to
};

// Told of every problem as it is found; answers true to go on with the records, false to stop
// at the first one (the link stops there; the check lists them all).
class TProblemSink {
public:
    virtual bool Found(const TRecordProblem& problem) = 0;

protected:
    ~TProblemSink() = default;
};

struct TGlxferRecord;

// Where a record's AMOUNT comes from: the debit field when its value is not zero, else the
// credit field (negated) when it is not empty, else nowhere, and the record gives no line.
enum class TAmountSource { None, Debit, Credit };
TAmountSource AmountSourceOf(const TGlxferRecord& record);

// The TRNSTYPE of a type letter: CREDIT MEMO, INVOICE, PAYMENT, or GENERAL JOURNAL for any other.
std::string_view TransactionTypeOf(char typeLetter);

// Whether the record opens a transaction in GLXFER.DAT.
inline bool OpensTransaction(char lineKind, long long recordIndex) {
    return lineKind == '1' || recordIndex == 0;
}

// Converts one record of exactly 126 characters: when it opens a transaction, first closes the
// open one (see CloseTransaction); then appends its line in the format (none for a record
// without an amount, and none while its transaction is left out), moves the state on and counts
// it in totals.
// Every problem found is told to the sink, when there is one; the answer is false when there was
// one, and then what was appended and the state are only good for finding further problems.
// Without a sink, the first problem ends the conversion at once. The index must be prepared.
bool ConvertRecord(std::string& out, std::string_view record, long long recordIndex,
                   const TAccountIndex& index, TTransactionState& state, TTransferTotals& totals,
                   TProblemSink* problems, TOutputFormat format = TOutputFormat::Iif);

// Closes the open transaction, when there is one: appends the ENDTRNS line behind its lines (a
// journal entry has none: its rows share a JournalNo), or counts it as left out when it has
// none. False after telling the sink that it does not balance.
bool CloseTransaction(std::string& out, TTransactionState& state, TTransferTotals& totals,
                      TProblemSink* problems, TOutputFormat format = TOutputFormat::Iif);

// A large chart's look-up table does not stay in the cache, and each record's look-up would
// wait for memory. So the accounts of the records that follow are fetched early: ahead holds
// the bytes behind the record being converted. Only hints: a line that is not a record there
// costs a useless fetch.
void FetchAccountsAhead(std::string_view ahead, const TAccountIndex& index);
