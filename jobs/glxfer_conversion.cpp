#include "jobs/glxfer_conversion.h"

#include "jobs/account_index.h"
#include "jobs/decimal.h"
#include "jobs/glxfer_iif.h"
#include "jobs/glxfer_record.h"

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

void Count(TTransferTotals& totals, std::string_view amount, long long& into, char lineKind,
           long long recordIndex) {
    ++totals.Records;
    totals.Transactions += OpensTransaction(lineKind, recordIndex) ? 1 : 0;
    into += ReadCents(amount).value_or(0);
}

} // namespace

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

bool AppendConvertedRecord(std::string& out, std::string_view record, long long recordIndex,
                           const TAccountIndex& index, TTransferTotals& totals) {
    const TGlxferRecord fields = ReadGlxferRecord(record);
    const std::optional<std::string_view> accountName =
        index.FindPreparedName(fields.AccountNumber);
    if (!accountName) {
        return false;
    }
    // Each transaction starts with its TRNS line; the one before it is closed first.
    if (fields.LineKind == '1' && recordIndex != 0) {
        out.append(IifEndTransaction);
    }
    TIifLine iif;
    switch (AmountSourceOf(fields)) {
    case TAmountSource::Debit:
        iif.Amount = fields.Debit;
        Count(totals, fields.Debit, totals.DebitCents, fields.LineKind, recordIndex);
        break;
    case TAmountSource::Credit:
        iif.Amount = fields.Credit;
        iif.IsCredit = true;
        Count(totals, fields.Credit, totals.CreditCents, fields.LineKind, recordIndex);
        break;
    case TAmountSource::None: {
        long long none = 0;
        Count(totals, {}, none, fields.LineKind, recordIndex);
        return true; // no amount, no line
    }
    }
    iif.RowType = RowTypeOf(fields.LineKind);
    iif.Id = recordIndex;
    iif.TransactionType = TransactionTypeOf(fields.TypeLetter);
    iif.Date = fields.Date;
    iif.Account = *accountName;
    iif.Name = fields.Name.empty() ? DefaultName : fields.Name;
    iif.DocumentNumber = DocumentNumberOf(fields);
    iif.Memo = fields.Memo;
    AppendIifLine(out, iif);
    return true;
}

// The entry of the record two ahead, whose table place was fetched two records before, and the
// table place of the record four ahead.
void FetchAccountsAhead(std::string_view ahead, const TAccountIndex& index) {
    constexpr std::size_t AccountOffset = 8;
    constexpr std::size_t AccountWidth = 15;
    constexpr std::size_t EntryDistance = 2;
    constexpr std::size_t PlaceDistance = 4;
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
    if (accountOf(EntryDistance, number)) {
        index.PrefetchEntry(number);
    }
    if (accountOf(PlaceDistance, number)) {
        index.PrefetchPlace(number);
    }
}
