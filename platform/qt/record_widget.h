#pragma once
// The desktop's view of one window record: a top-level window or a control inside it.

#include "platform/win_types.h"

#include <QColor>
#include <QWidget>

#include <functional>

class TRecordWidget : public QWidget {
public:
    TRecordWidget(HWND record, QWidget* parent, Qt::WindowFlags flags);

    HWND Record() const { return RecordHandle; }
    // The record is going; the widget shows nothing of it any more.
    void Forget() { RecordHandle = nullptr; }
    // Whether the window has been painted since it was last shown.
    bool Painted() const { return WasPainted; }
    // How often the desktop has exposed the top-level window; each exposure is answered with
    // its painting, from the backing store or anew.
    long Exposures() const { return ExposureCount; }
    void SetFace(QColor face) { Face = face; }
    // What closing the window from the desktop asks for, besides nothing closing.
    void OnCloseRequest(std::function<void()> request) { CloseRequest = std::move(request); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The program's windows go when the program says so; closing one from the desktop is
    // refused, since the run that owns it still needs it; the main window's asks the run to stop.
    void closeEvent(QCloseEvent* event) override;

private:
    HWND RecordHandle = nullptr;
    bool WasPainted = false;
    long ExposureCount = 0;
    QColor Face;
    std::function<void()> CloseRequest;
};

// The record a widget shows; nullptr for any other widget.
HWND RecordOfWidget(const QWidget* widget);
