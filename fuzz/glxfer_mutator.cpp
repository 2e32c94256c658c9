/*
 * Changes a fuzzer's input as a transfer file rather than as loose bytes: Parse turns the bytes
 * into a TGlxferFile, one to four calls of MutateOnce edit it, and Emit writes it back within the
 * size limit. Crossover goes the same way in and out, but joins the records of two parsed inputs
 * instead of editing one. The choices come from one generator seeded by the caller, so adding,
 * removing or reordering a draw changes what a seed yields. MutateOnce makes sure there is a
 * record before it calls the other mutators, which index Records and Ends without a check of their
 * own.
 */
#include "fuzz/glxfer_mutator.h"

#include "fuzz/transfer_chart.h"
#include "jobs/decimal.h"
#include "jobs/glxfer_record.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using TRandom = std::minstd_rand;

using namespace GlxferLayout;

// The fields that one record can take from another and behind which the last record can be cut. A
// field missing here is still reached by the cases of MutateRecordField that name it.
constexpr std::array<TField, 10> RecordFields{
    DateField,       AccountField, MemoField,    DebitField, CreditField,
    TypeLetterField, InvoiceField, PaymentField, NameField,  LineKindField};

constexpr char EndOfText = 0x1A;
// Parse drops the lines beyond this number, and inserting or crossing over stops at it.
// SetRealCount relies on it to keep the count within its field.
constexpr std::size_t MaxRecords = 64;
// One input in so many is mutated byte by byte instead.
constexpr unsigned ByteMutationOdds = 8;

// Parse never yields Cr: a lone CR stays in the line as a character. With None the next line
// follows directly on the same line of the file.
enum class TLineEnd { CrLf, Lf, Cr, None };

// GLXFER.DAT as lines: the header, the records, each with the line end it had, and whatever
// follows the last record (empty lines, a Ctrl-Z and what lies behind it).
struct TGlxferFile {
    std::string Header;
    TLineEnd HeaderEnd = TLineEnd::CrLf;
    std::vector<std::string> Records;
    // Runs parallel to Records: Ends[i] is written behind Records[i], so whatever inserts or
    // removes a record must do the same here.
    std::vector<TLineEnd> Ends;
    std::string Tail;
    // The last record is written only up to here; it keeps its 126 characters meanwhile, so
    // that later mutations find its fields.
    std::size_t LastLength = GlxferLineLength;
};

// A plain remainder instead of a standard distribution, whose results differ between libraries. A
// bound of 0 gives 0 without a draw, so a caller that indexes with the result must know its
// container is not empty.
std::size_t Below(TRandom& random, std::size_t bound) {
    return bound == 0 ? 0 : static_cast<std::size_t>(random() % bound);
}

bool OneIn(TRandom& random, unsigned odds) {
    return Below(random, odds) == 0;
}

template <typename T, std::size_t N> const T& Pick(TRandom& random, const std::array<T, N>& items) {
    return items[Below(random, N)];
}

std::string Fitted(std::string_view text, std::size_t width) {
    std::string fitted(text.substr(0, width));
    fitted.resize(width, ' ');
    return fitted;
}

// Text that is too long loses its right end. The cut comes first, since the subtraction below
// would otherwise wrap around.
std::string RightAligned(std::string_view text, std::size_t width) {
    text = text.substr(0, width);
    return std::string(width - text.size(), ' ').append(text);
}

std::string FreshHeader(std::size_t records) {
    std::string count = std::to_string(records);
    // Zeros fill the count to its width, so 7 becomes 000007 in a field of six. The min keeps the
    // subtraction from wrapping when the count has more digits than the field.
    count.insert(0, GlxferCountWidth - std::min(count.size(), GlxferCountWidth), '0');
    return Fitted(std::string(GlxferSignature) + "12/15/26" + count + "K-W time and billing",
                  GlxferLineLength);
}

// A record that is plausible in all its fields; only the account varies, and it may be one of the
// chart's accounts without a number.
std::string FreshRecord(TRandom& random) {
    const std::span<const TTransferAccount> accounts = TransferChartAccounts();
    const TTransferAccount& account = accounts[Below(random, accounts.size())];
    return WriteGlxferRecord(
        {"12/15/26", account.Number, "Consulting", "125.00", "", 'I', "1001", "", "Smith", '1'});
}

// Expects the LF to be gone already. It shortens the caller's view by one CR at most, so a second
// CR before the LF stays in the line as data.
TLineEnd EndOf(std::string_view& line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
        return TLineEnd::CrLf;
    }
    return TLineEnd::Lf;
}

// Any bytes become a file of this layout: lines are cut or filled with blanks to 126
// characters, and a header is made when the first line has no signature.
TGlxferFile Parse(std::string_view bytes) {
    TGlxferFile file;
    // Without a Ctrl-Z, find returns npos, and the min turns that into the whole input.
    const std::size_t textEnd = std::min(bytes.find(EndOfText), bytes.size());
    std::string_view text = bytes.substr(0, textEnd);
    // kept is the length of the text without the line ends that close it. For "A", CR LF, CR LF it
    // is 1, the next LF is at 2 and the body is 3 characters long, so the second CR LF goes to the
    // tail. A text of nothing but line ends keeps its first line, which becomes a blank record.
    std::size_t kept = text.size();
    while (kept > 0 && (text[kept - 1] == '\n' || text[kept - 1] == '\r')) {
        --kept;
    }
    // The line end of the last line stays with it; only the empty lines behind it go to the tail.
    const std::size_t lastEnd = text.find('\n', kept);
    const std::size_t body = lastEnd == std::string_view::npos ? text.size() : lastEnd + 1;
    // Cut from bytes and not from text, so that the Ctrl-Z and everything behind it are carried
    // along.
    file.Tail = std::string(bytes.substr(body));
    text = text.substr(0, body);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Each view still holds its LF, which later tells a finished line from a last line without
        // an end. It also makes every view at least one character long, so the loop moves on even
        // over empty lines.
        lines.push_back(text.substr(0, end == std::string_view::npos ? text.size() : end + 1));
        text.remove_prefix(lines.back().size());
    }
    std::size_t first = 0;
    if (!lines.empty() && lines[0].starts_with(GlxferSignature)) {
        std::string_view header = lines[0];
        const bool ended = header.ends_with('\n');
        header.remove_suffix(ended ? 1 : 0);
        file.HeaderEnd = ended ? EndOf(header) : TLineEnd::None;
        file.Header = Fitted(header, GlxferLineLength);
        first = 1;
    } else {
        // The first line is not lost here: first stays 0, so it is read as a record, and the new
        // header counts all lines, even those beyond MaxRecords.
        file.Header = FreshHeader(lines.size());
    }
    for (std::size_t i = first; i < lines.size() && file.Records.size() < MaxRecords; ++i) {
        std::string_view line = lines[i];
        const bool ended = line.ends_with('\n');
        line.remove_suffix(ended ? 1 : 0);
        file.Ends.push_back(ended ? EndOf(line) : TLineEnd::None);
        // A short last line is filled up like the others and LastLength is not set from it, so a
        // record cut in an earlier round is written at full length again unless Truncate is drawn.
        file.Records.push_back(Fitted(line, GlxferLineLength));
    }
    return file;
}

std::string_view EndText(TLineEnd end) {
    switch (end) {
    case TLineEnd::CrLf:
        return "\r\n";
    case TLineEnd::Lf:
        return "\n";
    case TLineEnd::Cr:
        return "\r";
    case TLineEnd::None:
        break;
    }
    return "";
}

// LastLength belongs to whichever record is last at this moment. When records are added or removed
// behind a Truncate, the cut moves to the new last record and the old one is written in full.
std::string Serialize(const TGlxferFile& file) {
    std::string bytes = file.Header;
    bytes += EndText(file.HeaderEnd);
    for (std::size_t i = 0; i < file.Records.size(); ++i) {
        const bool last = i + 1 == file.Records.size();
        bytes +=
            std::string_view(file.Records[i]).substr(0, last ? file.LastLength : GlxferLineLength);
        bytes += EndText(file.Ends[i]);
    }
    return bytes + file.Tail;
}

// Replaces exactly Width characters by as many, so the line keeps its length and the other fields
// their places. Shorter text is followed by blanks and longer text is cut.
void Put(std::string& line, TField field, std::string_view text) {
    line.replace(field.Offset, field.Width, Fitted(text, field.Width));
}

// A number of the chart, as the billing program writes it or as it might miss.
std::string AccountText(TRandom& random) {
    const std::span<const TTransferAccount> accounts = TransferChartAccounts();
    std::string number(accounts[Below(random, accounts.size())].Number);
    if (number.empty()) {
        return std::string(Below(random, AccountField.Width + 1), '0'); // an account without one
    }
    switch (Below(random, 12)) {
    case 0:
        return number;
    case 1:
        // One zero up to as many as still fit, so the longest result just fills the field.
        return std::string(1 + Below(random, AccountField.Width - number.size()), '0') + number;
    case 2: // a digit more or less
        return Below(random, 2) == 0 ? number + "0" : number.substr(0, number.size() - 1);
    case 3: // the last character one off
        // 1000 becomes 1001 or 100/, and A7 becomes A8 or A6, so the result need not be a number
        // any more.
        number.back() = static_cast<char>(number.back() + (Below(random, 2) == 0 ? 1 : -1));
        return number;
    case 4: // the field filled to its last character: no blank ends the number
        return std::string(AccountField.Width - number.size(), '0') + number;
    case 5:
        return " " + number;
    case 6:
        return number + " " + number;
    case 7:
        // Changes only numbers with letters, such as A7 to a7; the others come back as they are.
        std::transform(number.begin(), number.end(), number.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        return number;
    case 8:
        return std::string(Below(random, AccountField.Width + 1), '0');
    case 9:
        return "";
    case 10:
        return number + "\t";
    default:
        return std::string(AccountField.Width, static_cast<char>('0' + Below(random, 10)));
    }
}

std::string AmountText(TRandom& random) {
    // Plain decimals stand beside forms that a floating-point reader such as strtod accepts
    // (1e308, inf, nan, 0x1p3) and beside fragments such as a lone sign or point.
    static constexpr std::array<std::string_view, 32> Amounts{"0.00",
                                                              "-0.00",
                                                              "0",
                                                              "125.00",
                                                              "-12.50",
                                                              "50.00",
                                                              "+1.00",
                                                              "999999999.99",
                                                              "-99999999.99",
                                                              "999999999999",
                                                              "-99999999999",
                                                              "0.005",
                                                              "1e308",
                                                              "1e309",
                                                              "-1e309",
                                                              "inf",
                                                              "nan",
                                                              "0x1p3",
                                                              ".5",
                                                              "5.",
                                                              "1,00",
                                                              "1 000.00",
                                                              "--1",
                                                              "-",
                                                              ".",
                                                              "1e",
                                                              "00000000.01",
                                                              "92233720368.5",
                                                              "0.0000000001",
                                                              "12.345",
                                                              "\t1.00",
                                                              "1.00\x01"};
    std::string amount(Pick(random, Amounts));
    if (OneIn(random, 8)) {
        // The generator yields 1 to 2147483646, so the whole part runs from -1073741822 to
        // 1073741823. The fraction is not filled with a zero: 5 gives .5 and not .05.
        amount = std::to_string(static_cast<long long>(random()) - 1073741823) + "." +
                 std::to_string(Below(random, 100));
    }
    // One amount in three stays at the left of its field, where Put fills up behind it.
    return OneIn(random, 3) ? amount : RightAligned(amount, DebitField.Width);
}

std::string CountText(TRandom& random, std::size_t records) {
    static constexpr std::array<std::string_view, 16> Counts{
        "000000", "-00001", "+00001", "     0", "    -1", "032767", "032768", "065535",
        "065536", "999999", "-32768", "-32769", "1     ", "  1  2", "0x0010", "\0\0\0\0\0\0"};
    const long long real = static_cast<long long>(records);
    switch (Below(random, 6)) {
    case 0: {
        // One less, the same or one more than the real count: three records give 000002, 000003 or
        // 000004.
        std::string count = std::to_string(real + static_cast<long long>(Below(random, 3)) - 1);
        return std::string(GlxferCountWidth - std::min(count.size(), GlxferCountWidth), '0') +
               count;
    }
    case 1:
        return RightAligned(std::to_string(real), GlxferCountWidth);
    case 2:
        return std::to_string(real);
    default:
        // Copies by width from data() because the last entry starts with a NUL: a view made from
        // that literal has length 0, and its size would give an empty string. Every entry must
        // therefore hold at least GlxferCountWidth characters.
        return std::string(Pick(random, Counts).data(), GlxferCountWidth);
    }
}

std::string TextValue(TRandom& random, std::size_t width) {
    // A tab or CR carried unchanged into GLXFER.IIF would add a column or break the line, and
    // CheckRecordLine and CheckIif report just that.
    static constexpr std::array<std::string_view, 10> Texts{
        "",          "Smith",       "  inner  blanks ",
        "tab\there", "\"quoted\"",  "\xc3\xa9t\xc3\xa9",
        "%s%n%d",    "line\rbreak", "!TRNS",
        "ENDTRNS"};
    if (OneIn(random, 5)) {
        // One printable character, from ! to ~, over the whole width, so that no blank ends the
        // value.
        return std::string(width, static_cast<char>(' ' + 1 + Below(random, 94)));
    }
    return std::string(Pick(random, Texts));
}

// Needs at least one record. The reference holds only until Records grows or shrinks.
std::string& SomeRecord(TRandom& random, TGlxferFile& file) {
    return file.Records[Below(random, file.Records.size())];
}

void MutateRecordField(TRandom& random, TGlxferFile& file) {
    std::string& record = SomeRecord(random, file);
    switch (Below(random, 9)) {
    case 0:
        Put(record, AccountField, AccountText(random));
        break;
    case 1:
        Put(record, DebitField, AmountText(random));
        break;
    case 2:
        Put(record, CreditField, AmountText(random));
        break;
    case 3: {
        static constexpr std::array<std::string_view, 6> Dates{
            "12/15/26", "        ", "02/30/99", "1/1/2026", "13/45/-1", "\t\t\t\t\t\t\t\t"};
        Put(record, DateField, Pick(random, Dates));
        break;
    }
    case 4: {
        static constexpr std::array<char, 9> Letters{'C', 'I', 'P', 'c', 'i', 'p', 'X', ' ', '\0'};
        record[TypeLetterField.Offset] = Pick(random, Letters);
        break;
    }
    case 5: {
        // Four draws in six give 1 or 2, so most records still open a transaction or belong to
        // one.
        static constexpr std::array<char, 6> Kinds{'1', '2', '1', '2', '3', ' '};
        record[LineKindField.Offset] = Pick(random, Kinds);
        break;
    }
    case 6: {
        static constexpr std::array<TField, 4> Texts{MemoField, NameField, InvoiceField,
                                                     PaymentField};
        const TField field = Pick(random, Texts);
        Put(record, field, TextValue(random, field.Width));
        break;
    }
    case 7: { // one field taken from another record
        const TField field = Pick(random, RecordFields);
        // May be the same record, and then nothing changes.
        const std::string& other = SomeRecord(random, file);
        record.replace(field.Offset, field.Width, other, field.Offset, field.Width);
        break;
    }
    default: // credit in place of debit: the amount that decides moves to the other field
        // Treats both fields as one span, so CreditField must lie directly behind DebitField and
        // be as wide. Both substr copies are made before the replace, so neither amount is
        // overwritten before it is read. A debit of 125.00 beside a blank credit becomes a blank
        // debit and a credit of 125.00.
        record.replace(DebitField.Offset, DebitField.Width * 2,
                       record.substr(CreditField.Offset, CreditField.Width) +
                           record.substr(DebitField.Offset, DebitField.Width));
        break;
    }
}

void MutateRecords(TRandom& random, TGlxferFile& file) {
    const std::size_t at = Below(random, file.Records.size());
    switch (Below(random, 4)) {
    case 0:
        if (file.Records.size() < MaxRecords) {
            // The copy goes in front of the original. Ends is still unchanged on the next line, so
            // at names the same line there.
            file.Records.insert(file.Records.begin() + static_cast<long>(at), file.Records[at]);
            file.Ends.insert(file.Ends.begin() + static_cast<long>(at), file.Ends[at]);
        }
        break;
    case 1:
        // May remove the only record; the next MutateOnce then puts in a fresh one.
        file.Records.erase(file.Records.begin() + static_cast<long>(at));
        file.Ends.erase(file.Ends.begin() + static_cast<long>(at));
        break;
    case 2:
        // Only the texts change places. The line ends stay where they were, so a last line without
        // an end remains last.
        std::swap(file.Records[at], SomeRecord(random, file));
        break;
    default:
        if (file.Records.size() < MaxRecords) {
            file.Records.insert(file.Records.begin() + static_cast<long>(at), FreshRecord(random));
            file.Ends.insert(file.Ends.begin() + static_cast<long>(at), TLineEnd::CrLf);
        }
        break;
    }
}

TLineEnd SomeEnd(TRandom& random) {
    static constexpr std::array<TLineEnd, 6> Ends{TLineEnd::CrLf, TLineEnd::CrLf, TLineEnd::Lf,
                                                  TLineEnd::Lf,   TLineEnd::Cr,   TLineEnd::None};
    return Pick(random, Ends);
}

void MutateLineEnds(TRandom& random, TGlxferFile& file) {
    switch (Below(random, 4)) {
    case 0: // every line alike, the way one machine writes them
    {
        const TLineEnd end = SomeEnd(random);
        // None for every line would run the whole file into one line, so CR LF takes its place;
        // only the last line may lose its end below.
        file.HeaderEnd = end == TLineEnd::None ? TLineEnd::CrLf : end;
        std::fill(file.Ends.begin(), file.Ends.end(), file.HeaderEnd);
        if (!file.Ends.empty() && OneIn(random, 2)) {
            file.Ends.back() = TLineEnd::None;
        }
        break;
    }
    case 1:
        file.HeaderEnd = SomeEnd(random);
        break;
    default:
        file.Ends[Below(random, file.Ends.size())] = SomeEnd(random);
        break;
    }
}

// The last record cut behind one of its fields, or inside one; with or without its line end.
void Truncate(TRandom& random, TGlxferFile& file) {
    const TField field = Pick(random, RecordFields);
    const std::size_t cut =
        OneIn(random, 4) ? field.Offset + Below(random, field.Width) : field.Offset + field.Width;
    file.LastLength = cut;
    file.Ends.back() = OneIn(random, 2) ? TLineEnd::None : SomeEnd(random);
}

void MutateTail(TRandom& random, TGlxferFile& file) {
    static constexpr std::array<std::string_view, 8> Tails{"",
                                                           "\x1a",
                                                           "\r\n",
                                                           "\r\n\r\n",
                                                           "\n\n",
                                                           "\x1a"
                                                           "GLXFER.DAT  garbage",
                                                           "   \r\n",
                                                           "GLXFER.DAT  "};
    // Replaces the whole tail, including what Parse found there. Where the last record has no end
    // of its own, a tail that starts with a line break ends it.
    file.Tail = std::string(Pick(random, Tails));
}

void MutateHeader(TRandom& random, TGlxferFile& file) {
    switch (Below(random, 4)) {
    case 0: {
        static constexpr std::array<std::string_view, 5> Origins{"K-W", "k-w", "K-X", "K W", "KW-"};
        Put(file.Header, OriginMarkField, Pick(random, Origins));
        break;
    }
    case 1:
        // Flips the case of a letter, G to g. If such a file is mutated again, Parse no longer
        // finds the signature, puts a fresh header in front and keeps this line as a record.
        file.Header[Below(random, GlxferSignature.size())] ^= 0x20;
        break;
    default:
        Put(file.Header, CountField, CountText(random, file.Records.size()));
        break;
    }
}

void SetRealCount(TGlxferFile& file) {
    std::string count = std::to_string(file.Records.size());
    // Subtracts without a min because MaxRecords keeps the count to two digits.
    count.insert(0, GlxferCountWidth - count.size(), '0');
    Put(file.Header, CountField, count);
}

// Sets the TRNS record of the transaction around a record to the amount that balances its SPL
// records, so that mutations of whole, balanced transactions reach the paths of a completed
// link, which the accounting program's rule (a transaction sums to zero) would rarely let a
// random change reach.
void BalanceTransaction(TRandom& random, TGlxferFile& file) {
    std::size_t first = Below(random, file.Records.size());
    // Stops at record 0 even if that is not of kind 1; it is then treated as the TRNS record all
    // the same.
    while (first > 0 && file.Records[first][LineKindField.Offset] != '1') {
        --first;
    }
    long long sum = 0;
    for (std::size_t r = first + 1;
         r < file.Records.size() && file.Records[r][LineKindField.Offset] != '1'; ++r) {
        const TGlxferRecord split = ReadGlxferRecord(file.Records[r]);
        const long long debit = ReadPlainAmount(split.Debit).value_or(0);
        // A debit other than zero decides, otherwise the credit counts with its sign turned; an
        // amount that cannot be read counts as 0. A credit of 125.00 and a debit of 25.00 make
        // -12500 + 2500 = -10000, so the TRNS record gets a debit of 10000 cents.
        sum += debit != 0 ? debit : -ReadPlainAmount(split.Credit).value_or(0);
    }
    std::string& trns = file.Records[first];
    trns.replace(DebitField.Offset, DebitField.Width,
                 RightAligned(FormatCents(-sum), DebitField.Width));
    // An old credit is blanked so that only the new debit remains in the record.
    trns.replace(CreditField.Offset, CreditField.Width, std::string(CreditField.Width, ' '));
}

void MutateOnce(TRandom& random, TGlxferFile& file) {
    // Adding the record uses up this mutation. The functions called below take Below(random, size)
    // as an index or use back(), which an empty vector does not allow.
    if (file.Records.empty()) {
        file.Records.push_back(FreshRecord(random));
        file.Ends.push_back(TLineEnd::CrLf);
        return;
    }
    // Of 21 draws, ten change a field, three whole records, two the header, two the line ends, one
    // cuts the last record, two replace the tail and one balances. The test for 20 must come
    // before the last else, which would otherwise take it as a tail.
    const std::size_t choice = Below(random, 21);
    if (choice < 10) {
        MutateRecordField(random, file);
    } else if (choice == 20) {
        BalanceTransaction(random, file);
    } else if (choice < 13) {
        MutateRecords(random, file);
    } else if (choice < 15) {
        MutateHeader(random, file);
    } else if (choice < 17) {
        MutateLineEnds(random, file);
    } else if (choice < 18) {
        Truncate(random, file);
    } else {
        MutateTail(random, file);
    }
}

// Drops records from the end until the file fits; 0 when not even the header does.
std::size_t Emit(TGlxferFile& file, std::uint8_t* out, std::size_t maxSize) {
    std::string bytes = Serialize(file);
    // The header's count is not adjusted to the records dropped here, so a count set by
    // SetRealCount can then be too high.
    while (bytes.size() > maxSize && !file.Records.empty()) {
        file.Records.pop_back();
        file.Ends.pop_back();
        bytes = Serialize(file);
    }
    // The tail is never shortened, so a long one can cause this as well. Nothing has been written
    // to out yet, which lets MutateGlxfer still hand the unchanged input to the byte mutation.
    if (bytes.size() > maxSize) {
        return 0;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    return bytes.size();
}

std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

} // namespace

std::size_t MutateGlxfer(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
                         TByteMutation bytes) {
    TRandom random(seed);
    // A limit of one line length or less cannot hold a header with its line end.
    if (bytes != nullptr && (OneIn(random, ByteMutationOdds) || maxSize <= GlxferLineLength)) {
        return bytes(data, size, maxSize);
    }
    TGlxferFile file = Parse(Text(data, size));
    const std::size_t mutations = 1 + Below(random, 4);
    for (std::size_t i = 0; i < mutations; ++i) {
        MutateOnce(random, file);
    }
    // Most inputs announce as many records as they hold, so that they reach the last one.
    if (OneIn(random, 2)) {
        SetRealCount(file);
    }
    // Writes over the input it was read from, which works because Parse copied everything into
    // strings of its own.
    const std::size_t emitted = Emit(file, data, maxSize);
    return emitted != 0 || bytes == nullptr ? emitted : bytes(data, size, maxSize);
}

std::size_t CrossOverGlxfer(const std::uint8_t* first, std::size_t firstSize,
                            const std::uint8_t* second, std::size_t secondSize, std::uint8_t* out,
                            std::size_t maxOutSize, unsigned seed) {
    TRandom random(seed);
    TGlxferFile file = Parse(Text(first, firstSize));
    const TGlxferFile other = Parse(Text(second, secondSize));
    // Both draws include the full size: the first file may keep all its records or none, and the
    // second may add all or none. With three and five records, keep 2 and from 3 give 2 + 2 = 4.
    const std::size_t keep = Below(random, file.Records.size() + 1);
    const std::size_t from = Below(random, other.Records.size() + 1);
    // The two must shrink together. If the last record kept has no line end, the first one added
    // follows on the same line.
    file.Records.resize(keep);
    file.Ends.resize(keep);
    for (std::size_t i = from; i < other.Records.size() && file.Records.size() < MaxRecords; ++i) {
        file.Records.push_back(other.Records[i]);
        file.Ends.push_back(other.Ends[i]);
    }
    file.Tail = other.Tail;
    // Otherwise the count of the first file's header stays, whatever number of records the joined
    // file holds.
    if (OneIn(random, 2)) {
        SetRealCount(file);
    }
    return Emit(file, out, maxOutSize);
}
