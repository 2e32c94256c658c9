/*
 * Carries out the entry operations by two routes. Those that take an entry's value go through
 * SendToToolEntry, which looks the index up at each call; the others hand their argument straight
 * to SendToolMessage. No index is kept here between calls, and the control's reply goes back to
 * the caller unchanged.
 */
#include "progress/tool_entry_control.h"

#include "platform/tool_controls.h"
#include "progress/tool_messages.h"

void TToolEntryControl::Repaint() {
    RepaintTool(HWindow);
}

LRESULT TToolEntryControl::ScrollToEntry(std::int16_t index) {
    // The index goes out without a lookup, so an entry's value does not belong here.
    return SendToolMessage(HWindow, ToolScrollToEntryMessage, ToolWord(index), 0);
}

LRESULT TToolEntryControl::GetSelection() {
    return SendToolMessage(HWindow, ToolGetSelectionMessage, 0, 0);
}

LRESULT TToolEntryControl::GetEntryCount() {
    return SendToolMessage(HWindow, ToolGetEntryCountMessage, 0, 0);
}

LRESULT TToolEntryControl::SelectEntry(std::int16_t value) {
    return SendToToolEntry(HWindow, ToolSelectEntryMessage, value, 0);
}

LRESULT TToolEntryControl::ClearSelection() {
    // NoToolEntry must reach the control as it is; SendToToolEntry would look it up as if it were
    // an entry's value.
    return SendToolMessage(HWindow, ToolSelectEntryMessage, NoToolEntry, 0);
}

LRESULT TToolEntryControl::SetEntryState(std::int16_t value, std::int16_t state) {
    return SendToToolEntry(HWindow, ToolSetEntryStateMessage, value, ToolSignedLong(state));
}

LRESULT TToolEntryControl::ClearEntryStates() {
    return SendToolMessage(HWindow, ToolSetEntryStateMessage, NoToolEntry, 0);
}

LRESULT TToolEntryControl::SetEntryValue(std::int16_t value, std::int16_t newValue) {
    // The lookup uses the value passed first; newValue travels only in lParam, with its sign.
    return SendToToolEntry(HWindow, ToolSetEntryValueMessage, value, ToolSignedLong(newValue));
}

LRESULT TToolEntryControl::DisableEntry(std::int16_t value) {
    return SendToToolEntry(HWindow, ToolDisableEntryMessage, value, 0);
}

LRESULT TToolEntryControl::EnableEntry(std::int16_t value) {
    return SendToToolEntry(HWindow, ToolEnableEntryMessage, value, 0);
}

LRESULT TToolEntryControl::SetEntriesPerLine(std::int16_t count) {
    return SendToolMessage(HWindow, ToolSetPerLineMessage, ToolWord(count), 0);
}

LRESULT TToolEntryControl::FindEntry(std::int16_t value) {
    return SendToolMessage(HWindow, ToolFindEntryMessage, ToolWord(value), 0);
}
