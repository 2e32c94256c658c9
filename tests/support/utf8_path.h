#pragma once
// std::filesystem paths from the program's UTF-8 text and back, for the tests, which make and
// look at files beside the program's own seam. A path made from a plain std::string reads it in
// the ANSI code page on Windows, which cannot hold every name ("C:\Bücher 2026\"); from UTF-8
// text it holds any.

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path PathOfUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
