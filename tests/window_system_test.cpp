/*
 * Exercises the window calls directly, without window objects: records are created, found, placed,
 * shown and destroyed, and boxes and file requests are answered. Where a test holds a
 * TRecordingBackend, the calls reach it, and its events or scripted answers are compared; the last
 * test has none and gets the default answers. Windows and registered classes live outside the
 * tests, so a test that lists the top-level windows relies on the earlier ones having destroyed
 * theirs.
 */
#include "platform/control_classes.h"
#include "platform/resource_registry.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "tests/support/recording_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// Builds a record 100 wide and 50 high at (10, 20), and gives null for an unregistered class. A
// parent makes the window a child in that parent's Children; an owner leaves it top-level but ties
// its life to the owner's.
HWND Make(std::string_view className, int id = 0, HWND parent = nullptr, HWND owner = nullptr) {
    TWindowCreation creation;
    creation.ClassName = std::string(className);
    creation.Id = id;
    creation.Parent = parent;
    creation.Owner = owner;
    creation.Rect = {10, 20, 110, 70};
    return CreateWindowRecord(creation);
}

// Writes down its own destruction, to show when a window's procedure goes.
class TDyingProc : public TWindowProc {
public:
    explicit TDyingProc(std::vector<std::string>* log) : Log(log) {}
    ~TDyingProc() override { Log->push_back("freed"); }

private:
    std::vector<std::string>* Log;
};

} // namespace

TEST(WindowSystem, ClassesAreFoundWhateverTheirCase) {
    EXPECT_TRUE(IsControlClassRegistered("static"));
    EXPECT_TRUE(IsControlClassRegistered("BORDLG"));
    EXPECT_TRUE(IsControlClassRegistered("DewMeterControl"));
    EXPECT_TRUE(IsControlClassRegistered("DEWTOOLBOX"));
    // A name that merely begins with a registered one is no match.
    EXPECT_FALSE(IsControlClassRegistered("dewToolboxes"));
    // The factory is usable, so the empty name alone is the reason for the refusal.
    EXPECT_FALSE(RegisterControlClass(
        "", [](std::span<const std::uint8_t>) { return std::make_unique<TWindowProc>(); }));
    EXPECT_EQ(Make("NoSuchClass"), nullptr);
}

TEST(WindowSystem, TemplatesAreFoundWhateverTheirCase) {
    const std::uint8_t bytes[] = {1, 2, 3};
    RegisterDialogTemplate("TestTemplate", bytes);
    EXPECT_EQ(FindDialogTemplate("TESTTEMPLATE").size(), 3u);
    EXPECT_TRUE(FindDialogTemplate("OtherTemplate").empty());
    // The lookup succeeds, but three bytes can't be read as a dialog, so the result is null and no
    // half-built window.
    EXPECT_EQ(CreateDialogFromTemplate("TestTemplate", nullptr), nullptr) << "not a template";
}

TEST(WindowSystem, DestructionTellsTheWindowFirstAndTakesOwnedWindowsAndChildren) {
    TRecordingBackend ui;
    const HWND main = Make("FerroxWindow");
    // No parent but an owner: the dialog counts as top-level and still goes when main does.
    const HWND dialog = Make("BorDlg", 0, nullptr, main);
    const HWND first = Make("Static", 1, dialog);
    const HWND second = Make("Static", 2, dialog);
    EXPECT_THAT(dialog->Children, ElementsAre(first, second));
    EXPECT_EQ(GetDlgItem(dialog, 2), second);
    EXPECT_EQ(GetDlgItem(dialog, 3), nullptr);
    EXPECT_THAT(GetTopLevelWindows(), ElementsAre(main, dialog));
    ui.ClearEvents();

    EXPECT_TRUE(DestroyWindow(main));
    // Two orders meet here: an owned window goes before its owner, while a window is reported
    // before its own children, and those follow in creation order.
    EXPECT_THAT(ui.Events(), ElementsAre("destroy BorDlg", "destroy Static#1", "destroy Static#2",
                                         "destroy FerroxWindow"));
    for (HWND window : {main, dialog, first, second}) {
        EXPECT_FALSE(IsWindow(window));
    }
    // A handle already destroyed is recognised and refused, so a repeated call does no harm.
    EXPECT_FALSE(DestroyWindow(main));
    EXPECT_TRUE(GetTopLevelWindows().empty());
}

TEST(WindowSystem, ADestroyedControlLeavesItsParent) {
    std::vector<std::string> log;
    // The factory keeps a reference to this test's log, so a TestDying window may be made only
    // while this test runs.
    RegisterControlClass("TestDying", [&log](std::span<const std::uint8_t>) {
        return std::make_unique<TDyingProc>(&log);
    });
    const HWND dialog = Make("BorDlg");
    const HWND control = Make("TestDying", 7, dialog);
    DestroyWindow(control);
    // One entry means the procedure was freed exactly once, and by the time DestroyWindow
    // returned.
    EXPECT_THAT(log, ElementsAre("freed"));
    EXPECT_TRUE(dialog->Children.empty());
    EXPECT_EQ(GetDlgItem(dialog, 7), nullptr);
    // Leaves no top-level window behind for tests that list them.
    DestroyWindow(dialog);
}

TEST(WindowSystem, CallsOnAGoneOrNoWindowDoNothing) {
    TRecordingBackend ui;
    const HWND gauge = Make("dewMeterControl");
    DestroyWindow(gauge);
    ui.ClearEvents();
    // Runs the same calls on a null handle and on one whose window has been destroyed; both must
    // give the neutral answer of each call.
    for (HWND window : {HWND{nullptr}, gauge}) {
        TRect rect;
        EXPECT_EQ(SendMessage(window, 0x7F3C, 5, 0), 0);
        EXPECT_FALSE(SetWindowText(window, "x"));
        EXPECT_EQ(GetWindowText(window), "");
        EXPECT_FALSE(ShowWindow(window, SW_SHOW));
        EXPECT_FALSE(InvalidateRect(window, nullptr, true));
        EXPECT_FALSE(GetWindowRect(window, &rect));
        EXPECT_FALSE(SetWindowPos(window, HWND_TOP, 1, 2, 3, 4, 0));
        EXPECT_EQ(GetDlgItem(window, 0), nullptr);
    }
    EXPECT_TRUE(ui.Events().empty());
}

TEST(WindowSystem, PlacesAndShowsWindows) {
    TRecordingBackend ui;
    ui.SetScreenSize({800, 600});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);

    const HWND window = Make("FerroxWindow");
    const HWND control = Make("Static", 5, window);
    struct TCase {
        int X, Y, CX, CY;
        unsigned Flags;
        TRect Expected;
    };
    // The rows build on each other, so their order matters. Row one sets 30 by 40 at (1, 2); row
    // two keeps that size and moves to (5, 6), giving right 35 and bottom 46; row three keeps the
    // place and takes 7 by 8, giving 12 and 14; row four ignores all its numbers and still reports
    // success.
    const TCase cases[] = {
        {1, 2, 30, 40, 0, {1, 2, 31, 42}},
        {5, 6, 0, 0, SWP_NOSIZE, {5, 6, 35, 46}},
        {0, 0, 7, 8, SWP_NOMOVE, {5, 6, 12, 14}},
        {9, 9, 9, 9, SWP_NOMOVE | SWP_NOSIZE, {5, 6, 12, 14}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SetWindowPos(window, HWND_TOP, c.X, c.Y, c.CX, c.CY, c.Flags));
        TRect rect;
        ASSERT_TRUE(GetWindowRect(window, &rect));
        EXPECT_EQ(rect.left, c.Expected.left);
        EXPECT_EQ(rect.top, c.Expected.top);
        EXPECT_EQ(rect.right, c.Expected.right);
        EXPECT_EQ(rect.bottom, c.Expected.bottom);
    }
    TRect controlRect;
    // The control was made at (10, 20) within its parent and never moved itself; its screen
    // position follows the parent's move to (5, 6).
    ASSERT_TRUE(GetWindowRect(control, &controlRect));
    EXPECT_EQ(controlRect.left, 5 + 10) << "a control lies in its parent";
    EXPECT_EQ(controlRect.top, 6 + 20);

    // ShowWindow returns whether the window was visible before the call, not whether it worked:
    // false on this first showing, true when hiding it afterwards.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(window->Visible);
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(window->Visible);
    // The style bit has to follow the Visible flag, since either may be read.
    EXPECT_EQ(window->Style & WS_VISIBLE, 0u);
    DestroyWindow(window);
}

TEST(WindowSystem, BoxesTakeTheirLook) {
    TRecordingBackend ui;
    EXPECT_EQ(MessageBox(nullptr, "text", "WARNING", MB_ICONSTOP), IDOK);
    EXPECT_EQ(BWCCMessageBox(nullptr, "about", "About", MB_ICONINFORMATION), IDOK);
    EXPECT_THAT(ui.Events(), ElementsAre("box System 0x10 \"WARNING\" \"text\"",
                                         "box Bwcc 0x40 \"About\" \"about\""));
}

TEST(WindowSystem, TheOpenFileRequestRemembersHowItEnded) {
    TRecordingBackend ui;
    // Serves both ways: the name offered when the request opens and the place where the chosen
    // path is written.
    std::string file = "start.iif";
    OPENFILENAME request;
    request.lpstrFile = &file;
    request.lpstrTitle = "Open Chart of Accounts";
    request.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Scripted answers queue up and each request takes the next one: failure 2, then the chosen
    // file, then the cancel.
    ui.FailFileRequest(2);
    ui.ChooseFile("/books/CHART.IIF");
    ui.CancelFileRequest();

    EXPECT_FALSE(GetOpenFileName(&request));
    EXPECT_EQ(CommDlgExtendedError(), 2u);
    EXPECT_TRUE(GetOpenFileName(&request));
    // A successful request resets the code 2 left by the failed one.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(file, "/books/CHART.IIF");
    // Joins the queue behind the cancel still waiting, so the next request is cancelled with code
    // 0 and the one after it fails with 3. Both return false; only the code tells them apart.
    ui.FailFileRequest(3);
    EXPECT_FALSE(GetOpenFileName(&request)) << "the cancel answer";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_FALSE(GetOpenFileName(&request));
    EXPECT_EQ(CommDlgExtendedError(), 3u);
    EXPECT_FALSE(GetOpenFileName(&request)) << "nothing scripted: cancelled";
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    ASSERT_EQ(ui.FileRequests().size(), 5u);
    // The recorder kept the name as it stood when asked, although the second request has since
    // overwritten the string.
    EXPECT_EQ(ui.FileRequests()[0].File, "start.iif");
    // The two flags combined: 0x0800 | 0x0004.
    EXPECT_EQ(ui.FileRequests()[0].Flags, 0x0804u);
    EXPECT_EQ(ui.FileRequests()[0].Title, "Open Chart of Accounts");

    // With nowhere to write the path, the request is turned down before it reaches the backend, so
    // the count stays at five.
    request.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileName(&request));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);
    EXPECT_EQ(ui.FileRequests().size(), 5u);
}

TEST(WindowSystem, WithoutABackendNobodyAnswers) {
    std::string file;
    OPENFILENAME request;
    request.lpstrFile = &file;
    // With no backend the box answers IDOK even though Cancel was on offer, whereas the file
    // request below counts as cancelled, with code 0. This depends on earlier backends having
    // withdrawn when their tests ended.
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_OKCANCEL), IDOK);
    EXPECT_FALSE(GetOpenFileName(&request));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}
