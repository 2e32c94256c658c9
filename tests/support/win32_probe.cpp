/*
 * Answers a test's questions about a window by putting each to the Win32 API and handing the
 * result back as plain integers, UTF-8 strings or a TProbeRect. Nothing is kept between calls: the
 * void* becomes an HWND through Handle, and both text readers end in Utf8. The pixel readers give
 * back the device context they took before they return.
 */
#include "tests/support/win32_probe.h"

#include "system/win32_utf16.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

HWND Handle(void* window) {
    return static_cast<HWND>(window);
}

std::string Utf8(const wchar_t* text, int length) {
    // The API's count leaves out the terminator and is 0 on failure, which gives an empty string.
    return ShownUtf8(std::wstring_view(text, static_cast<std::size_t>(length > 0 ? length : 0)));
}

} // namespace

std::string ProbeClassName(void* window) {
    wchar_t name[256] = {};
    return Utf8(name, GetClassNameW(Handle(window), name, 256));
}

std::string ProbeText(void* window) {
    wchar_t text[1024] = {};
    return Utf8(text, GetWindowTextW(Handle(window), text, 1024));
}

TProbeRect ProbeRect(void* window) {
    RECT rect{};
    GetWindowRect(Handle(window), &rect);
    // GetParent also gives a popup's owner, so the WS_CHILD test keeps an owned top-level window
    // in screen coordinates. The rectangle is mapped as its two corner points.
    if (HWND parent = GetParent(Handle(window));
        parent != nullptr && (GetWindowLongW(Handle(window), GWL_STYLE) & WS_CHILD) != 0) {
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    }
    return {rect.left, rect.top, rect.right, rect.bottom};
}

std::uint32_t ProbeStyle(void* window) {
    return static_cast<std::uint32_t>(GetWindowLongW(Handle(window), GWL_STYLE));
}

void* ProbeDialogItem(void* window, int id) {
    return GetDlgItem(Handle(window), id);
}

int ProbeId(void* window) {
    return GetDlgCtrlID(Handle(window));
}

std::uint32_t ProbeClassBackground(void* window) {
    const auto brush =
        reinterpret_cast<HBRUSH>(GetClassLongPtrW(Handle(window), GCLP_HBRBACKGROUND));
    LOGBRUSH description{};
    // A class may hold a system colour number plus one in place of a brush; GetObjectW describes
    // no such value, so it is answered like a missing brush.
    if (brush == nullptr || GetObjectW(brush, sizeof description, &description) == 0) {
        return 0xFFFFFFFF;
    }
    return description.lbColor;
}

std::intptr_t ProbeSend(void* window, unsigned message, std::uintptr_t wParam,
                        std::intptr_t lParam) {
    return SendMessageW(Handle(window), message, wParam, lParam);
}

bool ProbeIsWindow(void* window) {
    return IsWindow(Handle(window)) != FALSE;
}

bool ProbeIsVisible(void* window) {
    return IsWindowVisible(Handle(window)) != FALSE;
}

std::uint32_t ProbePixel(void* window, int x, int y) {
    HDC dc = GetDC(Handle(window));
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(Handle(window), dc);
    return color;
}

std::uint32_t ProbeFramePixel(void* window, int x, int y) {
    HDC dc = GetWindowDC(Handle(window));
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(Handle(window), dc);
    return color;
}

TProbeRect ProbeClientRect(void* window) {
    RECT rect{};
    GetClientRect(Handle(window), &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}
