#include "platform/console/live_line.h"

#include "platform/custom_controls.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"

#include <algorithm>

namespace {

constexpr int BarCells = 20;
constexpr int NarrowestBar = 5;
constexpr std::string_view Separator = "  ";

HWND TopLevelOf(HWND window) {
    while (window != nullptr && window->Parent != nullptr) {
        window = window->Parent;
    }
    return window;
}

bool IsFrame(HWND control) {
    return control->ClassName == BorShadeClassName;
}

void Append(std::string& line, std::string_view part) {
    if (part.empty()) {
        return;
    }
    if (!line.empty()) {
        line += Separator;
    }
    line += part;
}

} // namespace

std::string GaugeBar(int position, int cells) {
    const int filled = std::clamp(position, 0, MeterMaxPosition) * cells / MeterMaxPosition;
    const auto filledCells = static_cast<std::size_t>(filled);
    return "[" + std::string(filledCells, '#') +
           std::string(static_cast<std::size_t>(cells) - filledCells, '.') + "]";
}

std::string LiveLineText(HWND dialog, int barCells) {
    std::string line;
    Append(line, dialog->Text);
    for (HWND control : dialog->Children) {
        if (!control->Visible || IsFrame(control)) {
            continue;
        }
        if (const auto* gauge = ProcOf<TMeterControl>(control)) {
            Append(line, GaugeBar(gauge->Position(), barCells));
        } else {
            Append(line, control->Text);
        }
    }
    return line;
}

TLiveLine::TLiveLine(std::FILE* err, std::chrono::milliseconds redrawInterval, int columns)
    : Err(err), RedrawInterval(redrawInterval), Columns(columns) {}

void TLiveLine::Follow(HWND dialog) {
    if (dialog == Dialog) {
        Changed(dialog);
        return;
    }
    Complete();
    Dialog = dialog;
    Draw(Compose());
}

void TLiveLine::Changed(HWND window) {
    if (!Follows(window)) {
        return;
    }
    if (std::chrono::steady_clock::now() - LastDraw >= RedrawInterval) {
        Draw(Compose());
    } else {
        Dirty = true;
    }
}

void TLiveLine::Ending(HWND window) {
    if (window == nullptr || window != Dialog) {
        return;
    }
    Complete();
    Dialog = nullptr;
}

void TLiveLine::Complete() {
    if (Dialog == nullptr || (!LineOpen && !Dirty)) {
        return;
    }
    const std::string text = Compose();
    if (!LineOpen || text != Drawn) {
        Draw(text);
    }
    std::fputs("\n", Err);
    std::fflush(Err);
    LineOpen = false;
}

bool TLiveLine::Follows(HWND window) const {
    return Dialog != nullptr && IsWindow(window) && TopLevelOf(window) == Dialog;
}

std::string TLiveLine::Compose() const {
    if (!IsWindow(Dialog)) {
        return Drawn;
    }
    // The last column stays free: writing into it makes many terminals wrap the line.
    const auto room = static_cast<std::size_t>(std::max(Columns - 1, 1));
    std::string text = LiveLineText(Dialog, BarCells);
    if (text.size() > room) {
        // On a narrow terminal the bar gives up cells before the counter text loses its end.
        const auto excess = static_cast<int>(text.size() - room);
        text = LiveLineText(Dialog, std::max(BarCells - excess, NarrowestBar));
    }
    if (text.size() > room) {
        text.resize(room);
    }
    return text;
}

// Spaces, not an erase-to-end-of-line sequence, clear what a longer drawing left: every terminal,
// the Windows console among them, shows them alike.
void TLiveLine::Draw(const std::string& text) {
    std::string line = "\r" + text;
    if (LineOpen && Drawn.size() > text.size()) {
        line.append(Drawn.size() - text.size(), ' ');
    }
    std::fputs(line.c_str(), Err);
    std::fflush(Err);
    LineOpen = true;
    Dirty = false;
    Drawn = text;
    LastDraw = std::chrono::steady_clock::now();
}
