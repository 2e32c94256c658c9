#pragma once
// What a window system backend (the terminal, the desktop, a test's script) provides. The
// backend-neutral window system calls it to ask the user something and tells it whenever a
// window appears, changes or goes, so that the backend can show it.

#include "platform/win_types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

struct OPENFILENAME;

// Which library's box the program asked for; both behave alike, only their look differs.
enum class TBoxLook { System, Bwcc };

class TBackend {
public:
    virtual ~TBackend() = default;

    virtual TSize ScreenSize() = 0;
    // Average character width and height of a font, the base of the dialog units.
    virtual TSize DialogBaseUnits(int pointSize, std::string_view face) = 0;
    // Size that a top-level window's frame and caption add around its client area.
    virtual TSize FrameSize(std::uint32_t style) = 0;

    // Modal: returns when the user has closed the box, with the button pressed (IDOK, IDCANCEL).
    virtual int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption,
                               unsigned style, TBoxLook look) = 0;
    // Modal: true with the chosen full path in *request.lpstrFile; false with *extendedError
    // set to 0 when the user cancelled, or to the failure's code.
    virtual bool AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) = 0;

    // Notices of the window system. A new window arrives after its children exist; a window
    // that is going is told while its children still exist, then each child is told and goes.
    virtual void WindowCreated(HWND) {}
    virtual void WindowDestroying(HWND) {}
    virtual void WindowShown(HWND, bool /*visible*/) {}
    virtual void WindowMoved(HWND) {}
    virtual void WindowTextChanged(HWND) {}
    // The window's look changed (a control's state) and wants painting.
    virtual void WindowInvalidated(HWND, bool /*erase*/) {}
    // Whatever of the window still waits to be painted is painted now (UpdateWindow).
    virtual void WindowUpdateNow(HWND) {}
    // A remark on the work behind a dialog that the dialog itself does not show ("Saving
    // GLXFER.IIF"); an empty one takes it back. A backend may show it, or not.
    virtual void WindowNote(HWND, std::string_view /*note*/) {}

    // The message loop: handles what arrives and calls idle whenever nothing is waiting, until
    // the quit message; returns its status. A backend without messages of its own (the
    // default) only calls idle, again and again, until idle posts the quit message.
    virtual int RunMessageLoop(const std::function<void()>& idle);
    // The quit message: the running loop ends with the status once the current work returns;
    // with no loop running, the next loop ends at once.
    virtual void PostQuit(int status);

    // What the backend calls when the user closes the main window or the desktop session ends:
    // the run is to stop at its next safe point. The window stays until the run lets it go.
    void OnStopRequest(std::function<void()> request) { StopRequest = std::move(request); }

protected:
    void RequestStop() const {
        if (StopRequest) {
            StopRequest();
        }
    }
    // Takes a quit message that is waiting: true with its status in *status.
    bool TakeQuit(int* status);
    // While work runs no message loop paints, so a desktop backend paints changed windows
    // itself: at most every PaintInterval, so that a progress dialog updated for every record
    // costs the work little, and always before a box comes up or a window goes.
    static constexpr std::chrono::milliseconds PaintInterval{50};
    bool PaintingDue() const {
        return std::chrono::steady_clock::now() - LastPainting >= PaintInterval;
    }
    void NotePainting() { LastPainting = std::chrono::steady_clock::now(); }

private:
    std::function<void()> StopRequest;
    std::chrono::steady_clock::time_point LastPainting{};
    bool QuitWaiting = false;
    int QuitStatus = 0;
};

// The backend in use. The window system starts with a backend that has no user at all: it
// answers every box with IDOK and every file request with "cancelled".
TBackend& Backend();
// Installs a backend (not owned); nullptr returns to the default one. Returns the previous one.
TBackend* SetBackend(TBackend* backend);
