#include "platform/windows_api.h"

#include "platform/backend.h"
#include "platform/window_record.h"
#include "platform/window_table.h"

#include <algorithm>

LRESULT TWindowProc::HandleMessage(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

namespace {

std::uint32_t& LastOpenFileError() {
    static std::uint32_t error = 0;
    return error;
}

std::vector<HWND> OwnedBy(HWND owner) {
    std::vector<HWND> owned;
    for (HWND window : LiveWindows()) {
        if (window->Owner == owner) {
            owned.push_back(window);
        }
    }
    return owned;
}

} // namespace

HWND CreateWindowRecord(const TWindowCreation& creation) {
    HWND window = MakeWindowQuietly(creation);
    if (window != nullptr) {
        Backend().WindowCreated(window);
    }
    return window;
}

bool IsWindow(HWND window) {
    return IsLiveWindow(window);
}

bool DestroyWindow(HWND window) {
    if (!IsLiveWindow(window)) {
        return false;
    }
    // Owned windows (a dialog of a main window) cannot outlive their owner. The backend hears of
    // a window going while its controls still exist, so it can show its last state; the controls
    // then go before the window that holds them.
    for (HWND owned : OwnedBy(window)) {
        DestroyWindow(owned);
    }
    Backend().WindowDestroying(window);
    const std::vector<HWND> children = window->Children;
    for (HWND child : children) {
        DestroyWindow(child);
    }
    FreeWindowRecord(window);
    return true;
}

std::vector<HWND> GetTopLevelWindows() {
    std::vector<HWND> windows = LiveWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [](HWND window) { return window->Parent != nullptr; }),
                  windows.end());
    return windows;
}

bool SetWindowText(HWND window, std::string_view text) {
    if (!IsLiveWindow(window)) {
        return false;
    }
    window->Text.assign(text); // keeps its storage: progress texts change once per item
    Backend().WindowTextChanged(window);
    return true;
}

std::string GetWindowText(HWND window) {
    return IsLiveWindow(window) ? window->Text : "";
}

HWND GetDlgItem(HWND dialog, int id) {
    if (!IsLiveWindow(dialog)) {
        return nullptr;
    }
    const auto found = std::find_if(dialog->Children.begin(), dialog->Children.end(),
                                    [id](HWND child) { return child->Id == id; });
    return found != dialog->Children.end() ? *found : nullptr;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsLiveWindow(window) || window->Proc == nullptr) {
        return 0;
    }
    return window->Proc->HandleMessage(window, message, wParam, lParam);
}

bool InvalidateRect(HWND window, const TRect*, bool erase) {
    if (!IsLiveWindow(window)) {
        return false;
    }
    // Painting is the backend's; it repaints the whole window whatever part was named.
    Backend().WindowInvalidated(window, erase);
    return true;
}

bool UpdateWindow(HWND window) {
    if (!IsLiveWindow(window)) {
        return false;
    }
    Backend().WindowUpdateNow(window);
    return true;
}

bool SetWindowNote(HWND window, std::string_view note) {
    if (!IsLiveWindow(window)) {
        return false;
    }
    Backend().WindowNote(window, note);
    return true;
}

bool SetWindowProgress(HWND window, const TProgressView& view) {
    if (!IsLiveWindow(window)) {
        return false;
    }
    window->Progress = view;
    return true;
}

// Answers whether the window was visible before, as the window system always has.
bool ShowWindow(HWND window, int command) {
    if (!IsLiveWindow(window)) {
        return false;
    }
    const bool wasVisible = window->Visible;
    window->Visible = command != SW_HIDE;
    if (window->Visible) {
        window->Style |= WS_VISIBLE;
    } else {
        window->Style &= ~WS_VISIBLE;
    }
    Backend().WindowShown(window, window->Visible);
    return wasVisible;
}

// A child's rectangle is kept in its parent's client area; the client area is taken to start at
// the parent's corner, since frames belong to the backend.
bool GetWindowRect(HWND window, TRect* rect) {
    if (!IsLiveWindow(window) || rect == nullptr) {
        return false;
    }
    TRect screen = window->Rect;
    for (HWND parent = window->Parent; parent != nullptr; parent = parent->Parent) {
        screen.left += parent->Rect.left;
        screen.right += parent->Rect.left;
        screen.top += parent->Rect.top;
        screen.bottom += parent->Rect.top;
    }
    *rect = screen;
    return true;
}

// There is no Z order to keep: every window is drawn on its own, so insertAfter is accepted and
// has no effect.
bool SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, unsigned flags) {
    if (!IsLiveWindow(window)) {
        return false;
    }
    TRect& rect = window->Rect;
    const int width = (flags & SWP_NOSIZE) != 0 ? rect.Width() : cx;
    const int height = (flags & SWP_NOSIZE) != 0 ? rect.Height() : cy;
    if ((flags & SWP_NOMOVE) == 0) {
        rect.left = x;
        rect.top = y;
    }
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    Backend().WindowMoved(window);
    return true;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return Backend().ScreenSize().cx;
    case SM_CYSCREEN:
        return Backend().ScreenSize().cy;
    default:
        return 0;
    }
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned style) {
    return Backend().ShowMessageBox(owner, text, caption, style, TBoxLook::System);
}

int BWCCMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned style) {
    return Backend().ShowMessageBox(owner, text, caption, style, TBoxLook::Bwcc);
}

bool GetOpenFileName(OPENFILENAME* request) {
    if (request == nullptr || request->lpstrFile == nullptr) {
        LastOpenFileError() = CDERR_DIALOGFAILURE;
        return false;
    }
    std::uint32_t error = 0;
    const bool chosen = Backend().AskOpenFileName(*request, &error);
    LastOpenFileError() = chosen ? 0 : error;
    return chosen;
}

std::uint32_t CommDlgExtendedError() {
    return LastOpenFileError();
}
