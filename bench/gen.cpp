// Writes a chart of accounts (CHART.IIF) and a waiting transfer file (GLXFER.DAT) that uses only
// accounts of that chart, the same bytes for the same seed on every machine: the random numbers
// come from our own generator, never from a library distribution whose output may differ.
//
//   ferrox_bench_gen [--alternate-line-ends] SEED ACCOUNTS RECORDS DIRECTORY
//
// The records end in CR LF, as the billing program writes them; with --alternate-line-ends they
// end in CR LF and LF by turns, which a transfer file edited on another system may hold. They
// form transactions that the link accepts: each balances, and names only accounts that its
// number finds alone in the chart.

#include "jobs/glxfer_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : State(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }

private:
    std::uint64_t State;
};

constexpr std::array<std::string_view, 16> Words = {
    "Sales",  "Consulting", "Income",  "Expense",  "Office", "Travel", "Supplies", "Rent",
    "Retail", "Services",   "Payroll", "Accounts", "North",  "South",  "Project",  "Reserve"};

constexpr std::array<std::string_view, 6> ClientNames = {
    "Smith & Co", "Lee Partners", "Acme Widgets", "Olsen", "Baker Brothers", "Nguyen Legal"};

std::string Digits(TRandom& random, std::size_t width) {
    std::string number(1, static_cast<char>('1' + random.Below(9)));
    while (number.size() < width) {
        number.push_back(static_cast<char>('0' + random.Below(10)));
    }
    return number;
}

// Names of 1 to 40 characters, made of words, some with a trailing number.
std::string AccountName(TRandom& random, std::size_t index) {
    std::string name;
    const std::size_t words = 1 + random.Below(5);
    for (std::size_t w = 0; w < words; ++w) {
        if (!name.empty()) {
            name.push_back(' ');
        }
        name += Words[random.Below(Words.size())];
    }
    if (random.OneIn(3)) {
        name += " " + std::to_string(index);
    }
    return name.substr(0, 40);
}

struct TAccount {
    std::string Number;
    std::string Name;
    bool Referable; // a transfer record can name it (the import skips leading zeros, 15 at most)
};

std::string NumberFor(TRandom& random, std::size_t index) {
    if (index == 0) {
        return ""; // an account without a number: all-zero account fields find it
    }
    switch (random.Below(40)) {
    case 0:
        return "0" + Digits(random, 1 + random.Below(6)); // leading zero, skipped by the look-up
    case 1:
        return Digits(random, 15); // fills the transfer's account field to its last character
    case 2:
        return Digits(random, 26 + random.Below(5)); // cut to 25 by the reader
    case 3:
        return Digits(random, 4) + "-" + static_cast<char>('A' + random.Below(26));
    default:
        return Digits(random, 3 + random.Below(10));
    }
}

// A record's number loses its leading zeros, and so does the chart's when it is looked up.
std::string_view LookupNumber(std::string_view number) {
    const std::size_t start = number.find_first_not_of('0');
    return start == std::string_view::npos ? std::string_view() : number.substr(start);
}

// A record can name an account when its number fits the record's field and no account of another
// name shares it: a number that names two accounts is refused by the link.
void MarkReferable(std::vector<TAccount>& accounts) {
    std::unordered_map<std::string_view, std::size_t> first;
    std::unordered_set<std::string_view> shared;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const std::string_view number = LookupNumber(accounts[i].Number);
        const auto [at, added] = first.emplace(number, i);
        if (!added && accounts[at->second].Name != accounts[i].Name) {
            shared.insert(number);
        }
    }
    for (TAccount& account : accounts) {
        const std::string_view number = LookupNumber(account.Number);
        account.Referable = number.size() <= 15 && account.Number.size() <= 15 &&
                            number.find(' ') == std::string_view::npos && !shared.contains(number);
    }
}

std::vector<TAccount> MakeChart(TRandom& random, std::size_t count) {
    std::vector<TAccount> accounts;
    accounts.reserve(count);
    std::unordered_set<std::string> taken;
    while (accounts.size() < count) {
        const std::size_t index = accounts.size();
        std::string number;
        if (index > 10 && random.OneIn(500)) {
            number = accounts[random.Below(index)].Number; // a duplicate: no record may name it
        } else {
            number = NumberFor(random, index);
            if (!taken.insert(number).second) {
                continue;
            }
        }
        accounts.push_back({number, AccountName(random, index), false});
    }
    MarkReferable(accounts);
    return accounts;
}

class TOutput {
public:
    explicit TOutput(const std::string& path) : File(std::fopen(path.c_str(), "wb")) {}
    ~TOutput() {
        if (File != nullptr) {
            std::fclose(File);
        }
    }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    bool IsOpen() const { return File != nullptr; }
    void Put(std::string_view bytes) {
        Pending.append(bytes);
        if (Pending.size() >= (1u << 20)) {
            Drain();
        }
    }
    bool Finish() {
        Drain();
        const bool good = File != nullptr && Good && std::fclose(File) == 0;
        File = nullptr;
        return good;
    }

private:
    void Drain() {
        if (File != nullptr &&
            std::fwrite(Pending.data(), 1, Pending.size(), File) != Pending.size()) {
            Good = false;
        }
        Pending.clear();
    }

    std::FILE* File;
    std::string Pending;
    bool Good = true;
};

std::string LongDescription(TRandom& random) {
    std::string text;
    const std::size_t length = 300 + random.Below(3000);
    while (text.size() < length) {
        text += Words[random.Below(Words.size())];
        text.push_back(' ');
    }
    return text;
}

// Today's export layout: the number far behind the name, other columns in between.
void WriteChart(TOutput& out, TRandom& random, const std::vector<TAccount>& accounts) {
    out.Put("!HDR\tPROD\tVER\tREL\tIIFVER\tDATE\tTIME\r\n");
    out.Put("HDR\tQuickBooks Pro\tVersion 1\tRelease R1\t1\t2026-12-15\t1765800000\r\n");
    out.Put("!ACCNT\tNAME\tREFNUM\tTIMESTAMP\tACCNTTYPE\tOBAMOUNT\tDESC\tACCNUM\tSCD\r\n");
    std::size_t refnum = 1;
    for (const TAccount& account : accounts) {
        if (random.OneIn(2000)) {
            out.Put("\r\n"); // an empty line gives no account
        }
        const std::string desc = random.OneIn(5000) ? LongDescription(random) : "";
        const char* type = random.OneIn(2) ? "INC" : "EXP";
        out.Put("ACCNT\t" + account.Name + "\t" + std::to_string(refnum++) + "\t1765800000\t" +
                type + "\t0.00\t" + desc + "\t" + account.Number + "\t0\r\n");
    }
    out.Put("!CLASS\tNAME\tREFNUM\r\nCLASS\tMain\t1\r\n");
}

std::string Amount(TRandom& random) {
    const std::uint64_t cents = 1 + random.Below(9999999);
    return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
           std::to_string(cents % 100);
}

std::string AccountField(TRandom& random, const TAccount& account) {
    if (account.Number.empty()) {
        return random.OneIn(2) ? std::string(15, '0') : std::string(15, ' ');
    }
    const std::size_t room = GlxferLayout::AccountField.Width - account.Number.size();
    return std::string(random.Below(room + 1), '0') + account.Number;
}

std::string Cents(long long cents) {
    const unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(cents));
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
           (magnitude % 100 < 10 ? "0" : "") + std::to_string(magnitude % 100);
}

// The debit and credit fields of a record, and the AMOUNT it adds to its transaction.
struct TAmounts {
    std::string Debit;
    std::string Credit;
    long long Cents = 0;
};

long long CentsOf(const std::string& amount) {
    const std::size_t point = amount.find('.');
    const long long whole = std::llabs(std::stoll(amount.substr(0, point)));
    const long long cents = whole * 100 + std::stoll(amount.substr(point + 1));
    return amount.front() == '-' ? -cents : cents;
}

TAmounts SplitAmounts(TRandom& random) {
    const std::string amount = Amount(random);
    switch (random.Below(10)) {
    case 0: // zero debit, so the credit is used
        return {"0.00", amount, -CentsOf(amount)};
    case 1: // a credit that is already negative
        return {"", "-" + amount, CentsOf(amount)};
    case 2: // no amount at all: no line
        return {"", "", 0};
    case 3: // a negative debit stays as it is
        return {"-" + amount, "", -CentsOf(amount)};
    case 4:
    case 5:
    case 6:
        return {amount, "", CentsOf(amount)};
    default:
        return {"", amount, -CentsOf(amount)};
    }
}

// The TRNS record's fields for the AMOUNT that balances its SPL records.
TAmounts BalancingAmounts(TRandom& random, long long cents) {
    if (cents == 0) {
        return {"", "0.00", 0};
    }
    if (cents < 0 && random.OneIn(2)) {
        return {"", Cents(-cents), cents}; // a credit
    }
    return {Cents(cents), "", cents};
}

std::string Memo(TRandom& random) {
    switch (random.Below(8)) {
    case 0:
        return "";
    case 1:
        return std::string("Consulting, December 2026 full").substr(0, 30); // fills the field
    case 2:
        return "Time\tand material"; // a tab must not shift a column
    default:
        return "  " + std::string(Words[random.Below(Words.size())]) + " " +
               std::string(Words[random.Below(Words.size())]);
    }
}

std::string Record(TRandom& random, const TAccount& account, std::size_t index, char kind,
                   const TAmounts& amounts) {
    static constexpr std::string_view Types = "CIPXi";
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/26", static_cast<int>(1 + random.Below(12)),
                  static_cast<int>(1 + random.Below(28)));
    const std::string number = AccountField(random, account);
    const std::string memo = Memo(random);
    const char type = Types[random.Below(Types.size())];
    const std::string invoice = random.OneIn(6) ? "" : std::to_string(1000 + index % 900000);
    const std::string payment = random.OneIn(6) ? "" : std::to_string(500 + index % 700000);
    const std::string_view name =
        random.OneIn(5) ? std::string_view() : ClientNames[random.Below(ClientNames.size())];
    return WriteGlxferRecord(
        {date, number, memo, amounts.Debit, amounts.Credit, type, invoice, payment, name, kind});
}

void WriteTransfer(TOutput& out, TRandom& random, const std::vector<TAccount>& accounts,
                   std::size_t records, bool alternate) {
    std::vector<std::size_t> referable;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        if (accounts[i].Referable) {
            referable.push_back(i);
        }
    }
    char count[8];
    std::snprintf(count, sizeof count, "%6zu", records);
    out.Put(WriteGlxferHeader("12/15/26", count, "K-W time and billing transfer") + "\r\n");
    const auto account = [&]() -> const TAccount& {
        return accounts[referable[random.Below(referable.size())]];
    };
    const auto end = [&](std::size_t index) { return alternate && index % 2 == 1 ? "\n" : "\r\n"; };
    // Transactions of one TRNS and one to four SPL records (fewer at the end); one in fifty a
    // no-charge invoice without amounts, which the link leaves out.
    for (std::size_t index = 0; index < records;) {
        const std::size_t splits = std::min<std::size_t>(1 + random.Below(4), records - index - 1);
        const bool noCharge = random.OneIn(50);
        std::vector<TAmounts> amounts;
        long long sum = 0;
        for (std::size_t s = 0; s < splits; ++s) {
            amounts.push_back(noCharge ? TAmounts{} : SplitAmounts(random));
            sum += amounts.back().Cents;
        }
        const TAmounts trns = noCharge ? TAmounts{} : BalancingAmounts(random, -sum);
        out.Put(Record(random, account(), index, '1', trns) + end(index));
        ++index;
        for (const TAmounts& split : amounts) {
            out.Put(Record(random, account(), index, '2', split) + end(index));
            ++index;
        }
    }
}

bool ReadCount(const char* text, std::size_t& value) {
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size();
}

} // namespace

int main(int argc, char** argv) {
    const bool alternate = argc > 1 && std::string_view(argv[1]) == "--alternate-line-ends";
    if (alternate) {
        --argc;
        ++argv;
    }
    std::size_t seed = 0;
    std::size_t accounts = 0;
    std::size_t records = 0;
    if (argc != 5 || !ReadCount(argv[1], seed) || !ReadCount(argv[2], accounts) ||
        !ReadCount(argv[3], records) || accounts < 2 || records < 1 || records > 999999) {
        std::fprintf(stderr, "usage: ferrox_bench_gen [--alternate-line-ends] SEED ACCOUNTS(>=2) "
                             "RECORDS(1..999999) DIR\n");
        return 2;
    }
    TRandom random(seed);
    const std::vector<TAccount> chart = MakeChart(random, accounts);
    const std::string dir = std::string(argv[4]) + "/";
    TOutput chartOut(dir + "CHART.IIF");
    TOutput transferOut(dir + "GLXFER.DAT");
    if (!chartOut.IsOpen() || !transferOut.IsOpen()) {
        std::perror(argv[4]);
        return 1;
    }
    WriteChart(chartOut, random, chart);
    WriteTransfer(transferOut, random, chart, records, alternate);
    if (!chartOut.Finish() || !transferOut.Finish()) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
