// The open-file dialog on its own: what it lists for each file type, how it moves between
// folders, and which path a typed name gives.

#include "platform/qt/open_file_dialog.h"
#include "platform/qt/qt_desktop.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using ::testing::ElementsAre;

QStringList Listed(const TOpenFileDialog& dialog, const char* list) {
    QStringList texts;
    const auto* widget = dialog.findChild<QListWidget*>(list);
    for (int i = 0; i < widget->count(); ++i) {
        texts.push_back(widget->item(i)->text());
    }
    return texts;
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartDesktopToolkit(DesktopArgc(), DesktopArgv());
        for (const char* name : {"CHART.IIF", "other.iif", "notes.txt", "README", ".hidden.iif"}) {
            Dir.Write(name, "x");
        }
        std::filesystem::create_directory(Dir.File("Sub"));
        std::filesystem::create_directory(Dir.File("archive"));
        Dir.Write("Sub/LAST.IIF", "x");
        Dialog = std::make_unique<TOpenFileDialog>(
            nullptr, "Open", QString::fromStdString(Dir.Path()),
            std::vector<TFileType>{{"Chart of Accts (*.iif)", {"*.iif"}},
                                   {"All Files (*.*)", {"*.*"}}},
            true);
    }

    // Types the name and presses Open, as a user would.
    void Open(const QString& name) {
        Dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        Dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
    }

    QString PathOf(const char* name) const { return QString::fromStdString(Dir.File(name)); }

    TTempDir Dir;
    std::unique_ptr<TOpenFileDialog> Dialog;
};

TEST_F(FileDialogTest, ListsTheFilesOfTheChosenTypeAndTheSubfolders) {
    EXPECT_EQ(Dialog->Folder(), QString::fromStdString(Dir.Path()));
    EXPECT_EQ(Dialog->findChild<QLabel*>("folderLabel")->text(), Dialog->Folder());
    // Patterns match regardless of case; hidden files are not listed.
    EXPECT_THAT(Listed(*Dialog, "fileList"), ElementsAre("CHART.IIF", "other.iif"));
    EXPECT_THAT(Listed(*Dialog, "folderList"), ElementsAre("..", "archive", "Sub"));
    // "*.*" is every file, a name without a dot too.
    Dialog->SelectType(1);
    EXPECT_THAT(Listed(*Dialog, "fileList"),
                ElementsAre("CHART.IIF", "notes.txt", "other.iif", "README"));
    EXPECT_THAT(Dialog->TypeNames(), ElementsAre("Chart of Accts (*.iif)", "All Files (*.*)"));
}

TEST_F(FileDialogTest, FolderNamesAndWildcardsChangeTheListingWithoutChoosing) {
    Open("Sub");
    EXPECT_EQ(Dialog->Folder(), PathOf("Sub"));
    EXPECT_THAT(Listed(*Dialog, "fileList"), ElementsAre("LAST.IIF"));
    EXPECT_EQ(Dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "");
    Open("..");
    EXPECT_EQ(Dialog->Folder(), QString::fromStdString(Dir.Path()));
    Open("*.txt");
    EXPECT_THAT(Listed(*Dialog, "fileList"), ElementsAre("notes.txt"));
    // Choosing a type again lists that type.
    Dialog->SelectType(1);
    Dialog->SelectType(0);
    EXPECT_THAT(Listed(*Dialog, "fileList"), ElementsAre("CHART.IIF", "other.iif"));
    EXPECT_EQ(Dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Dialog->ChosenPath(), "");
}

TEST_F(FileDialogTest, AFolderIsEnteredFromTheFolderList) {
    auto* folders = Dialog->findChild<QListWidget*>("folderList");
    emit folders->itemActivated(folders->item(2));
    EXPECT_EQ(Dialog->Folder(), PathOf("Sub"));
    EXPECT_THAT(Listed(*Dialog, "folderList"), ElementsAre(".."));
    emit folders->itemActivated(folders->item(0));
    EXPECT_EQ(Dialog->Folder(), QString::fromStdString(Dir.Path()));
}

TEST_F(FileDialogTest, EnterInTheFolderListOpensTheFolderAndChoosesNothing) {
    Dialog->show();
    Dialog->findChild<QLineEdit*>("fileNameEdit")->setText("CHART.IIF");
    auto* folders = Dialog->findChild<QListWidget*>("folderList");
    folders->setFocus();
    folders->setCurrentRow(2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(folders, &enter);
    EXPECT_EQ(Dialog->Folder(), PathOf("Sub"));
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_EQ(Dialog->ChosenPath(), "");
    // Another folder or type leaves the typed name as it is.
    EXPECT_EQ(Dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "CHART.IIF");
    Dialog->hide();
}

struct TChoiceCase {
    const char* Typed;
    const char* Expected; // relative to the test directory, or absolute from the home folder
};

TEST_F(FileDialogTest, ATypedNameGivesTheFullPath) {
    Open("Sub");
    const TChoiceCase cases[] = {
        {"LAST.IIF", "Sub/LAST.IIF"},  // relative to the folder shown
        {"NEW.IIF", "Sub/NEW.IIF"},    // need not exist
        {"../CHART.IIF", "CHART.IIF"}, // cleaned
    };
    for (const TChoiceCase& c : cases) {
        Dialog->setResult(QDialog::Rejected);
        Open(c.Typed);
        EXPECT_EQ(Dialog->result(), QDialog::Accepted) << c.Typed;
        EXPECT_EQ(Dialog->ChosenPath(), PathOf(c.Expected)) << c.Typed;
    }
    Open(PathOf("other.iif"));
    EXPECT_EQ(Dialog->ChosenPath(), PathOf("other.iif"));
    Open("~/CHART.IIF");
    EXPECT_EQ(Dialog->ChosenPath(), QDir::homePath() + "/CHART.IIF");
}

TEST_F(FileDialogTest, ActivatingAListedFileChoosesIt) {
    auto* files = Dialog->findChild<QListWidget*>("fileList");
    files->setCurrentRow(1);
    EXPECT_EQ(Dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "other.iif");
    emit files->itemActivated(files->item(0));
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Dialog->ChosenPath(), PathOf("CHART.IIF"));
}

} // namespace
