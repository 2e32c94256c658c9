#pragma once
// The search for a line end (or a Ctrl-Z) in the bytes read, which every line of a source file
// and every record of a batch goes through. glibc's memchr compares many bytes at a time; the C
// runtime that Windows programs link (msvcrt, also Wine's) compares them one by one, so there the
// search takes sixteen bytes at a time itself.

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(_WIN32) && defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first byte of [from, from + count) that equals byte, or nullptr; from may be nullptr when
// count is 0.
inline const char* FindByte(const char* from, std::size_t count, char byte) {
    if (count == 0) {
        return nullptr;
    }
#if defined(_WIN32) && defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    std::size_t at = 0;
    for (; at + 16 <= count; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted));
        if (hits != 0) {
            return from + at + __builtin_ctz(static_cast<unsigned>(hits));
        }
    }
    for (; at < count; ++at) {
        if (from[at] == byte) {
            return from + at;
        }
    }
    return nullptr;
#else
    return static_cast<const char*>(std::memchr(from, byte, count));
#endif
}

// Where byte first stands in bytes from `from` on, or bytes.size() when it does not.
inline std::size_t FindByteFrom(std::string_view bytes, std::size_t from, char byte) {
    const char* found =
        from < bytes.size() ? FindByte(bytes.data() + from, bytes.size() - from, byte) : nullptr;
    return found != nullptr ? static_cast<std::size_t>(found - bytes.data()) : bytes.size();
}
