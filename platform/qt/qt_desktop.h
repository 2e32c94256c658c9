#pragma once
// The Qt backend itself, for the desktop front end and for tests that look at its widgets.

#include "platform/backend.h"
#include "platform/qt/qt_backend.h"

#include <QEventLoop>
#include <QWidget>

#include <chrono>
#include <set>

class TRecordWidget;

class TQtBackend : public TBackend {
public:
    explicit TQtBackend(TDesktopOptions options = {});
    ~TQtBackend() override;
    TQtBackend(const TQtBackend&) = delete;
    TQtBackend& operator=(const TQtBackend&) = delete;

    TSize ScreenSize() override;
    TSize DialogBaseUnits(int pointSize, std::string_view face) override;
    TSize FrameSize(std::uint32_t style) override;
    int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned style,
                       TBoxLook look) override;
    bool AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) override;

    void WindowCreated(HWND window) override;
    void WindowDestroying(HWND window) override;
    void WindowShown(HWND window, bool visible) override;
    void WindowMoved(HWND window) override;
    void WindowTextChanged(HWND window) override;
    void WindowInvalidated(HWND window, bool erase) override;
    void WindowUpdateNow(HWND window) override;

    int RunMessageLoop(const std::function<void()>& idle) override;
    void PostQuit(int status) override;

    // The widget that shows a record; nullptr for none.
    static QWidget* WidgetOf(HWND window);
    // Paints every control whose look changed, now, whatever the time since the last painting.
    void FlushPainting();
    // While no message loop runs, changes are painted at most this often.

private:
    void MakeTopLevelWidget(HWND window);
    void MakeChildWidget(HWND window);
    void PlaceWidget(HWND window);
    void MarkDirty(HWND window);
    void ForgetWidgets(HWND window);
    void HideTopLevel(TRecordWidget* widget);
    bool ShownWindowsPainted() const;

    TDesktopOptions Options;
    std::set<TRecordWidget*> Dirty;
    TSize MeasuredFrame{0, 0};
    bool ClassNameGiven = false;
    QEventLoop* Loop = nullptr;
    bool InIdle = false;
    QObject SessionEnd; // the session's end is connected for the backend's life only
};
