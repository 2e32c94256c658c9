#pragma once
// The terminal's view of a visible dialog: one line on the error stream with the caption, the
// texts of the controls and a bar for a gauge, redrawn in place as the dialog changes.

#include "platform/win_types.h"

#include <chrono>
#include <cstdio>
#include <string>

class TLiveLine {
public:
    TLiveLine(std::FILE* err, std::chrono::milliseconds redrawInterval, int columns);

    // A top-level dialog appeared; it becomes the one the line follows.
    void Follow(HWND dialog);
    // A window changed; redrawn (at most once per interval) when it belongs to the followed dialog.
    void Changed(HWND window);
    // A window is hidden or going; the line ends in its final state if it is the followed dialog.
    void Ending(HWND window);
    // Something else is about to print: the line is drawn in its final state and ended, and the
    // next change starts a new one.
    void Complete();

private:
    bool Follows(HWND window) const;
    std::string Compose() const;
    void Draw(const std::string& text);

    std::FILE* Err;
    std::chrono::milliseconds RedrawInterval;
    int Columns;
    HWND Dialog = nullptr;
    bool LineOpen = false; // drawn on the current terminal line, not yet ended
    bool Dirty = false;    // changed since the last drawing
    std::string Drawn;
    std::chrono::steady_clock::time_point LastDraw;
};

// The text of the line for a dialog: caption, control texts and gauges in template order,
// separated by two blanks; frames and empty texts are left out.
std::string LiveLineText(HWND dialog, int barCells = 20);
// A gauge's position from 0 to 100 as a bar of so many cells.
std::string GaugeBar(int position, int cells = 20);
