#pragma once
// What the system side's files share among themselves. Only they include it: it brings
// <windows.h>, whose names would clash with the window records' (see native_windows.h).

#include "platform/win32/native_windows.h"

#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace win32native {

const TNativeHooks& Hooks();

// The extended style that draws a dialog's modal frame (DS_MODALFRAME) around a window.
inline DWORD ModalFrameStyle(std::uint32_t style) {
    return (style & DS_MODALFRAME) != 0 ? WS_EX_DLGMODALFRAME : 0;
}

// The dialog font of this size and face: the system's message font, the size in points at the
// screen's resolution; "Helv" and "MS Sans Serif", the old desktop's own, stand for it too. Made
// once for each size and face, and kept for the process's life.
HFONT DialogFont(int pointSize, const std::string& face);

// Paints a window that the record side paints, from its steps, with the window's font.
void PaintFromSteps(HDC dc, const TPaintSteps& steps, HFONT font);

// Whether the window is one the backend made (and so one whose painting it may pump).
bool IsOwnWindow(HWND window);

// What the window procedure keeps of each window.
struct TWindowData {
    TRecordKey Record = nullptr;
    TNativeRole Role = TNativeRole::Control;
    bool PaintedByRecord = false;
    WNDPROC Original = nullptr; // a subclassed system control's own procedure
    HFONT Font = nullptr;
};
LRESULT CALLBACK NativeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window that CreateWindowExW is about to make gets this data with its first message
// (nullptr: none is expected).
void ExpectWindow(const TWindowData* data);
// Keeps the data of a window made without it (a system control, subclassed afterwards).
TWindowData& BindWindow(HWND window, const TWindowData& data);
TWindowData* FindWindowData(HWND window);

HINSTANCE ProgramInstance();
// A class of the system's (global) that the program did not register itself.
bool IsSystemClass(const std::wstring& name);
bool IsProgramClass(const std::wstring& name);
// Registers a dialog's or a control's class that the program brings (the custom controls'
// libraries') the first time a window of it is made.
bool EnsureOwnClass(const std::wstring& name, TNativeRole role);

} // namespace win32native
