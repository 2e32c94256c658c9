#pragma once
// A window as the backend-neutral window system keeps it. Backends only look at records and are
// told when one changes; everything a program can observe (texts, ids, classes, geometry, a
// control's state) lives here, so every backend shows the same thing.

#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What a window class does with the messages sent to its windows. One object per window.
class TWindowProc {
public:
    virtual ~TWindowProc() = default;
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// What a progress dialog shows, as data, for a backend that shows it its own way (a terminal's
// live line): the status line, and the counter as its label and its figure ("50% complete",
// "  1234"), which the dialog shows one behind the other.
struct TProgressView {
    std::string Status;
    std::string CounterLabel;
    std::string CounterFigure;
};

struct TWindowRecord {
    std::string ClassName;
    int Id = 0;
    std::uint32_t Style = 0;
    std::string Text;
    TRect Rect; // screen coordinates for a top-level window, the parent's client area for a child
    HWND Owner = nullptr;       // the owning window of a top-level window
    HWND Parent = nullptr;      // the parent of a child control
    std::vector<HWND> Children; // in creation (tab and drawing) order
    bool Visible = false;
    bool IsDialog = false; // made from a dialog template
    int FontPointSize = 0; // the dialog font, when the template names one
    std::string FontFace;
    std::vector<std::uint8_t> CreateData; // the bytes handed to the window at creation
    std::unique_ptr<TWindowProc> Proc;
    void* BackendData = nullptr;           // the backend's view of this window, if it keeps one
    std::optional<TProgressView> Progress; // a progress dialog's state (SetWindowProgress)
};

// Backends and tests read a control's state through the class that keeps it.
template <class TProc> TProc* ProcOf(HWND window) {
    return window ? dynamic_cast<TProc*>(window->Proc.get()) : nullptr;
}
