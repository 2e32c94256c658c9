// The METER dialog as the desktop shows it: its window and controls from the template, centred,
// and painted as far as the job's updates go although no message loop runs.

#include "platform/qt/record_widget.h"
#include "progress/meter_dialog.h"
#include "tests/support/desktop_driver.h"
#include "tests/support/desktop_session.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Dialog units to pixels, rounded as the window system rounds them.
int Scale(int units, int base, int divisor) {
    // Adding half the divisor rounds to the nearest pixel: 199 units at a base of 6 over 4 give
    // (1194 + 2) / 4 = 299, where plain division gives 298. Widths divide by 4 and heights by 8.
    // Units must not be negative, since division truncates toward zero.
    return (units * base + divisor / 2) / divisor;
}

// The leftmost and rightmost columns with dark (text) pixels; -1 when there are none.
std::pair<int, int> InkColumns(const QImage& image) {
    // One dark pixel settles a column, so the inner loop stops there. The first such column is
    // kept and the last overwritten: ink in columns 12 to 40 gives {12, 40}.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Notes the gauge's position each time its widget paints.
class TGaugePaints : public QObject {
public:
    // The gauge is not owned, and the pointer is followed only while that widget is receiving an
    // event, so the watcher may outlive it, as when a test destroys the dialog.
    explicit TGaugePaints(QWidget* gauge) : Gauge(gauge) { Gauge->installEventFilter(this); }
    // A filter runs before the widget handles the event, so the position noted is the one about to
    // be painted. Returning false lets the painting go ahead.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            Positions.push_back(ProcOf<TMeterControl>(RecordOfWidget(Gauge))->Position());
        }
        return false;
    }
    std::vector<int> Positions;

private:
    QWidget* Gauge;
};

class DesktopMeter : public testing::Test {
protected:
    // The dialog comes after its parent's window, as in the run: a parent that makes its
    // window makes those of its children too.
    DesktopMeter() {
        Main.Create();
        ShowWindow(Main.HWindow, SW_SHOW);
        MeterObject = std::make_unique<TMeterDialog>(&Main, "METER");
        Meter = MeterObject.get();
    }

    // Each test calls this before it asks for the dialog's window or its controls.
    void StartCounting() {
        Meter->Start("Export Chart of Account", "Scanning source file", "Reading item ", CountMode,
                     true, 0, 0);
    }
    QWidget* Widget(int id) { return TQtBackend::WidgetOf(GetDlgItem(Meter->HWindow, id)); }

    // The order of these members matters: the session is built first and goes last, so the toolkit
    // outlasts the windows, and the dialog object goes before the parent it points to.
    TDesktopSession Desktop{TDesktopOptions{TSize{640, 480}}};
    TWindow Main{nullptr, "main"};
    std::unique_ptr<TMeterDialog> MeterObject;
    TMeterDialog* Meter = nullptr;
};

TEST_F(DesktopMeter, ShowsTheTemplatesControlsAtItsGeometryCentredOnTheScreen) {
    StartCounting();
    QWidget* dialog = TQtBackend::WidgetOf(Meter->HWindow);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->parentWidget(), TQtBackend::WidgetOf(Main.HWindow)) << "owned by its parent";
    EXPECT_EQ(dialog->windowTitle(), "Export Chart of Account");
    EXPECT_EQ(dialog->font().pointSize(), 8);

    // The base units depend on the font found on the machine, so they are asked for rather than
    // written down. Zero would shrink every expected size to nothing, hence the asserts.
    const TSize base = Desktop.Qt().DialogBaseUnits(8, "Helv");
    ASSERT_GT(base.cx, 0);
    ASSERT_GT(base.cy, 0);
    // With base units of 6 by 13, for example, the dialog's 199 by 77 units come to 299 by 125
    // pixels.
    EXPECT_EQ(dialog->size(), QSize(Scale(199, base.cx, 4), Scale(77, base.cy, 8)));
    const QRect outer = dialog->frameGeometry();
    // Half the 640 by 480 screen less half the frame, the half rounded down. It is the outer frame
    // that is centred, not the contents.
    EXPECT_EQ(outer.topLeft(), QPoint(320 - (outer.width() >> 1), 240 - (outer.height() >> 1)));

    struct TControl {
        std::string ClassName;
        int Id;
        int X, Y, CX, CY;
        std::uint32_t Style;
    };
    // Positions and sizes are in dialog units. Rows are matched to the dialog's children by index,
    // so their order counts too.
    const TControl expected[] = {
        {"BorShade", -1, 10, 12, 180, 54, 0x50000001},
        {"Static", 100, 14, 20, 172, 8, 0x50020000},
        {"dewMeterControl", 101, 14, 33, 172, 12, 0x50800000},
        {"Static", 102, 14, 51, 172, 8, 0x50020001},
    };
    // Direct children only, so that a widget nested inside a control is not counted as a control.
    const auto controls = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(controls.size(), 4);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TControl& c = expected[i];
        SCOPED_TRACE(c.Id);
        const HWND record = RecordOfWidget(controls[static_cast<qsizetype>(i)]);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->ClassName, c.ClassName);
        EXPECT_EQ(record->Id, c.Id);
        EXPECT_EQ(record->Style, c.Style);
        EXPECT_TRUE(controls[static_cast<qsizetype>(i)]->isVisible());
        const int left = Scale(c.X, base.cx, 4);
        const int top = Scale(c.Y, base.cy, 8);
        // Each of the four numbers is scaled by itself: at 6 by 13, the first row's 10, 12, 180,
        // 54 become 15, 20, 270, 88.
        EXPECT_EQ(controls[static_cast<qsizetype>(i)]->geometry(),
                  QRect(left, top, Scale(c.CX, base.cx, 4), Scale(c.CY, base.cy, 8)));
    }
}

TEST_F(DesktopMeter, StatusIsPaintedFromTheLeftAndTheCounterCentred) {
    StartCounting();
    const auto [statusLeft, statusRight] = InkColumns(Widget(StatusControlId)->grab().toImage());
    // A blank picture gives -1, which would pass the upper bound below, so ink is required first.
    ASSERT_GE(statusLeft, 0);
    EXPECT_LE(statusLeft, 2);

    const QImage counter = Widget(CounterControlId)->grab().toImage();
    const auto [counterLeft, counterRight] = InkColumns(counter);
    ASSERT_GE(counterLeft, 0);
    EXPECT_GT(counterLeft, 10);
    // The blank columns on both sides must match: in a width of 200, ink from 60 to 139 leaves 60
    // on the left and 200 - 1 - 139 = 60 on the right.
    EXPECT_NEAR(counterLeft, counter.width() - 1 - counterRight, 2);
}

TEST_F(DesktopMeter, A301By121WindowLandsAt170_180On640By480) {
    StartCounting();
    // Puts the window in the corner first, so that the place checked can only come from
    // CenterOnScreen: 320 - 150 = 170 and 240 - 60 = 180.
    SetWindowPos(Meter->HWindow, HWND_TOP, 0, 0, 301, 121, 0);
    Meter->CenterOnScreen();
    EXPECT_EQ(TQtBackend::WidgetOf(Meter->HWindow)->frameGeometry(), QRect(170, 180, 301, 121));
}

TEST_F(DesktopMeter, QuickUpdatesArePaintedSparinglyAndTheLastOneBeforeABox) {
    StartCounting();
    // The same dialog is started again, now showing percentages of a total of 400.
    Meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", PercentMode, false,
                 400, 0);
    TGaugePaints paints(Widget(GaugeControlId));
    TDesktopDriver user;
    // Queued beforehand, because BWCCMessageBox below holds up the test until the box is answered.
    user.PressOk();
    for (int position = 1; position <= 399; ++position) {
        Meter->Update(position);
    }
    // Counted before the box opens, since the box brings on the painting still owed.
    const std::size_t paintedWhileWorking = paints.Positions.size();
    BWCCMessageBox(Main.HWindow, "stop", "", MB_OKCANCEL);

    EXPECT_LT(paintedWhileWorking, 50u) << "no painting round for every update";
    ASSERT_FALSE(paints.Positions.empty());
    // The last update is 399 of 400, or 99.75 percent, cut down to 99 on the gauge and in the
    // counter's text.
    EXPECT_EQ(paints.Positions.back(), 99);
    ASSERT_EQ(user.Seen().size(), 1u);
    ASSERT_EQ(user.Seen()[0].MetersOnScreen.size(), 1u);
    EXPECT_EQ(user.Seen()[0].MetersOnScreen[0].Counter, "Converting item 99% complete");
}

TEST_F(DesktopMeter, TheLastStateIsPaintedBeforeTheDialogGoes) {
    StartCounting();
    TGaugePaints paints(Widget(GaugeControlId));
    Meter->Update(42);
    // No message loop runs between the update and this call, so position 42 must be painted by the
    // time the window is gone.
    DestroyWindow(Meter->HWindow);
    ASSERT_FALSE(paints.Positions.empty());
    EXPECT_EQ(paints.Positions.back(), 42);
}

} // namespace
