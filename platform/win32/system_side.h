#pragma once
// What the system side's files share among themselves. Only they include it: it brings
// <windows.h>, whose names would clash with the window records' (see native_windows.h).

#include "platform/win32/native_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace win32native {

const TNativeHooks& Hooks();

// The dialog font of this size and face: the system's message font, the size in points at the
// screen's resolution; "Helv" and "MS Sans Serif", the old desktop's own, stand for it too. Made
// once for each size and face, and kept for the process's life.
HFONT DialogFont(int pointSize, const std::string& face);

// Paints a window that the record side paints, from its steps, with the window's font.
void PaintFromSteps(HDC dc, const TPaintSteps& steps, HFONT font);

// Whether the window is one the backend made (and so one whose painting it may pump).
bool IsOwnWindow(HWND window);

} // namespace win32native
