// The Windows desktop program run as a user at the screen runs it: started in a folder of its
// own, its windows found by class and caption and read from outside, answered with clicks or with
// keystrokes, and pictured at every step (the build's screenshots folder).

#include "jobs/utf8_path.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_link.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"
#include "tests/support/win32_desktop_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

// Ends in a slash, so a file name can be appended to it directly.
const std::string Examples = std::string(FERROX_SOURCE_DIR) + "/examples/";

// Compared whole with the box's text, so the CR LF pairs and the blank line count as much as the
// words.
const char* const AboutText =
    "ORB - QuickBooks Link\r\n\r\nCopyright (C) 2026 the FERROX developers.";
const TWindowQuery MainWindow{"FerroxClass", "ORB - QuickBooks Link"};
// An empty class, or a missing caption elsewhere, leaves that half of the query open, as Count
// below reads it. The message boxes are therefore told apart by caption alone.
const TWindowQuery AboutBox{{}, "About"};
const TWindowQuery OpenDialog{"#32770", "Open Chart of Accounts"};
const TWindowQuery Notice{{}, "Important Notice"};
const TWindowQuery ErrorBox{{}, "Error"};
// Both progress dialogs have the class BorDlg, so only the caption tells which job's dialog was
// found.
const TWindowQuery ChartMeter{"BorDlg", "Export Chart of Account"};
const TWindowQuery ImportMeter{"BorDlg", "Import ORB Data"};

// A path as the open-file dialog gives it back, with the system's separators.
std::string WindowsPath(const std::string& path) {
    // The boxes are compared with this text character by character, so C:/t/CHART.IIF has to
    // become C:\t\CHART.IIF first.
    return Utf8OfPath(PathOfUtf8(path).make_preferred());
}

std::string NoticeText(const std::string& import) {
    return "ORB Link complete.\r\nPlease switch to QuickBooks.\r\nUse IMPORT to retrieve the data "
           "in " +
           import + ".";
}

// A progress dialog as it shows now.
struct TMeterView {
    // The texts are copies, so a view can still be checked after its dialog has gone.
    std::string Caption;
    std::string Status;  // control 100
    std::string Counter; // control 102
    std::string GaugeClass;
    bool GaugeVisible = false;
};

// Reads the controls one after another while the program goes on running, so Status and Counter
// may come from slightly different moments. A control that is missing gives a null handle to the
// readers.
TMeterView MeterOf(HWND dialog) {
    HWND gauge = GetDlgItem(dialog, 101);
    return {TextOf(dialog), TextOf(GetDlgItem(dialog, 100)), TextOf(GetDlgItem(dialog, 102)),
            ClassOf(gauge), IsWindowVisible(gauge) != 0};
}

// The first state of the dialog with its texts in place: Start shows the window before it sets
// them.
std::optional<TMeterView> AwaitMeterTexts(HWND dialog) {
    // The steady clock keeps the wait the same length even if the system time is changed
    // meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (IsWindow(dialog) && std::chrono::steady_clock::now() < deadline) {
        // The view is taken before the second IsWindow check. In the other order, the dialog could
        // go between the check and the reading, and a half-empty view would be returned as good.
        const TMeterView meter = MeterOf(dialog);
        // Read again once the texts are there: a dialog that went meanwhile reads as empty.
        if (!meter.Status.empty() && !meter.Counter.empty() && IsWindow(dialog)) {
            return meter;
        }
        // A short pause, because a progress dialog may be up only briefly and a longer one could
        // miss it.
        Sleep(1);
    }
    // Reached both when the dialog goes before its texts are seen and when the time runs out. The
    // caller can't tell which.
    return std::nullopt;
}

// The pattern must cover the whole text: "Reading item +[0-9]+" accepts "Reading item   12" but
// not "Reading item 12 of 40". Dots meant literally need escaping.
bool Matches(const std::string& text, const char* pattern) {
    return std::regex_match(text, std::regex(pattern));
}

// Counts sightings, not windows that are open now, so it also finds a box that came and went. An
// empty class or a missing caption matches any; otherwise the text must be equal.
int Count(const std::vector<TSighting>& seen, const TWindowQuery& query) {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const TSighting& s) {
        return (query.Class.empty() || s.Class == query.Class) &&
               (!query.Caption || s.Caption == *query.Caption);
    }));
}

// A folder with the sample in it, and the program started there for the test.
class Win32Program : public testing::Test {
protected:
    void SetUp() override {
        Dir.Write("CHART.IIF", ReadWholeFile(Examples + "CHART.IIF"));
        Dir.Write("GLXFER.DAT", ReadWholeFile(Examples + "GLXFER.DAT"));
        // Kept as the bytes on disk before the run, to compare with what the run leaves. A test
        // that writes another GLXFER.DAT has to read Waiting again.
        Waiting = Dir.Read("GLXFER.DAT");
    }

    std::string Path(std::string_view name) const { return WindowsPath(Dir.File(name)); }

    // A second call destroys the earlier program object before it builds the new one, so a
    // reference from the first call must not be used after it. Await and Exit need a Start before
    // them.
    TDesktopProgram& Start(const std::vector<std::string>& args = {}) {
        Program.emplace(FERROX_WIN32_DESKTOP_BINARY, args, Dir.Path());
        return *Program;
    }

    // Waits for the window; a test that does not get it stops there, saying what it awaited.
    HWND Await(const TWindowQuery& query) {
        HWND window = Program->Await(query);
        // An EXPECT, since an ASSERT can't be used in a function that returns a value. The test
        // goes on after a failure here, so callers must check for null before using the handle.
        EXPECT_NE(window, nullptr) << Program->Failure();
        return window;
    }

    // Answers the About box with a click and the open-file dialog with the chart's name.
    bool ChooseChart(const std::string& chart) {
        // The About box comes first and has to be answered before the open-file dialog can appear.
        // Each step is tried only if the one before worked, so a null handle is never clicked.
        HWND about = Await(AboutBox);
        if (about == nullptr || !PressButton(about, IDOK)) {
            return false;
        }
        HWND dialog = Await(OpenDialog);
        return dialog != nullptr && ChooseFile(dialog, chart);
    }

    int Exit() {
        const std::optional<int> status = Program->AwaitExit();
        EXPECT_TRUE(status) << Program->Failure();
        // The fallback of -1 differs from the statuses the tests expect, 0 and 2, so a program
        // that doesn't end fails the caller's comparison too.
        return status.value_or(-1);
    }

    TTempDir Dir;
    std::string Waiting;
    // Declared after Dir so that it is destroyed before it: members go in reverse order, and the
    // program was started in that folder.
    std::optional<TDesktopProgram> Program;
};

TEST_F(Win32Program, AKeyboardOnlyRunLinksTheSample) {
    Start();
    ASSERT_TRUE(Await(MainWindow));
    HWND about = Await(AboutBox);
    ASSERT_TRUE(about);
    EXPECT_EQ(BoxText(about), AboutText);
    EXPECT_THAT(ButtonTexts(about), ElementsAre("OK"));
    // PressKey names no window, so the key goes wherever the keyboard is. Pressed too early,
    // Return would miss the box and the run would hang there.
    ASSERT_TRUE(AwaitKeyboard(about)) << "the About box never got the keyboard";
    EXPECT_FALSE(Screenshot("1-about", {about}).empty());
    PressKey(VK_RETURN);

    HWND dialog = Await(OpenDialog);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), Program->Await(MainWindow));
    HWND types = GetDlgItem(dialog, FileTypeCombo);
    EXPECT_THAT(ComboItems(types), ElementsAre("Chart of Accts (*.iif)", "All Files (*.*)"));
    EXPECT_EQ(ComboSelection(types), 0);
    // Either the name box's combo or the edit field inside it may hold the keyboard; typing works
    // with both.
    ASSERT_TRUE(AwaitKeyboard(dialog, {FileNameCombo, FileNameEdit}))
        << "the open dialog's name box never got the keyboard";
    TypeText(Path("CHART.IIF"));
    // Return must wait until the whole path shows, or the dialog could be confirmed with only part
    // of the name.
    ASSERT_TRUE(AwaitText(FileNameBox(dialog), Path("CHART.IIF")))
        << "the name typed never showed in the name box";
    EXPECT_FALSE(Screenshot("2-open-dialog", {dialog}).empty());
    EXPECT_FALSE(WindowShot("open-dialog", dialog).empty());
    PressKey(VK_RETURN);

    HWND notice = Await(Notice);
    ASSERT_TRUE(notice);
    EXPECT_EQ(BoxText(notice), NoticeText(Path("GLXFER.IIF")));
    EXPECT_THAT(ButtonTexts(notice), ElementsAre("OK"));
    EXPECT_EQ(GetWindow(notice, GW_OWNER), Program->Await(MainWindow));
    // A wait of zero asks only about the present moment. With the caption left open, the query
    // would find the dialog of either job.
    EXPECT_EQ(Program->Await({"BorDlg", {}}, std::chrono::milliseconds(0)), nullptr)
        << "the progress dialog goes before the notice comes";
    EXPECT_FALSE(Screenshot("4-notice", {notice}).empty());
    ASSERT_TRUE(AwaitKeyboard(notice)) << "the notice never got the keyboard";
    PressKey(VK_RETURN);

    EXPECT_EQ(Exit(), 0);
    // Looks back over the whole run, so an error box that had already closed would count as well.
    EXPECT_EQ(Count(Program->Seen(), ErrorBox), 0);
    ExpectSampleLinked(Dir, Waiting);
}

// Files big enough that each job's progress dialog stays on the screen long enough to be read.
TEST_F(Win32Program, AWholeRunShowsEachJobsProgressDialog) {
    std::vector<std::pair<std::string, std::string>> accounts;
    std::vector<std::string> records;
    // Gives 20000 accounts, numbered 10000 to 29999, so that both jobs have enough to do.
    for (int n = 10000; n < 30000; ++n) {
        accounts.emplace_back(std::to_string(n), "Account " + std::to_string(n));
    }
    // Each TRNS line of 125.00 with the SPL line that balances it, as the link posts only those.
    for (int n = 0; n < 40000; ++n) {
        // Even n makes a debit line of kind 1 and odd n the credit line of kind 2 that follows it,
        // so each pair sums to zero. The account repeats after 20000 records: n = 0 and n = 20000
        // both give 0010000, n = 19999 gives 0029999. Each one is in the chart above, with two
        // zeros put in front.
        const bool trns = n % 2 == 0;
        records.push_back(TransferRecord({.Account = "00" + std::to_string(10000 + n % 20000),
                                          .Debit = trns ? "125.00" : "",
                                          .Credit = trns ? "" : "125.00",
                                          .LineKind = trns ? '1' : '2'}));
    }
    Dir.Write("CHART.IIF", ChartFile(accounts));
    // The count field has to agree with the number of records built above.
    Dir.Write("GLXFER.DAT", TransferFile(CountField(40000), records));
    // SetUp filled Waiting from the sample, which has just been overwritten.
    Waiting = Dir.Read("GLXFER.DAT");
    // What the terminal program writes for the same files, in a folder of its own.
    TTempDir expected;
    // Copied before the start, because the run changes GLXFER.DAT and the other program needs the
    // same input.
    expected.Write("CHART.IIF", Dir.Read("CHART.IIF"));
    expected.Write("GLXFER.DAT", Waiting);

    Start();
    ASSERT_TRUE(ChooseChart(Path("CHART.IIF")));

    HWND chartMeter = Await(ChartMeter);
    ASSERT_TRUE(chartMeter);
    // Read at once, before anything slower, while the job is still going.
    const std::optional<TMeterView> chart = AwaitMeterTexts(chartMeter);
    ASSERT_TRUE(chart) << "the chart's progress dialog went before it showed its texts";
    // The poll may catch the job in either phase, scanning or writing, so every text it can show
    // by then is accepted.
    EXPECT_TRUE(Matches(chart->Status, "Scanning source file|Writing GLCOAT\\.DAT( completed!)?"))
        << chart->Status;
    EXPECT_TRUE(Matches(chart->Counter, "Reading item +[0-9]+|Writing item [0-9]+% complete"))
        << chart->Counter;
    EXPECT_EQ(chart->GaugeClass, "dewMeterControl");
    EXPECT_TRUE(chart->GaugeVisible);

    HWND importMeter = Await(ImportMeter);
    ASSERT_TRUE(importMeter);
    EXPECT_NE(importMeter, chartMeter) << "each job has a progress dialog of its own";
    // The old handle is checked only after the import's dialog was found, which is when the first
    // job must be over.
    EXPECT_FALSE(IsWindow(chartMeter)) << "the chart's progress dialog went with its job";
    const std::optional<TMeterView> import = AwaitMeterTexts(importMeter);
    ASSERT_TRUE(import) << "the import's progress dialog went before it showed its texts";
    EXPECT_TRUE(Matches(import->Status, "Reading GLXFER\\.DAT( completed!)?")) << import->Status;
    EXPECT_TRUE(Matches(import->Counter, "Converting item [0-9]+% complete")) << import->Counter;
    EXPECT_EQ(import->GaugeClass, "dewMeterControl");

    HWND notice = Await(Notice);
    ASSERT_TRUE(notice);
    EXPECT_EQ(BoxText(notice), NoticeText(Path("GLXFER.IIF")));
    EXPECT_FALSE(IsWindow(importMeter)) << "the progress dialog goes before the notice comes";
    PressButton(notice, IDOK);
    EXPECT_EQ(Exit(), 0);

    TProgramRun console;
    // Runs on the second folder, so its results don't overwrite the ones to be compared.
    console.Args = {FERROX_CONSOLE_BINARY, expected.File("CHART.IIF")};
    ASSERT_EQ(RunProgram(console).ExitStatus, 0);
    const std::string chartFile = Dir.Read("GLCOAT.DAT");
    const std::string expectedChart = expected.Read("GLCOAT.DAT");
    // Must stop the test on a mismatch: the substr calls below throw if a file is shorter than
    // their starting offset.
    ASSERT_EQ(chartFile.size(), expectedChart.size());
    // Bytes 0 to 11 and everything from byte 20 on must agree. The eight bytes 12 to 19 hold the
    // date and are left out, as the two runs may fall on different days.
    EXPECT_EQ(chartFile.substr(0, 12), expectedChart.substr(0, 12));
    EXPECT_EQ(chartFile.substr(20), expectedChart.substr(20)) << "all but the run's date";
    EXPECT_EQ(Dir.Read("GLXFER.IIF"), expected.Read("GLXFER.IIF"));
    EXPECT_EQ(Dir.Read("GLXFER.DAT"), ConsumedTransfer(Waiting));
}

TEST_F(Win32Program, ACancelledOpenDialogEndsTheRunSilently) {
    const std::string before = Dir.Listing();
    Start();
    HWND about = Await(AboutBox);
    ASSERT_TRUE(about);
    PressButton(about, IDOK);
    HWND dialog = Await(OpenDialog);
    ASSERT_TRUE(dialog);
    PressButton(dialog, IDCANCEL);

    EXPECT_EQ(Exit(), 0);
    // The matcher wants exactly these three captions in any order, so an extra box fails it, and
    // so does a window missing from the list.
    std::vector<std::string> seen;
    for (const TSighting& window : Program->Seen()) {
        seen.push_back(window.Caption);
    }
    EXPECT_THAT(seen,
                UnorderedElementsAre("ORB - QuickBooks Link", "About", "Open Chart of Accounts"))
        << "no box after the open dialog";
    EXPECT_EQ(Dir.Listing(), before);
}

TEST_F(Win32Program, AnImportFailureShowsOneBoxInFrontOfItsProgressDialog) {
    // The third of four records names an account that the chart lacks; the transaction before
    // it balances.
    std::vector<std::string> records = BalancedTransaction({.Account = "0004000"});
    // BalancedTransaction supplies the first two records; these are the third, with the unknown
    // account, and the fourth, of kind 2. That makes the 4 in the count field.
    records.push_back(TransferRecord({.Account = "0009999"}));
    records.push_back(TransferRecord({.Account = "0004000", .LineKind = '2'}));
    Dir.Write("GLXFER.DAT", TransferFile(CountField(4), records));
    Waiting = Dir.Read("GLXFER.DAT");
    Start();
    ASSERT_TRUE(ChooseChart(Path("CHART.IIF")));

    HWND box = Await(ErrorBox);
    ASSERT_TRUE(box);
    EXPECT_THAT(BoxText(box), HasSubstr(Path("GLXFER.DAT")));
    EXPECT_THAT(BoxText(box), HasSubstr("0009999"));
    EXPECT_THAT(ButtonTexts(box), UnorderedElementsAre("OK", "Cancel"));
    // Looked up while the box is still unanswered. Pressing OK first would let the run end and
    // take the dialog with it.
    HWND meter = Await(ImportMeter);
    ASSERT_TRUE(meter) << "the progress dialog stays behind the box";
    const TMeterView shown = MeterOf(meter);
    EXPECT_EQ(shown.Status, "Reading GLXFER.DAT");
    EXPECT_TRUE(Matches(shown.Counter, "Converting item [0-9]+% complete")) << shown.Counter;
    EXPECT_EQ(shown.GaugeClass, "dewMeterControl");

    // Moved aside, as a user drags it, the box leaves the dialog to be seen whole.
    RECT frame{};
    GetWindowRect(box, &frame);
    // Moves the box 300 pixels down. The two zeros are ignored because of SWP_NOSIZE, and the
    // other flags keep the stacking order and the active window as they were.
    SetWindowPos(box, nullptr, frame.left, frame.top + 300, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(WindowShot("progress", meter).empty());
    EXPECT_FALSE(Screenshot("3-progress", {meter, box}).empty());
    PressButton(box, IDOK);

    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(Count(Program->Seen(), ErrorBox), 1);
    EXPECT_EQ(Count(Program->Seen(), Notice), 0);
    EXPECT_EQ(Dir.Read("GLXFER.DAT"), Waiting) << "a failed import leaves the transfer waiting";
}

// A chart without accounts fails once its progress dialog is up.
class Win32ProgramChartFailure : public Win32Program {
protected:
    // Dialog units of the METER template, whose font is 8-point "Helv".
    static RECT InPixels(RECT units) { return DialogUnitsToPixels(units, 8, L"Helv"); }

    // Leaves the program halted at its error box, with both windows open for the test to read. A
    // failed ASSERT here keeps the test body from running, but Meter isn't asserted, so each test
    // checks it first.
    void SetUp() override {
        Win32Program::SetUp();
        // Header lines only, with no account line after them.
        Dir.Write("EMPTY.IIF", "!HDR\tPROD\r\nHDR\tQuickBooks\r\n");
        Start();
        ASSERT_TRUE(ChooseChart(Path("EMPTY.IIF")));
        Box = Await(ErrorBox);
        ASSERT_TRUE(Box);
        Meter = Await(ChartMeter);
    }

    // Both handles are of use only until a test answers Box, since the run ends after that.
    HWND Box = nullptr;
    HWND Meter = nullptr;
};

TEST_F(Win32ProgramChartFailure, ShowsOneBoxInFrontOfTheProgressDialog) {
    EXPECT_THAT(BoxText(Box), HasSubstr(Path("EMPTY.IIF")));
    EXPECT_THAT(ButtonTexts(Box), UnorderedElementsAre("OK", "Cancel"));
    EXPECT_EQ(GetWindow(Box, GW_OWNER), Program->Await(MainWindow));
    ASSERT_TRUE(Meter) << "the progress dialog stays behind the box";
    const TMeterView meter = MeterOf(Meter);
    EXPECT_EQ(meter.Status, "Scanning source file");
    EXPECT_TRUE(Matches(meter.Counter, "Reading item +[0-9]+")) << meter.Counter;
    EXPECT_FALSE(Screenshot("5-chart-failure", {Box}).empty());
    // Cancel here and OK in the next test: either answer ends the run with status 0.
    PressButton(Box, IDCANCEL);

    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(Count(Program->Seen(), ErrorBox), 1);
    EXPECT_EQ(Count(Program->Seen(), ImportMeter), 0);
    EXPECT_EQ(Count(Program->Seen(), Notice), 0);
    EXPECT_EQ(Dir.Read("GLXFER.DAT"), Waiting);
    EXPECT_FALSE(Dir.Exists("GLXFER.IIF"));
}

TEST_F(Win32ProgramChartFailure, TheProgressDialogIsTheMeterTemplateCentredOnTheScreen) {
    ASSERT_TRUE(Meter);
    const LONG_PTR style = GetWindowLongPtrW(Meter, GWL_STYLE);
    for (const LONG_PTR bit : std::initializer_list<LONG_PTR>{WS_POPUP, WS_CAPTION, WS_SYSMENU,
                                                              DS_MODALFRAME, WS_VISIBLE}) {
        // Compared with the whole value rather than with zero, because WS_CAPTION is made of two
        // bits and one of them alone must not pass.
        EXPECT_EQ(style & bit, bit) << std::hex << "style " << style << " lacks " << bit;
    }
    // GetParent gives the owner of a popup window but null for other top-level windows, so the
    // owner is then asked for directly.
    EXPECT_EQ(GetParent(Meter) == nullptr ? GetWindow(Meter, GW_OWNER) : GetParent(Meter),
              Program->Await(MainWindow))
        << "owned by the main window";

    RECT client{};
    GetClientRect(Meter, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are already the width and height.
    const RECT size = InPixels({0, 0, 199, 77});
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    RECT frame{};
    GetWindowRect(Meter, &frame);
    // Each half is rounded down on its own, which isn't the same as halving the difference. A
    // screen 1024 wide and a frame 305 wide give 512 - 152 = 360, while (1024 - 305) / 2 gives
    // 359.
    const int x = (GetSystemMetrics(SM_CXSCREEN) >> 1) - ((frame.right - frame.left) >> 1);
    const int y = (GetSystemMetrics(SM_CYSCREEN) >> 1) - ((frame.bottom - frame.top) >> 1);
    EXPECT_EQ(frame.left, x);
    EXPECT_EQ(frame.top, y);

    struct TControl {
        std::string Class;
        int Id;
        // Here right and bottom hold a width and a height, not edges.
        RECT Units; // x, y, cx, cy in dialog units
    };
    // The order matters: the loop compares the dialog's children with these entries index by
    // index.
    const TControl template_[] = {
        {"BorShade", -1, {10, 12, 180, 54}},
        {"Static", 100, {14, 20, 172, 8}},
        {"dewMeterControl", 101, {14, 33, 172, 12}},
        {"Static", 102, {14, 51, 172, 8}},
    };
    const std::vector<TWindowView> controls = ChildrenOf(Meter);
    // Guards the indexing of template_ in the loop and the fixed indices 1 to 3 after it.
    ASSERT_EQ(controls.size(), std::size(template_));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const TControl& expected = template_[i];
        SCOPED_TRACE(expected.Class + " " + std::to_string(expected.Id));
        EXPECT_EQ(controls[i].Class, expected.Class);
        // A control id of -1 may be reported as 65535; narrowed to 16 bits, both read as -1.
        EXPECT_EQ(static_cast<short>(controls[i].Id), expected.Id);
        EXPECT_TRUE(controls[i].Visible);
        // The dialog manager converts a control's place and its size each on its own.
        const RECT at = ClientRectOf(controls[i].Handle);
        // Sizes are compared instead of far edges because of rounding. At 13 pixels to 8 units, y
        // = 33 gives 54 and cy = 12 gives 20, so the bottom lies at 74, while converting the edge
        // 45 would give 73.
        const RECT want = InPixels(expected.Units);
        EXPECT_EQ(at.left, want.left);
        EXPECT_EQ(at.top, want.top);
        EXPECT_EQ(at.right - at.left, want.right);
        EXPECT_EQ(at.bottom - at.top, want.bottom);
    }
    const LONG_PTR status = GetWindowLongPtrW(controls[1].Handle, GWL_STYLE);
    const LONG_PTR counter = GetWindowLongPtrW(controls[3].Handle, GWL_STYLE);
    // Alignment is a number in the low bits, not a flag. SS_LEFT is 0, so testing for it as a bit
    // would prove nothing; the field is masked out and compared.
    EXPECT_EQ(status & SS_TYPEMASK, SS_LEFT);
    EXPECT_EQ(counter & SS_TYPEMASK, SS_CENTER);
    EXPECT_EQ(GetWindowLongPtrW(controls[2].Handle, GWL_STYLE) & WS_BORDER, WS_BORDER);
    PressButton(Box, IDOK);
    EXPECT_EQ(Exit(), 0);
}

TEST_F(Win32Program, TheMainWindowCoversTheMiddleOfTheScreenInGrey) {
    Start();
    // Up and painted before the About box comes.
    HWND about = Await(AboutBox);
    ASSERT_TRUE(about);
    HWND window = Await(MainWindow);
    ASSERT_TRUE(window);

    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, width / 10);
    EXPECT_EQ(frame.top, height / 10);
    // Multiplied before dividing, to lose less: a screen 1366 wide gives 1092, while 1366 / 10 * 8
    // would give 1088. The left edge is then at 136.
    EXPECT_EQ(frame.right - frame.left, width * 8 / 10);
    EXPECT_EQ(frame.bottom - frame.top, height * 8 / 10);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(GetWindow(about, GW_OWNER), window) << "the boxes are the main window's";

    // What the screen shows at a corner of the window's inside, clear of the box in its middle.
    POINT inside{10, 10};
    ClientToScreen(window, &inside);
    // A null window means the whole screen, so the pixel is what is really displayed, whatever
    // window painted it.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, inside.x, inside.y), RGB(200, 200, 200));
    ReleaseDC(nullptr, screen);

    // The class is asked where the system answers for the classes of other programs: Wine
    // answers only for the program's own.
    if (const std::optional<COLORREF> brush = ClassBrushColour(window)) {
        EXPECT_EQ(*brush, RGB(200, 200, 200));
        EXPECT_TRUE(HasClassIcon(window));
    }
    // Icon 100 of the program is the one in the window's caption, at the caption's size.
    HMODULE program = LoadLibraryExW(Widen(FERROX_WIN32_DESKTOP_BINARY).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    const int small = GetSystemMetrics(SM_CXSMICON);
    // Asked for at the small-icon size so that it can be compared with the caption. It isn't
    // loaded as shared, so it has to be destroyed below.
    auto* icon =
        static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(100), IMAGE_ICON, small, small, 0));
    ASSERT_NE(icon, nullptr) << "the program carries icon 100";
    // The search covers only the frame's top left corner: with small icons of 16 pixels, 64 across
    // and 32 down.
    const RECT caption{frame.left, frame.top, frame.left + 4 * small, frame.top + 2 * small};
    EXPECT_TRUE(ScreenShowsIcon(caption, icon, small)) << "icon 100 in the caption";
    DestroyIcon(icon);
    FreeLibrary(program);

    // Answered only now, since the checks above need the main window on the screen and the program
    // waiting.
    PressButton(about, IDOK);
    HWND dialog = Await(OpenDialog);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), window);
    PressButton(dialog, IDCANCEL);
    EXPECT_EQ(Exit(), 0);
}

TEST_F(Win32Program, AWrongCommandLineShowsTheUsageInABoxAndEndsWithStatus2) {
    // The second case pairs the bad option with a chart that exists, and the option is still what
    // gets reported. The third names two charts that aren't in the folder, yet the complaint is
    // about their number.
    const struct {
        std::vector<std::string> Args;
        std::string Problem;
    } cases[] = {
        {{"--bogus"}, "ferrox: unknown option --bogus\r\n"},
        {{"-x", "CHART.IIF"}, "ferrox: unknown option -x\r\n"},
        {{"A.IIF", "B.IIF"}, "ferrox: only one chart file can be given\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.front());
        // Replaces the program of the case before, which has already ended. A failed ASSERT in
        // this loop leaves the whole test, so later cases don't run.
        Start(c.Args);
        HWND box = Await({{}, "ferrox"});
        ASSERT_TRUE(box);
        EXPECT_THAT(BoxText(box), testing::StartsWith(c.Problem));
        EXPECT_THAT(BoxText(box), HasSubstr("--help"));
        EXPECT_THAT(ButtonTexts(box), ElementsAre("OK"));
        PressButton(box, IDOK);
        EXPECT_EQ(Exit(), 2);
        EXPECT_EQ(Count(Program->Seen(), MainWindow), 0) << "the usage comes before any window";
        // Only the two sample files are there after each case, so a refused command line leaves no
        // new file behind.
        EXPECT_EQ(Dir.Listing(), "CHART.IIF GLXFER.DAT");
    }
}

} // namespace
