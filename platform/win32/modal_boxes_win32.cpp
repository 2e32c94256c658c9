// The run's boxes and its file request as the system's own dialogs, owned by the owner record's
// window. The work's last state is painted first, so the dialog behind a box shows how far it
// got. The custom-control library's box looks like the system's here: the system's box is the
// look of today's desktop.

#include "platform/win32/native_windows.h"
#include "platform/win32/request_conversion.h"
#include "platform/win32/win32_backend.h"
#include "platform/windows_api.h"

int TWin32Backend::ShowMessageBox(HWND owner, std::string_view text, std::string_view caption,
                                  unsigned style, TBoxLook) {
    FlushPainting();
    const int answer =
        win32native::ShowNativeBox(NativeWindowOf(owner), std::string(text), std::string(caption),
                                   win32native::SystemBoxStyle(style));
    // The system answers with the window system's own numbers (IDOK 1, IDCANCEL 2, ...); a box
    // that could not be shown (0) counts as read.
    return answer != 0 ? answer : IDOK;
}

bool TWin32Backend::AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) {
    FlushPainting();
    win32native::TNativeOpenRequest native;
    native.Owner = NativeWindowOf(request.hwndOwner);
    native.Filter = win32native::SystemFilterList(request.lpstrFilter);
    native.FilterIndex = request.nFilterIndex;
    native.File = request.lpstrFile != nullptr ? *request.lpstrFile : std::string();
    native.InitialDir = request.lpstrInitialDir;
    native.Title = request.lpstrTitle;
    // The request's flags are the system's own bits; its default extension "*" would have the
    // dialog add ".*" to a name typed without one, so none is given.
    native.Flags = request.Flags;
    std::uint32_t failure = 0;
    const bool chosen = win32native::AskNativeOpenFile(native, &failure);
    *extendedError = chosen ? 0 : failure;
    if (chosen && request.lpstrFile != nullptr) {
        *request.lpstrFile = native.File;
    }
    return chosen;
}
