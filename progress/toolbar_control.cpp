#include "progress/toolbar_control.h"

#include "platform/custom_controls.h"
#include "progress/tool_messages.h"

#include <algorithm>

TToolbarControl::TToolbarControl(TWindowsObject* parent, int id, std::int16_t x, std::int16_t y,
                                 std::int16_t w, std::int16_t h, std::uint32_t style,
                                 std::int32_t longParam, std::uint8_t param1, std::uint8_t param2,
                                 std::uint8_t param3, std::uint8_t param4, std::uint8_t count,
                                 const TToolbarEntry* entries)
    : TControl(parent, id, "", x, y, w, h) {
    const auto kept = static_cast<std::uint8_t>(std::min<std::size_t>(count, ToolbarMaxEntries));
    CreateBlock[0] = kept;
    CreateBlock[1] = param1;
    CreateBlock[2] = param2;
    CreateBlock[3] = param3;
    CreateBlock[4] = param4;
    const auto bits = static_cast<std::uint32_t>(longParam);
    for (std::size_t k = 0; k < 4; ++k) {
        CreateBlock[5 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
    }
    // Only the entries the caller gave are read; the rest of the block stays zero.
    for (std::size_t i = 0; entries != nullptr && i < kept; ++i) {
        std::copy(entries[i].begin(), entries[i].end(),
                  CreateBlock.begin() + static_cast<std::ptrdiff_t>(9 + ToolbarEntrySize * i));
    }
    Attr.Param.assign(CreateBlock.begin(), CreateBlock.end());
    Attr.Style = style;
}

// The window comes from the template, with the template's creation data; the block stays zero.
TToolbarControl::TToolbarControl(TWindowsObject* parent, int resourceId)
    : TControl(parent, resourceId) {}

TToolbarControl::~TToolbarControl() = default;

std::string TToolbarControl::GetClassName() {
    DewscExport5();
    return std::string(ToolbarClassName);
}

void TToolbarControl::Repaint() {
    RepaintTool(HWindow);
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

LRESULT TToolbarControl::ScrollToEntry(std::int16_t index) {
    return SendToolMessage(HWindow, ToolScrollToEntryMessage, ToolWord(index), 0);
}

LRESULT TToolbarControl::GetSelection() {
    return SendToolMessage(HWindow, ToolGetSelectionMessage, 0, 0);
}

LRESULT TToolbarControl::GetEntryCount() {
    return SendToolMessage(HWindow, ToolGetEntryCountMessage, 0, 0);
}

LRESULT TToolbarControl::SelectEntry(std::int16_t value) {
    return SendToToolEntry(HWindow, ToolSelectEntryMessage, value, 0);
}

LRESULT TToolbarControl::ClearSelection() {
    return SendToolMessage(HWindow, ToolSelectEntryMessage, NoToolEntry, 0);
}

LRESULT TToolbarControl::SetEntryState(std::int16_t value, std::int16_t state) {
    return SendToToolEntry(HWindow, ToolSetEntryStateMessage, value, ToolSignedLong(state));
}

LRESULT TToolbarControl::ClearEntryStates() {
    return SendToolMessage(HWindow, ToolSetEntryStateMessage, NoToolEntry, 0);
}

LRESULT TToolbarControl::SetEntryValue(std::int16_t value, std::int16_t newValue) {
    return SendToToolEntry(HWindow, ToolSetEntryValueMessage, value, ToolSignedLong(newValue));
}

LRESULT TToolbarControl::DisableEntry(std::int16_t value) {
    return SendToToolEntry(HWindow, ToolDisableEntryMessage, value, 0);
}

LRESULT TToolbarControl::EnableEntry(std::int16_t value) {
    return SendToToolEntry(HWindow, ToolEnableEntryMessage, value, 0);
}

LRESULT TToolbarControl::SetEntriesPerLine(std::int16_t count) {
    return SendToolMessage(HWindow, ToolSetPerLineMessage, ToolWord(count), 0);
}

LRESULT TToolbarControl::FindEntry(std::int16_t value) {
    return SendToolMessage(HWindow, ToolFindEntryMessage, ToolWord(value), 0);
}
