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
// An account list whose header row has an account name column but no number column: the chart
// as it names the columns it has (second %s).
inline constexpr const char* NoNumberColumnText =
    "No account numbers in the account list %s\nIts columns are %s. Turn on account numbers in "
    "QuickBooks Online (Settings, Account and settings, Advanced, Chart of accounts: Enable "
    "account numbers and Show account numbers), then export the account list again.\n";
// A chart that holds neither an IIF account section nor an account list, but starts with the
// header row of some other report, whose columns the second %s names.
inline constexpr const char* NotAnAccountListText =
    "No valid account number available in file %s\nIts first row of columns is %s: an account "
    "list names an account column (Account, Full name or Name) and an account number column "
    "(Account #, Number or Account number). Export the chart of accounts as an IIF file, or the "
    "account list with account numbers shown.\n";
// %lld the line, counted from 1, where the quoted value starts.
inline constexpr const char* UnclosedQuoteText =
    "Malformed account list in file %s\nThe quoted value that starts on line %lld is never "
    "closed.\n";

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
// Follows InvalidAccountText: the number as the record holds it, the record counted from 1, how
// many accounts of the chart the number could mean, the chart, and their names.
inline constexpr const char* AmbiguousAccountText =
    "Account %s of record %lld names %lld accounts in the chart of accounts %s: %s.\n";
// Follows InvalidAccountText: the account field as the record holds it, without the blanks
// behind it, and the record counted from 1.
inline constexpr const char* CutAccountText =
    "Account \"%s\" of record %lld has a blank in front of its number, so it cannot be told "
    "which account is meant.\n";
// Follows InvalidAccountText: the number as the record holds it, the record counted from 1, and
// the chart whose account of that number has no name.
inline constexpr const char* NamelessAccountText =
    "Account %s of record %lld has no name in the chart of accounts %s, and QuickBooks posts to "
    "an account by its name.\n";
// Follows CountMismatchText: the count the header gives and the records the file holds.
inline constexpr const char* FewerRecordsText =
    "The header counts %lld records, but the file holds %lld.\n";
inline constexpr const char* MoreRecordsText =
    "The header counts %lld records, but the file holds more.\n";

// A transaction that the accounting program would not read as the billing program wrote it.
inline constexpr const char* BrokenTransactionText =
    "Import failure. Broken transaction in file %s\n";
// Each follows BrokenTransactionText. %lld are records counted from 1.
inline constexpr const char* LineKindText =
    "Record %lld has the line kind \"%s\"; only 1 (a TRNS line) and 2 (an SPL line) can be "
    "imported.\n";
inline constexpr const char* FirstIsSplText =
    "Record 1 is an SPL line (line kind 2) and belongs to no transaction: a transfer starts with "
    "a TRNS line (line kind 1).\n";
inline constexpr const char* SplWithoutTrnsText =
    "Record %lld has an amount, but record %lld, the TRNS line of its transaction, has none: the "
    "amount would be posted to no transaction.\n";
inline constexpr const char* UnbalancedTransactionText =
    "Import failure. Unbalanced transaction in file %s\n";
// Follows UnbalancedTransactionText: the transaction's TRNS record counted from 1, and the sum.
inline constexpr const char* UnbalancedText =
    "The transaction of record %lld does not balance: its amounts sum to %s.\n";
inline constexpr const char* InvalidAmountText = "Import failure. Invalid amount in file %s\n";
// Follows InvalidAmountText: the record counted from 1, "debit" or "credit", and the text.
inline constexpr const char* AmountText =
    "Record %lld: the %s amount \"%s\" is no plain amount such as 1234.50 or -12.50.\n";

// First %s the transfer file, second %s the finished IIF file.
inline constexpr const char* NotMarkedText =
    "Could not mark %s as imported. %s is complete, but the transfer is still waiting: running "
    "the link again would import the same transactions twice.\n";
// First %s the transfer file, which the billing program wrote anew or changed while it was
// converted; second %s the finished IIF file.
inline constexpr const char* TransferChangedText =
    "%s was changed while it was being imported, so it was not marked as imported. %s holds "
    "the transactions as they were before the change.\n";

// %s a file that another program holds open (a sharing violation on Windows) or locked, and did
// not let go of within ten seconds; nothing has been changed, unless a line behind says what was.
inline constexpr const char* InUseText =
    "%s is in use by another program. Close it there and run the link again.\n";
// %s a file that the link must change but this user may not write (its permissions, or the
// read-only attribute on Windows); nothing has been changed, unless a line behind says what was.
inline constexpr const char* ReadOnlyText =
    "%s is read-only. Make it writable and run the link again.\n";
// %s a transfer file that is there but that this user may not even read; nothing has been
// changed.
inline constexpr const char* NoAccessText =
    "%s may not be read by this user. Give this user read and write access to it and run the "
    "link again.\n";
// The status while the link waits for another program to let go of a file; %s its name.
inline constexpr const char* WaitingText = "Waiting for %s (in use by another program)";

// %s the directory of the chosen chart.
inline constexpr const char* LockFailedText = "Failure on open lock file %s\n";
inline constexpr const char* AnotherRunText = "Another link run is using %s\n";
