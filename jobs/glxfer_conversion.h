#pragma once
// What one GLXFER.DAT record becomes in GLXFER.IIF, apart from any file: the import converts
// records one at a time with it, and in batches on several threads, and both must give the same
// bytes.

#include <string>
#include <string_view>

class TAccountIndex;

// Appends the record's lines to out: first an ENDTRNS line when the record opens a transaction
// that is not the first, then its own line (none for a record without an amount). False, with
// nothing appended, when the index lacks the record's account; the index must be prepared.
bool AppendConvertedRecord(std::string& out, std::string_view record, long long recordIndex,
                           const TAccountIndex& index);

// A large chart's look-up table does not stay in the cache, and each record's look-up would
// wait for memory. So the accounts of the records that follow are fetched early: ahead holds
// the bytes behind the record being converted. Only hints: a line that is not a record there
// costs a useless fetch.
void FetchAccountsAhead(std::string_view ahead, const TAccountIndex& index);
