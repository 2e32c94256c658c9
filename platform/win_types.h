#pragma once
// The small vocabulary of the window library that the program is written against: handles,
// message parameters, rectangles and the constants that the program uses. Values are those of
// the 16-bit window system, so stored styles and template bytes read as they always did.

#include <cstdint>

struct TWindowRecord;
using HWND = TWindowRecord*;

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
