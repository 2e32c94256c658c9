#pragma once
// What a completed link notes in the history's log of the GLXFER.DAT it read: the header's record
// count as it stood before the link zeroed it, and a checksum of every byte behind the header
// line. With both, the transfer can later be made to wait again (ferrox-console --reopen), and
// only while its records are byte for byte the ones that link converted.

#include "system/system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// FNV-1a with 64 bits, continued from hash over more bytes.
inline constexpr std::uint64_t Fnv1a64Basis = 0xCBF29CE484222325ULL;
std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = Fnv1a64Basis);
// 16 lowercase hexadecimal digits, and back; any other text reads as none.
std::string ChecksumText(std::uint64_t checksum);
std::optional<std::uint64_t> ReadChecksumText(std::string_view text);

struct TTransferSeal {
    std::string Count;                     // the header's six-character count field, verbatim
    std::optional<std::uint64_t> Checksum; // none when the records could not be read
};

// GLXFER.DAT as it lies on disk.
struct TTransferOnDisk {
    int Error = 0;           // reading failed; nothing else is known
    bool IsTransfer = false; // a 126-character header line with the signature, and its line end
    std::string Header;      // the header line, without its line end
    std::uint64_t RecordsChecksum = Fnv1a64Basis; // of the bytes behind the header's line end
};

// Reads an open file from where it stands, its first byte for a file just opened.
TTransferOnDisk ReadTransferOnDisk(TFileHandle file);
TTransferOnDisk ReadTransferOnDisk(const std::string& path);
