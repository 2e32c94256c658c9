#include "platform/win32/request_conversion.h"

#include "platform/file_filters.h"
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

} // namespace

unsigned SystemBoxStyle(unsigned style) {
    const unsigned type = style & MB_TYPEMASK;
    const unsigned icon = style & MB_ICONMASK;
    const unsigned chosen = style & SystemDefaultMask;
    return (type <= LastType ? type : 0) | (icon <= LastIcon ? icon : 0) |
           (chosen <= LastDefault ? chosen : 0);
}

std::wstring SystemFilterList(const std::string& filter) {
    std::wstring list;
    for (const TFileFilter& pair : FileFiltersOf(filter)) {
        list += ShownUtf16(std::string(pair.Description));
        list += L'\0';
        list += ShownUtf16(std::string(pair.Patterns));
        list += L'\0';
    }
    list += L'\0';
    if (list.size() == 1) {
        list += L'\0'; // an empty list still ends with two zeros
    }
    return list;
}

} // namespace win32native
