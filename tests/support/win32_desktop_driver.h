#pragma once
// Drives the Windows desktop program from outside, as a user at the screen would: starts it in a
// folder of the test's, waits for its windows by class and caption, reads what they show, presses
// their buttons or types at the keyboard, and takes pictures of the screen. Every wait has a
// deadline; one that runs out says what it waited for and which windows were there instead.
//
//   TDesktopProgram program(FERROX_WIN32_DESKTOP_BINARY, {}, dir.Path());
//   HWND about = program.Await({.Caption = "About"});
//   ASSERT_TRUE(about) << program.Failure();
//   PressButton(about, IDOK);

#include "system/win32_utf16.h"
#include "tests/support/child_process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Long enough for a loaded machine under Wine; a wait ends as soon as its window is there.
inline constexpr std::chrono::milliseconds Patience{30000};

// What a window shows, read from outside its program.
struct TWindowView {
    HWND Handle = nullptr;
    std::string Class;
    std::string Text;
    int Id = 0;
    bool Visible = false;
    RECT Screen{}; // its rectangle on the screen, frame included
};

std::string ClassOf(HWND window);
// The text that the system keeps for the window; it answers while the program works.
std::string TextOf(HWND window);
// The text that the control itself gives (WM_GETTEXT): an edit control's typed text, which the
// system does not keep. Asked only of a program that handles messages.
std::string AskedText(HWND window);
TWindowView ViewOf(HWND window);
// The window's own children (not theirs), in their Z order, which is the template's order.
std::vector<TWindowView> ChildrenOf(HWND window);
// A child's rectangle in its parent's client area.
RECT ClientRectOf(HWND child);
// A rectangle in the dialog units of a template with this font, in pixels as the system's own
// dialog manager makes them.
RECT DialogUnitsToPixels(RECT units, WORD pointSize, std::wstring_view face);
// A message box's text: the longest text among its static controls (the icon has none).
std::string BoxText(HWND box);
// The texts of a window's visible buttons, mnemonics removed.
std::vector<std::string> ButtonTexts(HWND window);
// The colour of the window class's background brush; none without a solid brush.
std::optional<COLORREF> ClassBrushColour(HWND window);
bool HasClassIcon(HWND window);
// Whether that part of the screen shows the icon somewhere, drawn at its size as the system
// draws icons: every pixel that the icon covers (where its mask is not transparent) as the icon
// has it.
bool ScreenShowsIcon(RECT area, HICON icon, int size);

// Presses the dialog's button with that id as a click does: the dialog gets its command.
bool PressButton(HWND dialog, int id);
// A combo box's items and the index of the chosen one (CB_ERR for none), asked of a program
// that handles messages.
std::vector<std::string> ComboItems(HWND combo);
int ComboSelection(HWND combo);
// The id of an open-file dialog's list of file types (cmb1).
inline constexpr int FileTypeCombo = 0x470;

// The edit control of an open-file dialog's name box; nullptr without one.
HWND FileNameBox(HWND dialog);
// Writes the name into an open-file dialog's name box and presses Open.
bool ChooseFile(HWND dialog, const std::string& path);
// Waits until the control gives this text (AskedText).
bool AwaitText(HWND window, const std::string& text, std::chrono::milliseconds limit = Patience);

// Keystrokes to whichever window has the keyboard, as the keyboard gives them.
void TypeText(std::string_view text);
void PressKey(WORD key);
// Waits until the window is the one that gets the keyboard, and, given ids, until one of its
// controls with these ids (or a control inside one) has the focus.
bool AwaitKeyboard(HWND window, const std::vector<int>& controls = {},
                   std::chrono::milliseconds limit = Patience);
// The ids of the open-file dialog's name box: cmb13 in the dialog of today, edt1 in the old one.
inline constexpr int FileNameCombo = 0x47c;
inline constexpr int FileNameEdit = 0x480;

// Waits until the window's place on the screen shows more than one colour and has settled: what
// it draws, a text above all, has reached the screen. A program that works without handling
// messages paints when it gets round to it.
bool AwaitOnScreen(HWND window, std::chrono::milliseconds limit = Patience);

// A picture of the whole X screen, once each of the windows shows on it (AwaitOnScreen), as a PNG
// in the build's screenshots folder; gives its path, or empty when no picture could be taken or
// one of the windows went before it was taken.
std::string Screenshot(std::string_view name, const std::vector<HWND>& shown = {});
// The same of one window alone, its place on the screen with its frame, once it shows on the
// screen, or the windows given (of a window that is still changing, its parts that are not).
std::string WindowShot(std::string_view name, HWND window, const std::vector<HWND>& shown = {});

// A window to wait for: its class and its caption, either of them left open.
struct TWindowQuery {
    std::string Class;                  // empty: any class
    std::optional<std::string> Caption; // none: any caption
};

// A top-level window of the program as it was when first seen.
struct TSighting {
    HWND Window = nullptr;
    std::string Class;
    std::string Caption;
};

// The program, started for one test with its own working directory, and ended with the test if
// it still runs then. Every wait also notes the windows that come up meanwhile.
class TDesktopProgram {
public:
    TDesktopProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::string& directory);

    // The program's visible top-level windows now.
    std::vector<HWND> Windows() const;
    // Waits for a visible top-level window of the program that matches; nullptr when the
    // deadline passed or the program ended first, and Failure() says which.
    HWND Await(const TWindowQuery& query, std::chrono::milliseconds limit = Patience);
    // The exit status; none, with Failure(), when the program still runs at the deadline.
    std::optional<int> AwaitExit(std::chrono::milliseconds limit = Patience);
    const std::string& Failure() const { return Problem; }
    // Every visible top-level window that the waits saw, in the order they came up.
    const std::vector<TSighting>& Seen() const { return Sightings; }

private:
    std::string WindowsNow() const;
    std::vector<HWND> Look();

    TChildProcess Child;
    std::string Problem;
    std::vector<TSighting> Sightings;
};
