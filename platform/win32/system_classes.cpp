// The program's window classes, registered with the system: a main window's as its record's
// class description gives it, and the classes of the custom-control libraries' dialogs and
// controls ("BorDlg", "BorShade", "dewMeterControl", ...) the first time a window of them is
// made. All of them have the one window procedure of system_window_proc.

#include "platform/win32/system_side.h"

#include <commctrl.h>

#include <set>

namespace win32native {

namespace {

std::set<std::wstring>& OwnClasses() {
    static std::set<std::wstring> names;
    return names;
}

} // namespace

HINSTANCE ProgramInstance() {
    return GetModuleHandleW(nullptr);
}

bool IsSystemClass(const std::wstring& name) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(nullptr, name.c_str(), &info) != FALSE;
}

bool IsProgramClass(const std::wstring& name) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(ProgramInstance(), name.c_str(), &info) != FALSE;
}

bool EnsureOwnClass(const std::wstring& name, TNativeRole role) {
    if (OwnClasses().count(name) != 0 || IsProgramClass(name)) {
        return true;
    }
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.style = CS_DBLCLKS;
    description.lpfnWndProc = NativeWindowProc;
    description.hInstance = ProgramInstance();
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

void StartNativeDesktop() {
    static const bool started = [] {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_STANDARD_CLASSES;
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    static_cast<void>(started);
}

bool RegisterNativeClass(const TNativeClass& description) {
    const std::wstring name = ShownUtf16(description.Name);
    if (OwnClasses().count(name) != 0) {
        return true;
    }
    WNDCLASSEXW system{};
    system.cbSize = sizeof system;
    system.style = description.Style;
    system.lpfnWndProc = NativeWindowProc;
    system.hInstance = ProgramInstance();
    system.hIcon = description.IconId != 0
                       ? LoadIconW(ProgramInstance(), MAKEINTRESOURCEW(description.IconId))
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
        const bool known = GetClassInfoExW(ProgramInstance(), name->c_str(), &description) != FALSE;
        if (!UnregisterClassW(name->c_str(), ProgramInstance())) {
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

} // namespace win32native
