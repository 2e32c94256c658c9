// Records become the system's windows: one real window per top-level record and per control,
// made, shown, moved, retitled and destroyed as the record is. Controls are painted from their
// records (control_paint); while a job works no message loop runs, so the changes are painted
// here, at most every PaintInterval, and always before a box comes up or a window goes.

#include "platform/win32/win32_backend.h"

#include "platform/application.h"
#include "platform/control_paint.h"
#include "platform/win32/native_windows.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"

#include <algorithm>
#include <vector>

namespace {

using win32native::TNativeRect;
using win32native::TNativeRole;
using win32native::TNativeWindowParams;

void* NativeOf(HWND window) {
    return window != nullptr ? window->BackendData : nullptr;
}

TNativeRect NativeRectOf(const TRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

HWND RootOf(HWND window) {
    while (window->Parent != nullptr) {
        window = window->Parent;
    }
    return window;
}

// The colour behind a control: a dialog's face, or the background of the window it sits on.
COLORREF FaceBehind(HWND control) {
    const HWND root = RootOf(control);
    WNDCLASS description;
    if (!root->IsDialog && GetClassInfo(root->ClassName, &description)) {
        if (const auto color = BrushColor(description.hbrBackground)) {
            return *color;
        }
    }
    return PaintColors::DialogFace;
}

win32native::TPaintSteps StepsOf(void* record, win32native::TNativeSize client) {
    const HWND control = static_cast<HWND>(record);
    if (!IsWindow(control)) {
        return {};
    }
    return ControlPaintSteps(control, client, FaceBehind(control));
}

std::int32_t ForwardToRecord(void* record, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
    // The window system's parameters are 16 and 32 bits wide, as its controls read them.
    return SendMessage(static_cast<HWND>(record), static_cast<UINT>(message),
                       static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

// The class of a top-level window of the program, as the record's class description gives it.
bool RegisterClassOf(HWND window) {
    win32native::TNativeClass native;
    native.Name = window->ClassName;
    WNDCLASS description;
    if (GetClassInfo(window->ClassName, &description)) {
        native.Style = description.style;
        native.IconId = description.hIcon != nullptr ? description.hIcon->Id : 0;
        native.Background = BrushColor(description.hbrBackground);
    } else {
        native.Style = CS_HREDRAW | CS_VREDRAW;
    }
    return win32native::RegisterNativeClass(native);
}

} // namespace

TWin32Backend::TWin32Backend() {
    win32native::StartNativeDesktop();
    win32native::SetNativeHooks({StepsOf, ForwardToRecord, [this] { RequestStop(); }});
}

TWin32Backend::~TWin32Backend() {
    for (HWND window : GetTopLevelWindows()) {
        if (void* native = NativeOf(window)) {
            ForgetNatives(window);
            win32native::DestroyNativeWindow(native);
        }
    }
    win32native::SetNativeHooks({});
    win32native::ForgetNativeClasses();
}

void* TWin32Backend::NativeWindowOf(HWND window) {
    return IsWindow(window) ? NativeOf(window) : nullptr;
}

TSize TWin32Backend::ScreenSize() {
    const auto size = win32native::NativeScreenSize();
    return {size.Width, size.Height};
}

TSize TWin32Backend::DialogBaseUnits(int pointSize, std::string_view face) {
    const auto units = win32native::NativeDialogBaseUnits(pointSize, std::string(face));
    return {units.Width, units.Height};
}

TSize TWin32Backend::FrameSize(std::uint32_t style) {
    if ((style & WS_CAPTION) == 0 && (style & DS_MODALFRAME) == 0) {
        return {0, 0};
    }
    const auto frame = win32native::NativeFrameSize(style);
    return {frame.Width, frame.Height};
}

void TWin32Backend::WindowCreated(HWND window) {
    if (window->Parent == nullptr) {
        MakeTopLevel(window);
    } else if (NativeOf(window->Parent) != nullptr) {
        MakeChild(window);
    }
}

void TWin32Backend::MakeTopLevel(HWND window) {
    TNativeWindowParams params;
    params.Role = window->IsDialog ? TNativeRole::Dialog : TNativeRole::MainWindow;
    if (params.Role == TNativeRole::MainWindow && !RegisterClassOf(window)) {
        return;
    }
    params.ClassName = window->ClassName;
    params.Text = window->Text;
    params.Style = window->Style;
    params.Rect = NativeRectOf(window->Rect);
    params.Owner = NativeOf(window->Owner);
    params.Record = window;
    params.FontPointSize = window->FontPointSize;
    params.FontFace = window->FontFace;
    window->BackendData = win32native::MakeNativeWindow(params);
    if (window->BackendData == nullptr) {
        return;
    }
    for (HWND child : window->Children) {
        MakeChild(child);
    }
}

void TWin32Backend::MakeChild(HWND window) {
    if (NativeOf(window) != nullptr) {
        return;
    }
    TNativeWindowParams params;
    params.Role = TNativeRole::Control;
    params.ClassName = window->ClassName;
    params.Text = window->Text;
    params.Style = window->Style;
    params.Rect = NativeRectOf(window->Rect);
    params.Id = window->Id;
    params.Parent = NativeOf(window->Parent);
    params.CreateData = window->CreateData;
    params.Record = window;
    params.PaintedByRecord = PaintsControlClass(window->ClassName);
    window->BackendData = win32native::MakeNativeWindow(params);
    if (window->BackendData == nullptr) {
        return;
    }
    for (HWND child : window->Children) {
        MakeChild(child);
    }
}

// The window's system windows are gone, or about to be: the records no longer lead to them.
void TWin32Backend::ForgetNatives(HWND window) {
    Dirty.erase(NativeOf(window));
    window->BackendData = nullptr;
    for (HWND child : window->Children) {
        ForgetNatives(child);
    }
}

void TWin32Backend::WindowDestroying(HWND window) {
    void* native = NativeOf(window);
    if (native == nullptr) {
        return;
    }
    FlushPainting();
    ForgetNatives(window); // the system takes the children with the window
    win32native::DestroyNativeWindow(native);
    if (window->Parent == nullptr) {
        // What the window covered is painted again before the work goes on: nothing of it stays
        // behind on the screen.
        PaintShownWindows();
    }
}

void TWin32Backend::WindowShown(HWND window, bool visible) {
    void* native = NativeOf(window);
    if (native == nullptr) {
        return;
    }
    if (!visible) {
        FlushPainting();
    }
    const bool topLevel = window->Parent == nullptr;
    win32native::ShowNativeWindow(native, visible, topLevel && !window->IsDialog);
    if (topLevel) {
        // A window shown or hidden while work runs reaches the screen, painted, before the work
        // goes on.
        PaintShownWindows();
    }
}

void TWin32Backend::WindowMoved(HWND window) {
    if (void* native = NativeOf(window)) {
        win32native::PlaceNativeWindow(native, NativeRectOf(window->Rect),
                                       window->Parent == nullptr);
    }
}

void TWin32Backend::WindowTextChanged(HWND window) {
    void* native = NativeOf(window);
    if (native == nullptr) {
        return;
    }
    if (window->Parent == nullptr) {
        win32native::SetNativeText(native, window->Text);
        return;
    }
    MarkDirty(window, true);
}

void TWin32Backend::WindowInvalidated(HWND window, bool) {
    if (NativeOf(window) != nullptr) {
        MarkDirty(window, false);
    }
}

void TWin32Backend::WindowUpdateNow(HWND) {
    FlushPainting();
}

void TWin32Backend::MarkDirty(HWND window, bool text) {
    TDirty& dirty = Dirty[NativeOf(window)];
    dirty.Record = window;
    dirty.Text = dirty.Text || text;
    if (PaintingDue()) {
        FlushPainting();
    }
}

void TWin32Backend::FlushPainting() {
    if (Dirty.empty()) {
        return;
    }
    std::vector<void*> dirty;
    for (const auto& [native, change] : Dirty) {
        if (!IsWindow(change.Record) || NativeOf(change.Record) != native) {
            continue;
        }
        if (change.Text) {
            win32native::SetNativeText(native, change.Record->Text);
        }
        dirty.push_back(native);
    }
    Dirty.clear();
    win32native::PaintNativeNow(dirty, true);
    NotePainting();
}

void TWin32Backend::PaintShownWindows() {
    FlushPainting();
    std::vector<void*> shown;
    for (HWND window : GetTopLevelWindows()) {
        if (void* native = NativeOf(window)) {
            shown.push_back(native);
        }
    }
    win32native::PaintNativeNow(shown, false);
    NotePainting();
}

// A loop whose windows the system refused (no desktop to make them on) never calls idle: the
// run would ask a user who sees nothing. It ends as the window library ends without a main
// window.
int TWin32Backend::RunMessageLoop(const std::function<void()>& idle) {
    const std::vector<HWND> windows = GetTopLevelWindows();
    const bool shown = std::any_of(windows.begin(), windows.end(),
                                   [](HWND window) { return NativeOf(window) != nullptr; });
    if (!shown) {
        MessageBox(nullptr, "Cannot create the main window.", "Error", MB_ICONSTOP);
        return EM_INVALIDMAINWINDOW;
    }
    return win32native::RunNativeLoop(idle, [this](int* status) { return TakeQuit(status); });
}
