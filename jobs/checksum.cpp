#include "jobs/checksum.h"

#include <zlib.h>

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    // crc32_z takes any length; the data pointer may be null only for none.
    const auto* data = reinterpret_cast<const Bytef*>(bytes.empty() ? "" : bytes.data());
    return static_cast<std::uint32_t>(crc32_z(crc, data, bytes.size()));
}

// zlib's length is a long, 32 bits on Windows: the pieces joined are chunks of a transfer, far
// shorter than that.
std::uint32_t Crc32Joined(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
    return static_cast<std::uint32_t>(
        crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}
