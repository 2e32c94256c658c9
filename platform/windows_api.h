#pragma once
// The window-system calls that the program makes, in the shape the program was written for.
// They act on the backend-neutral window records and tell the backend what changed.

#include "platform/win_types.h"

#include <cstdint>
#include <optional>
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
// Paints at once what of the window waits to be painted.
bool UpdateWindow(HWND window);
// Not of the Windows API: passes the backend a remark on the work behind a window (see
// TBackend::WindowNote).
bool SetWindowNote(HWND window, std::string_view note);
struct TProgressView; // platform/window_record.h
// Not of the Windows API: a progress dialog tells what it shows as data, before it sets the
// texts that show it, so that a backend need not read its meaning back from them.
bool SetWindowProgress(HWND window, const TProgressView& view);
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

// --- Brushes, icons and cursors -------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF color);
// Deletes a brush made by CreateSolidBrush; false for one that is not live.
bool DeleteObject(HBRUSH brush);
// The colour of a live brush; none for a deleted or unknown one.
std::optional<COLORREF> BrushColor(HBRUSH brush);
int LiveBrushCount();

// An icon resource: one image, its pixels row by row from the top.
struct TIconResource {
    int Id = 0;
    int Width = 0;
    int Height = 0;
    int Colors = 0; // the size of the palette the picture was drawn with
    std::vector<COLORREF> Pixels;
};
// Registers (or replaces) the program's icon resource with this id.
void RegisterIconResource(TIconResource icon);
// The program's icon resource with this id; nullptr when there is none (the system's own icons,
// IDI_APPLICATION among them, have no picture here).
HICON LoadIcon(HINSTANCE instance, int id);
HCURSOR LoadCursor(HINSTANCE instance, int id);

// --- Window classes ------------------------------------------------------------------------

// Registers a window class from its description; its windows get the plain window procedure.
// False without a name.
bool RegisterClass(const WNDCLASS& description);
// Forgets a class's description (the program's classes go when the program ends).
bool UnregisterClass(std::string_view className);
// The description the class was registered with; false when RegisterClass does not know it.
bool GetClassInfo(std::string_view className, WNDCLASS* description);
// Whether a window of the class needs its class described and registered first: a class that
// neither RegisterClass nor the built-in control classes know.
bool ClassNeedsDescription(std::string_view className);

// --- The message loop ----------------------------------------------------------------------

// Asks the running message loop to end with this status, once the current message is handled.
void PostQuitMessage(int status);
