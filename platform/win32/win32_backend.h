#pragma once
// The Windows desktop backend of the window system: every record becomes a real window of the
// system, with the record's class, text, style, id and rectangle. Made without showing
// <windows.h> to its callers.

#include "platform/backend.h"

#include <chrono>
#include <functional>
#include <map>

class TWin32Backend : public TBackend {
public:
    TWin32Backend();
    ~TWin32Backend() override;
    TWin32Backend(const TWin32Backend&) = delete;
    TWin32Backend& operator=(const TWin32Backend&) = delete;

    TSize ScreenSize() override;
    TSize DialogBaseUnits(int pointSize, std::string_view face) override;
    TSize FrameSize(std::uint32_t style) override;
    int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned style,
                       TBoxLook look) override;
    bool AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) override;

    void WindowCreated(HWND window) override;
    void WindowDestroying(HWND window) override;
    void WindowShown(HWND window, bool visible) override;
    void WindowMoved(HWND window) override;
    void WindowTextChanged(HWND window) override;
    void WindowInvalidated(HWND window, bool erase) override;
    void WindowUpdateNow(HWND window) override;

    int RunMessageLoop(const std::function<void()>& idle) override;

    // What closing the main window or the session's end asks for: the run is to stop at its
    // next safe point. The window stays until the run lets it go.

    // The system's window (an HWND of <windows.h>) that shows a record; nullptr for none.
    static void* NativeWindowOf(HWND window);
    // Paints every window whose look changed, now, whatever the time since the last painting.
    void FlushPainting();
    // While no message loop runs, changes are painted at most this often.

private:
    void MakeTopLevel(HWND window);
    void MakeChild(HWND window);
    void MarkDirty(HWND window, bool text);
    void ForgetNatives(HWND window);
    void PaintShownWindows();

    // Controls whose look changed since the last painting, and the system windows that show
    // them. Their texts reach the system windows only then: every call to the system costs,
    // and a job changes a text once per item.
    struct TDirty {
        HWND Record = nullptr;
        bool Text = false;
    };
    std::map<void*, TDirty> Dirty;
};
