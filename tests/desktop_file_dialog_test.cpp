// The open-file request on the desktop, the toolkit's own file dialog: what it shows of the
// request, what it lists for each file type, and which answer a typed name gives.

#include "platform/qt/qt_desktop.h"
#include "platform/windows_api.h"
#include "tests/support/desktop_driver.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using namespace std::string_literals;

// The names the dialog lists in the folder shown.
QStringList Listed(QFileDialog* dialog) {
    const auto* view = dialog->findChild<QAbstractItemView*>("listView");
    const QAbstractItemModel* model = view->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        names.push_back(model->index(row, 0, view->rootIndex()).data().toString());
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

// The dialog reads its folder in the background.
QStringList ListedOnce(QFileDialog* dialog, int count) {
    const QDeadlineTimer deadline(5000);
    while (Listed(dialog).size() != count && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return Listed(dialog);
}

struct TAnswer {
    bool Chosen = false;
    std::uint32_t Error = 99;
    std::string File;
};

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"CHART.IIF", "other.iif", "notes.txt", "README", ".hidden.iif"}) {
            Dir.Write(name, "x");
        }
        std::filesystem::create_directory(Dir.File("Sub"));
        Dir.Write("Sub/LAST.IIF", "x");
        Before = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(Dir.Path()));
        // As the link window asks.
        Request.lpstrFilter = "Chart of Accts (*.iif)\0*.iif\0All Files (*.*)\0*.*\0\0"s;
        Request.nFilterIndex = 1;
        Request.lpstrFile = &File;
        Request.lpstrTitle = "Open Chart of Accounts";
        Request.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    }
    void TearDown() override { QDir::setCurrent(Before); }

    TAnswer Ask(std::function<void(QFileDialog*)> act) {
        WhenModal<QFileDialog>(std::move(act));
        TAnswer answer;
        answer.Chosen = Session.Qt().AskOpenFileName(Request, &answer.Error);
        answer.File = File;
        return answer;
    }

    TDesktopSession Session;
    TTempDir Dir;
    QString Before;
    std::string File;
    OPENFILENAME Request;
};

TEST_F(FileDialogTest, ShowsTheRequestInTheCurrentFolderAndListsEveryFileForAllFiles) {
    Ask([&](QFileDialog* dialog) {
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->windowTitle(), "Open Chart of Accounts");
        EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(Dir.Path()));
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_EQ(types->count(), 2);
        EXPECT_EQ(types->itemText(0), "Chart of Accts (*.iif)");
        EXPECT_EQ(types->itemText(1), "All Files (*.*)");
        EXPECT_EQ(dialog->selectedNameFilter(), "Chart of Accts (*.iif)");
        // Patterns match regardless of case; hidden files are not listed; folders always are.
        EXPECT_THAT(ListedOnce(dialog, 3), UnorderedElementsAre("CHART.IIF", "other.iif", "Sub"));
        // The user picks the other type: "*.*" is every file, a name without a dot too.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(types, &down);
        EXPECT_EQ(dialog->selectedNameFilter(), "All Files (*.*)");
        EXPECT_THAT(ListedOnce(dialog, 5),
                    UnorderedElementsAre("CHART.IIF", "notes.txt", "other.iif", "README", "Sub"));
        PressButton(dialog, QDialogButtonBox::Cancel);
    });
}

// What the list shows at the dialog's opening size: each column at least as wide as every entry
// it shows, its heading too, and all of them inside the list, none cut at its edge.
TEST_F(FileDialogTest, OpensWithEveryColumnWhole) {
    Dir.Write("A LONGER NAME OF A CHART OF ACCOUNTS.IIF", std::string(1234567, 'x'));
    Dir.Write("QB.IIF", std::string(364, 'x'));
    Ask([&](QFileDialog* dialog) {
        auto* view = dialog->findChild<QTreeView*>("treeView");
        ASSERT_TRUE(view->isVisible()) << "the list is not in detail view";
        ASSERT_EQ(ListedOnce(dialog, 5).size(), 5);
        // The fitting follows the listing at the next turn of the loop.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const QAbstractItemModel* model = view->model();
        const QHeaderView* header = view->header();
        const QFontMetrics metrics = view->fontMetrics();
        ASSERT_EQ(header->count() - header->hiddenSectionCount(), 4);
        for (int column = 0; column < header->count(); ++column) {
            SCOPED_TRACE(model->headerData(column, Qt::Horizontal).toString().toStdString());
            const int width = header->sectionSize(column);
            EXPECT_GE(width, header->sectionSizeHint(column)) << "the heading is cut";
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QString text = model->index(row, column, view->rootIndex()).data().toString();
                EXPECT_LT(metrics.horizontalAdvance(text), width) << text.toStdString();
            }
            const int end = header->sectionViewportPosition(column) + width;
            if (column + 1 < header->count()) {
                EXPECT_LE(end, view->viewport()->width()) << "the column ends outside the list";
            }
        }
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(dialog->frameGeometry().width(),
                  QGuiApplication::primaryScreen()->availableGeometry().width());
        PressButton(dialog, QDialogButtonBox::Cancel);
    });
}

TEST_F(FileDialogTest, CancelChoosesNothingAndIsNoFailure) {
    File = "kept";
    const TAnswer answer =
        Ask([](QFileDialog* dialog) { PressButton(dialog, QDialogButtonBox::Cancel); });
    EXPECT_FALSE(answer.Chosen);
    EXPECT_EQ(answer.Error, 0u);
    EXPECT_EQ(answer.File, "kept");
}

TEST_F(FileDialogTest, StartsWithTheRequestsFolderAndName) {
    Request.lpstrInitialDir = Dir.File("Sub");
    File = "LAST.IIF";
    const TAnswer answer = Ask([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(Dir.File("Sub")));
        EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "LAST.IIF");
        PressButton(dialog, QDialogButtonBox::Open);
    });
    EXPECT_TRUE(answer.Chosen);
    EXPECT_EQ(answer.File, Dir.File("Sub/LAST.IIF"));
}

struct TTypedCase {
    const char* Name;
    const char* Typed; // relative to the test directory, or absolute where it starts with '/'
    std::uint32_t Flags;
    const char* Chosen;  // relative to the test directory; nullptr: the dialog stays
    const char* Refusal; // what the box over the dialog says, if one comes up
};

// Cases are named by their row, in test names and in failure messages alike.
void PrintTo(const TTypedCase& c, std::ostream* out) {
    *out << c.Name;
}

class FileDialogTyped : public FileDialogTest, public ::testing::WithParamInterface<TTypedCase> {};

TEST_P(FileDialogTyped, GivesTheFullPathOrKeepsTheDialog) {
    const TTypedCase& c = GetParam();
    Request.Flags = c.Flags;
    const QString typed =
        c.Typed[0] == '/' ? QString::fromStdString(Dir.Path()) + c.Typed : QString(c.Typed);
    std::string refusal;
    bool stayed = false;
    const TAnswer answer = Ask([&](QFileDialog* dialog) {
        WhenModal<QMessageBox>(
            [&](QMessageBox* box) {
                refusal = box->text().toStdString();
                // The caption whole in the title bar, beside the window manager's buttons.
                EXPECT_EQ(box->windowTitle(), "Open Chart of Accounts");
                const int buttons = 3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
                EXPECT_GE(box->width(),
                          box->fontMetrics().horizontalAdvance(box->windowTitle()) + buttons);
                box->button(QMessageBox::Ok)->click();
            },
            dialog);
        TypeFileName(dialog, typed);
        PressButton(dialog, QDialogButtonBox::Open);
        stayed = dialog->isVisible();
        if (stayed) {
            PressButton(dialog, QDialogButtonBox::Cancel);
        }
    });
    if (c.Chosen != nullptr) {
        EXPECT_TRUE(answer.Chosen);
        EXPECT_EQ(answer.File, Dir.File(c.Chosen));
    } else {
        EXPECT_TRUE(stayed);
        EXPECT_FALSE(answer.Chosen);
        EXPECT_EQ(answer.Error, 0u);
    }
    if (c.Refusal != nullptr) {
        EXPECT_THAT(refusal, HasSubstr(Dir.File("NOWHERE")));
        EXPECT_THAT(refusal, HasSubstr(c.Refusal));
    } else {
        EXPECT_EQ(refusal, "");
    }
}

constexpr std::uint32_t MustExist = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

const TTypedCase TypedCases[] = {
    {"InTheFolderShown", "CHART.IIF", MustExist, "CHART.IIF", nullptr},
    // A name need not exist, only its folder.
    {"NotThereYet", "NEW.IIF", MustExist, "NEW.IIF", nullptr},
    {"InAnotherFolder", "/Sub/LAST.IIF", MustExist, "Sub/LAST.IIF", nullptr},
    {"ThroughTheParent", "Sub/../other.iif", MustExist, "other.iif", nullptr},
    {"InAMissingFolder", "NOWHERE/CHART.IIF", MustExist, nullptr, "does not exist"},
    {"InAMissingFolderFully", "/NOWHERE/CHART.IIF", MustExist, nullptr, "does not exist"},
    // Without the rule, the folder is the job's to report.
    {"InAMissingFolderUnchecked", "NOWHERE/CHART.IIF", OFN_HIDEREADONLY, "NOWHERE/CHART.IIF",
     nullptr},
    // A folder's name opens the folder.
    {"AFolder", "Sub", MustExist, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Names, FileDialogTyped, ::testing::ValuesIn(TypedCases),
                         [](const auto& param) { return std::string(param.param.Name); });

} // namespace
