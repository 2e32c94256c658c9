#pragma once
// Checksums of bytes as they are read, each continued from the sum of the bytes before them.

#include <cstddef>
#include <cstdint>
#include <string_view>

// CRC-32 as zlib computes it (the polynomial of ZIP and PNG), 0 for no bytes: a link sums its
// whole transfer with it at the pace of reading, where a byte-by-byte sum would take longer than
// the conversion.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);
// The CRC-32 of two pieces one behind the other, from the sums of each and the second's length
// (below 2 GiB): pieces summed on several threads make the sum of the whole.
std::uint32_t Crc32Joined(std::uint32_t first, std::uint32_t second, std::size_t secondLength);

// FNV-1a with 64 bits, which links noted before CRC-32 (still read to reopen them); inline, as
// the account index hashes every record's number with it too.
inline constexpr std::uint64_t Fnv1a64Basis = 0xCBF29CE484222325ULL;
inline std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = Fnv1a64Basis) {
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
    return hash;
}
