#pragma once
// The program's UTF-8 texts and the UTF-16 ones of the Windows calls: the one conversion of the
// Windows side, from the system seam up to the windows. What happens to a text that is not valid
// is named at each use, for the two kinds of text differ:
//   Refuse   names (paths, arguments): nothing comes back, and the caller reports the name. A
//            name guessed at could lead to another file than the one meant.
//   Replace  texts shown to people: U+FFFD stands in for what is not text, so a line is never
//            cut short nor lost.
// Windows only; <windows.h> stays behind it.

#include <optional>
#include <string>
#include <string_view>

enum class TInvalidText { Refuse, Replace };

std::optional<std::wstring> Utf16Of(std::string_view utf8, TInvalidText rule);
std::optional<std::string> Utf8Of(std::wstring_view utf16, TInvalidText rule);

// The Replace forms, which always give a text.
std::wstring ShownUtf16(std::string_view utf8);
std::string ShownUtf8(std::wstring_view utf16);
