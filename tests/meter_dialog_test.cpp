/*
 * Drives the progress dialog through Start and Update and reads the outcome from three places: the
 * window records, the dialog's own fields and the backend's ordered event list. Start stores the
 * texts, mode and total, creates and centres the window if display is asked for and none exists,
 * then shows the initial position; Update shows later ones. Count mode and percent mode differ
 * both in their arithmetic and in the order in which they touch counter and gauge, so the event
 * order is checked as well as the final state. The last two tests go below the dialog, to the
 * messages the gauge object sends and the limits its control applies.
 */
#include "progress/meter_dialog.h"

#include "platform/control_classes.h"
#include "platform/custom_controls.h"
#include "platform/resource_registry.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "progress/meter_gauge.h"
#include "resources/meter_template.h"
#include "resources/program_resources.h"
#include "tests/support/recording_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The backend's font and frame make the METER window 301 x 121 pixels (199 x 77 dialog units at
// 6 x 12 base units is 299 x 116, plus the frame).
class MeterDialogTest : public ::testing::Test {
protected:
    // Base units and frame have to be set before the first displayed Start, because the window's
    // size is worked out from them when the dialog is created.
    MeterDialogTest() {
        RegisterProgramResources();
        Ui.SetDialogBaseUnits({6, 12});
        Ui.SetFrameSize({2, 5});
    }

    HWND Control(int id) const { return GetDlgItem(Meter.HWindow, id); }
    std::string Text(int id) const { return GetWindowText(Control(id)); }
    // Gives -1 when the gauge control is absent, so a missing control can't be mistaken for a
    // gauge standing at 0.
    int GaugePosition() const {
        const auto* gauge = ProcOf<TMeterControl>(Control(GaugeControlId));
        return gauge != nullptr ? gauge->Position() : -1;
    }

    // The last three arguments are the display flag, the total and the starting position. Count
    // mode gets a total of 0 because its gauge runs on the position alone.
    void StartCounting() {
        Meter.Start("Export Chart of Account", "Scanning source file", "Reading item ", CountMode,
                    true, 0, 0);
    }
    void StartPercent(long long total) {
        Meter.Start("Export Chart of Account", "Writing GLCOAT.DAT", "Writing item ", PercentMode,
                    true, total, 0);
    }

    // Declared ahead of Meter so that it is destroyed after it: the dialog takes its window down
    // on destruction, and the backend must still be there for that.
    TRecordingBackend Ui;
    TMeterDialog Meter{nullptr, MeterResourceName};
};

} // namespace

// The list fixes the whole order of a first Start: the controls precede the dialog's own creation
// event, and moving and captioning precede showing, so the window first appears in its final
// place. The texts and the gauge follow.
TEST_F(MeterDialogTest, FirstStartShowsTheDialogCentredAndCaptionedBeforeItsTexts) {
    StartCounting();
    EXPECT_THAT(Ui.Events(),
                ElementsAre("create BorShade#-1", "create Static#100", "create dewMeterControl#101",
                            "create Static#102", "create BorDlg", "move BorDlg 170,180 301x121",
                            "text BorDlg \"Export Chart of Account\"", "show BorDlg",
                            "text Static#100 \"Scanning source file\"",
                            "text Static#102 \"Reading item     0\"",
                            "gauge dewMeterControl#101 0"));
    ASSERT_TRUE(IsWindow(Meter.HWindow));
    EXPECT_TRUE(Meter.HWindow->Visible);
    EXPECT_EQ(GetWindowText(Meter.HWindow), "Export Chart of Account");
    EXPECT_EQ(Text(StatusControlId), "Scanning source file");
    EXPECT_EQ(Text(CounterControlId), "Reading item     0");
    EXPECT_EQ(GaugePosition(), 0);
}

TEST_F(MeterDialogTest, ControlsComeFromTheTemplate) {
    StartCounting();
    const HWND dialog = Meter.HWindow;
    EXPECT_EQ(dialog->ClassName, "BorDlg");
    // The template's style has no visible bit; WS_VISIBLE is there because Start has shown the
    // window by now.
    EXPECT_EQ(dialog->Style, 0x80C800C0u | WS_VISIBLE);
    EXPECT_EQ(dialog->FontPointSize, 8);
    EXPECT_EQ(dialog->FontFace, "Helv");

    struct TExpected {
        const char* ClassName;
        int Id;
        std::uint32_t Style;
        TRect Rect; // the template's dialog units at 6 x 12, rounded half up
    };
    // At 6 x 12 a dialog unit is 1.5 pixels both ways (6/4 and 12/8). The counter line's top is 51
    // units, which makes 76.5 and so 77; rounding down would put it at 76.
    const TExpected expected[] = {
        {"BorShade", -1, 0x50000001u, {15, 18, 285, 99}},
        {"Static", 100, 0x50020000u, {21, 30, 279, 42}},
        {"dewMeterControl", 101, 0x50800000u, {21, 50, 279, 68}},
        {"Static", 102, 0x50020001u, {21, 77, 279, 89}},
    };
    // An ASSERT, since the loop below indexes Children by the expected count and would run past
    // the end of a shorter list.
    ASSERT_EQ(dialog->Children.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].ClassName);
        const HWND control = dialog->Children[i];
        EXPECT_EQ(control->ClassName, expected[i].ClassName);
        EXPECT_EQ(control->Id, expected[i].Id);
        EXPECT_EQ(control->Style, expected[i].Style);
        EXPECT_EQ(control->Rect.left, expected[i].Rect.left);
        EXPECT_EQ(control->Rect.top, expected[i].Rect.top);
        EXPECT_EQ(control->Rect.right, expected[i].Rect.right);
        EXPECT_EQ(control->Rect.bottom, expected[i].Rect.bottom);
        EXPECT_EQ(control->Parent, dialog);
    }
    const auto* gauge = ProcOf<TMeterControl>(Control(GaugeControlId));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->CreateData(), (std::vector<std::uint8_t>{0x06, 0x00}));
    // The dialog's member objects must be tied to the very windows made from the template, or
    // Update would write to something else than what is on screen.
    EXPECT_EQ(Meter.Gauge->HWindow, Control(GaugeControlId));
    EXPECT_EQ(Meter.StatusCtl->HWindow, Control(StatusControlId));
    EXPECT_EQ(Meter.CounterCtl->HWindow, Control(CounterControlId));
}

TEST_F(MeterDialogTest, AnotherTemplateUnderTheNameMakesAnotherDialog) {
    // The same template with the counter line's class byte turned into a button's.
    auto bytes = std::vector<std::uint8_t>(MeterTemplate().begin(), MeterTemplate().end());
    // Guards the fixed offset: if the template's layout changes, the test stops here instead of
    // altering an unrelated byte.
    ASSERT_EQ(bytes[119], 0x82);
    bytes[119] = 0x80;
    RegisterControlClass(
        "Button", [](std::span<const std::uint8_t>) { return std::make_unique<TWindowProc>(); });
    // Replaces the template after Meter was constructed, so the test also shows that the name is
    // looked up at Start and not in the constructor.
    RegisterDialogTemplate("METER", bytes);
    StartCounting();
    // Puts the program's own template back ahead of the ASSERT, which would leave the test on
    // failure and skip anything after it.
    RegisterProgramResources();
    ASSERT_NE(Control(CounterControlId), nullptr);
    EXPECT_EQ(Control(CounterControlId)->ClassName, "Button");
}

TEST_F(MeterDialogTest, CountModeShowsThePositionAndTheGaugeModulo100) {
    StartCounting();
    struct TCase {
        long long Position;
        const char* Counter;
        int Gauge;
    };
    // The number is padded to five places and simply grows beyond that. The gauge takes the
    // remainder by 100 without its sign: -250 leaves -50, shown as 50. For LLONG_MIN the
    // remainder, -8, has to be taken first, because the negation of LLONG_MIN itself doesn't fit
    // in a long long.
    const TCase cases[] = {
        {12, "Reading item    12", 12},
        {99, "Reading item    99", 99},
        {100, "Reading item   100", 0},
        {250, "Reading item   250", 50},
        {65536, "Reading item 65536", 36},
        {1234567, "Reading item 1234567", 67},
        {-7, "Reading item    -7", 7},
        {-250, "Reading item  -250", 50},
        {LLONG_MIN, "Reading item -9223372036854775808", 8},
    };
    for (const auto& c : cases) {
        Meter.Update(c.Position);
        EXPECT_EQ(Text(CounterControlId), c.Counter) << c.Position;
        EXPECT_EQ(GaugePosition(), c.Gauge) << c.Position;
        EXPECT_EQ(Text(StatusControlId), "Scanning source file");
    }
}

TEST_F(MeterDialogTest, CountModeSetsTheCounterBeforeTheGauge) {
    StartCounting();
    Ui.ClearEvents();
    Meter.Update(42);
    EXPECT_THAT(Ui.Events(), ElementsAre("text Static#102 \"Reading item    42\"",
                                         "gauge dewMeterControl#101 42"));
}

TEST_F(MeterDialogTest, PercentModeShowsTheTruncatedPercentage) {
    struct TCase {
        long long Total;
        long long Position;
        const char* Counter;
        int Gauge;
        const char* Status;
    };
    // The percentage is position * 100 / total, cut off and not rounded: 399 of 400 is 99.75 and
    // shows 99. LLONG_MAX / 2 times 100 overflows 64 bits, so a plain long long product would fail
    // that row; it gives 49 because LLONG_MAX is odd and its half falls just short. Completion
    // needs a positive total and a position equal to it, so 8 of 4 doesn't count.
    const TCase cases[] = {
        {3, 1, "Writing item 33% complete", 33, "Writing GLCOAT.DAT"},
        {3, 2, "Writing item 66% complete", 66, "Writing GLCOAT.DAT"},
        {400, 328, "Writing item 82% complete", 82, "Writing GLCOAT.DAT"},
        {400, 399, "Writing item 99% complete", 99, "Writing GLCOAT.DAT"},
        {400, 400, "Writing item 100% complete", 100, "Writing GLCOAT.DAT completed!"},
        // Past 16 and 32 bits, where narrow arithmetic turned the percentage negative.
        {999999, 999999, "Writing item 100% complete", 100, "Writing GLCOAT.DAT completed!"},
        {5000000000, 2500000000, "Writing item 50% complete", 50, "Writing GLCOAT.DAT"},
        {LLONG_MAX, LLONG_MAX / 2, "Writing item 49% complete", 49, "Writing GLCOAT.DAT"},
        {LLONG_MAX, LLONG_MAX, "Writing item 100% complete", 100, "Writing GLCOAT.DAT completed!"},
        // No total to measure against: nothing done, nothing completed.
        {0, 0, "Writing item 0% complete", 0, "Writing GLCOAT.DAT"},
        {0, 5, "Writing item 0% complete", 0, "Writing GLCOAT.DAT"},
        {-4, 2, "Writing item 0% complete", 0, "Writing GLCOAT.DAT"},
        // Beyond the total the text says so; the gauge stays within its scale.
        {4, 8, "Writing item 200% complete", 100, "Writing GLCOAT.DAT"},
        {4, -2, "Writing item -50% complete", 0, "Writing GLCOAT.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Position) + " of " + std::to_string(c.Total));
        // A new dialog for each row, so that a status line already marked completed can't carry
        // over into the next.
        TMeterDialog meter(nullptr, MeterResourceName);
        meter.Start("Export Chart of Account", "Writing GLCOAT.DAT", "Writing item ", PercentMode,
                    true, c.Total, 0);
        meter.Update(c.Position);
        EXPECT_EQ(GetWindowText(GetDlgItem(meter.HWindow, CounterControlId)), c.Counter);
        EXPECT_EQ(ProcOf<TMeterControl>(GetDlgItem(meter.HWindow, GaugeControlId))->Position(),
                  c.Gauge);
        EXPECT_EQ(GetWindowText(GetDlgItem(meter.HWindow, StatusControlId)), c.Status);
    }
}

// The reverse of count mode: here the gauge moves before the counter. The status changes last, and
// the stored StatusLine changes along with the control's text.
TEST_F(MeterDialogTest, PercentModeMovesTheGaugeThenTheCounterThenCompletes) {
    StartPercent(400);
    Ui.ClearEvents();
    Meter.Update(400);
    EXPECT_THAT(Ui.Events(), ElementsAre("gauge dewMeterControl#101 100",
                                         "text Static#102 \"Writing item 100% complete\"",
                                         "text Static#100 \"Writing GLCOAT.DAT completed!\""));
    EXPECT_EQ(Meter.StatusLine, "Writing GLCOAT.DAT completed!");
}

// StatusLine already ends in "completed!" after the first Update, so a second one at the same
// position must not append the word again.
TEST_F(MeterDialogTest, CompletionIsSaidOnce) {
    StartPercent(2);
    Meter.Update(2);
    Meter.Update(2);
    EXPECT_EQ(Text(StatusControlId), "Writing GLCOAT.DAT completed!");
}

// With display off and a window already open, Start creates, moves and captions nothing. The new
// title is stored only, while the status and the starting position, 1 of 4 or 25%, are shown at
// once.
TEST_F(MeterDialogTest, SecondStartWithoutDisplayKeepsTheCaptionAndShowsTheNewTexts) {
    StartCounting();
    Meter.Update(17);
    Ui.ClearEvents();
    Meter.Start("Something else", "Writing GLCOAT.DAT", "Writing item ", PercentMode, false, 4, 1);
    EXPECT_THAT(Ui.Events(), ElementsAre("text Static#100 \"Writing GLCOAT.DAT\"",
                                         "gauge dewMeterControl#101 25",
                                         "text Static#102 \"Writing item 25% complete\""));
    EXPECT_EQ(GetWindowText(Meter.HWindow), "Export Chart of Account");
    EXPECT_EQ(Meter.TitleText, "Something else");
}

TEST_F(MeterDialogTest, WithoutAWindowStartStoresAndUpdateDoesNothing) {
    Meter.Update(5);
    Meter.Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", PercentMode, false, 10,
                3);
    // Position 10 of 10 would complete the transfer if there were a window; the StatusLine checked
    // below shows that without one not even the stored text changes.
    Meter.Update(10);
    EXPECT_EQ(Meter.HWindow, nullptr);
    EXPECT_THAT(Ui.Events(), IsEmpty());
    EXPECT_EQ(Meter.TitleText, "Import ORB Data");
    EXPECT_EQ(Meter.StatusLine, "Reading GLXFER.DAT");
    EXPECT_EQ(Meter.ItemLabel, "Converting item ");
    EXPECT_EQ(Meter.Mode, PercentMode);
    EXPECT_EQ(Meter.Total, 10);
}

// The status doesn't depend on the mode and is still shown. Counter and gauge stay as created,
// although 3 of 10 would be 30 in percent mode.
TEST_F(MeterDialogTest, AnUnknownModeShowsNothing) {
    Meter.Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", 2, true, 10, 3);
    EXPECT_EQ(Text(StatusControlId), "Reading GLXFER.DAT");
    EXPECT_EQ(Text(CounterControlId), "");
    EXPECT_EQ(GaugePosition(), 0);
    EXPECT_EQ(Meter.Mode, 2);
}

TEST_F(MeterDialogTest, CentringHalvesScreenAndWindowSeparately) {
    struct TCase {
        TSize Screen;
        int X, Y;
    };
    // The window is 301 x 121: halving the difference would give 169 for the first row.
    const TCase cases[] = {{{640, 480}, 170, 180},
                           {{1024, 768}, 362, 324},
                           {{641, 481}, 170, 180},
                           {{200, 100}, -50, -10}};
    for (const auto& c : cases) {
        // Must come before Start, which reads the screen size when it centres the new window.
        Ui.SetScreenSize(c.Screen);
        TMeterDialog meter(nullptr, MeterResourceName);
        meter.Start("Import ORB Data", "", "", CountMode, true, 0, 0);
        TRect rect;
        ASSERT_TRUE(GetWindowRect(meter.HWindow, &rect));
        EXPECT_EQ(rect.left, c.X) << c.Screen.cx;
        EXPECT_EQ(rect.top, c.Y) << c.Screen.cy;
        EXPECT_EQ(rect.Width(), 301);
        EXPECT_EQ(rect.Height(), 121);
    }
}

TEST_F(MeterDialogTest, EveryClassNameQueryCallsExport5) {
    // Compared as a difference, because the count may already have been raised before this test.
    const int before = DewscExport5Calls();
    EXPECT_EQ(Meter.Gauge->GetClassName(), "dewMeterControl");
    EXPECT_EQ(Meter.Gauge->GetClassName(), "dewMeterControl");
    EXPECT_EQ(DewscExport5Calls(), before + 2);
    StartCounting(); // the dialog's creation makes sure the gauge's class is there
    EXPECT_EQ(DewscExport5Calls(), before + 3);
}

TEST_F(MeterDialogTest, DestructionTakesTheWindowAndItsControls) {
    StartCounting();
    // The fixture's dialog stays open next to the second one, to show that destroying one dialog
    // leaves the windows of another with the same template and control numbers alone.
    const std::vector<HWND> windows = {Meter.HWindow, Control(100), Control(101), Control(102)};
    auto meter = std::make_unique<TMeterDialog>(nullptr, MeterResourceName);
    meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", PercentMode, true, 4,
                 0);
    const HWND second = meter->HWindow;
    Ui.ClearEvents();
    meter.reset();
    EXPECT_THAT(Ui.Events(),
                ElementsAre("destroy BorDlg", "destroy BorShade#-1", "destroy Static#100",
                            "destroy dewMeterControl#101", "destroy Static#102"));
    // The handle is stale by now, so it is only handed to IsWindow and not dereferenced.
    EXPECT_FALSE(IsWindow(second));
    for (HWND window : windows) {
        EXPECT_TRUE(IsWindow(window));
    }
}

TEST_F(MeterDialogTest, IsOwnedByItsParentsWindow) {
    TWindow main(nullptr, "ORB - QuickBooks Link");
    ASSERT_TRUE(main.Create());
    auto* meter = new TMeterDialog(&main, MeterResourceName); // owned by main from here
    meter->Start("Import ORB Data", "", "", CountMode, true, 0, 0);
    ASSERT_NE(meter->HWindow, nullptr);
    EXPECT_EQ(meter->HWindow->Owner, main.HWindow);
    delete meter;
    // A deleted child has to take itself off its parent's list; otherwise main, which owns its
    // children, would be left with a dangling pointer.
    EXPECT_TRUE(main.Children().empty());
}

TEST_F(MeterDialogTest, AMissingTemplateIsReportedAndLeavesNoWindow) {
    TMeterDialog meter(nullptr, "NOSUCH");
    meter.Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", CountMode, true, 0, 0);
    EXPECT_EQ(meter.HWindow, nullptr);
    ASSERT_EQ(Ui.Boxes().size(), 1u);
    // Equality, not a bit test: the box has the stop icon and nothing else, which leaves the
    // single OK button.
    EXPECT_EQ(Ui.Boxes()[0].Style, MB_ICONSTOP);
    EXPECT_EQ(Ui.Boxes()[0].Look, TBoxLook::System);
    EXPECT_THAT(Ui.Boxes()[0].Text, ::testing::HasSubstr("NOSUCH"));
    EXPECT_TRUE(GetTopLevelWindows().empty());
}

namespace {

struct TSentMessage {
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};

// Stands in for the gauge control and writes down what it is sent.
class TRecordingControl : public TWindowProc {
public:
    // The log is borrowed, not owned, and must outlive the control.
    explicit TRecordingControl(std::vector<TSentMessage>* log) : Log(log) {}
    LRESULT HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
        Log->push_back({message, wParam, lParam});
        // Wider than 16 bits, so a result cut short on its way back through the gauge object would
        // be noticed.
        return 0x12345;
    }

private:
    std::vector<TSentMessage>* Log;
};

} // namespace

TEST(MeterGauge, SendsItsMessagesToTheControl) {
    std::vector<TSentMessage> sent;
    RegisterControlClass("TestRecordingControl", [&sent](std::span<const std::uint8_t>) {
        return std::make_unique<TRecordingControl>(&sent);
    });
    // Has no window yet, which the first SetPosition relies on: it returns 0 and leaves the log
    // empty, so the count of 2 below covers just the later calls.
    TMeterGauge gauge(nullptr, GaugeControlId);
    EXPECT_EQ(gauge.SetPosition(100), 0) << "no window, no message";
    TWindowCreation creation;
    creation.ClassName = "TestRecordingControl";
    gauge.HWindow = CreateWindowRecord(creation);
    ASSERT_NE(gauge.HWindow, nullptr);

    EXPECT_EQ(gauge.SetPosition(100), 0x12345);
    EXPECT_EQ(gauge.SetRange(-2, -3), 0x12345);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Message, 0x7F3C);
    EXPECT_EQ(sent[0].WParam, 100);
    EXPECT_EQ(sent[0].LParam, 0);
    EXPECT_EQ(sent[1].Message, 0x7F3D);
    // The first bound travels as a 16-bit word, so -2 arrives as 0xFFFE, while the second keeps
    // its sign in lParam.
    EXPECT_EQ(sent[1].WParam, 0xFFFE);
    EXPECT_EQ(sent[1].LParam, -3);
}

TEST(MeterControl, ClampsThePositionAndAsksToBeRepainted) {
    TRecordingBackend ui;
    TWindowCreation creation;
    creation.ClassName = "dewMeterControl";
    const HWND gauge = CreateWindowRecord(creation);
    // 0xFFFF has to be taken as 65535 and held at 100; read as a signed 16-bit value it would be
    // -1 and end up at 0.
    for (const auto& [sent, shown] :
         {std::pair{0, 0}, {57, 57}, {100, 100}, {101, 100}, {0xFFFF, 100}}) {
        SendMessage(gauge, 0x7F3C, static_cast<WPARAM>(sent), 0);
        EXPECT_EQ(ProcOf<TMeterControl>(gauge)->Position(), shown) << sent;
    }
    EXPECT_EQ(ui.Events().back(), "gauge dewMeterControl 100");
    DestroyWindow(gauge);
}
