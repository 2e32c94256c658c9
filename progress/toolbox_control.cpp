/*
 * Builds the toolbox's creation data from its settings and 16-bit entry values, and exchanges the
 * button size with the control by message. The constructor fills CreateBlock first and then copies
 * it to Attr.Param, so anything added to the block has to be written before that copy.
 */
#include "progress/toolbox_control.h"

#include "platform/custom_controls.h"
#include "progress/tool_messages.h"

#include <algorithm>

TToolboxControl::TToolboxControl(TWindowsObject* parent, int id, std::string_view title,
                                 std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                                 std::uint32_t style, std::uint8_t param1, std::uint8_t param2,
                                 std::uint8_t param3, std::uint8_t param4, std::uint8_t count,
                                 const std::uint16_t* entries)
    : TToolEntryControl(parent, id, title, x, y, w, h) {
    // The limit keeps the last value, number 119, at offsets 243 and 244.
    const auto kept = static_cast<std::uint8_t>(std::min<std::size_t>(count, ToolboxMaxEntries));
    CreateBlock[0] = kept;
    CreateBlock[1] = param1;
    CreateBlock[2] = param2;
    CreateBlock[3] = param3;
    CreateBlock[4] = param4;
    // Only the values the caller gave are read; the rest of the block stays zero.
    for (std::size_t i = 0; entries != nullptr && i < kept; ++i) {
        // Two bytes a value after the 5 header bytes: entry 1 of 0x0203 puts 03 at offset 7 and 02
        // at 8.
        CreateBlock[5 + 2 * i] = static_cast<std::uint8_t>(entries[i] & 0xFF);
        CreateBlock[6 + 2 * i] = static_cast<std::uint8_t>(entries[i] >> 8);
    }
    Attr.Param.assign(CreateBlock.begin(), CreateBlock.end());
    Attr.Style = style;
}

// The window comes from the template, with the template's creation data; the block stays zero.
TToolboxControl::TToolboxControl(TWindowsObject* parent, int resourceId)
    : TToolEntryControl(parent, resourceId) {}

TToolboxControl::~TToolboxControl() = default;

std::string TToolboxControl::GetClassName() {
    DewscExport5();
    return std::string(ToolboxClassName);
}

LRESULT TToolboxControl::GetButtonSize() {
    return SendToolMessage(HWindow, ToolboxGetButtonSizeMessage, 0, 0);
}

LRESULT TToolboxControl::SetButtonSize(std::int16_t width, std::int16_t height) {
    // The two differ in extension: a width of -1 keeps its sign, while a height of -1 arrives as
    // 65535.
    return SendToolMessage(HWindow, ToolboxSetButtonSizeMessage, ToolWord(width),
                           ToolUnsignedLong(height));
}
