// The one window procedure of the program's windows and of the system's controls it subclasses:
// painting from the record side's steps, the fonts, the program's messages passed on to the
// records' controls, and closing, which asks the run to stop (main window) or is refused
// (dialogs).

#include "platform/win32/system_side.h"

#include <map>

namespace win32native {

namespace {

// Messages of the program's own range (WM_USER up to 0x7FFF) go to the record's control.
constexpr UINT FirstProgramMessage = WM_USER;
constexpr UINT LastProgramMessage = 0x7FFF;

TNativeHooks& HookStore() {
    static TNativeHooks hooks;
    return hooks;
}

std::map<HWND, TWindowData>& WindowData() {
    static std::map<HWND, TWindowData> windows;
    return windows;
}

// The window that CreateWindowExW is making: its procedure binds it on its first message.
const TWindowData* Pending = nullptr;

TWindowData* DataOf(HWND window) {
    auto found = WindowData().find(window);
    if (found != WindowData().end()) {
        return &found->second;
    }
    if (Pending != nullptr) {
        TWindowData* bound = &WindowData().emplace(window, *Pending).first->second;
        Pending = nullptr;
        return bound;
    }
    return nullptr;
}

void PaintWindow(HWND window, const TWindowData& data) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    if (Hooks().Paint) {
        const TPaintSteps steps =
            Hooks().Paint(data.Record, {client.right - client.left, client.bottom - client.top});
        PaintFromSteps(dc, steps, data.Font);
    }
    EndPaint(window, &paint);
}

// A bordered control's edge is black, as the gauge's and the toolbox's have always been drawn;
// the system would draw it in its window-frame colour.
bool PaintBorder(HWND window) {
    if ((GetWindowLongW(window, GWL_STYLE) & WS_BORDER) == 0) {
        return false;
    }
    HDC dc = GetWindowDC(window);
    RECT rect;
    GetWindowRect(window, &rect);
    OffsetRect(&rect, -rect.left, -rect.top);
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window, dc);
    return true;
}

// What every window of ours does alike; answers true when it handled the message.
bool HandleCommon(HWND window, TWindowData& data, UINT message, WPARAM wParam, LPARAM lParam,
                  LRESULT* result) {
    switch (message) {
    case WM_SETFONT:
        data.Font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam) != 0) {
            InvalidateRect(window, nullptr, TRUE);
        }
        *result = 0;
        return data.Original == nullptr;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(data.Font);
        return true;
    default:
        break;
    }
    if (!data.PaintedByRecord) {
        return false;
    }
    switch (message) {
    case WM_ERASEBKGND:
        *result = 1; // the steps paint every pixel they own
        return true;
    case WM_PAINT:
        PaintWindow(window, data);
        *result = 0;
        return true;
    case WM_SETTEXT:
        // Kept as the window's text, as every control keeps it, and painted with the next
        // painting; the system's static would paint it at once, in its own look.
        *result = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return true;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        *result = 0;
        return true;
    case WM_NCPAINT:
        *result = 0;
        return data.Original == nullptr && PaintBorder(window);
    default:
        break;
    }
    if (message >= FirstProgramMessage && message <= LastProgramMessage && Hooks().Forward) {
        *result = Hooks().Forward(data.Record, message, static_cast<std::uintptr_t>(wParam),
                                  static_cast<std::intptr_t>(lParam));
        return true;
    }
    return false;
}

LRESULT PassOn(HWND window, const TWindowData* data, UINT message, WPARAM wParam, LPARAM lParam) {
    if (data != nullptr && data->Original != nullptr) {
        return CallWindowProcW(data->Original, window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK NativeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindowData* data = DataOf(window);
    if (data == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        const WNDPROC original = data->Original;
        WindowData().erase(window);
        return original != nullptr ? CallWindowProcW(original, window, message, wParam, lParam)
                                   : DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (HandleCommon(window, *data, message, wParam, lParam, &result)) {
        return result;
    }
    switch (data->Role) {
    case TNativeRole::MainWindow:
        if (message == WM_CLOSE) {
            // The run still needs the window; it is asked to stop, and the window goes with it.
            if (Hooks().StopRequest) {
                Hooks().StopRequest();
            }
            return 0;
        }
        if (message == WM_ENDSESSION && wParam != FALSE) {
            if (Hooks().StopRequest) {
                Hooks().StopRequest();
            }
            return 0;
        }
        break;
    case TNativeRole::Dialog:
        if (message == WM_CLOSE) {
            return 0; // a progress dialog goes when its job is done, never before
        }
        if (message == WM_CTLCOLORSTATIC) {
            SetBkColor(reinterpret_cast<HDC>(wParam), DialogFaceColor);
            return static_cast<LRESULT>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
        }
        break;
    case TNativeRole::Control:
        break;
    }
    return PassOn(window, data, message, wParam, lParam);
}

void SetNativeHooks(TNativeHooks hooks) {
    HookStore() = std::move(hooks);
}

const TNativeHooks& Hooks() {
    return HookStore();
}

bool IsOwnWindow(HWND window) {
    return WindowData().count(window) != 0;
}

void ExpectWindow(const TWindowData* data) {
    Pending = data;
}

TWindowData& BindWindow(HWND window, const TWindowData& data) {
    return WindowData()[window] = data;
}

TWindowData* FindWindowData(HWND window) {
    const auto found = WindowData().find(window);
    return found != WindowData().end() ? &found->second : nullptr;
}

} // namespace win32native
