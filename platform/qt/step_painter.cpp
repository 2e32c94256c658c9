/*
 * Carries out a control's painting steps with QPainter. PaintControl draws the border, if any,
 * asks ControlPaintSteps for the steps that fit the remaining client area, and hands them one by
 * one to PaintStep. Colours pass between the two forms through QColorOfStep and StepColorOf.
 */
#include "platform/qt/step_painter.h"

#include "platform/control_paint.h"
#include "platform/window_record.h"

#include <QString>

namespace {

// Right and Bottom are exclusive: Left 2 and Right 10 make a width of 8.
QRect RectOf(const TPaintRect& rect) {
    return {rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top};
}

int AlignmentOf(TPaintStep::TAlign align) {
    switch (align) {
    case TPaintStep::TAlign::TopCentreWrapped:
        return Qt::AlignTop | Qt::AlignHCenter | Qt::TextWordWrap;
    case TPaintStep::TAlign::Centred:
        return Qt::AlignCenter;
    case TPaintStep::TAlign::TopLeftWrapped:
        break;
    }
    return Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap;
}

// A clip lasts until its Unclip, as the steps pair them.
void PaintStep(QPainter& painter, const TPaintStep& step) {
    switch (step.Kind) {
    case TPaintStep::TKind::Fill:
        painter.fillRect(RectOf(step.Rect), QColorOfStep(step.Color));
        break;
    case TPaintStep::TKind::Text:
        painter.setPen(QColorOfStep(step.Color));
        painter.drawText(RectOf(step.Rect), AlignmentOf(step.Align),
                         QString::fromUtf8(step.Text.c_str()));
        break;
    case TPaintStep::TKind::Clip:
        painter.save();
        // Intersecting keeps a nested clip inside the outer one; the save above lets Unclip bring
        // the outer one back.
        painter.setClipRect(RectOf(step.Rect), Qt::IntersectClip);
        break;
    case TPaintStep::TKind::Unclip:
        painter.restore();
        break;
    }
}

} // namespace

bool PaintsControl(HWND control) {
    return control != nullptr && control->Parent != nullptr &&
           PaintsControlClass(control->ClassName);
}

void PaintControl(QPainter& painter, const QRect& area, HWND control, QColor face) {
    if (!PaintsControl(control)) {
        return;
    }
    const bool bordered = (control->Style & WS_BORDER) != 0;
    // The border takes one pixel on each side, so a 100 by 20 control leaves 98 by 18 to its
    // steps.
    const QRect client = bordered ? area.adjusted(1, 1, -1, -1) : area;
    if (bordered) {
        painter.setPen(Qt::black);
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
    const TPaintSteps steps =
        ControlPaintSteps(control, {client.width(), client.height()}, StepColorOf(face));
    painter.save();
    // The steps count from the client area's corner, not the widget's.
    painter.translate(client.topLeft());
    for (const TPaintStep& step : steps) {
        PaintStep(painter, step);
    }
    painter.restore();
}

// Red is the lowest byte: 0x00112233 gives red 0x33, green 0x22 and blue 0x11.
QColor QColorOfStep(std::uint32_t color) {
    return {static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
            static_cast<int>((color >> 16) & 0xFFu)};
}

std::uint32_t StepColorOf(QColor color) {
    return static_cast<std::uint32_t>(color.red()) |
           (static_cast<std::uint32_t>(color.green()) << 8) |
           (static_cast<std::uint32_t>(color.blue()) << 16);
}
