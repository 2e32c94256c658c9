// The application shell over a scripted backend: the order from the entry to the status, the
// single run of the link, the main window's class, and a main window that cannot be made.

#include "app/link_app.h"
#include "app/link_window.h"
#include "resources/program_resources.h"
#include "tests/support/recording_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Each test drives the shell against the recording backend, which notes windows, boxes and file
// requests instead of showing them.
class DesktopApp : public testing::Test {
protected:
    void SetUp() override {
        RegisterProgramResources();
        // The flag is global and a run clears it, so it is set again here; otherwise a test would
        // depend on which ones ran before it.
        LinkPending = true;
    }
    // A class registration outlasts the window, so it is removed to let the next test register its
    // own.
    void TearDown() override { UnregisterClass(WindowClassName); }

    TRecordingBackend Ui;
};

TEST_F(DesktopApp, ShowsTheMainWindowThenRunsTheLinkOnceAndEndsWithStatus0) {
    Ui.SetScreenSize({640, 480});
    Ui.CancelFileRequest();
    EXPECT_EQ(WinMain(nullptr, nullptr, "", SW_SHOWNORMAL), 0);

    const auto events = Ui.Events();
    // Guards the indexed reads below, which need events 0 to 3.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "create FerroxClass");
    EXPECT_EQ(events[1], "show FerroxClass");
    EXPECT_THAT(events[2], StartsWith("box Bwcc 0x40 \"About\""));
    EXPECT_THAT(events[3], StartsWith("open-file \"Open Chart of Accounts\""));
    EXPECT_EQ(events.back(), "destroy FerroxClass");
    ASSERT_EQ(Ui.Boxes().size(), 1u);
    EXPECT_NE(Ui.Boxes()[0].Owner, nullptr);
    ASSERT_EQ(Ui.FileRequests().size(), 1u);
    // The About box and the file request must hang on the same window, and the check above rules
    // out that both owners are merely null.
    EXPECT_EQ(Ui.FileRequests()[0].Owner, Ui.Boxes()[0].Owner);
}

TEST_F(DesktopApp, IdleMomentsAfterTheRunStartNoSecondRun) {
    TLinkApp app(ApplicationTitle(), nullptr, nullptr, "", SW_SHOWNORMAL);
    app.Run();
    EXPECT_FALSE(LinkPending);
    // Idle calls are made by hand after the loop has ended; with the flag cleared they must add
    // neither a box nor a request.
    app.OnIdle();
    app.OnIdle();
    EXPECT_EQ(Ui.Boxes().size(), 1u) << "one About box: one run";
    EXPECT_EQ(Ui.FileRequests().size(), 1u);
}

TEST_F(DesktopApp, TheMainWindowsClassIsDescribedWithGreyBackgroundAndIcon100) {
    TLinkApp app(ApplicationTitle(), nullptr, nullptr, "", SW_SHOWNORMAL);
    app.CreateMainWindow();
    auto* window = dynamic_cast<TLinkWindow*>(app.MainWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Attr.Title, "ORB - QuickBooks Link");
    EXPECT_EQ(window->BackgroundBrush, nullptr) << "described only when registered";
    // Making the window registers its class, which is when the brush checked as null above gets
    // created.
    ASSERT_TRUE(app.MakeWindow(window) != nullptr);

    WNDCLASS description;
    ASSERT_TRUE(GetClassInfo("FerroxClass", &description));
    EXPECT_EQ(description.style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_NE(description.hCursor, nullptr);
    EXPECT_EQ(description.lpszMenuName, nullptr);
    EXPECT_EQ(description.hIcon, LoadIcon(nullptr, 100));
    // Two failed loads would also compare equal above, so null is ruled out before the icon is
    // dereferenced.
    ASSERT_NE(description.hIcon, nullptr);
    EXPECT_EQ(description.hIcon->Width, 32);
    EXPECT_EQ(description.hIcon->Height, 32);
    EXPECT_EQ(description.hbrBackground, window->BackgroundBrush);
    EXPECT_EQ(BrushColor(description.hbrBackground), RGB(200, 200, 200));
}

// Leaves the main window unset, and counts idle calls to show whether the message loop was
// entered.
class TNoWindowApp : public TApplication {
public:
    using TApplication::TApplication;
    void CreateMainWindow() override {}
    void OnIdle() override { ++IdleCalls; }
    int IdleCalls = 0;
};

TEST_F(DesktopApp, WithoutAMainWindowItSaysSoAndSkipsTheLoop) {
    TNoWindowApp app("ORB", nullptr, nullptr, "", SW_SHOWNORMAL);
    app.Run();
    EXPECT_EQ(app.Status, EM_INVALIDMAINWINDOW);
    EXPECT_EQ(app.IdleCalls, 0);
    ASSERT_EQ(Ui.Boxes().size(), 1u);
    EXPECT_EQ(Ui.Boxes()[0].Style, MB_ICONSTOP);
    EXPECT_THAT(Ui.Boxes()[0].Text, HasSubstr("main window"));
}

} // namespace
