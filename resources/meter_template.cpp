#include "resources/meter_template.h"

namespace {

// Words and double words low byte first; strings end with a zero byte. One line per field, so
// the bytes read against the layout of the template.
// clang-format off
constexpr std::uint8_t MeterBytes[] = {
    // The dialog.
    0xC0, 0x00, 0xC8, 0x80,                     // style 0x80C800C0: popup, caption, system menu,
                                                // modal frame, font
    0x04,                                       // four items
    0x26, 0x00, 0x61, 0x00,                     // x 38, y 97
    0xC7, 0x00, 0x4D, 0x00,                     // cx 199, cy 77
    0x00,                                       // no menu
    'B', 'o', 'r', 'D', 'l', 'g', 0x00,         // class "BorDlg"
    0x00,                                       // empty caption
    0x08, 0x00, 'H', 'e', 'l', 'v', 0x00,       // 8-point "Helv"

    // The shaded frame around the other three.
    0x0A, 0x00, 0x0C, 0x00, 0xB4, 0x00, 0x36, 0x00, // x 10, y 12, cx 180, cy 54
    0xFF, 0xFF,                                 // id -1
    0x01, 0x00, 0x00, 0x50,                     // style 0x50000001: child, visible, shade style 1
    'B', 'o', 'r', 'S', 'h', 'a', 'd', 'e', 0x00, // class "BorShade"
    0x00,                                       // empty text
    0x00,                                       // no creation data

    // The status line.
    0x0E, 0x00, 0x14, 0x00, 0xAC, 0x00, 0x08, 0x00, // x 14, y 20, cx 172, cy 8
    0x64, 0x00,                                 // id 100
    0x00, 0x00, 0x02, 0x50,                     // style 0x50020000: child, visible, group, left
    0x82,                                       // the predefined static class
    0x00,                                       // empty text
    0x00,                                       // no creation data

    // The gauge.
    0x0E, 0x00, 0x21, 0x00, 0xAC, 0x00, 0x0C, 0x00, // x 14, y 33, cx 172, cy 12
    0x65, 0x00,                                 // id 101
    0x00, 0x00, 0x80, 0x50,                     // style 0x50800000: child, visible, border
    'd', 'e', 'w', 'M', 'e', 't', 'e', 'r',
    'C', 'o', 'n', 't', 'r', 'o', 'l', 0x00,    // class "dewMeterControl"
    0x00,                                       // empty text
    0x02, 0x06, 0x00,                           // two bytes of creation data: 06 00

    // The counter line.
    0x0E, 0x00, 0x33, 0x00, 0xAC, 0x00, 0x08, 0x00, // x 14, y 51, cx 172, cy 8
    0x66, 0x00,                                 // id 102
    0x01, 0x00, 0x02, 0x50,                     // style 0x50020001: child, visible, group, centre
    0x82,                                       // the predefined static class
    0x00,                                       // empty text
    0x00,                                       // no creation data
};
// clang-format on
static_assert(sizeof MeterBytes == MeterTemplateSize, "the template is 122 bytes long");

} // namespace

std::span<const std::uint8_t> MeterTemplate() {
    return MeterBytes;
}
