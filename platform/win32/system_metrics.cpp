// The measures the window layer asks of the desktop, taken from the system: the screen, the
// dialog font and its base units, and the frame around a top-level window.

#include "platform/win32/system_side.h"

#include <cwchar>
#include <map>
#include <utility>

namespace win32native {

namespace {

bool IsOldDesktopFace(const std::string& face) {
    return face.empty() || face == "Helv" || face == "MS Sans Serif";
}

// Falls back to 96 when there is no screen context or it reports no positive resolution, so the
// point conversion always has a usable factor.
int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : 96;
}

// If the system's metrics can't be read, the stock GUI font's description serves instead.
LOGFONTW MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return metrics.lfMessageFont;
    }
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    return font;
}

HFONT MakeDialogFont(int pointSize, const std::string& face) {
    LOGFONTW font = MessageFont();
    if (pointSize > 0) {
        // A negative height asks for the character height without internal leading: 9 points at 96
        // dpi gives -12. A size of zero or less keeps the message font's own height.
        font.lfHeight = -MulDiv(pointSize, ScreenDpi(), 72);
        // Zero lets the system pick the width that suits the new height.
        font.lfWidth = 0;
    }
    if (!IsOldDesktopFace(face)) {
        const std::wstring wide = ShownUtf16(face);
        wcsncpy(font.lfFaceName, wide.c_str(), LF_FACESIZE - 1);
        // wcsncpy adds no terminator when the name fills all the characters it may copy, so a
        // longer name is cut here.
        font.lfFaceName[LF_FACESIZE - 1] = L'\0';
    }
    return CreateFontIndirectW(&font);
}

} // namespace

HFONT DialogFont(int pointSize, const std::string& face) {
    // The handles are shared by every caller with the same key, so none of them may delete one.
    static std::map<std::pair<int, std::string>, HFONT> fonts;
    const auto key = std::make_pair(pointSize, face);
    const auto found = fonts.find(key);
    if (found != fonts.end()) {
        return found->second;
    }
    HFONT font = MakeDialogFont(pointSize, face);
    fonts.emplace(key, font);
    return font;
}

TNativeSize NativeScreenSize() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// As the dialog manager measures its font: the average width of the 52 letters, rounded, and
// the font's height.
TNativeSize NativeDialogBaseUnits(int pointSize, const std::string& face) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return {6, 13};
    }
    HGDIOBJ previous = SelectObject(screen, DialogFont(pointSize, face));
    static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    GetTextExtentPoint32W(screen, letters, 52, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    // The cached font must be out of the context before that is released.
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: 350
    // gives 13, then 7.
    return {static_cast<int>((extent.cx / 26 + 1) / 2), static_cast<int>(metrics.tmHeight)};
}

TNativeSize NativeFrameSize(std::uint32_t style) {
    // Grown from an empty client area, the rectangle ends up as the frame alone; its left and top
    // go negative, hence the subtractions.
    RECT rect{0, 0, 0, 0};
    AdjustWindowRectEx(&rect, style, FALSE, ModalFrameStyle(style));
    return {static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

} // namespace win32native
