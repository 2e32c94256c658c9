// Closing the desktop program's main window while a job runs: the run finishes the step it is
// in, as a terminal run asked to stop does, and shows no further box.

#include "app/desktop_main.h"
#include "app/link_app.h"
#include "app/link_window.h"
#include "platform/qt/qt_desktop.h"
#include "platform/window_record.h"
#include "tests/support/desktop_driver.h"
#include "tests/support/desktop_session.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/link_invariants.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

void CloseMainWindow() {
    for (HWND window : GetTopLevelWindows()) {
        if (!window->IsDialog) {
            TQtBackend::WidgetOf(window)->close();
        }
    }
}

// The user closes the main window just as GLCOAT.DAT is put in place. The stop request stays
// the test's own, so that no other test of the process sees it.
class TClosingWhileTheChartIsSaved : public TForwardingSystem {
public:
    int Replace(const std::string& from, const std::string& to) override {
        if (to.ends_with("GLCOAT.DAT")) {
            CloseMainWindow();
        }
        return TForwardingSystem::Replace(from, to);
    }
    int Interruption() override { return Noted; }
    void NoteInterruption(int signal) override {
        if (Noted == 0) {
            Noted = signal;
        }
    }

    int Noted = 0;
};

TEST(DesktopStop, ClosingTheMainWindowFinishesTheStepAndShowsNoFurtherBox) {
    const TTempDir dir;
    const TLinkFiles before = LayLink(dir);
    TClosingWhileTheChartIsSaved closing;
    const TSystemOverride system(closing);
    TDesktopDriver user;
    user.PressOk();
    user.ChooseFile(dir.File("CHART.IIF"));
    LinkPending = true;

    RegisterProgramResources();
    EXPECT_EQ(RunDesktop(DesktopArgc(), DesktopArgv(), {TSize{1024, 768}}), 0);
    UnregisterClass(WindowClassName);

    EXPECT_NE(closing.Noted, 0);
    EXPECT_EQ(user.Seen().size(), 2u) << "no box after the About box and the file dialog";
    EXPECT_EQ(user.Unexpected(), 0);
    const TLinkFiles now = ReadLinkFiles(dir);
    EXPECT_NE(now.Chart, before.Chart) << "the chart's step is finished";
    EXPECT_EQ(now.Import, before.Import);
    EXPECT_EQ(now.Transfer, before.Transfer);
    EXPECT_THAT(Strangers(dir, false), ::testing::IsEmpty());
}

} // namespace
