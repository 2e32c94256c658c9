// The desktop's look of the toolbox and the toolbar: raised buttons in the places the control
// lays its entries out in, each labelled with its value. A selected entry is sunken, a disabled
// one greyed, and an entry with a state other than 0 carries a mark in its corner.

#include "platform/qt/tool_controls_paint.h"

#include "platform/qt/control_painters.h"
#include "platform/tool_controls.h"
#include "platform/window_record.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>

namespace {

QRect ToQRect(const TRect& rect, const QRect& area) {
    return {area.left() + rect.left, area.top() + rect.top, rect.Width(), rect.Height()};
}

// Light on the top and left edges and dark on the bottom and right reads as raised; the other
// way round as pressed.
void PaintBevel(QPainter& painter, const QRect& box, bool pressed) {
    const QRect edge = box.adjusted(0, 0, -1, -1);
    painter.setPen(pressed ? QColor(128, 128, 128) : Qt::white);
    painter.drawLine(edge.topLeft(), edge.topRight());
    painter.drawLine(edge.topLeft(), edge.bottomLeft());
    painter.setPen(pressed ? Qt::white : QColor(64, 64, 64));
    painter.drawLine(edge.bottomLeft(), edge.bottomRight());
    painter.drawLine(edge.topRight(), edge.bottomRight());
}

void PaintEntry(QPainter& painter, const QRect& box, const TToolEntry& entry, bool selected) {
    painter.fillRect(box, selected ? DialogFaceColor().darker(115) : DialogFaceColor());
    PaintBevel(painter, box, selected);
    if (entry.State != 0) {
        const int side = std::max(box.height() / 5, 2);
        painter.fillRect(QRect(box.right() - side - 1, box.top() + 2, side, side),
                         GaugeFillColor());
    }
    painter.setPen(entry.Enabled ? Qt::black : QColor(128, 128, 128));
    const QRect label = selected ? box.translated(1, 1) : box;
    painter.drawText(label, Qt::AlignCenter, QString::number(entry.Value));
}

void PaintTool(QPainter& painter, const QRect& area, HWND control) {
    const auto* tool = ProcOf<TToolEntriesProc>(control);
    painter.fillRect(area, DialogFaceColor());
    if (tool == nullptr) {
        return;
    }
    const bool bordered = (control->Style & WS_BORDER) != 0;
    const QRect inside = bordered ? area.adjusted(1, 1, -1, -1) : area;
    painter.save();
    painter.setClipRect(inside);
    for (const TToolEntryPlace& place : tool->Places()) {
        const TToolEntry& entry = tool->Entries()[static_cast<std::size_t>(place.Index)];
        PaintEntry(painter, ToQRect(place.Rect, inside), entry, place.Index == tool->Selection());
    }
    painter.restore();
    if (bordered) {
        painter.setPen(Qt::black);
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

} // namespace

void RegisterToolControlPainters() {
    RegisterControlPainter(ToolboxClassName, PaintTool);
    RegisterControlPainter(ToolbarClassName, PaintTool);
}
