#include "jobs/transfer_seal.h"

#include "jobs/glxfer_record.h"

#include <cstddef>
#include <vector>

namespace {

constexpr std::size_t ReadBlock = 1 << 20;
// The header line with the longest line end the import takes after it (CR LF).
constexpr std::size_t HeaderBytes = GlxferLineLength + 2;
constexpr char HexDigits[] = "0123456789abcdef";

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
    if (head.size() == GlxferLineLength) {
        return GlxferLineLength;
    }
    const std::string_view end = head.substr(GlxferLineLength);
    if (end.starts_with("\r\n")) {
        return GlxferLineLength + 2;
    }
    return end.starts_with('\n') ? GlxferLineLength + 1 : 0;
}

TTransferOnDisk Unread(int error) {
    TTransferOnDisk disk;
    disk.Error = error;
    return disk;
}

} // namespace

std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash) {
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
    return hash;
}

std::string ChecksumText(std::uint64_t checksum) {
    std::string text(16, '0');
    for (std::size_t at = text.size(); at-- > 0; checksum >>= 4) {
        text[at] = HexDigits[checksum & 0xFU];
    }
    return text;
}

std::optional<std::uint64_t> ReadChecksumText(std::string_view text) {
    if (text.size() != 16) {
        return std::nullopt;
    }
    std::uint64_t checksum = 0;
    for (const char c : text) {
        const int value = HexValue(c);
        if (value < 0) {
            return std::nullopt;
        }
        checksum = (checksum << 4) | static_cast<std::uint64_t>(value);
    }
    return checksum;
}

TTransferOnDisk ReadTransferOnDisk(TFileHandle file) {
    TTransferOnDisk disk;
    std::vector<char> block(ReadBlock);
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
    disk.RecordsChecksum = Fnv1a64(head.substr(start));
    do {
        got = System().Read(file, block.data(), block.size());
        if (got.Error != 0) {
            return Unread(got.Error);
        }
        disk.RecordsChecksum =
            Fnv1a64(std::string_view(block.data(), got.Bytes), disk.RecordsChecksum);
    } while (got.Bytes == block.size());
    return disk;
}

TTransferOnDisk ReadTransferOnDisk(const std::string& path) {
    const TOpenResult opened = System().Open(path, TOpenMode::Read);
    if (opened.Error != 0) {
        return Unread(opened.Error);
    }
    TTransferOnDisk disk = ReadTransferOnDisk(opened.File);
    const int closed = System().Close(opened.File);
    if (disk.Error == 0 && closed != 0) {
        return Unread(closed);
    }
    return disk;
}
