#pragma once
// The message texts of the jobs. Each names the file concerned by its full path in place of %s.

inline constexpr const char* ErrorCaption = "Error";

inline constexpr const char* SourceNotFoundText = "Kronwell transfer file %s not found.";
inline constexpr const char* ChartNotFoundText = "Chart of accounts file %s not found.";
inline constexpr const char* TargetOpenFailedText = "Failure on open transfer file %s\n";
inline constexpr const char* WriteFailedText = "Failure on write transfer file %s\n";
inline constexpr const char* ReadFailedText = "Failure on read transfer file %s\n";

inline constexpr const char* NoAccountsText = "No valid account number available in file %s\n";
inline constexpr const char* TooManyAccountsText = "Too many accounts in file %s\n";

inline constexpr const char* SignatureErrorText = "Import failure. Signature error in file %s\n";
inline constexpr const char* NothingToImportText = "Nothing to be imported in file %s\n";
inline constexpr const char* InvalidCountText = "Import failure. Invalid record count in file %s\n";
inline constexpr const char* CountMismatchText =
    "Import failure. Record count mismatch in file %s\n";
// %lld is the record's number counted from 1.
inline constexpr const char* MalformedRecordText =
    "Import failure. Malformed record %lld in file %s\n";
inline constexpr const char* InvalidAccountText = "Invalid account number found in file %s\n";
// Follows InvalidAccountText: the number as the record holds it, the record counted from 1, and
// the chart that lacks it.
inline constexpr const char* UnknownAccountText =
    "Account %s of record %lld is not in the chart of accounts %s.\n";
// First %s the transfer file, second %s the finished IIF file.
inline constexpr const char* NotMarkedText =
    "Could not mark %s as imported. %s is complete, but the transfer is still waiting: running "
    "the link again would import the same transactions twice.\n";
// First %s the transfer file, which the billing program wrote anew or changed while it was
// converted; second %s the finished IIF file.
inline constexpr const char* TransferChangedText =
    "%s was changed while it was being imported, so it was not marked as imported. %s holds "
    "the transactions as they were before the change.\n";

// %s a file that another program holds open (a sharing violation on Windows) and did not let go
// of within a short wait; nothing has been changed.
inline constexpr const char* InUseText =
    "%s is in use by another program. Close it there and run the link again.\n";

// %s the directory of the chosen chart.
inline constexpr const char* LockFailedText = "Failure on open lock file %s\n";
inline constexpr const char* AnotherRunText = "Another link run is using %s\n";
