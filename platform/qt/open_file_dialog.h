#pragma once
// The dialog of the open-file request, laid out as the request describes it: the file name
// with the folder's files of the chosen type below it, the folder's subfolders beside them, the
// list of file types, Open and Cancel. It lists one folder and nothing else, so it comes up at
// once however large the folder or the disk.
//
// A name typed and opened is taken relative to the folder shown; a folder's name opens that
// folder; a name with * or ? lists the files it matches; "~" stands for the home folder.
// Patterns match regardless of case, and "*.*" stands for every file, as in the request's
// filter lists.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

struct TFileType {
    QString Name;         // as listed: "Chart of Accts (*.iif)"
    QStringList Patterns; // "*.iif"
};

class TOpenFileDialog : public QDialog {
public:
    TOpenFileDialog(QWidget* owner, const QString& title, const QString& folder,
                    std::vector<TFileType> types, bool pathMustExist);

    void SelectType(int index);
    void SetFileName(const QString& name);

    // The folder shown, absolute.
    const QString& Folder() const { return ShownFolder; }
    QStringList TypeNames() const;
    // The file chosen, absolute; empty until a name is opened.
    const QString& ChosenPath() const { return Chosen; }

protected:
    void accept() override;

private:
    void ShowFolder(const QString& folder);
    void ListFiles();
    void EnterFolder(const QListWidgetItem* item);
    QStringList PatternsShown() const;

    std::vector<TFileType> Types;
    bool PathMustExist = false;
    QString ShownFolder;
    QStringList TypedPatterns; // a typed wildcard, until another type is chosen
    QString Chosen;
    QLineEdit* NameEdit = nullptr;
    QLabel* FolderLabel = nullptr;
    QListWidget* FileList = nullptr;
    QListWidget* FolderList = nullptr;
    QComboBox* TypeBox = nullptr;
};
