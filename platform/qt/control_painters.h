#pragma once
// How the desktop paints a control, by its window class. Each painter draws the control's
// backend-neutral state (texts, styles, a gauge's position); a control class without a painter
// draws nothing. Other control families add theirs with RegisterControlPainter.

#include "platform/win_types.h"

#include <QPainter>
#include <QRect>

#include <functional>
#include <string_view>

// Paints the control into area (its whole client area) with the painter's font and pen set up
// from the dialog.
using TControlPainter = std::function<void(QPainter& painter, const QRect& area, HWND control)>;

// Registers (or replaces) the painter of a class; names compare case-insensitively. The
// built-in painters ("Static", "BorShade", "dewMeterControl") are there from the first lookup.
void RegisterControlPainter(std::string_view className, TControlPainter painter);
// nullptr when the class has no painter.
const TControlPainter* FindControlPainter(std::string_view className);

// The colours the painters share with the windows around them.
QColor DialogFaceColor();
QColor GaugeFillColor();
