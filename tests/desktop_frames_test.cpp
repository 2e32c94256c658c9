// What each window of a whole run shows in its first frame: every box and dialog comes up where
// it stays, a progress dialog centred on the screen and alone, the one before it gone.

#include "app/desktop_main.h"
#include "app/link_app.h"
#include "platform/qt/record_widget.h"
#include "tests/support/desktop_driver.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// A top-level window from its first exposure to the moment it is hidden.
struct TWindowLife {
    std::string Title;
    bool Meter = false;
    QRect FirstFrame; // where it was when the desktop first showed it
    QRect LastFrame;  // where it was when it went
    int OtherMetersVisible = 0;
};

int VisibleMeters(const QWidget* besides) {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const HWND record = RecordOfWidget(widget);
        if (widget != besides && widget->isVisible() && record != nullptr && record->IsDialog) {
            ++count;
        }
    }
    return count;
}

class TFrameWatcher : public QObject {
public:
    TFrameWatcher() { qApp->installEventFilter(this); }
    ~TFrameWatcher() override { qApp->removeEventFilter(this); }
    TFrameWatcher(const TFrameWatcher&) = delete;
    TFrameWatcher& operator=(const TFrameWatcher&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* window = qobject_cast<QWindow*>(watched);
            window != nullptr && event->type() == QEvent::Expose && window->isExposed()) {
            NoteExposure(window);
        } else if (auto* widget = qobject_cast<QWidget*>(watched);
                   widget != nullptr && widget->isWindow() && event->type() == QEvent::Hide &&
                   Lives.contains(widget)) {
            Lives[widget].LastFrame = widget->geometry();
            Order.push_back(Lives[widget]);
            Lives.erase(widget);
        }
        return false;
    }

    std::vector<TWindowLife> Order; // in the order they went

private:
    void NoteExposure(QWindow* window) {
        QWidget* widget = QWidget::find(window->winId());
        if (widget == nullptr || !widget->isWindow() || Lives.contains(widget)) {
            return;
        }
        const HWND record = RecordOfWidget(widget);
        if (record != nullptr && !record->IsDialog) {
            return; // the main window, placed again once the desktop tells its frame
        }
        Lives[widget] = {widget->windowTitle().toStdString(),
                         record != nullptr && record->IsDialog,
                         widget->geometry(),
                         {},
                         VisibleMeters(widget)};
    }

    std::map<QWidget*, TWindowLife> Lives;
};

TEST(DesktopFrames, EveryWindowComesUpWhereItStaysAndOneProgressDialogAtATime) {
    TTempDir dir;
    dir.Write("CHART.IIF", ChartFile({{"4000", "Sales"}, {"1200", "Receivables"}}));
    dir.Write("GLXFER.DAT",
              TransferFile("000002", {TransferRecord({}), TransferRecord({.Account = "1200",
                                                                          .Debit = "",
                                                                          .Credit = "125.00",
                                                                          .LineKind = '2'})}));
    LinkPending = true;
    TDesktopDriver user;
    user.PressOk();
    user.ChooseFile(dir.File("CHART.IIF"));
    user.PressOk();
    TFrameWatcher watcher;
    RegisterProgramResources();
    EXPECT_EQ(RunDesktop(DesktopArgc(), DesktopArgv(), {TSize{1024, 768}}), 0);
    UnregisterClass(WindowClassName);

    std::vector<std::string> meters;
    for (const TWindowLife& life : watcher.Order) {
        SCOPED_TRACE(life.Title);
        EXPECT_EQ(life.FirstFrame, life.LastFrame);
        if (life.Meter) {
            meters.push_back(life.Title);
            EXPECT_EQ(life.OtherMetersVisible, 0);
            EXPECT_LE(std::abs(life.FirstFrame.center().x() - 1024 / 2), 1);
            EXPECT_LE(std::abs(life.FirstFrame.center().y() - 768 / 2), 1);
        }
    }
    EXPECT_EQ(meters.size(), 2u);
    EXPECT_GE(watcher.Order.size(), 5u) << "About, file dialog, two meters, notice";
}

} // namespace
