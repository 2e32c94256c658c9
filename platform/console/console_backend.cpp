/*
 * Turns the window system's calls into terminal output. Boxes and file requests first complete the
 * live line, then write or ask on the streams from the options; window notices reach the live line
 * only when LiveProgress is set. Options and live line live together in State. Installing the
 * backend is left to the caller, but the destructor uninstalls it.
 */
#include "platform/console/console_backend.h"

#include "platform/console/file_prompt.h"
#include "platform/console/live_line.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "system/system.h"

namespace {

// Errors go where errors go; the About box and the closing notice are the program's output.
bool IsErrorBox(unsigned style) {
    // Type and icon are fields of several bits, so each is masked and compared whole. An OK/Cancel
    // box counts as an error whatever its icon.
    return (style & MB_TYPEMASK) == MB_OKCANCEL || (style & MB_ICONMASK) == MB_ICONSTOP;
}

// "CAPTION: TEXT" with the box's CR LF line breaks as the terminal's, ending in one line end.
std::string BoxLine(std::string_view text, std::string_view caption) {
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before a line feed is dropped; a lone one stays and TerminalText
        // spells it, so "A\r\nB\r" shows B\x0D on its second line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        joined += text[i];
    }
    std::string line = caption.empty() ? "" : std::string(caption) + ": ";
    line += TerminalText(joined);
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return line + "\n";
}

bool IsTopLevelDialog(HWND window) {
    return window != nullptr && window->Parent == nullptr && window->IsDialog;
}

} // namespace

std::string TerminalText(std::string_view text) {
    constexpr char Digits[] = "0123456789ABCDEF";
    const auto spell = [&Digits](std::string& shown, unsigned char byte) {
        shown += "\\x";
        shown += Digits[byte >> 4];
        shown += Digits[byte & 0xF];
    };
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a plain char may be signed and bytes from 0x80 up would then compare
        // as less than 0x20.
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F in UTF-8 are the second set of control characters, which some
        // terminals act on as they do on an escape.
        const bool secondSet = byte == 0xC2 && i + 1 < text.size() &&
                               (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        // Both bytes are spelled and the second is consumed: C2 9B becomes \xC2\x9B. C2 A9 passes
        // unchanged, since A9 & E0 is A0.
        if (secondSet) {
            spell(shown, byte);
            spell(shown, static_cast<unsigned char>(text[++i]));
        } else if ((byte >= 0x20 && byte != 0x7F) || byte == '\n') {
            shown += text[i];
        } else {
            spell(shown, byte);
        }
    }
    return shown;
}

struct TConsoleBackend::TState {
    explicit TState(TConsoleOptions options)
        : Options(std::move(options)),
          Live(Options.Err, Options.RedrawInterval, Options.Columns, Options.ColumnsNow) {}

    // Must stay declared before Live, whose constructor arguments are read from this member;
    // members are initialized in declaration order.
    TConsoleOptions Options;
    TLiveLine Live; // used only when Options.LiveProgress
};

TConsoleBackend::TConsoleBackend(TConsoleOptions options)
    : State(std::make_unique<TState>(std::move(options))) {}

TConsoleBackend::~TConsoleBackend() {
    if (State->Options.LiveProgress) {
        State->Live.Complete();
    }
    // Nobody may be left talking to a backend that is gone.
    if (&Backend() == this) {
        // The test above leaves a backend installed since then in place; nullptr brings back the
        // default one.
        SetBackend(nullptr);
    }
}

TSize TConsoleBackend::ScreenSize() {
    return {640, 480};
}

// The nominal metrics of an 8-point dialog font, so that dialogs get the sizes they were drawn for.
TSize TConsoleBackend::DialogBaseUnits(int, std::string_view) {
    return {6, 12};
}

TSize TConsoleBackend::FrameSize(std::uint32_t style) {
    // WS_CAPTION combines two style bits, so a style with just one of them adds no frame.
    return (style & WS_CAPTION) == WS_CAPTION ? TSize{2, 5} : TSize{0, 0};
}

int TConsoleBackend::ShowMessageBox(HWND, std::string_view text, std::string_view caption,
                                    unsigned style, TBoxLook) {
    if (State->Options.LiveProgress) {
        State->Live.Complete();
    }
    std::FILE* stream = IsErrorBox(style) ? State->Options.Err : State->Options.Out;
    System().WriteText(stream, BoxLine(text, caption));
    // Out and Err buffer separately; flushing keeps this line ahead of what is written later to
    // the other stream.
    std::fflush(stream);
    // Nobody is asked, so an OK/Cancel box also counts as confirmed.
    return IDOK;
}

bool TConsoleBackend::AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) {
    if (State->Options.LiveProgress) {
        State->Live.Complete();
    }
    // The given path answers every request and is not used up; if it fails, the request fails
    // without falling back to the prompt.
    if (State->Options.ChosenPath) {
        return AnswerWithPath(*State->Options.ChosenPath, request, extendedError);
    }
    return AnswerAtPrompt(State->Options.In, State->Options.Err, request, extendedError);
}

void TConsoleBackend::WindowCreated(HWND window) {
    // A dialog created hidden is skipped here and followed once WindowShown reports it visible.
    if (State->Options.LiveProgress && IsTopLevelDialog(window) && window->Visible) {
        State->Live.Follow(window);
    }
}

void TConsoleBackend::WindowDestroying(HWND window) {
    if (State->Options.LiveProgress) {
        State->Live.Ending(window);
    }
}

void TConsoleBackend::WindowShown(HWND window, bool visible) {
    if (!State->Options.LiveProgress) {
        return;
    }
    // Showing or hiding a control only changes the line; hiding a top-level dialog ends it just as
    // destroying does.
    if (!IsTopLevelDialog(window)) {
        State->Live.Changed(window);
    } else if (visible) {
        State->Live.Follow(window);
    } else {
        State->Live.Ending(window);
    }
}

void TConsoleBackend::WindowTextChanged(HWND window) {
    if (State->Options.LiveProgress) {
        State->Live.Changed(window);
    }
}

// Handled like a text change; the erase flag has no use on a redrawn line.
void TConsoleBackend::WindowInvalidated(HWND window, bool) {
    if (State->Options.LiveProgress) {
        State->Live.Changed(window);
    }
}

void TConsoleBackend::WindowUpdateNow(HWND window) {
    if (State->Options.LiveProgress) {
        State->Live.UpdateNow(window);
    }
}

void TConsoleBackend::WindowNote(HWND window, std::string_view note) {
    if (State->Options.LiveProgress) {
        State->Live.Note(window, note);
    }
}
