// The run's boxes and its file request as the system's own modal dialogs: MessageBoxW, and the
// common dialog's GetOpenFileNameW, each centred on the program's main window.

#include "platform/win32/system_side.h"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <string_view>

namespace win32native {

namespace {

// Room for the longest path the system takes (32767 characters and the zero).
constexpr DWORD PathRoom = 32768;

// The system places a box in the middle of the screen and the open dialog where it likes (at
// the top left, over the main window's caption, under Wine), wherever the main window is. Both
// are dialogs of the class "#32770"; the first of them that the thread activates while one is
// asked for is moved to the middle of the main window, inside the screen's work area, as it is
// activated. The open dialog may still change its size then (under Wine it drops the room of
// the read-only box it hides), so it is centred once more when the thread first has nothing
// else to do. The hook sees the thread's windows only, and only for the call.
struct TCentring {
    HWND On = nullptr;     // the main window
    HWND Dialog = nullptr; // once it came up
    UINT_PTR Again = 0;    // the timer of the second centring
};
thread_local TCentring Centring;

bool IsSystemDialog(HWND window) {
    wchar_t name[8] = {};
    return GetClassNameW(window, name, 8) == 6 && std::wstring_view(name) == L"#32770";
}

// Where a span of this size starts, moved as little as needed to lie inside [low, high); a span
// longer than that starts at low.
LONG Inside(LONG start, LONG size, LONG low, LONG high) {
    return std::max(low, std::min(start, high - size));
}

void CentreOnWindow(HWND dialog, HWND anchor) {
    RECT frame{};
    RECT over{};
    if (GetWindowRect(dialog, &frame) == FALSE || GetWindowRect(anchor, &over) == FALSE) {
        return;
    }
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(anchor, MONITOR_DEFAULTTONEAREST), &monitor) == FALSE) {
        return;
    }
    const RECT& work = monitor.rcWork;
    const LONG x =
        Inside(over.left + (over.right - over.left - width) / 2, width, work.left, work.right);
    const LONG y =
        Inside(over.top + (over.bottom - over.top - height) / 2, height, work.top, work.bottom);
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CALLBACK CentreAgain(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    Centring.Again = 0;
    if (IsWindow(Centring.Dialog) != FALSE) {
        CentreOnWindow(Centring.Dialog, Centring.On);
    }
}

LRESULT CALLBACK CentreWhenActivated(int code, WPARAM wParam, LPARAM lParam) {
    auto* window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && Centring.Dialog == nullptr && window != Centring.On &&
        IsSystemDialog(window)) {
        Centring.Dialog = window;
        CentreOnWindow(window, Centring.On);
        // A thread's timer fires once its queue is empty: after the dialog has set itself up.
        Centring.Again = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, CentreAgain);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Centres the dialog that comes up during its life on the owner's main window: the top of its
// chain of owners (a box over a progress dialog is centred on the window behind both). Without
// a visible, unminimised main window the system's own place stands.
class TCentredOnMainWindow {
public:
    explicit TCentredOnMainWindow(HWND owner) {
        HWND main = owner != nullptr ? GetAncestor(owner, GA_ROOTOWNER) : nullptr;
        if (main == nullptr || IsWindowVisible(main) == FALSE || IsIconic(main) != FALSE) {
            return;
        }
        Hook = SetWindowsHookExW(WH_CBT, CentreWhenActivated, nullptr, GetCurrentThreadId());
        if (Hook != nullptr) {
            Previous = Centring;
            Centring = {main, nullptr, 0};
        }
    }
    ~TCentredOnMainWindow() {
        if (Hook != nullptr) {
            UnhookWindowsHookEx(Hook);
            if (Centring.Again != 0) {
                KillTimer(nullptr, Centring.Again);
            }
            Centring = Previous;
        }
    }
    TCentredOnMainWindow(const TCentredOnMainWindow&) = delete;
    TCentredOnMainWindow& operator=(const TCentredOnMainWindow&) = delete;

private:
    HHOOK Hook = nullptr;
    TCentring Previous;
};

} // namespace

int ShowNativeBox(TNativeHandle owner, const std::string& text, const std::string& caption,
                  unsigned systemStyle) {
    const std::wstring wideText = ShownUtf16(text);
    const std::wstring wideCaption = ShownUtf16(caption);
    const TCentredOnMainWindow centred(static_cast<HWND>(owner));
    return MessageBoxW(static_cast<HWND>(owner), wideText.c_str(), wideCaption.c_str(),
                       systemStyle);
}

bool AskNativeOpenFile(TNativeOpenRequest& request, std::uint32_t* failure) {
    std::wstring file = ShownUtf16(request.File);
    file.resize(PathRoom, L'\0');
    const std::wstring directory = ShownUtf16(request.InitialDir);
    const std::wstring title = ShownUtf16(request.Title);
    OPENFILENAMEW params{};
    params.lStructSize = sizeof params;
    params.hwndOwner = static_cast<HWND>(request.Owner);
    params.lpstrFilter = request.Filter.size() > 2 ? request.Filter.c_str() : nullptr;
    params.nFilterIndex = request.FilterIndex;
    params.lpstrFile = file.data();
    params.nMaxFile = PathRoom;
    params.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    params.lpstrTitle = title.empty() ? nullptr : title.c_str();
    params.Flags = request.Flags;
    const TCentredOnMainWindow centred(params.hwndOwner);
    if (GetOpenFileNameW(&params) == FALSE) {
        *failure = CommDlgExtendedError();
        return false;
    }
    file.resize(wcsnlen(file.c_str(), PathRoom));
    // A name with a lone surrogate has no UTF-8: the dialog then failed on an invalid name,
    // rather than hand over another one.
    const std::optional<std::string> chosen = Utf8Of(file, TInvalidText::Refuse);
    if (!chosen) {
        *failure = FNERR_INVALIDFILENAME;
        return false;
    }
    *failure = 0;
    request.File = *chosen;
    return true;
}

} // namespace win32native
