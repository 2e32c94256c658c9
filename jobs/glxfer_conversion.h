#pragma once
// What one GLXFER.DAT record becomes in GLXFER.IIF, apart from any file: the import converts
// records one at a time with it, and in batches on several threads, and both must give the same
// bytes.

#include <string>
#include <string_view>

class TAccountIndex;

// What the converted records add up to, for the history of the link and the check.
struct TTransferTotals {
    long long Records = 0;
    // As GLXFER.IIF groups them: the first record opens one, and so does each TRNS record after.
    long long Transactions = 0;
    // The amounts taken from the debit field and from the credit field, in exact cents; an
    // amount that is no exact number of cents adds nothing.
    long long DebitCents = 0;
    long long CreditCents = 0;

    void Add(const TTransferTotals& other) {
        Records += other.Records;
        Transactions += other.Transactions;
        DebitCents += other.DebitCents;
        CreditCents += other.CreditCents;
    }
};

struct TGlxferRecord;

// Where a record's AMOUNT comes from: the debit field when its value is not zero, else the
// credit field (negated) when it is not empty, else nowhere, and the record gives no line.
enum class TAmountSource { None, Debit, Credit };
TAmountSource AmountSourceOf(const TGlxferRecord& record);

// The TRNSTYPE of a type letter: CREDIT MEMO, INVOICE, PAYMENT, or GENERAL JOURNAL for any other.
std::string_view TransactionTypeOf(char typeLetter);

// Whether the record opens a transaction in GLXFER.IIF.
inline bool OpensTransaction(char lineKind, long long recordIndex) {
    return lineKind == '1' || recordIndex == 0;
}

// Appends the record's lines to out: first an ENDTRNS line when the record opens a transaction
// that is not the first, then its own line (none for a record without an amount), and counts it
// in totals. False, with nothing appended or counted, when the index lacks the record's account;
// the index must be prepared.
bool AppendConvertedRecord(std::string& out, std::string_view record, long long recordIndex,
                           const TAccountIndex& index, TTransferTotals& totals);

// A large chart's look-up table does not stay in the cache, and each record's look-up would
// wait for memory. So the accounts of the records that follow are fetched early: ahead holds
// the bytes behind the record being converted. Only hints: a line that is not a record there
// costs a useless fetch.
void FetchAccountsAhead(std::string_view ahead, const TAccountIndex& index);
