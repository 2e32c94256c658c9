// The system's message loop, and painting while no loop runs: a job works inside the idle call,
// so what its dialog shows is painted here, when the record side asks.

#include "platform/win32/system_side.h"

namespace win32native {

namespace {

// Paint messages that keep coming back (a window that never validates) stop the pump here.
constexpr int MostPaintMessages = 256;

void DispatchWaiting(UINT message) {
    MSG msg;
    for (int i = 0; i < MostPaintMessages &&
                    PeekMessageW(&msg, nullptr, message, message, PM_REMOVE | PM_NOYIELD);
         ++i) {
        DispatchMessageW(&msg);
    }
}

// A press on a window's close button, or the desktop's request to close it (a window manager's
// close, which arrives as the system command), is handled now: the run is then asked to stop.
// The same with any other button or command waits for a loop.
void DispatchCloseRequests() {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE | PM_NOYIELD) &&
        msg.wParam == HTCLOSE && IsOwnWindow(msg.hwnd)) {
        PeekMessageW(&msg, msg.hwnd, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE | PM_NOYIELD);
        DispatchMessageW(&msg);
    }
    if (PeekMessageW(&msg, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE | PM_NOYIELD) &&
        (msg.wParam & 0xFFF0) == SC_CLOSE && IsOwnWindow(msg.hwnd)) {
        PeekMessageW(&msg, msg.hwnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE | PM_NOYIELD);
        DispatchMessageW(&msg);
    }
    DispatchWaiting(WM_CLOSE);
}

} // namespace

void PaintNativeNow(const std::vector<TNativeHandle>& windows, bool invalidate) {
    const UINT flags =
        invalidate ? RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW : RDW_UPDATENOW | RDW_ALLCHILDREN;
    for (TNativeHandle window : windows) {
        RedrawWindow(static_cast<HWND>(window), nullptr, nullptr, flags);
    }
    // What the display exposed meanwhile, and closing a window. Any other message, input above
    // all, waits for a loop; messages sent to the program, the session's end among them, are
    // taken by the peeking itself.
    DispatchWaiting(WM_PAINT);
    DispatchCloseRequests();
    GdiFlush();
}

int RunNativeLoop(const std::function<void()>& idle, const std::function<bool(int*)>& takeQuit) {
    int status = 0;
    MSG msg;
    while (!takeQuit(&status)) {
        bool quit = false;
        while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                return static_cast<int>(msg.wParam);
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            quit = takeQuit(&status);
        }
        if (quit) {
            return status;
        }
        // Nothing waits: everything that making, showing and painting the windows caused has
        // been handled.
        idle();
        if (takeQuit(&status)) {
            return status;
        }
        WaitMessage();
    }
    return status;
}

} // namespace win32native
