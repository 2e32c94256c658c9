// The Windows desktop backend in this process: the main window and the progress dialog as the
// system's windows, looked at through the system's own calls. Needs a desktop (under Wine, a
// display); without one the system makes no windows, and the tests say so and skip.

#include "app/link_window.h"
#include "platform/custom_controls.h"
#include "platform/win32/win32_backend.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "progress/meter_dialog.h"
#include "resources/program_resources.h"
#include "tests/support/win32_probe.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr unsigned SystemClose = 0x0010;      // WM_CLOSE
constexpr unsigned SystemEndSession = 0x0016; // WM_ENDSESSION

TProbeRect ProbeRectOf(const TRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

class Win32Desktop : public testing::Test {
protected:
    void SetUp() override {
        RegisterProgramResources();
        Previous = SetBackend(&Desktop);
        Desktop.OnStopRequest([this] { ++StopRequests; });
        Main = std::make_unique<TLinkWindow>(nullptr, ApplicationTitle());
        ASSERT_TRUE(Main->Create());
        if (Native(Main->HWindow) == nullptr) {
            GTEST_SKIP() << "the system makes no windows here (Wine without a display)";
        }
        ShowWindow(Main->HWindow, SW_SHOWNORMAL);
    }
    void TearDown() override {
        Meter.reset();
        Main.reset();
        SetBackend(Previous);
    }

    static void* Native(HWND window) { return TWin32Backend::NativeWindowOf(window); }

    void ShowMeter() {
        Meter = std::make_unique<TMeterDialog>(Main.get(), "METER");
        Meter->Start("Export Chart of Account", "Scanning source file", "Reading item ", 0, true, 0,
                     0);
        Desktop.FlushPainting();
        ASSERT_NE(Native(Meter->HWindow), nullptr);
    }

    TWin32Backend Desktop;
    TBackend* Previous = nullptr;
    std::unique_ptr<TLinkWindow> Main;
    std::unique_ptr<TMeterDialog> Meter;
    int StopRequests = 0;
};

TEST_F(Win32Desktop, MainWindowIsTheRecordsOwn) {
    void* main = Native(Main->HWindow);
    EXPECT_EQ(ProbeClassName(main), "FerroxClass");
    EXPECT_EQ(ProbeText(main), "ORB - QuickBooks Link");
    EXPECT_EQ(ProbeRect(main), ProbeRectOf(Main->HWindow->Rect));
    EXPECT_EQ(ProbeStyle(main) & 0x00CF0000u, 0x00CF0000u);
    EXPECT_TRUE(ProbeIsVisible(main));
    EXPECT_EQ(ProbeClassBackground(main), RGB(200, 200, 200));
}

struct TControlCase {
    int Id;
    const char* ClassName;
    const char* Text;
    std::uint32_t Style;
};

TEST_F(Win32Desktop, MeterDialogAndItsControlsAreTheRecords) {
    ShowMeter();
    void* dialog = Native(Meter->HWindow);
    EXPECT_EQ(ProbeClassName(dialog), "BorDlg");
    EXPECT_EQ(ProbeText(dialog), "Export Chart of Account");
    EXPECT_EQ(ProbeRect(dialog), ProbeRectOf(Meter->HWindow->Rect));
    EXPECT_TRUE(ProbeIsVisible(dialog));
    const TControlCase controls[] = {
        {100, "Static", "Scanning source file", 0x50020000u},
        {101, "dewMeterControl", "", 0x50800000u},
        {102, "Static", "Reading item     0", 0x50020001u},
    };
    for (const TControlCase& control : controls) {
        SCOPED_TRACE(control.Id);
        void* item = ProbeDialogItem(dialog, control.Id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(ProbeClassName(item), control.ClassName);
        EXPECT_EQ(ProbeText(item), control.Text);
        EXPECT_EQ(ProbeStyle(item), control.Style);
        EXPECT_EQ(ProbeId(item), control.Id);
        EXPECT_EQ(ProbeRect(item), ProbeRectOf(GetDlgItem(Meter->HWindow, control.Id)->Rect));
    }
}

// The system's window passes the program's messages to the record's control, so the gauge
// answers whoever sends to it.
TEST_F(Win32Desktop, GaugeTakesThePositionSentToTheSystemsWindow) {
    ShowMeter();
    void* gauge = ProbeDialogItem(Native(Meter->HWindow), GaugeControlId);
    ProbeSend(gauge, MeterSetPositionMessage, 42, 0);
    const auto* meter = ProcOf<TMeterControl>(GetDlgItem(Meter->HWindow, GaugeControlId));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->Position(), 42);
}

// While a job works no loop runs: what the dialog shows on the screen is what the backend
// painted, the gauge's last position and the texts of the same moment.
TEST_F(Win32Desktop, MeterShowsItsLastStateOnceFlushed) {
    ShowMeter();
    Meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", 1, false, 10, 0);
    for (int position = 1; position <= 10; ++position) {
        Meter->Update(position);
    }
    Desktop.FlushPainting();
    void* dialog = Native(Meter->HWindow);
    void* gauge = ProbeDialogItem(dialog, GaugeControlId);
    const TProbeRect well = ProbeClientRect(gauge);
    EXPECT_EQ(ProbePixel(gauge, well.Right - 1, well.Bottom / 2), RGB(0, 0, 128));
    EXPECT_EQ(ProbeFramePixel(gauge, 0, 0), RGB(0, 0, 0)); // the border, black
    EXPECT_EQ(ProbeText(ProbeDialogItem(dialog, CounterControlId)),
              "Converting item 100% complete");
    EXPECT_EQ(ProbeText(ProbeDialogItem(dialog, StatusControlId)), "Reading GLXFER.DAT completed!");
    Meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", 1, false, 10, 0);
    Desktop.FlushPainting();
    EXPECT_EQ(ProbePixel(gauge, 0, well.Bottom / 2), RGB(255, 255, 255));
}

// Closing the main window, or the session's end, asks the run to stop; the windows stay until
// the run lets them go, and the progress dialog refuses to close.
TEST_F(Win32Desktop, ClosingAsksTheRunToStopAndTheWindowsStay) {
    ShowMeter();
    void* main = Native(Main->HWindow);
    void* dialog = Native(Meter->HWindow);
    ProbeSend(main, SystemClose, 0, 0);
    EXPECT_EQ(StopRequests, 1);
    ProbeSend(main, SystemEndSession, 1, 0);
    EXPECT_EQ(StopRequests, 2);
    ProbeSend(dialog, SystemClose, 0, 0);
    EXPECT_EQ(StopRequests, 2);
    EXPECT_TRUE(ProbeIsWindow(main));
    EXPECT_TRUE(ProbeIsWindow(dialog));
    Meter.reset();
    EXPECT_FALSE(ProbeIsWindow(dialog));
    EXPECT_TRUE(ProbeIsWindow(main));
}

} // namespace
