#include "jobs/glxfer_record.h"

namespace {

struct TField {
    std::size_t Offset;
    std::size_t Width;
};

constexpr TField SignatureField{0, 12};
constexpr TField CountField{GlxferCountOffset, GlxferCountWidth};
constexpr TField OriginMarkField{26, 3};

constexpr TField DateField{0, 8};
constexpr TField AccountField{8, 15};
constexpr TField MemoField{23, 30};
constexpr TField DebitField{53, 12};
constexpr TField CreditField{65, 12};
constexpr TField TypeLetterField{77, 1};
constexpr TField InvoiceField{78, 10};
constexpr TField PaymentField{88, 10};
constexpr TField NameField{98, 15};
constexpr TField LineKindField{116, 1};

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

} // namespace

TGlxferHeader ReadGlxferHeader(std::string_view line) {
    return TGlxferHeader{Cut(line, SignatureField), Cut(line, CountField),
                         Cut(line, OriginMarkField)};
}

TGlxferRecord ReadGlxferRecord(std::string_view line) {
    TGlxferRecord record;
    record.Date = Cut(line, DateField);
    record.AccountNumber = AccountNumberOf(Cut(line, AccountField));
    record.Memo = Trimmed(line, MemoField);
    record.Debit = Trimmed(line, DebitField);
    record.Credit = Trimmed(line, CreditField);
    record.TypeLetter = Letter(line, TypeLetterField);
    record.InvoiceNumber = Trimmed(line, InvoiceField);
    record.PaymentNumber = Trimmed(line, PaymentField);
    record.Name = Trimmed(line, NameField);
    record.LineKind = Letter(line, LineKindField);
    return record;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string_view AccountNumberOf(std::string_view field) {
    const std::size_t start = field.find_first_not_of('0');
    if (start == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = field.substr(start);
    return rest.substr(0, rest.find(' '));
}
