#pragma once
// The desktop's painter of the controls: carries out a control's painting steps
// (platform/control_paint.h) with QPainter, and draws the border that lies around its client
// area when it has one.

#include "platform/win_types.h"

#include <QColor>
#include <QPainter>
#include <QRect>

// Whether the control is painted here; the others draw nothing of their own.
bool PaintsControl(HWND control);
// Paints the control into area, its whole widget, with the painter's font set up from the
// dialog; face is the colour of the window it sits on.
void PaintControl(QPainter& painter, const QRect& area, HWND control, QColor face);
// A colour of the steps (0x00BBGGRR) as Qt takes it, and back.
QColor QColorOfStep(std::uint32_t color);
std::uint32_t StepColorOf(QColor color);
