#pragma once
// What a completed link notes in the history's log of the GLXFER.DAT it read: the header's record
// count as it stood before the link zeroed it, and a checksum of every byte behind the header
// line. With both, the transfer can later be made to wait again (ferrox-console --reopen), and
// only while its records are byte for byte the ones that link converted.

#include "jobs/checksum.h"
#include "system/system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Links note CRC-32; lines of earlier links hold FNV-1a 64, which a reopening still checks.
enum class TChecksumKind { Crc32, Fnv1a64 };

struct TRecordsChecksum {
    TChecksumKind Kind = TChecksumKind::Crc32;
    std::uint64_t Value = 0;
    bool operator==(const TRecordsChecksum&) const = default;
};

// The sum of no bytes of that kind, and the sum continued over more bytes.
TRecordsChecksum EmptyChecksum(TChecksumKind kind);
TRecordsChecksum Continued(TRecordsChecksum sum, std::string_view bytes);

// The log's column: its label, a blank and lowercase hexadecimal digits (8 for CRC-32, 16 for
// FNV-1a 64), or the label and "unknown" for none; and back, none for any other text.
std::string ChecksumColumn(const std::optional<TRecordsChecksum>& checksum);
// Whether the field is such a column; checksum is then what it holds.
bool ReadChecksumColumn(std::string_view field, std::optional<TRecordsChecksum>& checksum);

struct TTransferSeal {
    std::string Count;                        // the header's six-character count field
    std::optional<TRecordsChecksum> Checksum; // none when the records could not be read
};

// GLXFER.DAT as it lies on disk.
struct TTransferOnDisk {
    int Error = 0;           // reading failed; nothing else is known
    bool IsTransfer = false; // a 126-character header line with the signature, and its line end
    std::string Header;      // the header line, without its line end
    TRecordsChecksum RecordsChecksum; // of the bytes behind the header's line end
};

// Reads an open file from where it stands, its first byte for a file just opened, summing its
// records with the kind asked for.
TTransferOnDisk ReadTransferOnDisk(TFileHandle file, TChecksumKind kind = TChecksumKind::Crc32);
TTransferOnDisk ReadTransferOnDisk(const std::string& path,
                                   TChecksumKind kind = TChecksumKind::Crc32);
