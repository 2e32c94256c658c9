#pragma once
// The small vocabulary of the window library that the program is written against: handles,
// message parameters, rectangles and the constants that the program uses. Values are those of
// the 16-bit window system, so stored styles and template bytes read as they always did.

#include <cstdint>

struct TWindowRecord;
using HWND = TWindowRecord*;

// Graphics objects and resources are small handles of the window system (see windows_api.h).
struct TBrushObject;
using HBRUSH = TBrushObject*;
struct TIconResource;
using HICON = const TIconResource*;
struct TCursorResource;
using HCURSOR = const TCursorResource*;
struct TModuleInstance;
using HINSTANCE = TModuleInstance*;
using COLORREF = std::uint32_t; // 0x00BBGGRR

constexpr COLORREF RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF color) {
    return static_cast<std::uint8_t>(color);
}
constexpr std::uint8_t GetGValue(COLORREF color) {
    return static_cast<std::uint8_t>(color >> 8);
}
constexpr std::uint8_t GetBValue(COLORREF color) {
    return static_cast<std::uint8_t>(color >> 16);
}

using UINT = std::uint16_t;   // a message number
using WPARAM = std::uint16_t; // the 16-bit message parameter
using LPARAM = std::int32_t;  // the 32-bit message parameter
using LRESULT = std::int32_t; // a window's reply to a message

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct TSize {
    int cx = 0;
    int cy = 0;
};

// Window styles.
inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_CHILD = 0x40000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr std::uint32_t WS_BORDER = 0x00800000u;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr std::uint32_t WS_GROUP = 0x00020000u;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000u;
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000u;
inline constexpr std::uint32_t DS_SETFONT = 0x40u;
inline constexpr std::uint32_t DS_MODALFRAME = 0x80u;
inline constexpr std::uint32_t SS_LEFT = 0x0u;
inline constexpr std::uint32_t SS_CENTER = 0x1u;

// Message-box styles.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_TYPEMASK = 0x0F;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Screen metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// Window placement and display.
inline const HWND HWND_TOP = nullptr;
inline constexpr unsigned SWP_NOSIZE = 0x0001;
inline constexpr unsigned SWP_NOMOVE = 0x0002;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNORMAL = 1;

// Open-file request flags.
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x0004;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x0800;

// Extended errors of the open-file request.
inline constexpr std::uint32_t CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr std::uint32_t FNERR_INVALIDFILENAME = 0x3002;

// Window class styles and the resources that a class description names.
inline constexpr unsigned CS_VREDRAW = 0x0001;
inline constexpr unsigned CS_HREDRAW = 0x0002;
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDI_APPLICATION = 32512;

// The description of a window class as RegisterClass takes it. The window procedure of a class
// registered this way is the plain one: such windows handle no messages of their own.
struct WNDCLASS {
    unsigned style = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};
