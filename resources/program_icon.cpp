/*
 * Turns a picture written as text into the icon the window layer draws. Each character of the rows
 * in Picture is a hex digit that PaletteIndex maps to a slot in Palette, and ProgramIcon appends
 * the colours row by row, top row first, left to right. The result is built anew on each call and
 * carries the id the caller gives.
 */
#include "resources/program_icon.h"

#include <array>
#include <string_view>

namespace {

// The 16 colours of the standard palette, by the digit that the picture uses.
constexpr std::array<COLORREF, 16> Palette = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// Gives the number of rows and also the length of each row. Only the row count is tied to it by
// the array type: a row that is too short would shift the pixels after it, since Pixels is one
// flat run.
constexpr int Side = 32;

// One hex digit per pixel, an index into the palette; drawn for this program.
// clang-format off
constexpr std::array<std::string_view, Side> Picture = {
    "00000000000000000000000000000000",
    "04444444444444444444444444444440",
    "04444444444444444444444444444440",
    "04444444444444444444444444444440",
    "04400000000000044000000000000440",
    "0440FFFFFFFFFF0440EEEEEEEEEE0440",
    "0440FFFFFFFFFF0440EEEEEEEEEE0440",
    "0440FFFFFFFFFF0440EEEE6EEEEE0440",
    "0440FF888888FF0440EE666666EE0440",
    "0440FFFFFFFFFF0440EEEE6EEEEE0440",
    "0440FFFFFFFFFF0440EEEE6EEEEE0440",
    "0440FF888888FF0440EE606666EE0440",
    "0440FFFFFFFFFF0440EEEB0EEEEE0440",
    "0440FFFFFFFFFF0440EEEBB0EEEE0440",
    "0440FF888800000000000BBB06EE0440",
    "0440FFFFFF0BBBBBBBBBBBBBB0EE0440",
    "0440FFFFFF0BBBBBBBBBBBBBB0EE0440",
    "0440FF888800000000000BBB06EE0440",
    "0440FFFFFFFFFF0440EEEBB0EEEE0440",
    "0440FFFFFFFFFF0440EEEB0EEEEE0440",
    "0440FF888888FF0440EE606666EE0440",
    "0440FFFFFFFFFF0440EEEE6EEEEE0440",
    "0440FFFFFFFFFF0440EEEE6EEEEE0440",
    "0440FF888888FF0440EE666666EE0440",
    "0440FFFFFFFFFF0440EEEE6EEEEE0440",
    "0440FFFFFFFFFF0440EEEE6EEEEE0440",
    "0440FFFFFFFFFF0440EEEEEEEEEE0440",
    "04400000000000044000000000000440",
    "04444444444444444444444444444440",
    "04444444444444444444444444444440",
    "04444444444444444444444444444440",
    "00000000000000000000000000000000",
};
// clang-format on

int PaletteIndex(char digit) {
    // Accepts 0 to 9 and capital A to F only, with no check: 'B' gives 11, yellow, while 'a' would
    // give 42, past the palette's 16 entries.
    return digit <= '9' ? digit - '0' : digit - 'A' + 10;
}

} // namespace

TIconResource ProgramIcon(int id) {
    TIconResource icon;
    icon.Id = id;
    icon.Width = Side;
    icon.Height = Side;
    icon.Colors = static_cast<int>(Palette.size());
    icon.Pixels.reserve(Side * Side);
    for (std::string_view row : Picture) {
        for (char digit : row) {
            icon.Pixels.push_back(Palette[static_cast<std::size_t>(PaletteIndex(digit))]);
        }
    }
    return icon;
}
