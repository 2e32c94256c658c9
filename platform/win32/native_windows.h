#pragma once
// Between the two halves of the Win32 backend: the record side, which knows the window records
// (platform/*.h), and the system side, which knows <windows.h>. Neither includes the other's
// headers: the window library declares names that the system declares too (HWND, MessageBox,
// RGB, OPENFILENAME, ...), and the system's macros rename functions (SendMessage becomes
// SendMessageW). So only plain data crosses here: texts as UTF-8, handles as void*, colours as
// 0x00BBGGRR, styles as the window system's own bits. No name here is one of the system's. Texts
// become UTF-16 through the system seam's conversion, which either side may take.

#include "system/win32_utf16.h"

#include "platform/paint_steps.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win32native {

// The face of a dialog, the colour its controls sit on, the same on both sides.
inline constexpr std::uint32_t DialogFaceColor = PaintColors::DialogFace;

using TNativeHandle = void*; // the system's HWND
using TRecordKey = void*;    // the record that a system window shows

using TNativeRect = TPaintRect;
using TNativeSize = TPaintSize;

// The steps of painting a control, in its client area's pixels (platform/paint_steps.h).
using TPaintStep = ::TPaintStep;
using TPaintSteps = ::TPaintSteps;

// What the system side asks of the record side.
struct TNativeHooks {
    // How the control of a record looks in a client area of this size.
    std::function<TPaintSteps(TRecordKey record, TNativeSize client)> Paint;
    // A message of the program's own range that somebody sent to the system window: the record's
    // control answers it.
    std::function<std::int32_t(TRecordKey record, unsigned message, std::uintptr_t wParam,
                               std::intptr_t lParam)>
        Forward;
    // The user closed the main window, or the session ends.
    std::function<void()> StopRequest;
};
void SetNativeHooks(TNativeHooks hooks);
// Loads the common controls of the manifest's version, once, before the first window.
void StartNativeDesktop();

// A program window class as its description gives it.
struct TNativeClass {
    std::string Name;
    unsigned Style = 0;
    int IconId = 0; // an icon resource of the program; 0 for the system's application icon
    std::optional<std::uint32_t> Background;
};
// Registers the class with the system once; later calls with the same name do nothing.
bool RegisterNativeClass(const TNativeClass& description);
// Unregisters the program's classes that no window uses any more, with their brushes.
void ForgetNativeClasses();

enum class TNativeRole {
    MainWindow, // of a class registered with RegisterNativeClass
    Dialog,     // a dialog window made from a template
    Control     // a control inside a dialog or window
};

struct TNativeWindowParams {
    TNativeRole Role = TNativeRole::Control;
    std::string ClassName;
    std::string Text;
    std::uint32_t Style = 0;
    TNativeRect Rect; // screen pixels, frame included, for a top-level window; else the parent's
                      // client area
    int Id = 0;
    TNativeHandle Parent = nullptr;
    TNativeHandle Owner = nullptr;
    std::vector<std::uint8_t> CreateData;
    TRecordKey Record = nullptr;
    // A dialog's font; 0 points for the system's message font at its own size.
    int FontPointSize = 0;
    std::string FontFace;
    // Whether the record side paints the control (through TNativeHooks::Paint), even where the
    // class is one of the system's.
    bool PaintedByRecord = false;
};
// nullptr when the system refuses the window.
TNativeHandle MakeNativeWindow(const TNativeWindowParams& params);
void DestroyNativeWindow(TNativeHandle window);
void ShowNativeWindow(TNativeHandle window, bool visible, bool activate);
void PlaceNativeWindow(TNativeHandle window, const TNativeRect& rect, bool topLevel);
void SetNativeText(TNativeHandle window, const std::string& text);
// Paints the windows now (all of each where invalidate says so, else whatever of them waits to
// be painted), although no message loop runs, and lets the display show it. Messages other than
// painting and closing stay queued.
void PaintNativeNow(const std::vector<TNativeHandle>& windows, bool invalidate);

TNativeSize NativeScreenSize();
// The average width of the letters and the height of the dialog font.
TNativeSize NativeDialogBaseUnits(int pointSize, const std::string& face);
// What the frame and caption of a top-level window of this style add around its client area.
TNativeSize NativeFrameSize(std::uint32_t style);

// Modal boxes and the open-file dialog, owned by a system window (or none).
int ShowNativeBox(TNativeHandle owner, const std::string& text, const std::string& caption,
                  unsigned systemStyle);

struct TNativeOpenRequest {
    TNativeHandle Owner = nullptr;
    std::wstring Filter; // pairs of texts, each ended by a zero, the list by one more
    std::uint32_t FilterIndex = 0;
    std::string File; // in: the name to start with; out: the chosen full path
    std::string InitialDir;
    std::string Title;
    std::uint32_t Flags = 0;
};
// True with the chosen path in request.File; false with *failure 0 for a cancelled dialog, or
// the dialog's extended error.
bool AskNativeOpenFile(TNativeOpenRequest& request, std::uint32_t* failure);

// The system's loop: dispatches what arrives, calls idle whenever nothing waits, and ends as soon
// as takeQuit answers true, with the status it gives.
int RunNativeLoop(const std::function<void()>& idle, const std::function<bool(int*)>& takeQuit);

} // namespace win32native
