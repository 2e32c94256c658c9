// The run's boxes and its file request as the toolkit's own modal dialogs, owned by the owner's
// window. The work's last state is painted first, so the dialog behind a box shows how far it
// got. The file dialog is the toolkit's widget dialog, never the desktop's, so that it answers
// alike on every desktop and on the offscreen platform of the tests.

#include "platform/qt/qt_desktop.h"

#include "platform/windows_api.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStringList>

#include <string>
#include <vector>

namespace {

QString TextOf(std::string_view text) {
    // Box texts break their lines with CR LF.
    QString shown = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QMessageBox::Icon IconOf(unsigned style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

// A file name, a plain message: nothing in the text is markup, and all of it can be selected.
void ShowPlainText(QMessageBox& box, const QString& caption, const QString& text) {
    // The caption as given. An empty title would show the program's class name instead on X11
    // and Wayland, so an empty caption is a blank one: the box's title is never made up.
    box.setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
}

// Ctrl+C copies the caption and the text, so that a message can be passed on; the toolkit's
// box does that by itself only on Windows. A selection in the text is the text's to copy.
class TCopyableBox : public QMessageBox {
public:
    TCopyableBox(QWidget* owner, const QString& caption, const QString& text)
        : QMessageBox(owner), Caption(caption) {
        ShowPlainText(*this, caption, text);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(Caption + QStringLiteral("\n\n") + text());
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    QString Caption;
};

// Refuses a name in a folder that does not exist, where the request asks for an existing path;
// the dialog then stays for another answer. A name that does not exist yet is taken.
class TOpenDialog : public QFileDialog {
public:
    TOpenDialog(QWidget* owner, bool pathMustExist)
        : QFileDialog(owner), PathMustExist(pathMustExist) {}

protected:
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (PathMustExist && !chosen.isEmpty()) {
            const QFileInfo file(chosen.front());
            if (!file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
                QMessageBox refusal(QMessageBox::Warning, {}, {}, QMessageBox::Ok, this);
                ShowPlainText(refusal, windowTitle(),
                              file.absolutePath() +
                                  QStringLiteral("\nThe folder does not exist.\nCheck the path."));
                refusal.exec();
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool PathMustExist = false;
};

// The request's list of description and pattern pairs, each text ended by a zero byte.
std::vector<QString> TextsOf(const std::string& list) {
    std::vector<QString> texts;
    std::size_t start = 0;
    while (start < list.size() && list[start] != '\0') {
        const std::size_t end = list.find('\0', start);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        texts.push_back(
            QString::fromLocal8Bit(list.data() + start, static_cast<qsizetype>(stop - start)));
        start = stop + 1;
    }
    return texts;
}

// One of the dialog's name filters. It is shown as the description, with the patterns in
// parentheses where the description does not end with them already ("Chart of Accts (*.iif)").
// The dialog matches the patterns in a filter's last parentheses and, told to hide them, shows
// what comes before; so the label stays as the request says while "*.*", every file in the
// request's lists, is matched as "*", which takes names without a dot too.
QString NameFilterOf(const QString& description, QString patterns) {
    patterns.replace(u';', u' ');
    const QString label = description.endsWith(u'(' + patterns + u')')
                              ? description
                              : description + QStringLiteral(" (") + patterns + u')';
    QStringList matched = patterns.split(u' ', Qt::SkipEmptyParts);
    for (QString& pattern : matched) {
        if (pattern == QStringLiteral("*.*")) {
            pattern = QStringLiteral("*");
        }
    }
    return label + QStringLiteral(" (") + matched.join(u' ') + u')';
}

QStringList NameFiltersOf(const std::string& list) {
    const std::vector<QString> texts = TextsOf(list);
    QStringList filters;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        filters.push_back(NameFilterOf(texts[i], texts[i + 1]));
    }
    return filters;
}

void SetUp(QFileDialog& dialog, const OPENFILENAME& request) {
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setWindowTitle(QString::fromLocal8Bit(request.lpstrTitle.c_str()));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(request.lpstrInitialDir.empty()
                            ? QDir::currentPath()
                            : QString::fromLocal8Bit(request.lpstrInitialDir.c_str()));
    const QStringList filters = NameFiltersOf(request.lpstrFilter);
    dialog.setNameFilters(filters);
    // The request counts its filters from 1.
    const qsizetype chosen = static_cast<qsizetype>(request.nFilterIndex) - 1;
    if (chosen >= 0 && chosen < filters.size()) {
        dialog.selectNameFilter(filters[chosen]);
    }
    if (request.lpstrFile != nullptr && !request.lpstrFile->empty()) {
        dialog.selectFile(QString::fromLocal8Bit(request.lpstrFile->c_str()));
    }
    dialog.setWindowModality(Qt::ApplicationModal);
}

} // namespace

int TQtBackend::ShowMessageBox(HWND owner, std::string_view text, std::string_view caption,
                               unsigned style, TBoxLook) {
    FlushPainting();
    const bool okCancel = (style & MB_TYPEMASK) == MB_OKCANCEL;
    TCopyableBox box(WidgetOf(owner), TextOf(caption), TextOf(text));
    box.setIcon(IconOf(style));
    box.setStandardButtons(okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and closing the box are its Cancel, where it has one.
    box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() != QMessageBox::Ok && okCancel ? IDCANCEL : IDOK;
}

bool TQtBackend::AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) {
    FlushPainting();
    TOpenDialog dialog(WidgetOf(request.hwndOwner), (request.Flags & OFN_PATHMUSTEXIST) != 0);
    SetUp(dialog, request);
    *extendedError = 0;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(QDir::cleanPath(dialog.selectedFiles().front()));
    *request.lpstrFile = std::string(path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}
