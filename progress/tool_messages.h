#pragma once
// How the toolbox and toolbar wrappers talk to their controls: one message per operation, an
// entry addressed by the index that the control finds for a value, and nothing at all sent by
// a wrapper that has no window.

#include "platform/win_types.h"

#include <cstdint>

// The control's reply; 0 without effect when the window does not exist.
LRESULT SendToolMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the control for the entry of a value (message 0x7F4A) and sends the message to the low
// word of that answer.
LRESULT SendToToolEntry(HWND window, UINT message, std::int16_t value, LPARAM lParam);
// Invalidates the whole control without erasing its background; nothing without a window.
void RepaintTool(HWND window);

// A signed 16-bit argument as the message parameter carries it: its own 16 bits, or extended
// with its sign to 32 bits.
inline WPARAM ToolWord(std::int16_t value) {
    return static_cast<WPARAM>(value);
}
inline LPARAM ToolSignedLong(std::int16_t value) {
    return value;
}
// The 16 bits of a value with a high word of 0.
inline LPARAM ToolUnsignedLong(std::int16_t value) {
    return static_cast<std::uint16_t>(value);
}
