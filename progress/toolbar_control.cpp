/*
 * Packs a toolbar's settings and entries into one block of bytes that becomes the window's
 * creation data, and sends the toolbar's own messages. The block must be complete before it is
 * copied to Attr.Param, which the constructor does once, near its end.
 */
#include "progress/toolbar_control.h"

#include "platform/custom_controls.h"
#include "progress/tool_messages.h"

#include <algorithm>

TToolbarControl::TToolbarControl(TWindowsObject* parent, int id, std::int16_t x, std::int16_t y,
                                 std::int16_t w, std::int16_t h, std::uint32_t style,
                                 std::int32_t longParam, std::uint8_t param1, std::uint8_t param2,
                                 std::uint8_t param3, std::uint8_t param4, std::uint8_t count,
                                 const TToolbarEntry* entries)
    : TToolEntryControl(parent, id, "", x, y, w, h) {
    // A count of 200 becomes 40, so the copy below stays inside the block.
    const auto kept = static_cast<std::uint8_t>(std::min<std::size_t>(count, ToolbarMaxEntries));
    CreateBlock[0] = kept;
    CreateBlock[1] = param1;
    CreateBlock[2] = param2;
    CreateBlock[3] = param3;
    CreateBlock[4] = param4;
    const auto bits = static_cast<std::uint32_t>(longParam);
    // Low byte first at offsets 5 to 8: 0x12345678 is stored as 78 56 34 12.
    for (std::size_t k = 0; k < 4; ++k) {
        CreateBlock[5 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
    }
    // Only the entries the caller gave are read; the rest of the block stays zero.
    for (std::size_t i = 0; entries != nullptr && i < kept; ++i) {
        // Entries follow the 9 header bytes: entry 2 starts at 9 + 6 * 2 = 21.
        std::copy(entries[i].begin(), entries[i].end(),
                  CreateBlock.begin() + static_cast<std::ptrdiff_t>(9 + ToolbarEntrySize * i));
    }
    // This is a copy; a later change to CreateBlock does not reach Attr.Param.
    Attr.Param.assign(CreateBlock.begin(), CreateBlock.end());
    Attr.Style = style;
}

// The window comes from the template, with the template's creation data; the block stays zero.
TToolbarControl::TToolbarControl(TWindowsObject* parent, int resourceId)
    : TToolEntryControl(parent, resourceId) {}

TToolbarControl::~TToolbarControl() = default;

std::string TToolbarControl::GetClassName() {
    DewscExport5();
    return std::string(ToolbarClassName);
}

LRESULT TToolbarControl::GetOptions() {
    return SendToolMessage(HWindow, ToolbarGetOptionsMessage, 0, 0);
}

LRESULT TToolbarControl::ResetEntries() {
    return SendToolMessage(HWindow, ToolbarResetEntriesMessage, 0, 0);
}

LRESULT TToolbarControl::SetOptions(std::int32_t options) {
    return SendToolMessage(HWindow, ToolbarSetOptionsMessage, 0, options);
}
