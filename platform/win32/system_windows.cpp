// The system's windows that show the records: the program's window classes registered with the
// system, one real window per record with the record's class, text, style, id and rectangle,
// and the window procedures. Controls that the record side paints get their look from its
// steps; the system's own classes among them ("Static") are subclassed for painting alone, so
// that their class, style and text stay what the record says.

#include "platform/win32/system_side.h"

#include <commctrl.h>

#include <map>
#include <set>

namespace win32native {

namespace {

constexpr COLORREF DialogFaceColor = RGB(192, 192, 192);
constexpr std::uint32_t DialogModalFrame = 0x80; // DS_MODALFRAME
// Messages of the program's own range (WM_USER up to 0x7FFF) go to the record's control.
constexpr UINT FirstProgramMessage = WM_USER;
constexpr UINT LastProgramMessage = 0x7FFF;

struct TWindowData {
    TRecordKey Record = nullptr;
    TNativeRole Role = TNativeRole::Control;
    bool PaintedByRecord = false;
    WNDPROC Original = nullptr; // a subclassed system control's own procedure
    HFONT Font = nullptr;
};

TNativeHooks& HookStore() {
    static TNativeHooks hooks;
    return hooks;
}

std::map<HWND, TWindowData>& WindowData() {
    static std::map<HWND, TWindowData> windows;
    return windows;
}

// The window that CreateWindowExW is making: its procedure binds it on its first message.
TWindowData* Pending = nullptr;

std::set<std::wstring>& OwnClasses() {
    static std::set<std::wstring> names;
    return names;
}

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

HINSTANCE Program() {
    return GetModuleHandleW(nullptr);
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

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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

bool IsSystemClass(const std::wstring& name) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(nullptr, name.c_str(), &info) != FALSE;
}

bool IsRegistered(const std::wstring& name) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(Program(), name.c_str(), &info) != FALSE;
}

// A dialog's or a control's class that the program brings (the custom controls' libraries'):
// registered the first time a window of it is made.
bool EnsureOwnClass(const std::wstring& name, TNativeRole role) {
    if (OwnClasses().count(name) != 0 || IsRegistered(name)) {
        return true;
    }
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.style = CS_DBLCLKS;
    description.lpfnWndProc = WindowProc;
    description.hInstance = Program();
    description.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    description.hbrBackground =
        role == TNativeRole::Dialog ? CreateSolidBrush(DialogFaceColor) : nullptr;
    description.lpszClassName = name.c_str();
    if (RegisterClassExW(&description) == 0) {
        return false;
    }
    OwnClasses().insert(name);
    return true;
}

// The creation data as the dialog manager hands it to a control: a word with the size of the
// block, that word included, then the bytes.
std::vector<std::uint8_t> CreationBlock(const std::vector<std::uint8_t>& data) {
    if (data.empty()) {
        return {};
    }
    const std::size_t size = data.size() + 2;
    std::vector<std::uint8_t> block{static_cast<std::uint8_t>(size & 0xFF),
                                    static_cast<std::uint8_t>((size >> 8) & 0xFF)};
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

DWORD ExtendedStyleOf(const TNativeWindowSpec& spec) {
    if (spec.Role == TNativeRole::Dialog && (spec.Style & DialogModalFrame) != 0) {
        return WS_EX_DLGMODALFRAME;
    }
    return 0;
}

} // namespace

void SetNativeHooks(TNativeHooks hooks) {
    HookStore() = std::move(hooks);
}

void StartNativeDesktop() {
    static const bool started = [] {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_STANDARD_CLASSES;
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    static_cast<void>(started);
}

const TNativeHooks& Hooks() {
    return HookStore();
}

bool IsOwnWindow(HWND window) {
    return WindowData().count(window) != 0;
}

bool RegisterNativeClass(const TNativeClass& description) {
    const std::wstring name = WideOfUtf8(description.Name);
    if (OwnClasses().count(name) != 0) {
        return true;
    }
    WNDCLASSEXW system{};
    system.cbSize = sizeof system;
    system.style = description.Style;
    system.lpfnWndProc = WindowProc;
    system.hInstance = Program();
    system.hIcon = description.IconId != 0
                       ? LoadIconW(Program(), MAKEINTRESOURCEW(description.IconId))
                       : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    system.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    system.hbrBackground = description.Background
                               ? CreateSolidBrush(*description.Background)
                               : reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    system.lpszClassName = name.c_str();
    if (RegisterClassExW(&system) == 0) {
        return false;
    }
    OwnClasses().insert(name);
    return true;
}

void ForgetNativeClasses() {
    for (auto name = OwnClasses().begin(); name != OwnClasses().end();) {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        const bool known = GetClassInfoExW(Program(), name->c_str(), &description) != FALSE;
        if (!UnregisterClassW(name->c_str(), Program())) {
            ++name; // a window of it is still there
            continue;
        }
        // A system colour index stands for a brush (COLOR_WINDOW + 1); only made ones go.
        const auto brush = reinterpret_cast<UINT_PTR>(description.hbrBackground);
        if (known && brush > COLOR_MENUHILIGHT + 1) {
            DeleteObject(description.hbrBackground);
        }
        name = OwnClasses().erase(name);
    }
}

TNativeHandle MakeNativeWindow(const TNativeWindowSpec& spec) {
    const std::wstring className = WideOfUtf8(spec.ClassName);
    const bool systemClass =
        spec.Role == TNativeRole::Control && IsSystemClass(className) && !IsRegistered(className);
    if (spec.Role != TNativeRole::MainWindow && !systemClass &&
        !EnsureOwnClass(className, spec.Role)) {
        return nullptr;
    }
    TWindowData data;
    data.Record = spec.Record;
    data.Role = spec.Role;
    data.PaintedByRecord = spec.PaintedByRecord;
    if (spec.Role == TNativeRole::Dialog) {
        data.Font = DialogFont(spec.FontPointSize, spec.FontFace);
    }
    const std::wstring text = WideOfUtf8(spec.Text);
    std::vector<std::uint8_t> block = CreationBlock(spec.CreateData);
    HWND parent = static_cast<HWND>(spec.Role == TNativeRole::Control ? spec.Parent : spec.Owner);
    const HMENU id = spec.Role == TNativeRole::Control
                         ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.Id))
                         : nullptr;
    Pending = systemClass ? nullptr : &data;
    HWND window = CreateWindowExW(
        ExtendedStyleOf(spec), className.c_str(), text.c_str(), spec.Style, spec.Rect.Left,
        spec.Rect.Top, spec.Rect.Right - spec.Rect.Left, spec.Rect.Bottom - spec.Rect.Top, parent,
        id, Program(), block.empty() ? nullptr : block.data());
    Pending = nullptr;
    if (window == nullptr) {
        return nullptr;
    }
    if (systemClass) {
        TWindowData& bound = WindowData()[window] = data;
        if (spec.PaintedByRecord) {
            bound.Original = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc)));
        }
    }
    if (spec.Role == TNativeRole::Control) {
        // The dialog's font, as the dialog manager gives it to every control.
        HWND root = GetAncestor(window, GA_ROOT);
        const auto dialog = WindowData().find(root);
        if (dialog != WindowData().end() && dialog->second.Font != nullptr) {
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(dialog->second.Font), FALSE);
        }
    }
    return window;
}

void DestroyNativeWindow(TNativeHandle window) {
    DestroyWindow(static_cast<HWND>(window));
}

void ShowNativeWindow(TNativeHandle window, bool visible, bool activate) {
    HWND shown = static_cast<HWND>(window);
    if (!visible) {
        ShowWindow(shown, SW_HIDE);
        return;
    }
    ShowWindow(shown, activate ? SW_SHOWNORMAL : SW_SHOW);
    UpdateWindow(shown);
}

void PlaceNativeWindow(TNativeHandle window, const TNativeRect& rect, bool topLevel) {
    const UINT flags = SWP_NOACTIVATE | (topLevel ? 0u : static_cast<UINT>(SWP_NOZORDER));
    SetWindowPos(static_cast<HWND>(window), topLevel ? HWND_TOP : nullptr, rect.Left, rect.Top,
                 rect.Right - rect.Left, rect.Bottom - rect.Top, flags);
}

void SetNativeText(TNativeHandle window, const std::string& text) {
    SetWindowTextW(static_cast<HWND>(window), WideOfUtf8(text).c_str());
}

} // namespace win32native
