#include "jobs/glxfer_record.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

using namespace GlxferLayout;

std::string_view Cut(std::string_view line, TField field) {
    if (field.Offset >= line.size()) {
        return {};
    }
    return line.substr(field.Offset, field.Width);
}

char Letter(std::string_view line, TField field) {
    const std::string_view text = Cut(line, field);
    return text.empty() ? ' ' : text.front();
}

std::string_view Trimmed(std::string_view line, TField field) {
    return TrimBlanks(Cut(line, field));
}

// A person's text: a NUL, a tab or another control character is padding like a blank.
std::string_view TextOf(std::string_view line, TField field) {
    return TrimText(Cut(line, field));
}

void PutLeft(std::string& line, TField field, std::string_view text) {
    line.replace(field.Offset, std::min(text.size(), field.Width), text.substr(0, field.Width));
}

void PutRight(std::string& line, TField field, std::string_view text) {
    text = text.substr(0, field.Width);
    line.replace(field.Offset + field.Width - text.size(), text.size(), text);
}

} // namespace

std::string WriteGlxferRecord(const TGlxferFieldTexts& fields) {
    std::string line(GlxferLineLength, ' ');
    PutLeft(line, DateField, fields.Date);
    PutLeft(line, AccountField, fields.Account);
    PutLeft(line, MemoField, fields.Memo);
    PutRight(line, DebitField, fields.Debit);
    PutRight(line, CreditField, fields.Credit);
    line[TypeLetterField.Offset] = fields.TypeLetter;
    PutLeft(line, InvoiceField, fields.Invoice);
    PutLeft(line, PaymentField, fields.Payment);
    PutLeft(line, NameField, fields.Name);
    line[LineKindField.Offset] = fields.LineKind;
    return line;
}

std::string WriteGlxferHeader(std::string_view date, std::string_view count,
                              std::string_view originAndRest) {
    constexpr TField DateOfHeader{SignatureField.Width, CountField.Offset - SignatureField.Width};
    std::string line(GlxferLineLength, ' ');
    PutLeft(line, SignatureField, GlxferSignature);
    PutLeft(line, DateOfHeader, date);
    PutLeft(line, CountField, count);
    PutLeft(line, TField{OriginMarkField.Offset, GlxferLineLength - OriginMarkField.Offset},
            originAndRest);
    return line;
}

TGlxferHeader ReadGlxferHeader(std::string_view line) {
    return TGlxferHeader{Cut(line, SignatureField), Cut(line, CountField),
                         Cut(line, OriginMarkField)};
}

TGlxferRecord ReadGlxferRecord(std::string_view line) {
    TGlxferRecord record;
    record.Date = Cut(line, DateField);
    record.AccountField = Cut(line, AccountField);
    record.AccountNumber = AccountNumberOf(record.AccountField);
    record.Memo = TextOf(line, MemoField);
    record.Debit = Trimmed(line, DebitField);
    record.Credit = Trimmed(line, CreditField);
    record.TypeLetter = Letter(line, TypeLetterField);
    record.InvoiceNumber = TextOf(line, InvoiceField);
    record.PaymentNumber = TextOf(line, PaymentField);
    record.Name = TextOf(line, NameField);
    record.LineKind = Letter(line, LineKindField);
    return record;
}

namespace {

constexpr std::uint64_t EveryByte = 0x0101010101010101ULL;

// Fields are often mostly blanks (amounts right-aligned, short memos left-aligned), so they are
// looked at eight bytes at a time: keptIn gives a word in which the bytes to keep are not zero,
// keeps the same of one character.
template <typename TKeptIn, typename TKeeps>
std::string_view TrimEnds(std::string_view text, TKeptIn keptIn, TKeeps keeps) {
    constexpr bool WordsWork = std::endian::native == std::endian::little;
    const auto kept = [&text, keptIn](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        return keptIn(word);
    };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (WordsWork && last - first >= 8) {
        if (const std::uint64_t found = kept(first); found != 0) {
            first += static_cast<std::size_t>(std::countr_zero(found)) / 8;
            break;
        }
        first += 8;
    }
    while (first < last && !keeps(text[first])) {
        ++first;
    }
    while (WordsWork && last - first >= 8) {
        if (const std::uint64_t found = kept(last - 8); found != 0) {
            last -= static_cast<std::size_t>(std::countl_zero(found)) / 8;
            break;
        }
        last -= 8;
    }
    while (last > first && !keeps(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

} // namespace

// XORed with eight blanks, a byte that is not zero is a character that is not a blank.
std::string_view TrimBlanks(std::string_view text) {
    return TrimEnds(
        text, [](std::uint64_t word) { return word ^ (EveryByte * ' '); },
        [](char c) { return c != ' '; });
}

// Adding 0x5F to a byte below 0x80 sets its top bit exactly when the byte is above 0x20, a
// blank; a byte from 0x80 (UTF-8, a Windows code page) has that bit already. The carry out of a
// byte from 0xA1 may mark the blank behind it too: the scan from the start finds that byte
// first, and the byte loop behind the scan from the end takes the blank off again.
std::string_view TrimText(std::string_view text) {
    return TrimEnds(
        text,
        [](std::uint64_t word) { return ((word + EveryByte * 0x5F) | word) & (EveryByte * 0x80); },
        [](char c) { return static_cast<unsigned char>(c) > 0x20; });
}

std::string_view AccountNumberOf(std::string_view field) {
    const std::size_t start = field.find_first_not_of('0');
    if (start == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = field.substr(start);
    return rest.substr(0, rest.find(' '));
}

bool AccountNumberIsCut(std::string_view field) {
    return AccountNumberOf(field).empty() &&
           field.find_first_not_of("0 ") != std::string_view::npos;
}
