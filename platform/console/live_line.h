#pragma once
// The terminal's view of a visible dialog: one line on the error stream with the caption, the
// texts of the controls and a bar for a gauge, redrawn in place as the dialog changes.

#include "platform/win_types.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

// What the line is made of. For a progress dialog, the status and the counter as it tells them
// (TProgressView); for any other dialog, the counter is the last text control's text and the
// status the texts before it.
struct TLineParts {
    std::string Title;
    std::string Status;
    int Gauge = -1; // the first gauge's position from 0 to 100; -1 without one
    std::string Counter;
    std::string CounterFigure; // the counter without its label ("50% complete"), when known
};

class TLiveLine {
public:
    // columnsNow, when given, is asked for the terminal's width at each drawing, so that a
    // terminal made wider or narrower meanwhile gets a line that fits; columns serves otherwise.
    TLiveLine(std::FILE* err, std::chrono::milliseconds redrawInterval, int columns,
              std::function<int()> columnsNow = {});

    // A top-level dialog appeared; it becomes the one the line follows.
    void Follow(HWND dialog);
    // A window changed; redrawn (at most once per interval) when it belongs to the followed dialog.
    void Changed(HWND window);
    // What of the followed dialog waits to be drawn is drawn now.
    void UpdateNow(HWND window);
    // A remark shown in place of the status until the line ends; empty takes it back.
    void Note(HWND window, std::string_view note);
    // A window is hidden or going; the line ends in its final state if it is the followed dialog.
    void Ending(HWND window);
    // Something else is about to print: the line is drawn in its final state and ended, and the
    // next change starts a new one.
    void Complete();

private:
    bool Follows(HWND window) const;
    int Width() const;
    std::string Compose(int width) const;
    void Redraw();
    void Draw(const std::string& text, int width);

    std::FILE* Err;
    std::chrono::milliseconds RedrawInterval;
    int Columns;
    std::function<int()> ColumnsNow;
    HWND Dialog = nullptr;
    std::string Remark;    // shown in place of the status while not empty
    bool LineOpen = false; // drawn on the current terminal line, not yet ended
    bool Dirty = false;    // changed since the last drawing
    std::string Drawn;
    int DrawnWidth = 0; // the terminal's width when Drawn was drawn
    std::chrono::steady_clock::time_point LastDraw;
};

TLineParts LineParts(HWND dialog);
// The line for the parts in so many columns. What does not fit gives way in this order: the
// bar's cells (down to a few, then the bar), the title, the counter's label, its words after the
// figure, the status, which names the step; what is left is cut. Below 20 columns the counter
// alone is shown.
std::string FitLine(const TLineParts& parts, int columns);
// A gauge's position from 0 to 100 as a bar of so many cells.
std::string GaugeBar(int position, int cells = 20);
