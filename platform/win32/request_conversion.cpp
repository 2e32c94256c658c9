#include "platform/win32/request_conversion.h"

#include "platform/win32/native_windows.h"
#include "platform/win_types.h"

#include <string_view>
#include <vector>

namespace win32native {

namespace {

// The system's values, which are the 16-bit window system's too.
constexpr unsigned SystemDefaultMask = 0x00000F00; // MB_DEFBUTTON1 ... MB_DEFBUTTON4
constexpr unsigned LastType = 0x5;                 // MB_RETRYCANCEL
constexpr unsigned LastIcon = 0x40;                // MB_ICONASTERISK
constexpr unsigned LastDefault = 0x300;            // MB_DEFBUTTON4

std::vector<std::string_view> TextsOf(const std::string& list) {
    std::vector<std::string_view> texts;
    std::size_t start = 0;
    while (start < list.size() && list[start] != '\0') {
        const std::size_t end = list.find('\0', start);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        texts.emplace_back(list.data() + start, stop - start);
        start = stop + 1;
    }
    return texts;
}

} // namespace

unsigned SystemBoxStyle(unsigned style) {
    const unsigned type = style & MB_TYPEMASK;
    const unsigned icon = style & MB_ICONMASK;
    const unsigned chosen = style & SystemDefaultMask;
    return (type <= LastType ? type : 0) | (icon <= LastIcon ? icon : 0) |
           (chosen <= LastDefault ? chosen : 0);
}

std::wstring SystemFilterList(const std::string& filter) {
    const std::vector<std::string_view> texts = TextsOf(filter);
    std::wstring list;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        list += ShownUtf16(std::string(texts[i]));
        list += L'\0';
        list += ShownUtf16(std::string(texts[i + 1]));
        list += L'\0';
    }
    list += L'\0';
    if (list.size() == 1) {
        list += L'\0'; // an empty list still ends with two zeros
    }
    return list;
}

} // namespace win32native
