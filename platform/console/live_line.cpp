#include "platform/console/live_line.h"

#include "platform/custom_controls.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "system/system.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int BarCells = 20;
constexpr int NarrowestBar = 5;
constexpr int BarStep = 5;
constexpr int NarrowTerminal = 20; // below it the line is the counter alone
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

std::string Joined(const TLineParts& parts, bool title, bool status, int barCells) {
    std::string line;
    if (title) {
        Append(line, parts.Title);
    }
    if (status) {
        Append(line, parts.Status);
    }
    if (parts.Gauge >= 0 && barCells > 0) {
        Append(line, GaugeBar(parts.Gauge, barCells));
    }
    Append(line, parts.Counter);
    return line;
}

// The counter as it gets shorter: whole, its figure without the label ("50% complete"), the
// figure alone ("50%").
std::vector<std::string> CounterForms(const TLineParts& parts) {
    std::vector<std::string> forms{parts.Counter};
    const std::size_t start = parts.CounterFigure.find_first_not_of(' ');
    if (start == std::string::npos) {
        return forms;
    }
    const std::string figure = parts.CounterFigure.substr(start);
    forms.push_back(figure);
    const std::size_t blank = figure.find(' ');
    if (blank != std::string::npos) {
        forms.push_back(figure.substr(0, blank));
    }
    return forms;
}

std::string CounterIn(const TLineParts& parts, std::size_t room) {
    const std::vector<std::string> forms = CounterForms(parts);
    for (const std::string& form : forms) {
        if (form.size() <= room) {
            return form;
        }
    }
    return forms.back().substr(0, room);
}

} // namespace

std::string GaugeBar(int position, int cells) {
    const int filled = std::clamp(position, 0, MeterMaxPosition) * cells / MeterMaxPosition;
    const auto filledCells = static_cast<std::size_t>(filled);
    return "[" + std::string(filledCells, '#') +
           std::string(static_cast<std::size_t>(cells) - filledCells, '.') + "]";
}

TLineParts LineParts(HWND dialog) {
    TLineParts parts;
    parts.Title = dialog->Text;
    std::vector<std::string_view> texts;
    for (HWND control : dialog->Children) {
        if (!control->Visible || IsFrame(control)) {
            continue;
        }
        if (const auto* gauge = ProcOf<TMeterControl>(control)) {
            if (parts.Gauge < 0) {
                parts.Gauge = gauge->Position();
            }
        } else {
            texts.push_back(control->Text); // the counter's place even while it is empty
        }
    }
    if (!texts.empty()) {
        parts.Counter = texts.back();
        texts.pop_back();
    }
    if (dialog->Progress) {
        // A progress dialog says what it shows; nothing is read back from its texts.
        parts.Status = dialog->Progress->Status;
        parts.Counter = dialog->Progress->CounterLabel + dialog->Progress->CounterFigure;
        parts.CounterFigure = dialog->Progress->CounterFigure;
        return parts;
    }
    for (std::string_view text : texts) {
        Append(parts.Status, text);
    }
    return parts;
}

std::string FitLine(const TLineParts& parts, int columns) {
    // The last column stays free: writing into it makes many terminals wrap the line.
    const auto room = static_cast<std::size_t>(std::max(columns - 1, 1));
    if (columns < NarrowTerminal) {
        return CounterIn(parts, room);
    }
    const std::string whole = Joined(parts, true, true, BarCells);
    if (whole.size() <= room) {
        return whole;
    }
    // The bar gives way first: fewer cells, down to a few, then none. The cells go by steps, so
    // that the bar keeps its length while the counter's grows by a figure.
    if (parts.Gauge >= 0) {
        const std::size_t over = whole.size() - room;
        if (over <= static_cast<std::size_t>(BarCells - NarrowestBar)) {
            const int cells = (BarCells - static_cast<int>(over)) / BarStep * BarStep;
            return Joined(parts, true, true, cells);
        }
    }
    // Then the title; the step's name stays with the counter as long as it can.
    for (const bool title : {true, false}) {
        const std::string line = Joined(parts, title, true, 0);
        if (line.size() <= room) {
            return line;
        }
    }
    if (!parts.Status.empty() && !parts.Counter.empty()) {
        const std::size_t statusRoom = parts.Status.size() + Separator.size();
        for (const std::string& form : CounterForms(parts)) {
            if (statusRoom + form.size() <= room) {
                return parts.Status + std::string(Separator) + form;
            }
        }
    }
    return parts.Counter.empty() ? Joined(parts, false, true, 0).substr(0, room)
                                 : CounterIn(parts, room);
}

TLiveLine::TLiveLine(std::FILE* err, std::chrono::milliseconds redrawInterval, int columns,
                     std::function<int()> columnsNow)
    : Err(err), RedrawInterval(redrawInterval), Columns(columns),
      ColumnsNow(std::move(columnsNow)) {}

void TLiveLine::Follow(HWND dialog) {
    if (dialog == Dialog) {
        Changed(dialog);
        return;
    }
    Complete();
    Dialog = dialog;
    Redraw();
}

void TLiveLine::Changed(HWND window) {
    if (!Follows(window)) {
        return;
    }
    if (std::chrono::steady_clock::now() - LastDraw >= RedrawInterval) {
        Redraw();
    } else {
        Dirty = true;
    }
}

void TLiveLine::UpdateNow(HWND window) {
    if (Follows(window) && Dirty) {
        Redraw();
    }
}

void TLiveLine::Note(HWND window, std::string_view note) {
    if (Follows(window)) {
        Remark = note;
        Redraw();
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
    // The note was about work in progress; the line ends as the dialog itself reads.
    Remark.clear();
    if (Dialog == nullptr || (!LineOpen && !Dirty)) {
        return;
    }
    const int width = Width();
    const std::string text = Compose(width);
    if (!LineOpen || text != Drawn || width != DrawnWidth) {
        Draw(text, width);
    }
    System().WriteText(Err, "\n");
    std::fflush(Err);
    LineOpen = false;
}

bool TLiveLine::Follows(HWND window) const {
    return Dialog != nullptr && IsWindow(window) && TopLevelOf(window) == Dialog;
}

int TLiveLine::Width() const {
    const int now = ColumnsNow ? ColumnsNow() : 0;
    return now > 0 ? now : Columns;
}

std::string TLiveLine::Compose(int width) const {
    if (!IsWindow(Dialog)) {
        return Drawn;
    }
    TLineParts parts = LineParts(Dialog);
    if (!Remark.empty()) {
        parts.Status = Remark;
    }
    return FitLine(parts, width);
}

void TLiveLine::Redraw() {
    const int width = Width();
    Draw(Compose(width), width);
}

// Spaces, not an erase-to-end-of-line sequence, clear what a longer drawing left: every terminal,
// the Windows console among them, shows them alike. Only a terminal made narrower than the line
// it shows has wrapped that line over several rows; the cursor then goes up to its first row
// and everything below is erased.
void TLiveLine::Draw(const std::string& text, int width) {
    std::string line = "\r";
    const bool narrowed = LineOpen && width < DrawnWidth && static_cast<int>(Drawn.size()) >= width;
    if (narrowed) {
        const auto rows = (Drawn.size() - 1) / static_cast<std::size_t>(std::max(width, 1));
        if (rows > 0) {
            line += "\x1b[" + std::to_string(rows) + "A";
        }
        line += "\x1b[J";
    }
    line += text;
    if (LineOpen && !narrowed && Drawn.size() > text.size()) {
        line.append(Drawn.size() - text.size(), ' ');
    }
    System().WriteText(Err, line);
    std::fflush(Err);
    LineOpen = true;
    Dirty = false;
    Drawn = text;
    DrawnWidth = width;
    LastDraw = std::chrono::steady_clock::now();
}
