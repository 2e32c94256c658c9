// The system's windows that show the records: one real window per record with the record's
// class, text, style, id and rectangle, made, shown, placed and retitled as the record is.
// Controls that the record side paints get their look from its steps; the system's own classes
// among them ("Static") are subclassed for painting alone, so that their class, style and text
// stay what the record says.

#include "platform/win32/system_side.h"

namespace win32native {

namespace {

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

DWORD ExtendedStyleOf(const TNativeWindowParams& params) {
    return params.Role == TNativeRole::Dialog ? ModalFrameStyle(params.Style) : 0;
}

} // namespace

TNativeHandle MakeNativeWindow(const TNativeWindowParams& params) {
    const std::wstring className = ShownUtf16(params.ClassName);
    const bool systemClass = params.Role == TNativeRole::Control && IsSystemClass(className) &&
                             !IsProgramClass(className);
    if (params.Role != TNativeRole::MainWindow && !systemClass &&
        !EnsureOwnClass(className, params.Role)) {
        return nullptr;
    }
    TWindowData data;
    data.Record = params.Record;
    data.Role = params.Role;
    data.PaintedByRecord = params.PaintedByRecord;
    if (params.Role == TNativeRole::Dialog) {
        data.Font = DialogFont(params.FontPointSize, params.FontFace);
    }
    const std::wstring text = ShownUtf16(params.Text);
    std::vector<std::uint8_t> block = CreationBlock(params.CreateData);
    HWND parent =
        static_cast<HWND>(params.Role == TNativeRole::Control ? params.Parent : params.Owner);
    const HMENU id = params.Role == TNativeRole::Control
                         ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(params.Id))
                         : nullptr;
    ExpectWindow(systemClass ? nullptr : &data);
    HWND window = CreateWindowExW(
        ExtendedStyleOf(params), className.c_str(), text.c_str(), params.Style, params.Rect.Left,
        params.Rect.Top, params.Rect.Right - params.Rect.Left, params.Rect.Bottom - params.Rect.Top,
        parent, id, ProgramInstance(), block.empty() ? nullptr : block.data());
    ExpectWindow(nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    if (systemClass) {
        TWindowData& bound = BindWindow(window, data);
        if (params.PaintedByRecord) {
            bound.Original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NativeWindowProc)));
        }
    }
    if (params.Role == TNativeRole::Control) {
        // The dialog's font, as the dialog manager gives it to every control.
        HWND root = GetAncestor(window, GA_ROOT);
        const TWindowData* dialog = FindWindowData(root);
        if (dialog != nullptr && dialog->Font != nullptr) {
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(dialog->Font), FALSE);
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
    SetWindowTextW(static_cast<HWND>(window), ShownUtf16(text).c_str());
}

} // namespace win32native
