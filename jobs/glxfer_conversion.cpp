#include "jobs/glxfer_conversion.h"

#include "jobs/account_index.h"
#include "jobs/decimal.h"
#include "jobs/glxfer_iif.h"
#include "jobs/glxfer_record.h"
#include "jobs/journal_csv.h"

#include <climits>
#include <optional>

namespace {

// The billing program leaves the name empty for its own bookings.
constexpr std::string_view DefaultName = "Kronwell";

std::string_view RowTypeOf(char lineKind) {
    switch (lineKind) {
    case '1':
        return "TRNS";
    case '2':
        return "SPL";
    default:
        return {};
    }
}

std::string_view DocumentNumberOf(const TGlxferRecord& record) {
    switch (record.TypeLetter) {
    case 'C':
        return "CREDIT";
    case 'I':
        return record.InvoiceNumber;
    case 'P':
        return record.PaymentNumber;
    default:
        return "TOTAL";
    }
}

// Totals of hostile files must not wrap: a sum past what 64 bits hold stays at the limit.
void AddSaturating(long long& into, long long value) {
    if (__builtin_add_overflow(into, value, &into)) {
        into = value < 0 ? LLONG_MIN : LLONG_MAX;
    }
}

// Tells the sink of each problem and remembers that there was one.
class TTeller {
public:
    explicit TTeller(TProblemSink* sink) : Sink(sink) {}
    // Whether the conversion goes on behind the problem.
    bool Tell(TRecordProblem problem) {
        Clean = false;
        return Sink != nullptr && Sink->Found(problem);
    }
    bool Clean = true;

private:
    TProblemSink* Sink;
};

// False only when the conversion stops at the problem; then nothing is appended or changed.
bool CloseInto(std::string& out, TTransactionState& state, TTransferTotals& totals, TTeller& teller,
               TOutputFormat format) {
    if (state.First < 0) {
        return true;
    }
    if (state.Balance != 0 &&
        !teller.Tell({TRecordProblemKind::Unbalanced, state.First, 0, {}, state.Balance})) {
        return false;
    }
    if (state.Written) {
        out.append(format == TOutputFormat::Iif ? IifEndTransaction : std::string_view());
    } else {
        ++totals.LeftOut;
    }
    state = {};
    return true;
}

// The amount a field holds in cents: 0 for an empty field, nothing for a text that is no plain
// decimal, which is told to the teller.
std::optional<long long> AmountOf(std::string_view text, TRecordProblemKind kind,
                                  long long recordIndex, TTeller& teller, bool& goOn) {
    if (text.empty()) {
        return 0;
    }
    const std::optional<long long> cents = ReadPlainAmount(text);
    if (!cents) {
        goOn = teller.Tell({kind, recordIndex, 0, std::string(text), 0});
    }
    return cents;
}

// A name of blanks and quotes alone is no name, quoted as the chart has it or not.
bool IsNameless(std::string_view name) {
    return name.find_first_not_of(" \"") == std::string_view::npos;
}

// The one account the record posts to, or Missing once its problem is told. The field is looked
// at before the number is looked up: a number behind a blank would be looked up as the empty one.
TAccountMatch AccountOf(const TGlxferRecord& fields, long long recordIndex,
                        const TAccountIndex& index, TTeller& teller, bool& goOn) {
    const std::string_view field = fields.AccountField;
    if (AccountNumberIsCut(field)) {
        goOn = teller.Tell({TRecordProblemKind::CutAccount, recordIndex, 0,
                            std::string(field.substr(0, field.find_last_not_of(' ') + 1)), 0});
        return {};
    }
    const TAccountMatch account = index.FindPrepared(fields.AccountNumber);
    if (account.Kind == TAccountLookup::Found && !IsNameless(account.Name)) {
        return account;
    }
    const TRecordProblemKind kind =
        account.Kind == TAccountLookup::Found     ? TRecordProblemKind::NamelessAccount
        : account.Kind == TAccountLookup::Missing ? TRecordProblemKind::UnknownAccount
                                                  : TRecordProblemKind::AmbiguousAccount;
    goOn = teller.Tell({kind, recordIndex, 0, std::string(TrimBlanks(field)), 0});
    return {};
}

// A journal entry names the client as the record does: the online edition keeps no names of
// the billing program's own, and asks for a customer only on receivable and payable lines.
void AppendJournalRow(std::string& out, const TGlxferRecord& fields, TAmountSource source,
                      long long journalNo, std::string_view accountName) {
    TJournalLine row;
    row.JournalNo = journalNo;
    row.Date = fields.Date;
    row.Account = accountName;
    row.Amount = source == TAmountSource::Debit ? fields.Debit : fields.Credit;
    row.IsCredit = source == TAmountSource::Credit;
    row.DocumentNumber = fields.TypeLetter == 'I'   ? fields.InvoiceNumber
                         : fields.TypeLetter == 'P' ? fields.PaymentNumber
                                                    : std::string_view();
    row.Memo = fields.Memo;
    row.Name = fields.Name;
    AppendJournalLine(out, row);
}

// What a record with a known account adds to GLXFER.IIF: its line, in the columns of the file.
void AppendRecordLine(std::string& out, const TGlxferRecord& fields, TAmountSource source,
                      long long recordIndex, std::string_view accountName) {
    TIifLine iif;
    iif.Amount = source == TAmountSource::Debit ? fields.Debit : fields.Credit;
    iif.IsCredit = source == TAmountSource::Credit;
    iif.RowType = RowTypeOf(fields.LineKind);
    iif.Id = recordIndex;
    iif.TransactionType = TransactionTypeOf(fields.TypeLetter);
    iif.Date = fields.Date;
    iif.Account = accountName;
    iif.Name = fields.Name.empty() ? DefaultName : fields.Name;
    iif.DocumentNumber = DocumentNumberOf(fields);
    iif.Memo = fields.Memo;
    AppendIifLine(out, iif);
}

} // namespace

std::string_view OutputHeaderOf(TOutputFormat format) {
    return format == TOutputFormat::Iif ? IifHeaderLines : JournalCsvHeader;
}

std::string_view TransactionTypeOf(char typeLetter) {
    switch (typeLetter) {
    case 'C':
        return "CREDIT MEMO";
    case 'I':
        return "INVOICE";
    case 'P':
        return "PAYMENT";
    default:
        return "GENERAL JOURNAL";
    }
}

TAmountSource AmountSourceOf(const TGlxferRecord& record) {
    if (IsNonZeroAmount(record.Debit)) {
        return TAmountSource::Debit;
    }
    return record.Credit.empty() ? TAmountSource::None : TAmountSource::Credit;
}

void TTransferTotals::Add(const TTransferTotals& other) {
    Records += other.Records;
    Transactions += other.Transactions;
    LeftOut += other.LeftOut;
    AddSaturating(DebitCents, other.DebitCents);
    AddSaturating(CreditCents, other.CreditCents);
}

bool CloseTransaction(std::string& out, TTransactionState& state, TTransferTotals& totals,
                      TProblemSink* problems, TOutputFormat format) {
    TTeller teller(problems);
    CloseInto(out, state, totals, teller, format);
    return teller.Clean;
}

// The checks run in the order of the record's fields as a reader meets them, so that the first
// problem told is the same whichever way the records are converted.
bool ConvertRecord(std::string& out, std::string_view record, long long recordIndex,
                   const TAccountIndex& index, TTransactionState& state, TTransferTotals& totals,
                   TProblemSink* problems, TOutputFormat format) {
    TTeller teller(problems);
    const TGlxferRecord fields = ReadGlxferRecord(record);
    const char kind = fields.LineKind;
    if (kind != '1' && kind != '2' &&
        !teller.Tell({TRecordProblemKind::LineKind, recordIndex, 0, std::string(1, kind), 0})) {
        return false;
    }
    if (recordIndex == 0 && kind == '2' &&
        !teller.Tell({TRecordProblemKind::FirstIsSpl, recordIndex, 0, {}, 0})) {
        return false;
    }
    const bool opens = OpensTransaction(kind, recordIndex);
    if (opens && !CloseInto(out, state, totals, teller, format)) {
        return false;
    }
    bool goOn = true;
    const TAccountMatch account = AccountOf(fields, recordIndex, index, teller, goOn);
    if (!goOn) {
        return false;
    }
    const std::optional<long long> debit =
        AmountOf(fields.Debit, TRecordProblemKind::DebitAmount, recordIndex, teller, goOn);
    if (!goOn) {
        return false;
    }
    const std::optional<long long> credit =
        AmountOf(fields.Credit, TRecordProblemKind::CreditAmount, recordIndex, teller, goOn);
    if (!goOn) {
        return false;
    }
    const TAmountSource source = AmountSourceOf(fields);
    // The AMOUNT as GLXFER.IIF writes it: a credit goes the other way.
    const long long amount = source == TAmountSource::Debit    ? debit.value_or(0)
                             : source == TAmountSource::Credit ? -credit.value_or(0)
                                                               : 0;
    if (opens) {
        state = {recordIndex, source != TAmountSource::None, 0};
    } else if (!state.Written && amount != 0 &&
               !teller.Tell(
                   {TRecordProblemKind::SplWithoutTrns, recordIndex, state.First, {}, 0})) {
        return false;
    }
    state.Balance += amount;
    ++totals.Records;
    totals.Transactions += opens ? 1 : 0;
    if (source == TAmountSource::Debit) {
        AddSaturating(totals.DebitCents, debit.value_or(0));
    } else if (source == TAmountSource::Credit) {
        AddSaturating(totals.CreditCents, credit.value_or(0));
    }
    if (state.Written && source != TAmountSource::None && account.Kind == TAccountLookup::Found) {
        if (format == TOutputFormat::Iif) {
            AppendRecordLine(out, fields, source, recordIndex, account.Name);
        } else {
            AppendJournalRow(out, fields, source, state.First, account.Name);
        }
    }
    return teller.Clean;
}

// Three stages, two records apart, so that each finds what the one before fetched: the texts of
// the record two ahead, the entry of the record four ahead, the table place of the record six
// ahead.
void FetchAccountsAhead(std::string_view ahead, const TAccountIndex& index) {
    constexpr std::size_t AccountOffset = GlxferLayout::AccountField.Offset;
    constexpr std::size_t AccountWidth = GlxferLayout::AccountField.Width;
    constexpr std::size_t TextDistance = 2;
    constexpr std::size_t EntryDistance = 4;
    constexpr std::size_t PlaceDistance = 6;
    if (ahead.size() <= GlxferLineLength) {
        return;
    }
    // Records end in CR LF or in LF alone; the next record shows which.
    const std::size_t stride =
        ahead[GlxferLineLength] == '\n' ? GlxferLineLength + 1 : GlxferLineLength + 2;
    const auto accountOf = [&](std::size_t distance, std::string_view& number) {
        const std::size_t at = (distance - 1) * stride + AccountOffset;
        if (ahead.size() < at + AccountWidth) {
            return false;
        }
        number = AccountNumberOf(ahead.substr(at, AccountWidth));
        return true;
    };
    std::string_view number;
    if (accountOf(TextDistance, number)) {
        index.PrefetchText(number);
    }
    if (accountOf(EntryDistance, number)) {
        index.PrefetchEntry(number);
    }
    if (accountOf(PlaceDistance, number)) {
        index.PrefetchPlace(number);
    }
}
