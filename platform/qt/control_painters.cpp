#include "platform/qt/control_painters.h"

#include "platform/custom_controls.h"
#include "platform/name_key.h"
#include "platform/window_record.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace {

// Statics draw their text from the top, wrapped at word boundaries like the window system's.
void PaintStatic(QPainter& painter, const QRect& area, HWND control) {
    const bool centred = (control->Style & 0x3u) == SS_CENTER;
    const int alignment =
        Qt::AlignTop | Qt::TextWordWrap | (centred ? Qt::AlignHCenter : Qt::AlignLeft);
    painter.setPen(Qt::black);
    painter.drawText(area, alignment, QString::fromLocal8Bit(control->Text.c_str()));
}

// A recessed frame: dark on the top and left edges, light on the bottom and right, doubled so
// that it reads as a groove on the grey face.
void PaintShade(QPainter& painter, const QRect& area, HWND) {
    const QRect outer = area.adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
    painter.setPen(Qt::white);
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    painter.drawLine(outer.topRight(), outer.bottomRight());
}

// The gauge: a white well with a bordered edge, filled from the left in proportion to its
// position out of 100.
void PaintMeter(QPainter& painter, const QRect& area, HWND control) {
    const TMeterControl* meter = ProcOf<TMeterControl>(control);
    const int position = meter != nullptr ? meter->Position() : 0;
    const bool bordered = (control->Style & WS_BORDER) != 0;
    const QRect well = bordered ? area.adjusted(1, 1, -1, -1) : area;
    painter.fillRect(area, Qt::white);
    if (bordered) {
        painter.setPen(Qt::black);
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
    const int filled = well.width() * position / MeterMaxPosition;
    if (filled > 0) {
        painter.fillRect(QRect(well.left(), well.top(), filled, well.height()), GaugeFillColor());
    }
}

std::map<std::string, TControlPainter>& Painters() {
    static std::map<std::string, TControlPainter> painters = {
        {NameKey("Static"), PaintStatic},
        {NameKey(BorShadeClassName), PaintShade},
        {NameKey(MeterControlClassName), PaintMeter},
    };
    return painters;
}

} // namespace

void RegisterControlPainter(std::string_view className, TControlPainter painter) {
    Painters()[NameKey(className)] = std::move(painter);
}

const TControlPainter* FindControlPainter(std::string_view className) {
    const auto found = Painters().find(NameKey(className));
    return found != Painters().end() ? &found->second : nullptr;
}

QColor DialogFaceColor() {
    return {192, 192, 192};
}

QColor GaugeFillColor() {
    return {0, 0, 128};
}
