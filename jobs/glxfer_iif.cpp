#include "jobs/glxfer_iif.h"

#include "jobs/glxfer_record.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t EveryByte = 0x0101010101010101ULL;

// Whether a byte of the word is a control character: a word without one is copied as it stands.
bool MayHoldControl(std::uint64_t word) {
    return ((word - EveryByte * 0x20) & ~word & (EveryByte * 0x80)) != 0;
}

// A tab, CR or LF inside a value would break the IIF line: it becomes a blank. The chart's
// account names keep every other byte, as the chart has them; a record's texts also lose the
// other control characters (ControlAsBlank), a NUL at which a reader may end the line among them.
using TMended = char (*)(char);

char BreakAsBlank(char c) {
    return c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
}

void Mend(char* text, std::size_t length, TMended mended) {
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = mended(text[i]);
    }
}

std::uint64_t Load8(const char* from) {
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

void Store8(char* to, std::uint64_t word) {
    std::memcpy(to, &word, sizeof word);
}

// Copied in words of eight bytes, the last one overlapping the one before so that nothing
// outside the value is read or written; a value holding a control character is mended after.
// Values shorter than a word go byte by byte.
char* PutValue(char* to, std::string_view value, TMended mended = BreakAsBlank) {
    const std::size_t length = value.size();
    const char* from = value.data();
    if (length < sizeof(std::uint64_t)) {
        for (std::size_t i = 0; i < length; ++i) {
            to[i] = mended(from[i]);
        }
        return to + length;
    }
    bool mayHoldControl = false;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= length; at += sizeof(std::uint64_t)) {
        const std::uint64_t word = Load8(from + at);
        mayHoldControl = mayHoldControl || MayHoldControl(word);
        Store8(to + at, word);
    }
    if (at < length) {
        const std::uint64_t word = Load8(from + length - sizeof word);
        mayHoldControl = mayHoldControl || MayHoldControl(word);
        Store8(to + length - sizeof word, word);
    }
    if (mayHoldControl) {
        Mend(to, length, mended);
    }
    return to + length;
}

char* PutId(char* to, long long id) {
    // The caller left room for every long long.
    return std::to_chars(to, to + 20, id).ptr;
}

// A credit is money going the other way, so its sign is turned: a credit that is already
// negative loses its minus rather than getting a second one, and an explicit plus gives way to
// the minus, since "--50.00" or "-+50.00" would not read as the amount it stands for.
char* PutAmount(char* to, std::string_view amount, bool isCredit) {
    if (isCredit) {
        if (!amount.empty() && amount.front() == '-') {
            amount.remove_prefix(1);
        } else {
            if (!amount.empty() && amount.front() == '+') {
                amount.remove_prefix(1);
            }
            *to++ = '-';
        }
    }
    return PutValue(to, amount);
}

char* PutTab(char* to) {
    *to = '\t';
    return to + 1;
}

} // namespace

// The line is written straight into room made at the end of the string, so that appending it
// costs one size check instead of one per character.
void AppendIifLine(std::string& out, const TIifLine& line) {
    constexpr std::size_t FixedRoom = 20 /* id */ + 1 /* minus */ + 8 /* tabs */ + 2 /* CR LF */;
    const std::size_t start = out.size();
    out.resize(start + FixedRoom + line.RowType.size() + line.TransactionType.size() +
               line.Date.size() + line.Account.size() + line.Name.size() + line.Amount.size() +
               line.DocumentNumber.size() + line.Memo.size());
    char* to = out.data() + start;
    to = PutTab(PutValue(to, line.RowType));
    to = PutTab(PutId(to, line.Id));
    to = PutTab(PutValue(to, line.TransactionType));
    to = PutTab(PutValue(to, line.Date));
    to = PutTab(PutValue(to, line.Account));
    to = PutTab(PutValue(to, line.Name, ControlAsBlank));
    to = PutTab(PutAmount(to, line.Amount, line.IsCredit));
    to = PutTab(PutValue(to, line.DocumentNumber, ControlAsBlank));
    to = PutValue(to, line.Memo, ControlAsBlank);
    *to++ = '\r';
    *to++ = '\n';
    out.resize(static_cast<std::size_t>(to - out.data()));
}
