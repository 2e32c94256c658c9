// The run's boxes and its file request as the system's own modal dialogs: MessageBoxW, and the
// common dialog's GetOpenFileNameW.

#include "platform/win32/system_side.h"

#include <cderr.h>
#include <commdlg.h>

namespace win32native {

namespace {

// Room for the longest path the system takes (32767 characters and the zero).
constexpr DWORD PathRoom = 32768;

} // namespace

int ShowNativeBox(TNativeHandle owner, const std::string& text, const std::string& caption,
                  unsigned systemStyle) {
    const std::wstring wideText = ShownUtf16(text);
    const std::wstring wideCaption = ShownUtf16(caption);
    return MessageBoxW(static_cast<HWND>(owner), wideText.c_str(), wideCaption.c_str(),
                       systemStyle);
}

bool AskNativeOpenFile(TNativeOpenRequest& request, std::uint32_t* failure) {
    std::wstring file = ShownUtf16(request.File);
    file.resize(PathRoom, L'\0');
    const std::wstring directory = ShownUtf16(request.InitialDir);
    const std::wstring title = ShownUtf16(request.Title);
    OPENFILENAMEW params{};
    params.lStructSize = sizeof params;
    params.hwndOwner = static_cast<HWND>(request.Owner);
    params.lpstrFilter = request.Filter.size() > 2 ? request.Filter.c_str() : nullptr;
    params.nFilterIndex = request.FilterIndex;
    params.lpstrFile = file.data();
    params.nMaxFile = PathRoom;
    params.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    params.lpstrTitle = title.empty() ? nullptr : title.c_str();
    params.Flags = request.Flags;
    if (GetOpenFileNameW(&params) == FALSE) {
        *failure = CommDlgExtendedError();
        return false;
    }
    file.resize(wcsnlen(file.c_str(), PathRoom));
    // A name with a lone surrogate has no UTF-8: the dialog then failed on an invalid name,
    // rather than hand over another one.
    const std::optional<std::string> chosen = Utf8Of(file, TInvalidText::Refuse);
    if (!chosen) {
        *failure = FNERR_INVALIDFILENAME;
        return false;
    }
    *failure = 0;
    request.File = *chosen;
    return true;
}

} // namespace win32native
