/*
 * Reads a transaction file in one pass and either collects its transactions or stops at the first
 * problem. Read cuts the text into lines, ReadLine sends rows starting with '!' to ReadHeader and
 * the rest to ReadData, and ReadData lets TRNS, SPL and ENDTRNS rows open, extend and close the
 * transaction in Open. The headers must come first, because they say where in a data row each
 * value stands. A problem goes through Refuse, whose false travels back up to Read and ends the
 * pass.
 */
#include "tests/support/iif_reader.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace {

// Sums of any number of amounts that each fit a long long in cents, so no sum can wrap.
__extension__ typedef __int128 TWideCents;

// A value quoted in a problem, short enough for a message whatever the file holds.
std::string Quoted(std::string_view value) {
    constexpr std::size_t Longest = 40;
    if (value.size() > Longest) {
        return "\"" + std::string(value.substr(0, Longest)) + "...\"";
    }
    return "\"" + std::string(value) + "\"";
}

// Builds the text backwards, lowest digit first, and pads to three digits so that two decimals and
// a leading zero exist: 5 gives "500", then "50.0", and reversed "0.05"; -1234 gives "-12.34".
std::string CentsText(TWideCents cents) {
    const bool negative = cents < 0;
    // The magnitude is taken digit by digit, so even the most negative sum prints.
    std::string digits;
    do {
        const TWideCents digit = cents % 10;
        digits.push_back(static_cast<char>('0' + (digit < 0 ? -digit : digit)));
        cents /= 10;
    } while (cents != 0 || digits.size() < 3);
    digits.insert(digits.begin() + 2, '.');
    if (negative) {
        digits.push_back('-');
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A plain decimal as the accounting program reads an amount: an optional leading minus, digits,
// and one or two decimals behind a point. Grouping commas, a trailing sign or a third decimal
// would be read as another amount or refused, so none of them is an amount here.
enum class TAmountRead { Plain, NotPlain, TooLarge };

// Sets cents only for Plain. "-12.5" loses its minus, splits into 12 and 5, counts 1200 + 50 and
// comes out as -1250.
TAmountRead ReadPlainCents(std::string_view text, long long& cents) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    // Without a point, point + 1 would wrap to 0 and take the whole text as decimals.
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // all_of holds for an empty range, so the empty cases are tested by themselves: ".50", "5."
    // and a lone "-" are not plain.
    if (whole.empty() || !std::all_of(whole.begin(), whole.end(), IsDigit) ||
        (point != std::string_view::npos && (decimals.empty() || decimals.size() > 2)) ||
        !std::all_of(decimals.begin(), decimals.end(), IsDigit)) {
        return TAmountRead::NotPlain;
    }
    TWideCents value = 0;
    for (const char c : whole) {
        value = value * 10 + (c - '0');
        // Tested after each digit, so value stays small however many digits follow and the
        // multiplication cannot overflow.
        if (value > LLONG_MAX / 100) {
            return TAmountRead::TooLarge;
        }
    }
    value *= 100;
    if (!decimals.empty()) {
        // "5.5" is fifty cents.
        value += (decimals[0] - '0') * 10 + (decimals.size() == 2 ? decimals[1] - '0' : 0);
    }
    // The limit above lets 92233720368547758 whole units through; with them .07 still fits a long
    // long and .08 does not. The test is on the magnitude, so it is the same for negative amounts.
    if (value > LLONG_MAX) {
        return TAmountRead::TooLarge;
    }
    cents = static_cast<long long>(negative ? -value : value);
    return TAmountRead::Plain;
}

// Gives at least one field, so front() is valid on the result: an empty line is one empty field,
// and a trailing tab adds an empty last one. The fields are views into the text of line.
std::vector<std::string_view> SplitAtTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

// The columns a header row names, in order, after its keyword.
struct THeader {
    // Kept apart from Columns, because an !ENDTRNS row may name no columns and has still been
    // seen.
    bool Seen = false;
    std::vector<std::string> Columns;

    // The row's value in the named column; empty when the header does not name it.
    std::string_view Value(const std::vector<std::string_view>& fields,
                           std::string_view column) const {
        // The + 1 below skips the keyword in field 0: the column at index 0 stands in fields[1].
        const auto at = std::find(Columns.begin(), Columns.end(), column);
        return at == Columns.end() ? std::string_view()
                                   : fields[static_cast<std::size_t>(at - Columns.begin()) + 1];
    }
};

// Serves one file: nothing resets its state, so a second file needs a new object.
class TReader {
public:
    TIifReadResult Read(std::string_view file);

private:
    bool Refuse(long long line, std::string problem);
    bool ReadLine(std::string_view line);
    bool ReadHeader(const std::vector<std::string_view>& fields);
    bool ReadData(const std::vector<std::string_view>& fields);
    bool BeginData();
    bool OpenTransaction(const std::vector<std::string_view>& fields);
    bool AddSplit(const std::vector<std::string_view>& fields);
    bool CloseTransaction();
    bool ReadPosted(const std::vector<std::string_view>& fields, const THeader& header,
                    std::string_view idColumn, TIifPostedLine& posted);
    THeader* HeaderOf(std::string_view keyword);
    const char* MissingHeader() const;

    THeader Trns;
    THeader Spl;
    THeader EndTrns;
    bool DataBegun = false;
    // Only picks the wording when an SPL row stands outside a transaction.
    bool AnyTransaction = false;
    // While set, its Lines hold at least the TRNS row, so Lines.front() is valid and gives the
    // line the transaction began on.
    std::optional<TIifTransaction> Open;
    TWideCents OpenSum = 0;
    long long LineNumber = 0;
    TIifReadResult Result;
};

// Drops the transactions collected so far, so a refused file yields none, and returns false so
// that a caller can refuse and return in one statement. The line is a parameter because an
// unbalanced or unclosed transaction is reported at its TRNS row, not at the line being read.
bool TReader::Refuse(long long line, std::string problem) {
    Result.Ok = false;
    Result.Line = line;
    Result.Problem = std::move(problem);
    Result.Transactions.clear();
    return false;
}

// Lines end with CR LF and nowhere else: a lone CR or LF would end a line for one reader and
// not for another, so the file would not say what it holds.
TIifReadResult TReader::Read(std::string_view file) {
    while (!file.empty()) {
        ++LineNumber;
        const std::size_t brk = file.find_first_of("\r\n");
        if (brk == std::string_view::npos) {
            Refuse(LineNumber, "the last line does not end with CR LF");
            return Result;
        }
        // The size is compared before the next character is read, so a CR as the file's last byte
        // is refused without reading past the end.
        if (file[brk] == '\n' || brk + 1 == file.size() || file[brk + 1] != '\n') {
            Refuse(LineNumber, file[brk] == '\n' ? "a line feed without a carriage return"
                                                 : "a carriage return without a line feed");
            return Result;
        }
        if (!ReadLine(file.substr(0, brk))) {
            return Result;
        }
        file.remove_prefix(brk + 2);
    }
    if (!DataBegun && MissingHeader() != nullptr) {
        // Where the header row would have had to stand.
        Refuse(LineNumber + 1, std::string("the file has no ") + MissingHeader() + " header row");
    } else if (Open) {
        Refuse(Open->Lines.front().LineNumber,
               "the transaction begun here has no ENDTRNS row before the file ends");
    } else {
        Result.Ok = true;
    }
    return Result;
}

bool TReader::ReadLine(std::string_view line) {
    const std::vector<std::string_view> fields = SplitAtTabs(line);
    if (!fields.front().empty() && fields.front().front() == '!') {
        return ReadHeader(fields);
    }
    return ReadData(fields);
}

THeader* TReader::HeaderOf(std::string_view keyword) {
    if (keyword == "TRNS") {
        return &Trns;
    }
    if (keyword == "SPL") {
        return &Spl;
    }
    if (keyword == "ENDTRNS") {
        return &EndTrns;
    }
    return nullptr;
}

const char* TReader::MissingHeader() const {
    if (!Trns.Seen) {
        return "!TRNS";
    }
    if (!Spl.Seen) {
        return "!SPL";
    }
    return EndTrns.Seen ? nullptr : "!ENDTRNS";
}

bool TReader::ReadHeader(const std::vector<std::string_view>& fields) {
    const std::string_view keyword = fields.front();
    if (DataBegun) {
        return Refuse(LineNumber, "header row " + Quoted(keyword) + " after the first data row");
    }
    THeader* header = HeaderOf(keyword.substr(1));
    if (header == nullptr) {
        return Refuse(LineNumber, "header row " + Quoted(keyword) +
                                      " is not !TRNS, !SPL or !ENDTRNS of a transaction file");
    }
    if (header->Seen) {
        return Refuse(LineNumber, "a second " + std::string(keyword) + " header row");
    }
    header->Seen = true;
    // Value finds the first column of a name, so a repeated one would hide the other's values.
    // Empty names count too: two trailing tabs are refused as a repeat.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string column(fields[i]);
        if (std::find(header->Columns.begin(), header->Columns.end(), column) !=
            header->Columns.end()) {
            return Refuse(LineNumber, "header row " + std::string(keyword) + " names column " +
                                          Quoted(column) + " twice");
        }
        header->Columns.push_back(column);
    }
    // Without these two a row posts no money to anything.
    for (const char* needed : {"ACCNT", "AMOUNT"}) {
        // !ENDTRNS is exempt, as CloseTransaction reads no values from its rows.
        if (header != &EndTrns && std::find(header->Columns.begin(), header->Columns.end(),
                                            needed) == header->Columns.end()) {
            return Refuse(LineNumber,
                          "header row " + std::string(keyword) + " names no " + needed + " column");
        }
    }
    return true;
}

bool TReader::BeginData() {
    // Only the first data row can fail here; from then on DataBegun makes ReadHeader refuse
    // further headers.
    if (!DataBegun && MissingHeader() != nullptr) {
        return Refuse(LineNumber,
                      std::string("a data row before the ") + MissingHeader() + " header row");
    }
    DataBegun = true;
    return true;
}

bool TReader::ReadData(const std::vector<std::string_view>& fields) {
    const std::string_view keyword = fields.front();
    const THeader* header = HeaderOf(keyword);
    if (header == nullptr) {
        // A blank line lands here too, as one empty field, and is refused.
        return Refuse(LineNumber, keyword.empty() ? "a data row with an empty keyword"
                                                  : "data row keyword " + Quoted(keyword) +
                                                        " is not TRNS, SPL or ENDTRNS");
    }
    if (!BeginData()) {
        return false;
    }
    // The match has to be exact, the keyword counting as one: a header with three columns needs
    // rows of four fields. It also keeps the index in THeader::Value in range.
    if (fields.size() != header->Columns.size() + 1) {
        return Refuse(LineNumber, "the " + std::string(keyword) + " row has " +
                                      std::to_string(fields.size()) + " columns, its !" +
                                      std::string(keyword) + " header row " +
                                      std::to_string(header->Columns.size() + 1));
    }
    if (header == &Trns) {
        return OpenTransaction(fields);
    }
    if (header == &Spl) {
        return AddSplit(fields);
    }
    return CloseTransaction();
}

// Fills posted from one row, finding values by column name; idColumn is what differs between TRNS
// and SPL rows. On failure posted may be partly filled, and both callers drop it.
bool TReader::ReadPosted(const std::vector<std::string_view>& fields, const THeader& header,
                         std::string_view idColumn, TIifPostedLine& posted) {
    const std::string_view amount = header.Value(fields, "AMOUNT");
    switch (ReadPlainCents(amount, posted.AmountCents)) {
    case TAmountRead::NotPlain:
        return Refuse(LineNumber, "AMOUNT " + Quoted(amount) +
                                      " is not a plain decimal (an optional leading minus, "
                                      "digits, and one or two decimals behind a point)");
    case TAmountRead::TooLarge:
        return Refuse(LineNumber, "AMOUNT " + Quoted(amount) + " is too large to count in cents");
    case TAmountRead::Plain:
        break;
    }
    const std::string_view account = header.Value(fields, "ACCNT");
    // An account of nothing but blanks and double quotes, such as a bare pair of quotes, counts as
    // empty.
    if (account.find_first_not_of(" \"") == std::string_view::npos) {
        return Refuse(LineNumber, "ACCNT is empty: the row posts to no account");
    }
    posted.Keyword = std::string(fields.front());
    posted.Id = std::string(header.Value(fields, idColumn));
    posted.Type = std::string(header.Value(fields, "TRNSTYPE"));
    posted.Date = std::string(header.Value(fields, "DATE"));
    posted.Account = std::string(account);
    posted.Name = std::string(header.Value(fields, "NAME"));
    posted.DocumentNumber = std::string(header.Value(fields, "DOCNUM"));
    posted.Memo = std::string(header.Value(fields, "MEMO"));
    posted.LineNumber = LineNumber;
    return true;
}

bool TReader::OpenTransaction(const std::vector<std::string_view>& fields) {
    if (Open) {
        return Refuse(LineNumber, "a TRNS row while the transaction begun on line " +
                                      std::to_string(Open->Lines.front().LineNumber) +
                                      " is open: no ENDTRNS row before it");
    }
    TIifPostedLine posted;
    if (!ReadPosted(fields, Trns, "TRNSID", posted)) {
        return false;
    }
    // An amount of 100.00 starts the sum at 10000; SPL rows of -60.00 and -40.00 bring it to 0,
    // which CloseTransaction requires.
    OpenSum = posted.AmountCents;
    Open.emplace().Lines.push_back(std::move(posted));
    AnyTransaction = true;
    return true;
}

bool TReader::AddSplit(const std::vector<std::string_view>& fields) {
    if (!Open) {
        return Refuse(LineNumber, AnyTransaction
                                      ? "an SPL row after ENDTRNS, outside any transaction"
                                      : "an SPL row before any TRNS row, outside any transaction");
    }
    TIifPostedLine posted;
    if (!ReadPosted(fields, Spl, "SPLID", posted)) {
        return false;
    }
    OpenSum += posted.AmountCents;
    Open->Lines.push_back(std::move(posted));
    return true;
}

// A transaction posts only when its amounts balance; a TRNS row alone balances only at zero.
bool TReader::CloseTransaction() {
    if (!Open) {
        return Refuse(LineNumber, "an ENDTRNS row with no open transaction");
    }
    const long long begun = Open->Lines.front().LineNumber;
    // A TRNS row alone with an amount of zero passes both tests and is kept as a transaction of
    // one line.
    if (Open->Lines.size() == 1 && OpenSum != 0) {
        return Refuse(begun, "a TRNS row with no SPL row and an amount of " + CentsText(OpenSum) +
                                 ", not zero");
    }
    if (OpenSum != 0) {
        return Refuse(begun, "the amounts of the transaction from here to line " +
                                 std::to_string(LineNumber) + " sum to " + CentsText(OpenSum) +
                                 ", not to zero");
    }
    Result.Transactions.push_back(std::move(*Open));
    // Moving the value out leaves the optional engaged, so without this reset the next TRNS row
    // would be refused as coming inside an open transaction.
    Open.reset();
    return true;
}

} // namespace

TIifReadResult ReadIifTransactions(std::string_view file) {
    return TReader().Read(file);
}

std::string DescribeIifRead(const TIifReadResult& result) {
    if (result.Ok) {
        return "accepted: " + std::to_string(result.Transactions.size()) + " transactions";
    }
    return "refused at line " + std::to_string(result.Line) + ": " + result.Problem;
}
