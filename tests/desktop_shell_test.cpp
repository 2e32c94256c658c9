// The desktop program from its entry to its status: the main window, and the whole run driven
// through the toolkit's boxes and file dialog as a user answers them.

#include "app/desktop_main.h"
#include "app/link_app.h"
#include "platform/qt/record_widget.h"
#include "tests/support/desktop_driver.h"
#include "tests/support/desktop_session.h"
#include "tests/support/iif_assertions.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// Renders the widget into an image of its own, so the answer does not depend on what else covers
// it on the screen. The point counts from the widget's top left corner, inside the frame.
QColor PixelAt(QWidget* widget, QPoint point) {
    return widget->grab().toImage().pixelColor(point);
}

TEST(DesktopMainWindow, CoversTheMiddleOfTheScreenInGreyWithTheProgramIcon) {
    struct TCase {
        TSize Screen;
        QRect Expected;
    };
    // A tenth of the screen stays free at the left and at the top, and the window takes eight
    // tenths of each side, with fractions dropped: 1024 x 768 gives 102 and 76 for the corner
    // (102.4 and 76.8) and 819 by 614 for the size (819.2 and 614.4).
    const TCase cases[] = {
        {{640, 480}, QRect(64, 48, 512, 384)},
        {{1024, 768}, QRect(102, 76, 819, 614)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Screen.cx);
        // Each case gets a desktop of its own with the screen size under test; it outlives the
        // window made in the inner block.
        TDesktopSession desktop(TDesktopOptions{c.Screen});
        // Counted once the desktop is up, so that only brushes made from here on show in the
        // comparisons below.
        const int brushesBefore = LiveBrushCount();
        {
            // The inner block ends the window's life before the last brush count, while the
            // desktop is still there.
            TLinkWindow window(nullptr, ApplicationTitle());
            ASSERT_TRUE(window.Create());
            ShowWindow(window.HWindow, SW_SHOWNORMAL);
            QWidget* widget = TQtBackend::WidgetOf(window.HWindow);
            ASSERT_NE(widget, nullptr);
            // The frame is the desktop's; the window with its frame covers the rectangle.
            EXPECT_EQ(widget->frameGeometry(), c.Expected);
            EXPECT_EQ(widget->windowTitle(), "ORB - QuickBooks Link");
            EXPECT_EQ(window.HWindow->ClassName, "FerroxClass");
            EXPECT_EQ(QCoreApplication::applicationName(), "FerroxClass");
            EXPECT_EQ(QGuiApplication::desktopFileName(), "ferrox");
            // The window has been shown by now, so the visible bit is left out and only the rest
            // of the style is compared.
            EXPECT_EQ(window.HWindow->Style & ~WS_VISIBLE, WS_OVERLAPPEDWINDOW);
            EXPECT_EQ(PixelAt(widget, {10, 10}), QColor(200, 200, 200));

            // An icon may hand out a smaller pixmap than asked for, so the size is checked before
            // single pixels are compared.
            const QImage icon = widget->windowIcon().pixmap(32, 32).toImage();
            ASSERT_EQ(icon.size(), QSize(32, 32));
            const HICON resource = LoadIcon(nullptr, 100);
            ASSERT_NE(resource, nullptr);
            EXPECT_EQ(resource->Colors, 16);
            // The resource holds its pixels row by row, 32 to a row: the point (20, 6) is entry 6
            // * 32 + 20 = 212.
            for (const QPoint at : {QPoint(0, 0), QPoint(5, 5), QPoint(20, 6), QPoint(15, 15)}) {
                const COLORREF expected =
                    resource->Pixels[static_cast<std::size_t>(at.y() * 32 + at.x())];
                // A COLORREF packs its three colours into one number in another order than QColor
                // does, so they are taken apart and compared one by one.
                EXPECT_EQ(icon.pixelColor(at),
                          QColor(GetRValue(expected), GetGValue(expected), GetBValue(expected)));
            }
            // Exactly one brush belongs to the living window; the count after the block shows that
            // it is given back.
            EXPECT_EQ(LiveBrushCount(), brushesBefore + 1);
        }
        // The window's brush goes with the window.
        EXPECT_EQ(LiveBrushCount(), brushesBefore);
    }
}

// The desktop program's run, as its entry makes it, on a screen of a known size.
int RunTheDesktop(std::string_view chart = {}) {
    // The resources are registered before the run, which needs them from its first window on.
    RegisterProgramResources();
    const int status = RunDesktop(DesktopArgc(), DesktopArgv(), {TSize{1024, 768}}, chart);
    // Takes the window class away again, so that the next run in this test process starts without
    // it. The status is kept aside until that is done.
    UnregisterClass(WindowClassName);
    return status;
}

// A directory with a chart and a transfer file, and a user at the desktop.
class DesktopRun : public testing::Test {
protected:
    void SetUp() override {
        Dir.Write("CHART.IIF", ChartFile({{"4000", "Sales"}, {"1200", "Receivables"}}));
        // The header's count of 000002 agrees with the two records that follow. A finished link
        // turns these six digits into zeros, which is how the tests tell a consumed transfer from
        // an untouched one.
        Dir.Write("GLXFER.DAT",
                  TransferFile("000002", {TransferRecord({}), TransferRecord({.Account = "1200",
                                                                              .Debit = "",
                                                                              .Credit = "125.00",
                                                                              .LineKind = '2'})}));
        // This flag lives outside the fixture, so it is set before every test and none depends on
        // what an earlier run left in it.
        LinkPending = true;
    }

    int Run(std::string_view chart = {}) { return RunTheDesktop(chart); }

    // A fresh directory for each test; the tests name files by their full paths in it, so the
    // working directory does not matter to them.
    TTempDir Dir;
    // The answers are lined up here before Run is called, in the order in which the boxes will
    // appear, because Run returns only when the program has ended.
    TDesktopDriver User;
};

TEST_F(DesktopRun, AWholeLinkShowsItsBoxesAndProgressAndEndsWithStatus0) {
    // This callback answers the first box in place of a plain PressOk, so that it can look at the
    // owner while the box is still open.
    User.Then([](QWidget* modal) {
        // The main window is on the screen, painted, before the first box.
        QWidget* owner = modal->parentWidget();
        // These checks do not stop at a failure: the box must still be answered below, or the run
        // would go on waiting for it.
        EXPECT_TRUE(owner != nullptr && owner->isVisible());
        EXPECT_TRUE(dynamic_cast<TRecordWidget*>(owner) != nullptr &&
                    dynamic_cast<TRecordWidget*>(owner)->Painted());
        // The callback has to close the box itself; only then does the run go on to the file
        // dialog.
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    User.ChooseFile(Dir.File("CHART.IIF"));
    User.PressOk();

    EXPECT_EQ(Run(), 0);

    const auto& seen = User.Seen();
    // Stops here if a box is missing or one too many, since the entries are read by index below.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Caption, "About");
    EXPECT_EQ(seen[0].Text, "ORB - QuickBooks Link\n\nCopyright (C) 2026 the FERROX developers.");
    EXPECT_EQ(seen[0].Icon, QMessageBox::Information);
    EXPECT_THAT(seen[0].Buttons, ElementsAre("OK"));

    EXPECT_EQ(seen[1].Kind, "file dialog");
    EXPECT_EQ(seen[1].Caption, "Open Chart of Accounts");
    EXPECT_THAT(seen[1].NameFilters, ElementsAre("Chart of Accts (*.iif)", "All Files (*.*)"));
    EXPECT_EQ(seen[1].SelectedFilter, "Chart of Accts (*.iif)");
    // With no chart given, the file dialog starts in the working directory of the process.
    EXPECT_EQ(seen[1].Directory, QDir::currentPath());
    // The same owner as the About box, which the callback above has found to be the visible main
    // window.
    EXPECT_EQ(seen[1].Owner, seen[0].Owner);

    EXPECT_EQ(seen[2].Caption, "Important Notice");
    EXPECT_EQ(seen[2].Text, "ORB Link complete.\nPlease switch to QuickBooks.\nUse IMPORT to "
                            "retrieve the data in " +
                                Dir.File("GLXFER.IIF") + ".");
    EXPECT_EQ(seen[2].Icon, QMessageBox::NoIcon);
    EXPECT_THAT(seen[2].Buttons, ElementsAre("OK"));
    EXPECT_TRUE(seen[2].MetersOnScreen.empty()) << "the progress dialog goes before the notice";
    EXPECT_EQ(seen[2].Owner, seen[0].Owner);

    // Each job's progress reached the screen, down to its last state.
    const auto& meters = User.MeterStates();
    // The first and the last state are read next, which needs at least one.
    ASSERT_FALSE(meters.empty());
    EXPECT_EQ(meters.front().Caption, "Export Chart of Account");
    EXPECT_EQ(meters.back(), (TMeterView{"Import ORB Data", "Reading GLXFER.DAT completed!",
                                         "Converting item 100% complete", 100}));
    // The chart's last state lies somewhere before the second job's states, so the whole list is
    // searched for it.
    EXPECT_TRUE(std::any_of(meters.begin(), meters.end(), [](const TMeterView& meter) {
        return meter == TMeterView{"Export Chart of Account", "Writing GLCOAT.DAT completed!",
                                   "Writing item 100% complete", 100};
    }));

    EXPECT_TRUE(Dir.Exists("GLCOAT.DAT"));
    EXPECT_THAT(Dir.Read("GLXFER.IIF"), HasSubstr("!TRNS"));
    EXPECT_TRUE(PostsAsWritten(Dir.Read("GLXFER.IIF")));
    // Bytes 20 to 25 are the header's count: 000002 before the run, 000000 once the transfer is
    // taken over.
    EXPECT_EQ(Dir.Read("GLXFER.DAT").substr(20, 6), "000000");
}

TEST_F(DesktopRun, ACancelledFileDialogEndsTheRunSilently) {
    // Taken before the run and compared after it, to show that a cancelled run leaves the
    // directory as it was.
    const std::string before = Dir.Listing();
    User.PressOk();
    User.CancelFileDialog();

    // Giving up in the file dialog is an ordinary end, so the status is 0 as for a finished link.
    EXPECT_EQ(Run(), 0);

    ASSERT_EQ(User.Seen().size(), 2u);
    EXPECT_EQ(User.Seen()[1].Kind, "file dialog");
    EXPECT_EQ(User.Unexpected(), 0);
    // No progress was shown at all: the run ended before its first job.
    EXPECT_TRUE(User.MeterStates().empty());
    EXPECT_EQ(Dir.Listing(), before);
}

TEST_F(DesktopRun, AChartFailureShowsOneErrorBoxInFrontOfTheProgressDialog) {
    // A chart without accounts fails once its progress dialog is up.
    Dir.Write("EMPTY.IIF", "!HDR\tPROD\r\nHDR\tQuickBooks\r\n");
    // Kept to show that a failed chart job leaves the transfer file untouched, so that it can
    // still be linked later.
    const std::string transfer = Dir.Read("GLXFER.DAT");
    User.PressOk();
    User.ChooseFile(Dir.File("EMPTY.IIF"));
    User.PressCancel();

    // The failure is told in the box alone; the status stays 0.
    EXPECT_EQ(Run(), 0);

    const auto& seen = User.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(User.Unexpected(), 0);
    EXPECT_THAT(seen[2].Text, HasSubstr(Dir.File("EMPTY.IIF")));
    EXPECT_EQ(seen[2].Icon, QMessageBox::NoIcon);
    // The toolkit orders a box's buttons by the platform's habits, so only the set of them is
    // compared.
    EXPECT_THAT(seen[2].Buttons, testing::UnorderedElementsAre("OK", "Cancel"));
    // Unlike the notice of a finished link, the error box appears while the progress dialog is
    // still up, and that dialog still shows the step that failed.
    ASSERT_EQ(seen[2].MetersOnScreen.size(), 1u);
    EXPECT_EQ(seen[2].MetersOnScreen[0].Caption, "Export Chart of Account");
    EXPECT_EQ(seen[2].MetersOnScreen[0].Status, "Scanning source file");
    EXPECT_EQ(Dir.Read("GLXFER.DAT"), transfer);
    EXPECT_FALSE(Dir.Exists("GLXFER.IIF"));
}

TEST_F(DesktopRun, AChosenNameThatDoesNotExistIsTheJobsToReport) {
    User.PressOk();
    // The name need not exist, only its folder.
    User.ChooseFile(Dir.File("MISSING.IIF"));
    // Answers the error box with OK, where the test above uses Cancel; the run ends with status 0
    // either way.
    User.PressOk();

    EXPECT_EQ(Run(), 0);

    const auto& seen = User.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(User.Unexpected(), 0);
    EXPECT_THAT(seen[2].Text, HasSubstr(Dir.File("MISSING.IIF")));
    EXPECT_THAT(seen[2].Buttons, testing::UnorderedElementsAre("OK", "Cancel"));
}

TEST_F(DesktopRun, ANameInAMissingFolderIsRefusedInTheFileDialog) {
    User.PressOk();
    // Here the folder itself is missing, so the name never gets as far as the job.
    User.ChooseFile(Dir.File("NOWHERE/CHART.IIF"));
    User.PressOk(); // the dialog's own warning
    User.CancelFileDialog();

    EXPECT_EQ(Run(), 0);

    const auto& seen = User.Seen();
    // The warning comes up over the file dialog, which then stays for another answer.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].Kind, "box");
    EXPECT_THAT(seen[2].Text, HasSubstr("does not exist"));
    // The file dialog is listed again when it is back for its second answer, so this run gives
    // four entries: About, dialog, warning, dialog.
    EXPECT_EQ(seen[3].Kind, "file dialog");
    EXPECT_EQ(User.Unexpected(), 0);
    EXPECT_TRUE(User.MeterStates().empty());
}

// As a file manager's "Open with" starts the program: the run still asks, from the chart given.
TEST_F(DesktopRun, AChartGivenIsOfferedByTheFileDialogAndLinkedOnceOpened) {
    User.PressOk();
    // Accepts the dialog as it stands, without choosing a name, so the link below can only come
    // from the chart that was handed over.
    User.OpenOffered();
    User.PressOk();

    EXPECT_EQ(Run(Dir.File("CHART.IIF")), 0);

    const auto& seen = User.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Caption, "About");
    EXPECT_EQ(seen[1].Kind, "file dialog");
    // The given path is split: its folder becomes the dialog's directory and its last part the
    // name offered.
    EXPECT_EQ(seen[1].Directory.toStdString(), Dir.Path());
    EXPECT_EQ(seen[1].FileName, "CHART.IIF");
    EXPECT_EQ(seen[2].Caption, "Important Notice");
    EXPECT_EQ(Dir.Read("GLXFER.DAT").substr(20, 6), "000000");
}

TEST(DesktopProgramStart, AChartGivenRelativelyOrAsAFolderStartsTheFileDialogThere) {
    TTempDir dir;
    std::filesystem::create_directory(dir.File("Sub"));
    struct TCase {
        std::string Given;
        std::string Folder;
        QString Name;
    };
    // NEW.IIF is never created, yet it is offered as a name in Sub. Sub is an existing folder, so
    // it becomes the directory and the name stays empty; a slash at the end is dropped in the same
    // way.
    const TCase cases[] = {
        {"CHART.IIF", dir.Path(), "CHART.IIF"},
        {"Sub/NEW.IIF", dir.File("Sub"), "NEW.IIF"},
        {"Sub", dir.File("Sub"), ""},
        {dir.Path() + "/", dir.Path(), ""},
    };
    // The working directory belongs to the whole process, so it is remembered here and put back
    // after the cases.
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.Path()));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Given);
        LinkPending = true;
        // A new user for each case, so that the entries seen start from none.
        TDesktopDriver user;
        user.PressOk();
        user.CancelFileDialog();
        EXPECT_EQ(RunTheDesktop(c.Given), 0);
        ASSERT_EQ(user.Seen().size(), 2u);
        EXPECT_EQ(user.Seen()[1].Directory.toStdString(), c.Folder);
        EXPECT_EQ(user.Seen()[1].FileName, c.Name);
    }
    QDir::setCurrent(before);
}

TEST(DesktopProgram, AnUnknownOptionOrASecondChartIsAUsageErrorBeforeAnyWindow) {
    // An unknown option is refused alone, before a chart and after one; two charts are refused
    // even though each would do by itself.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"-x", "CHART.IIF"}, {"CHART.IIF", "--bogus"}, {"A.IIF", "B.IIF"}};
    for (const auto& words : cases) {
        SCOPED_TRACE(words.front());
        // Without a display the desktop would answer 2 too, but with its own message.
        TProgramRun run;
        // env takes the three variables out of the environment before it starts the program, so
        // the result is the same on a machine with a display.
        run.Args = {"/usr/bin/env",    "-u", "DISPLAY",         "-u",
                    "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", FERROX_DESKTOP_BINARY};
        // The case's words go after the program's path, so env hands them on and does not read
        // them as its own.
        run.Args.insert(run.Args.end(), words.begin(), words.end());
        const TProgramResult result = RunProgram(run);
        EXPECT_EQ(result.ExitStatus, 2);
        EXPECT_THAT(result.Err, HasSubstr("Try 'ferrox --help'"));
        EXPECT_THAT(result.Err, Not(HasSubstr("desktop")));
        // Usage errors go to standard error only.
        EXPECT_EQ(result.Out, "");
    }
}

TEST(DesktopProgram, WithoutADisplaySaysSoAndPointsToTheTerminalProgram) {
    TProgramRun run;
    run.Args = {"/usr/bin/env",    "-u", "DISPLAY",         "-u",
                "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", FERROX_DESKTOP_BINARY};
    const TProgramResult result = RunProgram(run);
    EXPECT_EQ(result.ExitStatus, 2);
    // A single line end means a message of one line.
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1);
    EXPECT_THAT(result.Err, HasSubstr("--console"));
    EXPECT_EQ(result.Out, "");
}

} // namespace
