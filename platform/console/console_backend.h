#pragma once
// The terminal backend: message boxes become lines, the open-file request takes a path given
// beforehand or asks for one at a prompt, and a visible dialog is drawn as one live line.

#include "platform/backend.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct TConsoleOptions {
    std::FILE* Out = stdout; // information and notice boxes
    std::FILE* Err = stderr; // error boxes, the prompt and the live progress line
    std::FILE* In = stdin;   // answers at the prompt
    // Draw visible dialogs as a live line on Err (only where Err is a terminal).
    bool LiveProgress = false;
    // The answer to the open-file request; without one the user is asked at a prompt.
    std::optional<std::string> ChosenPath;
    std::chrono::milliseconds RedrawInterval{50};
    int Columns = 80; // width of the live line's terminal
    // When given, asked for the width at each drawing instead, so that a change is followed.
    std::function<int()> ColumnsNow;
};

// Text for a terminal line by line: each control character but the line feed (an escape that
// would move the cursor, a CR that would write over what is shown, a NUL, and U+0080 to U+009F
// in UTF-8) as "\xNN", so that the bytes of a chart or a transfer quoted in a message cannot
// change what the terminal shows.
std::string TerminalText(std::string_view text);

class TConsoleBackend : public TBackend {
public:
    explicit TConsoleBackend(TConsoleOptions options);
    ~TConsoleBackend() override;

    TSize ScreenSize() override;
    TSize DialogBaseUnits(int pointSize, std::string_view face) override;
    TSize FrameSize(std::uint32_t style) override;
    int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned style,
                       TBoxLook look) override;
    bool AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) override;

    void WindowCreated(HWND) override;
    void WindowDestroying(HWND) override;
    void WindowShown(HWND, bool visible) override;
    void WindowTextChanged(HWND) override;
    void WindowInvalidated(HWND, bool erase) override;
    void WindowUpdateNow(HWND) override;
    void WindowNote(HWND, std::string_view note) override;

private:
    struct TState;
    std::unique_ptr<TState> State;
};
