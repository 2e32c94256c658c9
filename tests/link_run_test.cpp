// The link run's order of boxes, their texts and what the run touches, on a scripted backend.

#include "app/link_window.h"
#include "resources/program_resources.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/held_file.h"
#include "tests/support/recording_backend.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the link window on a recording backend and checks, for each way a run can end, which
// boxes came up, which dialog stood behind them and what was left on disk. The LinkRun tests
// script the answer to the file request first, then call Run, then read back what was recorded.
// Run is handed no backend, so the recording one has to exist before the call. Where a case builds
// its own ui, the boxes are read from that one and not from the fixture's Ui. The last test needs
// no window: it checks how the paths of a run are derived from the chart's path.
const std::string AboutText =
    "ORB - QuickBooks Link\r\n\r\nCopyright (C) 2026 the FERROX developers.";

// A box as the test expects it: what it says and which progress dialog is on the screen then.
struct TExpectedBox {
    std::string Caption;
    std::string Text;
    // Compared as a whole, so an added icon or a changed button set fails the test.
    unsigned Style;
    TBoxLook Look;
    std::string DialogOnScreen; // the caption of the visible progress dialog; empty for none
};

// Boxes are matched by position, so order counts as much as text. A failed ASSERT returns from
// this helper only; the calling test goes on with its remaining checks.
void ExpectBoxes(const TRecordingBackend& ui, const std::vector<TExpectedBox>& expected) {
    const auto boxes = ui.Boxes();
    // The loop indexes both lists with one counter, so unequal lengths must stop here.
    ASSERT_EQ(boxes.size(), expected.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i));
        EXPECT_EQ(boxes[i].Caption, expected[i].Caption);
        EXPECT_EQ(boxes[i].Text, expected[i].Text);
        EXPECT_EQ(boxes[i].Style, expected[i].Style);
        EXPECT_EQ(boxes[i].Look, expected[i].Look);
        // The dialogs as recorded with this box, not those on the screen after the run. An empty
        // caption demands none, any other caption demands exactly one.
        const auto dialogs = boxes[i].Dialogs();
        if (expected[i].DialogOnScreen.empty()) {
            EXPECT_TRUE(dialogs.empty());
        } else {
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0].Caption, expected[i].DialogOnScreen);
        }
    }
}

class LinkRun : public testing::Test {
protected:
    // Runs before each test body, so the resources are registered by the time Run builds a window.
    void SetUp() override { RegisterProgramResources(); }

    // Each call builds a new window, so cases of one loop share no window state. The outcome is
    // copied out before the window is destroyed.
    TLinkOutcome Run() {
        TLinkWindow window(nullptr, ApplicationTitle());
        window.RunLink();
        return window.Outcome;
    }

    // New for each test but not for each case of a loop. The looping tests build their own ui, so
    // that one case's boxes are not counted with the next.
    TRecordingBackend Ui;
    // Shared by all cases of a looping test, which therefore have to clear or rewrite the files
    // they depend on.
    TTempDir Dir;
};

} // namespace

TEST_F(LinkRun, AsksForTheChartWithTheProgramsRequest) {
    Ui.CancelFileRequest();
    EXPECT_EQ(Run(), TLinkOutcome::Cancelled);
    ASSERT_EQ(Ui.FileRequests().size(), 1u);
    const auto request = Ui.FileRequests()[0];
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs; as a plain literal the text would end after the first
    // description. Descriptions and patterns alternate, each ended by a NUL, and one more NUL ends
    // the list.
    EXPECT_EQ(request.Filter, "Chart of Accts (*.iif)\0*.iif\0All Files (*.*)\0*.*\0\0"s);
    // The index counts from one, so 1 preselects the *.iif pair.
    EXPECT_EQ(request.FilterIndex, 1u);
    EXPECT_EQ(request.Title, "Open Chart of Accounts");
    EXPECT_EQ(request.Flags, 0x0804u);
    EXPECT_EQ(request.DefExt, "*");
    EXPECT_EQ(request.InitialDir, "");
    EXPECT_EQ(request.File, "");
}

// Three cases end in JobFailed, and the dialog behind the error box tells how far each one got:
// none for the missing chart, the export's for a chart without accounts, the import's for a bad
// transfer file.
TEST_F(LinkRun, ShowsTheBoxesOfEachOutcomeInOrder) {
    const std::string chart = ChartFile({{"4000", "Sales"}});
    const std::string good = TransferFile("000002", BalancedTransaction());
    // The chart lists only account 4000, so 0009999 in the first record stops the import, and the
    // error names that record and account.
    const std::string unknownAccount =
        TransferFile("000001", {TransferRecord({.Account = "0009999"})});
    // A record is still present here; with 000000 as the leading number the run nevertheless
    // answers that there is nothing to import.
    const std::string consumed = TransferFile("000000", {TransferRecord({})});
    const TExpectedBox about{"About", AboutText, MB_ICONINFORMATION, TBoxLook::Bwcc, ""};
    const std::string chartPath = Dir.File("CHART.IIF");
    const std::string transferPath = Dir.File("GLXFER.DAT");

    const struct {
        const char* name;
        std::string chart; // empty: no chart file
        std::string transfer;
        TLinkOutcome outcome;
        std::vector<TExpectedBox> boxes;
    } cases[] = {
        // A source that cannot be opened fails before the progress dialog is shown.
        {"missing chart",
         "",
         good,
         TLinkOutcome::JobFailed,
         {about,
          {"Error", "Chart of accounts file " + chartPath + " not found.", MB_OKCANCEL,
           TBoxLook::Bwcc, ""}}},
        {"chart without accounts",
         "!HDR\tPROD\r\n",
         good,
         TLinkOutcome::JobFailed,
         {about,
          {"Error", "No valid account number available in file " + chartPath + "\n", MB_OKCANCEL,
           TBoxLook::Bwcc, "Export Chart of Account"}}},
        {"transfer failure",
         chart,
         unknownAccount,
         TLinkOutcome::JobFailed,
         {about,
          {"Error",
           "Invalid account number found in file " + transferPath +
               "\nAccount 0009999 of record 1 is not in the chart of accounts " + chartPath + ".\n",
           MB_OKCANCEL, TBoxLook::Bwcc, "Import ORB Data"}}},
        {"nothing to import",
         chart,
         consumed,
         TLinkOutcome::NothingToImport,
         {about,
          {"", "Nothing to be imported in file " + transferPath + "\n", MB_OKCANCEL, TBoxLook::Bwcc,
           ""}}},
        {"full run",
         chart,
         good,
         TLinkOutcome::Completed,
         {about,
          {"Important Notice",
           "ORB Link complete.\r\nPlease switch to QuickBooks.\r\nUse IMPORT to retrieve the "
           "data in " +
               Dir.File("GLXFER.IIF") + ".",
           MB_OK, TBoxLook::Bwcc, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingBackend ui;
        // The cases share one directory. A chart left behind would spoil the missing-chart case,
        // and an old import would defeat the existence check below. Removing a file that is not
        // there is no error, so the first round passes too.
        std::filesystem::remove(chartPath);
        std::filesystem::remove(Dir.File("GLXFER.IIF"));
        if (!c.chart.empty()) {
            Dir.Write("CHART.IIF", c.chart);
        }
        Dir.Write("GLXFER.DAT", c.transfer);
        // Chosen even when no chart was written, which is how the missing file gets as far as the
        // job.
        ui.ChooseFile(chartPath);
        EXPECT_EQ(Run(), c.outcome);
        ExpectBoxes(ui, c.boxes);
        // Only a completed run writes the import and marks the transfer file.
        EXPECT_EQ(Dir.Exists("GLXFER.IIF"), c.outcome == TLinkOutcome::Completed);
        if (c.outcome != TLinkOutcome::Completed) {
            EXPECT_EQ(Dir.Read("GLXFER.DAT"), c.transfer);
        }
    }
}

TEST_F(LinkRun, ACancelledOrFailedRequestTouchesNoFile) {
    const struct {
        const char* name;
        bool fail;
        TLinkOutcome outcome;
        std::vector<TExpectedBox> boxes;
    } cases[] = {
        {"cancelled",
         false,
         TLinkOutcome::Cancelled,
         {{"About", AboutText, MB_ICONINFORMATION, TBoxLook::Bwcc, ""}}},
        {"failed",
         true,
         TLinkOutcome::DialogFailed,
         {{"About", AboutText, MB_ICONINFORMATION, TBoxLook::Bwcc, ""},
          {"WARNING", "GetOpenFileName returned Error #2", MB_ICONSTOP, TBoxLook::System, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingBackend ui;
        if (c.fail) {
            // The number comes back in the text of the warning box as "Error #2".
            ui.FailFileRequest(2);
        } else {
            ui.CancelFileRequest();
        }
        EXPECT_EQ(Run(), c.outcome);
        ExpectBoxes(ui, c.boxes);
        EXPECT_EQ(Dir.Listing(), "");
    }
}

// A file held by another program is waited for, and the wait is shown on a progress dialog of
// its own, which goes before the jobs' own phases begin.
TEST_F(LinkRun, AFileInUseIsWaitedForWithAStatusThatSaysSo) {
    Dir.Write("CHART.IIF", ChartFile({{"4000", "Sales"}}));
    Dir.Write("GLXFER.DAT", TransferFile("000002", BalancedTransaction()));
#ifdef _WIN32
    std::shared_ptr<void> held = Hold(Dir.File("GLXFER.DAT"), THold::ReadSharingRead);
#else
    std::shared_ptr<void> held = Hold(Dir.File("GLXFER.DAT"), THold::OpenFileLock);
#endif
    // Without a hold the run would never wait. The check stands before the thread starts, because
    // returning while a std::thread is still joinable ends the process.
    ASSERT_NE(held, nullptr);
    // The run starts while the file is held and can complete only after this thread lets go. The
    // thread uses held by reference, so it must be joined before held goes out of scope.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        held.reset();
    });
    Ui.ChooseFile(Dir.File("CHART.IIF"));
    const TLinkOutcome outcome = Run();
    // Joined ahead of the checks, since a failing ASSERT below would otherwise return past a
    // joinable thread.
    release.join();
    EXPECT_EQ(outcome, TLinkOutcome::Completed);
    const std::vector<std::string> events = Ui.Events();
    const auto waiting =
        std::find(events.begin(), events.end(),
                  "text Static#100 \"Waiting for GLXFER.DAT (in use by another program)\"");
    ASSERT_NE(waiting, events.end());
    // The search covers only the events before the wait text and yields its end when nothing is
    // found, so being unequal to waiting means the title was set earlier.
    EXPECT_NE(std::find(events.begin(), waiting, "text BorDlg \"ORB - QuickBooks Link\""), waiting)
        << "the dialog of the wait carries the program's title";
    // Searching from the wait onwards makes the order part of the check: a scan text before the
    // wait would not count.
    const auto scanning =
        std::find(waiting, events.end(), "text Static#100 \"Scanning source file\"");
    ASSERT_NE(scanning, events.end());
    EXPECT_NE(std::find(waiting, scanning, "destroy BorDlg"), scanning)
        << "the dialog of the wait is gone before the chart export shows its own";
    const auto boxes = Ui.Boxes();
    // The About box and the closing notice; the wait itself raised no box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Caption, "Important Notice");
}

// GLXFER.IIF taken by another program, or made read-only, after the run checked it: the import
// fails once GLCOAT.DAT is written, and says so behind its message. The waits pass at once.
class TTakenAfterTheCheck : public TForwardingSystem {
public:
    // EBUSY makes the replace fail, EACCES the writable check; with another value both calls are
    // simply forwarded.
    explicit TTakenAfterTheCheck(int error) : Error(error) {}

    int CheckWritable(const std::string& path) override {
        // The counter moves only for GLXFER.IIF, as && stops at another name. The first check is
        // forwarded and lets the run start; from the second on, EACCES is answered.
        if (path.ends_with("GLXFER.IIF") && ++Checks > 1 && Error == EACCES) {
            return EACCES;
        }
        return TForwardingSystem::CheckWritable(path);
    }
    int Replace(const std::string& from, const std::string& to) override {
        return to.ends_with("GLXFER.IIF") && Error == EBUSY ? EBUSY
                                                            : TForwardingSystem::Replace(from, to);
    }
    void Pause(int) override {}

private:
    int Error;
    int Checks = 0;
};

TEST_F(LinkRun, AFileTakenOnceGLCOATIsWrittenIsReportedWithWhatWasChanged) {
    const struct {
        const char* Name;
        int Error;
        std::string FirstLine;
    } cases[] = {
        {"in use at its replace", EBUSY,
         " is in use by another program. Close it there and run the link again.\n"},
        {"read-only at its open", EACCES,
         " is read-only. Make it writable and run the link again.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingBackend ui;
        Dir.Write("CHART.IIF", ChartFile({{"4000", "Sales"}}));
        const std::string transfer = TransferFile("000002", BalancedTransaction());
        Dir.Write("GLXFER.DAT", transfer);
        // Earlier contents make it visible which file was rewritten and which was left alone.
        Dir.Write("GLCOAT.DAT", "earlier chart");
        Dir.Write("GLXFER.IIF", "earlier import");
        TTakenAfterTheCheck taken(c.Error);
        // Declared after taken, so the override is destroyed before the system it refers to.
        const TSystemOverride system(taken);
        ui.ChooseFile(Dir.File("CHART.IIF"));
        EXPECT_EQ(Run(), TLinkOutcome::JobFailed);
        const auto boxes = ui.Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].Text, Dir.File("GLXFER.IIF") + c.FirstLine +
                                     "GLCOAT.DAT was written already; GLXFER.DAT still waits to "
                                     "be linked.\n");
        // The name padded with two blanks makes 12 characters. The earlier content does not start
        // that way, so the file was rewritten before the failure.
        EXPECT_EQ(Dir.Read("GLCOAT.DAT").substr(0, 12), "GLCOAT.DAT  ");
        EXPECT_EQ(Dir.Read("GLXFER.IIF"), "earlier import");
        EXPECT_EQ(Dir.Read("GLXFER.DAT"), transfer);
    }
}

TEST(LinkPaths, AllFilesLieInTheChartsDirectory) {
    // Each directory keeps its trailing separator, so a file name can simply be appended.
    // "A:CHART.IIF" yields "A:" without a backslash, which would turn a path relative to the
    // drive's current directory into one at its root. The literals break after \xbc because the c
    // that follows would be read as another hex digit.
    const struct {
        std::string chart;
        std::string directory;
    } cases[] = {
        {"/srv/books/CHART.IIF", "/srv/books/"},
        {"/CHART.IIF", "/"},
        {"/srv/my books/2026/chart.iif", "/srv/my books/2026/"},
#ifdef _WIN32
        {"C:\\QBOOKS\\CHART.IIF", "C:\\QBOOKS\\"},
        {"A:\\CHART.IIF", "A:\\"},
        {"A:CHART.IIF", "A:"},
        {"C:\\B\xc3\xbc"
         "cher 2026\\sub/CHART.IIF",
         "C:\\B\xc3\xbc"
         "cher 2026\\sub/"},
        {"\\\\server\\books\\CHART.IIF", "\\\\server\\books\\"},
#else
        // A backslash is a name's own character here.
        {"/srv/a\\b.iif", "/srv/"},
#endif
    };
    for (const auto& c : cases) {
        const TLinkPaths paths = DeriveLinkPaths(c.chart);
        EXPECT_EQ(paths.Chart, c.chart);
        EXPECT_EQ(paths.ChartExport, c.directory + "GLCOAT.DAT");
        EXPECT_EQ(paths.Transfer, c.directory + "GLXFER.DAT");
        EXPECT_EQ(paths.Import, c.directory + "GLXFER.IIF");
    }
}
