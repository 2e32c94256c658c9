/*
 * Shows one window record as a Qt widget. Painting reads the record's handle afresh each time and
 * leaves the drawing to PaintControl, so a widget whose record was forgotten paints at most its
 * face. Showing clears the painted flag, and the next paint sets it again.
 */
#include "platform/qt/record_widget.h"

#include "platform/paint_steps.h"
#include "platform/qt/step_painter.h"
#include "platform/window_record.h"

#include <QCloseEvent>
#include <QPainter>
#include <QWindow>

TRecordWidget::TRecordWidget(HWND record, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), RecordHandle(record) {}

void TRecordWidget::paintEvent(QPaintEvent*) {
    WasPainted = true;
    QPainter painter(this);
    if (Face.isValid()) {
        painter.fillRect(rect(), Face);
    }
    // A control sits on its dialog's face.
    PaintControl(painter, rect(), RecordHandle,
                 Face.isValid() ? Face : QColorOfStep(PaintColors::DialogFace));
}

void TRecordWidget::showEvent(QShowEvent* event) {
    WasPainted = false;
    QWidget::showEvent(event);
    // Expose events go to the native window and not to the widget, so the widget listens there as
    // a filter.
    if (isWindow() && windowHandle() != nullptr) {
        windowHandle()->removeEventFilter(this);
        windowHandle()->installEventFilter(this);
    }
}

bool TRecordWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        ++ExposureCount;
    }
    // Counting must not consume the event, since the window still has to answer the exposure.
    return QWidget::eventFilter(watched, event);
}

void TRecordWidget::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (CloseRequest) {
        CloseRequest();
    }
}

HWND RecordOfWidget(const QWidget* widget) {
    const auto* shown = dynamic_cast<const TRecordWidget*>(widget);
    return shown != nullptr ? shown->Record() : nullptr;
}
