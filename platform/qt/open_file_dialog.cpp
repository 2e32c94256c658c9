/*
 * Lets the user choose one file by moving between folders and narrowing the file list by type or
 * by a typed wildcard. ShownFolder is the state the rest depends on: both lists are read from it
 * and typed names are resolved against it. ShowFolder changes it and refills both lists, while
 * ListFiles refills only the files, with the patterns that PatternsShown picks. Opening a name
 * goes through accept(), which either changes what is listed and keeps the dialog up, or stores
 * the chosen path and closes.
 */
#include "platform/qt/open_file_dialog.h"

#include "platform/qt/message_box.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <utility>

namespace {

// Listed as a plain item; entering it works because the path is cleaned afterwards.
const QString ParentFolder = QStringLiteral("..");
constexpr int FolderLabelWidth = 240;

// Brackets don't count, so "a[1].iif" is taken as a file name.
bool IsWildcard(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

// "*.*" is every file, with or without a dot in its name.
QStringList ListingPatterns(const QStringList& patterns) {
    QStringList listing;
    for (const QString& pattern : patterns) {
        listing.push_back(pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
    }
    return listing;
}

// With the home folder /home/me, "~/books/a.iif" becomes "/home/me/books/a.iif". A name such as
// "~old" is left as it is and names an entry of the shown folder.
QString WithHome(const QString& name) {
    if (name == QStringLiteral("~") || name.startsWith(QStringLiteral("~/"))) {
        return QDir::homePath() + name.mid(1);
    }
    return name;
}

// The letter after & in the text becomes the shortcut that moves the focus to the buddy.
QLabel* LabelFor(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TOpenFileDialog::TOpenFileDialog(QWidget* owner, const QString& title, const QString& folder,
                                 std::vector<TFileType> types, bool pathMustExist)
    : QDialog(owner), Types(std::move(types)), PathMustExist(pathMustExist) {
    setWindowTitle(title);
    NameEdit = new QLineEdit;
    NameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    FolderLabel = new QLabel;
    FolderLabel->setObjectName(QStringLiteral("folderLabel"));
    FolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path is cut at its start, where it says least, and never widens the dialog.
    FolderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FileList = new QListWidget;
    FileList->setObjectName(QStringLiteral("fileList"));
    FolderList = new QListWidget;
    FolderList->setObjectName(QStringLiteral("folderList"));
    TypeBox = new QComboBox;
    TypeBox->setObjectName(QStringLiteral("fileTypeCombo"));
    // The entries keep the order of Types, so the box's index is also the index PatternsShown
    // uses.
    for (const TFileType& type : Types) {
        TypeBox->addItem(type.Name);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Open)->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelFor(QStringLiteral("File &name:"), NameEdit), 0, 0);
    grid->addWidget(LabelFor(QStringLiteral("&Folders:"), FolderList), 0, 1);
    grid->addWidget(NameEdit, 1, 0);
    grid->addWidget(FolderLabel, 1, 1);
    grid->addWidget(FileList, 2, 0);
    grid->addWidget(FolderList, 2, 1);
    grid->addWidget(LabelFor(QStringLiteral("List files of &type:"), TypeBox), 3, 0);
    grid->addWidget(TypeBox, 4, 0);
    grid->addWidget(buttons, 5, 0, 1, 2);
    resize(520, 340);

    connect(buttons, &QDialogButtonBox::accepted, this, &TOpenFileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TOpenFileDialog::reject);
    // A file picked in the list is the name; the list emptied for another folder or type
    // leaves the typed name alone.
    connect(FileList, &QListWidget::currentTextChanged, NameEdit, [this](const QString& text) {
        if (!text.isEmpty()) {
            NameEdit->setText(text);
        }
    });
    // The name is set again here because the user may have typed over it since the item became
    // current.
    connect(FileList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        NameEdit->setText(item->text());
        accept();
    });
    connect(FolderList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { EnterFolder(item); });
    // Connected after the box is filled: the first entry added becomes current, and would
    // otherwise list files before a folder is set. Picking the type already chosen is no change,
    // so a typed wildcard then stays in force.
    connect(TypeBox, &QComboBox::currentIndexChanged, this, [this] {
        TypedPatterns.clear();
        ListFiles();
    });
    // Needs the widgets made above, since it fills the label and both lists.
    ShowFolder(folder);
    NameEdit->setFocus();
}

// An index out of range, such as -1, leaves the current type. A real change lists the files again
// through the box's signal.
void TOpenFileDialog::SelectType(int index) {
    if (index >= 0 && index < TypeBox->count()) {
        TypeBox->setCurrentIndex(index);
    }
}

void TOpenFileDialog::SetFileName(const QString& name) {
    NameEdit->setText(name);
}

QStringList TOpenFileDialog::TypeNames() const {
    QStringList names;
    for (const TFileType& type : Types) {
        names.push_back(type.Name);
    }
    return names;
}

// Open: a typed folder name is entered, a wildcard lists what it matches, and a file name ends
// the dialog, once its folder is known to exist when that is asked for.
void TOpenFileDialog::accept() {
    // Enter in the folder list opens the folder (the list does that itself) and chooses nothing,
    // whatever name is typed.
    if (focusWidget() == FolderList) {
        return;
    }
    const QString name = WithHome(NameEdit->text());
    // Trimming serves only this test; spaces in a name that isn't blank are kept.
    if (name.trimmed().isEmpty()) {
        return;
    }
    // An absolute name replaces the shown folder: with /data shown, "sub/a.iif" is
    // /data/sub/a.iif, but "/tmp/a.iif" stays as typed.
    const QFileInfo typed(QDir(ShownFolder).filePath(name));
    if (IsWildcard(typed.fileName())) {
        if (QFileInfo(typed.absolutePath()).isDir()) {
            ShowFolder(typed.absolutePath());
        }
        TypedPatterns = QStringList{typed.fileName()};
        ListFiles();
        // The folder part is dropped, as a second Open would otherwise look for sub inside sub.
        NameEdit->setText(typed.fileName());
        return;
    }
    if (typed.isDir()) {
        ShowFolder(typed.absoluteFilePath());
        // A relative name left here would be looked up inside the folder just entered.
        NameEdit->clear();
        return;
    }
    // Only the folder is checked; a file that does not exist yet can still be chosen.
    if (PathMustExist && !QFileInfo(typed.absolutePath()).isDir()) {
        TMessageBox(this, windowTitle(),
                    typed.absolutePath() +
                        QStringLiteral("\nThe folder does not exist.\nCheck the path."),
                    QMessageBox::Warning, false)
            .exec();
        return;
    }
    // Stored before the dialog ends, so that whoever is told of its acceptance can already read
    // the path.
    Chosen = QDir::cleanPath(typed.absoluteFilePath());
    QDialog::accept();
}

void TOpenFileDialog::ShowFolder(const QString& folder) {
    // Cleaning resolves the parent entry: "/data/books/.." becomes "/data". A relative folder is
    // taken from the process's current directory.
    ShownFolder = QDir::cleanPath(QDir(folder).absolutePath());
    FolderLabel->setText(
        FolderLabel->fontMetrics().elidedText(ShownFolder, Qt::ElideLeft, FolderLabelWidth));
    FolderLabel->setToolTip(ShownFolder);
    FolderList->clear();
    const QDir dir(ShownFolder);
    // The parent entry is added by hand to stand first whatever the sort order, and a root has
    // none.
    if (!dir.isRoot()) {
        FolderList->addItem(ParentFolder);
    }
    FolderList->addItems(
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    // TypedPatterns is not reset, so a typed wildcard goes on filtering in the next folder.
    ListFiles();
}

void TOpenFileDialog::ListFiles() {
    FileList->clear();
    // Without QDir::CaseSensitive the patterns match regardless of case.
    FileList->addItems(QDir(ShownFolder)
                           .entryList(ListingPatterns(PatternsShown()), QDir::Files,
                                      QDir::Name | QDir::IgnoreCase));
}

void TOpenFileDialog::EnterFolder(const QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    // The path is built from the item's text before ShowFolder clears the list, which deletes the
    // item.
    ShowFolder(QDir(ShownFolder).filePath(item->text()));
}

// A typed wildcard comes before the chosen type. Without any types the box's index is -1, and
// every file is listed.
QStringList TOpenFileDialog::PatternsShown() const {
    if (!TypedPatterns.isEmpty()) {
        return TypedPatterns;
    }
    const int index = TypeBox->currentIndex();
    if (index < 0 || index >= static_cast<int>(Types.size())) {
        return {QStringLiteral("*")};
    }
    return Types[static_cast<std::size_t>(index)].Patterns;
}
