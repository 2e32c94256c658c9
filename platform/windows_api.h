#pragma once
// The window-system calls that the program makes, in the shape the program was written for.
// They act on the backend-neutral window records and tell the backend what changed.

#include "platform/win_types.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// --- Windows -------------------------------------------------------------------------------

struct TWindowCreation {
    std::string ClassName;
    std::string Text;
    std::uint32_t Style = 0;
    TRect Rect; // pixels
    int Id = 0;
    HWND Parent = nullptr; // for a child control
    HWND Owner = nullptr;  // for a top-level window
    std::span<const std::uint8_t> CreateData;
};
// Makes a window of a registered class; nullptr when the class is unknown.
HWND CreateWindowRecord(const TWindowCreation& creation);
bool IsWindow(HWND window);
// Destroys the windows it owns, then the window and its children. The backend is told before
// each goes, the window before its children; the records go children first.
bool DestroyWindow(HWND window);
// The live windows without a parent (main windows, dialogs), in creation order.
std::vector<HWND> GetTopLevelWindows();

bool SetWindowText(HWND window, std::string_view text);
std::string GetWindowText(HWND window);
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// rect == nullptr invalidates the whole window.
bool InvalidateRect(HWND window, const TRect* rect, bool erase);
bool ShowWindow(HWND window, int command);
bool GetWindowRect(HWND window, TRect* rect);
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags);
int GetSystemMetrics(int index);

// --- Dialogs -------------------------------------------------------------------------------

// Makes a modeless dialog and its controls from the dialog template registered under the name,
// converting the template's dialog units to pixels with the dialog font's base units. The
// dialog is hidden unless the template says WS_VISIBLE. nullptr when the template is unknown,
// malformed, or names a class that is not registered.
HWND CreateDialogFromTemplate(std::string_view templateName, HWND owner);

// --- Message boxes -------------------------------------------------------------------------

int MessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned style);
// The custom-control library's box; behaves as MessageBox in its own look.
int BWCCMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned style);

// --- Open-file request ---------------------------------------------------------------------

struct OPENFILENAME {
    HWND hwndOwner = nullptr;
    // Pairs of description and pattern, each text followed by a zero byte, the whole list by one
    // more zero byte.
    std::string lpstrFilter;
    std::uint32_t nFilterIndex = 0;
    // In: the name to start with; out: the chosen full path. Paths have no length limit.
    std::string* lpstrFile = nullptr;
    std::string lpstrInitialDir; // empty: the dialog starts in the current directory
    std::string lpstrTitle;
    std::uint32_t Flags = 0;
    std::string lpstrDefExt;
};
bool GetOpenFileName(OPENFILENAME* request);
// 0 when the last request was cancelled (or succeeded), else the failure's code.
std::uint32_t CommDlgExtendedError();
