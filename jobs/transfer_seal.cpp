/*
 * Sums the records of a GLXFER.DAT and turns such a sum into log text and back. Reading by path
 * opens the file, hands it to the reading by handle and closes it; that one checks the header line
 * first and then feeds the rest block by block. EmptyChecksum gives the starting sum and Continued
 * carries it on, the kind travelling inside the sum. Writing and reading the log column both go by
 * the Forms table, so the two directions agree on labels and digit counts.
 */
#include "jobs/transfer_seal.h"

#include "jobs/glxfer_record.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t ReadBlock = 1 << 20;
// The header line with the longest line end the import takes after it (CR LF).
constexpr std::size_t HeaderBytes = GlxferLineLength + 2;
constexpr char HexDigits[] = "0123456789abcdef";

// The position in HexDigits is the value, so 'c' gives 12. Uppercase letters are not in the table
// and give -1.
int HexValue(char c) {
    for (int value = 0; value < 16; ++value) {
        if (HexDigits[value] == c) {
            return value;
        }
    }
    return -1;
}

// Where the records begin behind the header line: after its CR LF or LF, or at the end of a file
// that holds the header line alone. 0 for a first line that is no header line.
std::size_t RecordsStart(std::string_view head) {
    // The head must hold at least GlxferLineLength characters, or substr below throws. A real
    // start is never less than that length, which leaves 0 free to mean no header line.
    if (head.size() == GlxferLineLength) {
        return GlxferLineLength;
    }
    const std::string_view end = head.substr(GlxferLineLength);
    if (end.starts_with("\r\n")) {
        return GlxferLineLength + 2;
    }
    return end.starts_with('\n') ? GlxferLineLength + 1 : 0;
}

struct TChecksumForm {
    TChecksumKind Kind;
    std::string_view Label;
    std::size_t Digits;
};
// FormOf picks by position, so CRC-32 has to stay first. Each label ends in its blank, which
// separates it from the digits.
constexpr TChecksumForm Forms[] = {
    {TChecksumKind::Crc32, "crc32 ", 8},
    {TChecksumKind::Fnv1a64, "fnv1a64 ", 16},
};
constexpr std::string_view UnknownChecksum = "unknown";

const TChecksumForm& FormOf(TChecksumKind kind) {
    return kind == TChecksumKind::Crc32 ? Forms[0] : Forms[1];
}

// Exactly so many lowercase hexadecimal digits.
std::optional<std::uint64_t> ReadHex(std::string_view text, std::size_t digits) {
    if (text.size() != digits) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = HexValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        // Each digit moves the earlier ones up four bits: "1f" gives 1, then 16 + 15 = 31. Sixteen
        // digits just fill the 64 bits.
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

TTransferOnDisk Unread(int error) {
    TTransferOnDisk disk;
    disk.Error = error;
    return disk;
}

} // namespace

TRecordsChecksum EmptyChecksum(TChecksumKind kind) {
    return TRecordsChecksum{kind, kind == TChecksumKind::Crc32 ? 0 : Fnv1a64Basis};
}

TRecordsChecksum Continued(TRecordsChecksum sum, std::string_view bytes) {
    sum.Value = sum.Kind == TChecksumKind::Crc32
                    ? Crc32(bytes, static_cast<std::uint32_t>(sum.Value))
                    : Fnv1a64(bytes, sum.Value);
    return sum;
}

std::string ChecksumColumn(const std::optional<TRecordsChecksum>& checksum) {
    // A missing checksum has no kind of its own and is written under the CRC-32 label, as "crc32
    // unknown".
    const TChecksumKind kind = checksum ? checksum->Kind : TChecksumKind::Crc32;
    const TChecksumForm& form = FormOf(kind);
    if (!checksum) {
        return std::string(form.Label) + std::string(UnknownChecksum);
    }
    std::string text(form.Digits, '0');
    std::uint64_t value = checksum->Value;
    // Fills the digits from the right, four bits a step, and leaves the zeros in front: 0x1a2b
    // becomes "00001a2b". The test comes before the decrement, so the unsigned index stops after
    // 0.
    for (std::size_t at = text.size(); at-- > 0; value >>= 4) {
        text[at] = HexDigits[value & 0xFU];
    }
    return std::string(form.Label) + text;
}

bool ReadChecksumColumn(std::string_view field, std::optional<TRecordsChecksum>& checksum) {
    for (const TChecksumForm& form : Forms) {
        if (!field.starts_with(form.Label)) {
            continue;
        }
        const std::string_view text = field.substr(form.Label.size());
        // "unknown" is a valid column that empties checksum and returns true. Malformed digits
        // return false and leave checksum as it was.
        if (text == UnknownChecksum) {
            checksum.reset();
            return true;
        }
        const std::optional<std::uint64_t> value = ReadHex(text, form.Digits);
        if (value) {
            checksum = TRecordsChecksum{form.Kind, *value};
        }
        return value.has_value();
    }
    return false;
}

TTransferOnDisk ReadTransferOnDisk(TFileHandle file, TChecksumKind kind) {
    TTransferOnDisk disk;
    disk.RecordsChecksum = EmptyChecksum(kind);
    std::vector<char> block(ReadBlock);
    // This short read takes the header line and its line end only, so the line can be judged
    // before any large block is read.
    TReadResult got = System().Read(file, block.data(), HeaderBytes);
    if (got.Error != 0) {
        return Unread(got.Error);
    }
    const std::string_view head(block.data(), got.Bytes);
    const std::size_t start = head.size() >= GlxferLineLength ? RecordsStart(head) : 0;
    if (start == 0) {
        return disk;
    }
    disk.Header.assign(head.substr(0, GlxferLineLength));
    disk.IsTransfer = ReadGlxferHeader(disk.Header).Signature == GlxferSignature;
    // After a bare LF the first read already holds one byte of the records, which must enter the
    // sum; after CR LF it holds none.
    disk.RecordsChecksum = Continued(disk.RecordsChecksum, head.substr(start));
    // A block that is not filled ends the loop. Records that end exactly on a block's edge cost
    // one more read of zero bytes, which leaves the sum unchanged.
    do {
        got = System().Read(file, block.data(), block.size());
        if (got.Error != 0) {
            return Unread(got.Error);
        }
        disk.RecordsChecksum =
            Continued(disk.RecordsChecksum, std::string_view(block.data(), got.Bytes));
    } while (got.Bytes == block.size());
    return disk;
}

TTransferOnDisk ReadTransferOnDisk(const std::string& path, TChecksumKind kind) {
    const TOpenResult opened = System().Open(path, TOpenMode::Read);
    if (opened.Error != 0) {
        return Unread(opened.Error);
    }
    TTransferOnDisk disk = ReadTransferOnDisk(opened.File, kind);
    const int closed = System().Close(opened.File);
    // The file is closed even after a failed read, but then the read's error is the one kept.
    if (disk.Error == 0 && closed != 0) {
        return Unread(closed);
    }
    return disk;
}
