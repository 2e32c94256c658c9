#pragma once
// The fixed-width layout of GLXFER.DAT as the billing program writes it: a header line and one
// line per transaction, each 126 characters before its line end. Fields are handed out as views
// into the line, so reading a record allocates nothing.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t GlxferLineLength = 126;

inline constexpr std::string_view GlxferSignature = "GLXFER.DAT  ";
inline constexpr std::string_view GlxferOriginMark = "K-W";
// Where the header keeps its record count, which is zeroed once the transfer is imported.
inline constexpr std::size_t GlxferCountOffset = 20;
inline constexpr std::size_t GlxferCountWidth = 6;

// Where each field lies in its line, so that whatever writes or varies these lines (a test's
// fixture, a fuzzer) puts its fields exactly where the import reads them.
namespace GlxferLayout {
struct TField {
    std::size_t Offset;
    std::size_t Width;
};
inline constexpr TField SignatureField{0, 12};
inline constexpr TField CountField{GlxferCountOffset, GlxferCountWidth};
inline constexpr TField OriginMarkField{26, 3};

inline constexpr TField DateField{0, 8};
inline constexpr TField AccountField{8, 15};
inline constexpr TField MemoField{23, 30};
inline constexpr TField DebitField{53, 12};
inline constexpr TField CreditField{65, 12};
inline constexpr TField TypeLetterField{77, 1};
inline constexpr TField InvoiceField{78, 10};
inline constexpr TField PaymentField{88, 10};
inline constexpr TField NameField{98, 15};
inline constexpr TField LineKindField{116, 1};
} // namespace GlxferLayout

struct TGlxferHeader {
    std::string_view Signature;
    std::string_view Count;
    std::string_view OriginMark; // its first three characters only
};

// The fields as the import uses them: the date unchanged, the account number cut out of its
// field, every other text with its blanks at both ends trimmed.
struct TGlxferRecord {
    std::string_view Date;
    std::string_view AccountField; // the whole field, as the record holds it
    std::string_view AccountNumber;
    std::string_view Memo;
    std::string_view Debit;
    std::string_view Credit;
    char TypeLetter = ' ';
    std::string_view InvoiceNumber;
    std::string_view PaymentNumber;
    std::string_view Name;
    char LineKind = ' ';
};

// The fields of a record as whatever writes one gives them (a test's fixture, the benchmark's
// generator, a fuzzer): texts as they are, to be put in their places by the layout.
struct TGlxferFieldTexts {
    std::string_view Date;
    std::string_view Account;
    std::string_view Memo;
    std::string_view Debit;
    std::string_view Credit;
    char TypeLetter = 'I';
    std::string_view Invoice;
    std::string_view Payment;
    std::string_view Name;
    char LineKind = '1';
};

// A record of 126 characters, without its line end, as the billing program writes it: each text
// cut to its field, the amounts aligned to the right, every other text to the left, blanks
// wherever no field lies.
std::string WriteGlxferRecord(const TGlxferFieldTexts& fields);
// The 126 characters of a header: the signature, a date, the count field (cut or filled with
// blanks to its width) and the origin mark with what follows it.
std::string WriteGlxferHeader(std::string_view date, std::string_view count,
                              std::string_view originAndRest);

// A line shorter than the layout gives empty fields where it has no characters.
TGlxferHeader ReadGlxferHeader(std::string_view line);
TGlxferRecord ReadGlxferRecord(std::string_view line);

// The text without the blanks (spaces) at its start and end; inner blanks stay.
std::string_view TrimBlanks(std::string_view text);
// The same for a record's text for people (memo, name, invoice and payment numbers), where a
// control character (a NUL of a field padded with them, a tab, a line break) counts as a blank;
// GLXFER.IIF and GLXFER.CSV turn one inside these texts into a blank (ControlAsBlank); the
// chart's account names keep their bytes.
std::string_view TrimText(std::string_view text);
// A control character, which neither output can carry inside a value, as the blank it stands for.
inline char ControlAsBlank(char c) {
    return static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
}
// The account number of a 15-character field: leading '0' characters skipped, then up to the
// first blank or the end of the field.
std::string_view AccountNumberOf(std::string_view field);
// True when that reading gives the empty number although the field holds more than zeros and
// blanks: "   1200", " 0004100" or "0 12" would post to the account without a number. A number
// followed by a blank and more ("4000 12") reads as 4000: the billing program may write a
// suffix there.
bool AccountNumberIsCut(std::string_view field);
