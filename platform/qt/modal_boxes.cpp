// The run's boxes and its file request as modal desktop dialogs, owned by the owner's window.
// The work's last state is painted first, so the dialog behind a box shows how far it got.

#include "platform/qt/qt_desktop.h"

#include "platform/qt/message_box.h"
#include "platform/qt/open_file_dialog.h"
#include "platform/windows_api.h"

#include <QDir>
#include <QFile>

#include <utility>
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

// The filter list's pairs of description and pattern, as the file dialog lists them.
struct TFilter {
    QString Description;
    QString Patterns;
};

std::vector<TFilter> FiltersOf(const std::string& list) {
    std::vector<QString> texts;
    std::size_t start = 0;
    while (start < list.size() && list[start] != '\0') {
        const std::size_t end = list.find('\0', start);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        texts.push_back(
            QString::fromLocal8Bit(list.data() + start, static_cast<qsizetype>(stop - start)));
        start = stop + 1;
    }
    std::vector<TFilter> filters;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        filters.push_back({texts[i], texts[i + 1]});
    }
    return filters;
}

// The dialog's name filter: the description as shown, with the patterns in parentheses where
// the description does not already end with them ("Chart of Accts (*.iif)").
TFileType FileTypeOf(const TFilter& filter) {
    QString patterns = filter.Patterns;
    patterns.replace(';', ' ');
    const QString name = filter.Description.endsWith("(" + patterns + ")")
                             ? filter.Description
                             : filter.Description + " (" + patterns + ")";
    return {name, patterns.split(' ', Qt::SkipEmptyParts)};
}

} // namespace

int TQtBackend::ShowMessageBox(HWND owner, std::string_view text, std::string_view caption,
                               unsigned style, TBoxLook) {
    FlushPainting();
    const bool okCancel = (style & MB_TYPEMASK) == MB_OKCANCEL;
    TMessageBox box(WidgetOf(owner), TextOf(caption), TextOf(text), IconOf(style), okCancel);
    box.setWindowModality(Qt::ApplicationModal);
    // Escape and closing the box are its Cancel, where it has one.
    return box.exec() != QDialog::Accepted && okCancel ? IDCANCEL : IDOK;
}

bool TQtBackend::AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) {
    FlushPainting();
    const QString folder = request.lpstrInitialDir.empty()
                               ? QDir::currentPath()
                               : QString::fromLocal8Bit(request.lpstrInitialDir.c_str());
    std::vector<TFileType> types;
    for (const TFilter& filter : FiltersOf(request.lpstrFilter)) {
        types.push_back(FileTypeOf(filter));
    }
    TOpenFileDialog dialog(WidgetOf(request.hwndOwner),
                           QString::fromLocal8Bit(request.lpstrTitle.c_str()), folder,
                           std::move(types), (request.Flags & OFN_PATHMUSTEXIST) != 0);
    dialog.SelectType(static_cast<int>(request.nFilterIndex) - 1);
    if (request.lpstrFile != nullptr && !request.lpstrFile->empty()) {
        dialog.SetFileName(QString::fromLocal8Bit(request.lpstrFile->c_str()));
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    *extendedError = 0;
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenPath().isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(dialog.ChosenPath());
    *request.lpstrFile = std::string(path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}
