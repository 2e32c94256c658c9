/*
 * Converts text between UTF-8 and UTF-16 through the Windows converters in two passes: the first
 * call only measures, the second fills a string of exactly that size. A failed measuring call ends
 * in nullopt, which the Shown forms turn into an empty text.
 */
#include "system/win32_utf16.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// The calls take lengths as int; no name or line comes near that.
int LengthOf(std::size_t size) {
    return static_cast<int>(size);
}

} // namespace

std::optional<std::wstring> Utf16Of(std::string_view utf8, TInvalidText rule) {
    if (utf8.empty()) {
        // The Windows call treats a length of 0 as an error, so without this an empty text would
        // come back as nullopt.
        return std::wstring();
    }
    const DWORD flags = rule == TInvalidText::Refuse ? MB_ERR_INVALID_CHARS : 0;
    const int size = LengthOf(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    // The size passed in was explicit, so the length counts no terminating NUL: the two bytes of
    // "é" give 1.
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, wide.data(), length);
    return wide;
}

std::optional<std::string> Utf8Of(std::wstring_view utf16, TInvalidText rule) {
    if (utf16.empty()) {
        return std::string();
    }
    const DWORD flags = rule == TInvalidText::Refuse ? WC_ERR_INVALID_CHARS : 0;
    const int size = LengthOf(utf16.size());
    // For CP_UTF8 the last two arguments, default character and its flag, must be null or the call
    // fails.
    const int length =
        WideCharToMultiByte(CP_UTF8, flags, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, flags, utf16.data(), size, narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::wstring ShownUtf16(std::string_view utf8) {
    return Utf16Of(utf8, TInvalidText::Replace).value_or(std::wstring());
}

std::string ShownUtf8(std::wstring_view utf16) {
    return Utf8Of(utf16, TInvalidText::Replace).value_or(std::string());
}
