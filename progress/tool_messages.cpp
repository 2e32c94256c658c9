/*
 * Sends messages to a tool control only after IsWindow accepts the handle, so a null or destroyed
 * window ends the call early.
 */
#include "progress/tool_messages.h"

#include "platform/tool_controls.h"
#include "platform/windows_api.h"

LRESULT SendToolMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) {
        return 0;
    }
    return SendMessage(window, message, wParam, lParam);
}

LRESULT SendToToolEntry(HWND window, UINT message, std::int16_t value, LPARAM lParam) {
    if (!IsWindow(window)) {
        return 0;
    }
    const LRESULT found = SendMessage(window, ToolFindEntryMessage, ToolWord(value), 0);
    // The mask drops the high bits: a reply of -1 goes on as 65535.
    return SendMessage(window, message, static_cast<WPARAM>(found & 0xFFFF), lParam);
}

void RepaintTool(HWND window) {
    if (IsWindow(window)) {
        InvalidateRect(window, nullptr, false);
    }
}
