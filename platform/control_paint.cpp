#include "platform/control_paint.h"

#include "platform/control_classes.h"
#include "platform/custom_controls.h"
#include "platform/name_key.h"
#include "platform/tool_controls.h"
#include "platform/window_record.h"

#include <algorithm>
#include <string>

namespace {

using namespace PaintColors;

void Fill(TPaintSteps& steps, TPaintRect rect, std::uint32_t color) {
    if (rect.Right > rect.Left && rect.Bottom > rect.Top) {
        steps.push_back({TPaintStep::TKind::Fill, rect, color, {}, {}});
    }
}

void Text(TPaintSteps& steps, TPaintRect rect, std::string text, std::uint32_t color,
          TPaintStep::TAlign align) {
    steps.push_back({TPaintStep::TKind::Text, rect, color, std::move(text), align});
}

// Statics draw their text from the top, wrapped at word boundaries like the window system's.
void PaintStatic(TPaintSteps& steps, TPaintRect area, HWND control) {
    const bool centred = (control->Style & 0x3u) == SS_CENTER;
    Text(steps, area, control->Text, Black,
         centred ? TPaintStep::TAlign::TopCentreWrapped : TPaintStep::TAlign::TopLeftWrapped);
}

// A recessed frame: dark on the top and left edges, light on the bottom and right, doubled so
// that it reads as a groove on the grey face. Only the frame: the controls inside it are its
// siblings, and the face behind them is the dialog's.
void PaintShade(TPaintSteps& steps, TPaintRect a, HWND) {
    const int w = a.Right - a.Left;
    const int h = a.Bottom - a.Top;
    if (w < 2 || h < 2) {
        return;
    }
    const int l = a.Left;
    const int t = a.Top;
    Fill(steps, {l, t, l + w, t + 1}, Shadow);                     // outer top
    Fill(steps, {l, t, l + 1, t + h}, Shadow);                     // outer left
    Fill(steps, {l + 1, t + h - 2, l + w - 1, t + h - 1}, Shadow); // inner bottom
    Fill(steps, {l + w - 2, t + 1, l + w - 1, t + h - 1}, Shadow); // inner right
    Fill(steps, {l + 1, t + 1, l + w - 1, t + 2}, White);          // inner top
    Fill(steps, {l + 1, t + 1, l + 2, t + h - 1}, White);          // inner left
    Fill(steps, {l, t + h - 1, l + w, t + h}, White);              // outer bottom
    Fill(steps, {l + w - 1, t, l + w, t + h}, White);              // outer right
}

// The gauge: a white well filled from the left in proportion to its position out of 100. Its
// border (WS_BORDER) lies around the client area, drawn black with the frame.
void PaintMeter(TPaintSteps& steps, TPaintRect well, HWND control) {
    const TMeterControl* meter = ProcOf<TMeterControl>(control);
    const int position = meter != nullptr ? meter->Position() : 0;
    Fill(steps, well, White);
    const int filled = (well.Right - well.Left) * position / MeterMaxPosition;
    Fill(steps, {well.Left, well.Top, well.Left + filled, well.Bottom}, GaugeFill);
}

// Light on the top and left edges and dark on the bottom and right reads as raised; the other
// way round as pressed.
void PaintBevel(TPaintSteps& steps, TPaintRect box, bool pressed) {
    const std::uint32_t lit = pressed ? Shadow : White;
    const std::uint32_t dark = pressed ? White : DarkShadow;
    Fill(steps, {box.Left, box.Top, box.Right, box.Top + 1}, lit);
    Fill(steps, {box.Left, box.Top, box.Left + 1, box.Bottom}, lit);
    Fill(steps, {box.Left, box.Bottom - 1, box.Right, box.Bottom}, dark);
    Fill(steps, {box.Right - 1, box.Top, box.Right, box.Bottom}, dark);
}

void PaintEntry(TPaintSteps& steps, TPaintRect box, const TToolEntry& entry, bool selected,
                std::uint32_t face) {
    Fill(steps, box, selected ? PressedFace : face);
    PaintBevel(steps, box, selected);
    const int height = box.Bottom - box.Top;
    if (entry.State != 0) {
        const int side = std::max(height / 5, 2);
        const int left = box.Right - side - 2;
        Fill(steps, {left, box.Top + 2, left + side, box.Top + 2 + side}, GaugeFill);
    }
    const TPaintRect label =
        selected ? TPaintRect{box.Left + 1, box.Top + 1, box.Right + 1, box.Bottom + 1} : box;
    Text(steps, label, std::to_string(entry.Value), entry.Enabled ? Black : Shadow,
         TPaintStep::TAlign::Centred);
}

// As the gauge's, a border lies around the client area, drawn with the frame.
void PaintTool(TPaintSteps& steps, TPaintRect inside, HWND control, std::uint32_t face) {
    const auto* tool = ProcOf<TToolEntriesProc>(control);
    Fill(steps, inside, face);
    if (tool == nullptr) {
        return;
    }
    steps.push_back({TPaintStep::TKind::Clip, inside, 0, {}, {}});
    for (const TToolEntryPlace& place : tool->Places()) {
        const TToolEntry& entry = tool->Entries()[static_cast<std::size_t>(place.Index)];
        const TPaintRect box{inside.Left + place.Rect.left, inside.Top + place.Rect.top,
                             inside.Left + place.Rect.right, inside.Top + place.Rect.bottom};
        PaintEntry(steps, box, entry, place.Index == tool->Selection(), face);
    }
    steps.push_back({TPaintStep::TKind::Unclip, {}, 0, {}, {}});
}

enum class TPainter { None, Static, Shade, Meter, Tool };

TPainter PainterOf(std::string_view className) {
    const std::string key = NameKey(className);
    if (key == NameKey(StaticClassName)) {
        return TPainter::Static;
    }
    if (key == NameKey(BorShadeClassName)) {
        return TPainter::Shade;
    }
    if (key == NameKey(MeterControlClassName)) {
        return TPainter::Meter;
    }
    if (key == NameKey(ToolboxClassName) || key == NameKey(ToolbarClassName)) {
        return TPainter::Tool;
    }
    return TPainter::None;
}

} // namespace

bool PaintsControlClass(std::string_view className) {
    return PainterOf(className) != TPainter::None;
}

TPaintSteps ControlPaintSteps(HWND control, TPaintSize client, std::uint32_t face) {
    TPaintSteps steps;
    const TPaintRect area{0, 0, client.Width, client.Height};
    switch (PainterOf(control->ClassName)) {
    case TPainter::Static:
        Fill(steps, area, face);
        PaintStatic(steps, area, control);
        break;
    case TPainter::Shade:
        PaintShade(steps, area, control);
        break;
    case TPainter::Meter:
        PaintMeter(steps, area, control);
        break;
    case TPainter::Tool:
        PaintTool(steps, area, control, face);
        break;
    case TPainter::None:
        break;
    }
    return steps;
}
