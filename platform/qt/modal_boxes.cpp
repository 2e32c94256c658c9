// The run's boxes and its file request as the toolkit's own modal dialogs, owned by the owner's
// window. The work's last state is painted first, so the dialog behind a box shows how far it
// got. The file dialog is the toolkit's widget dialog, never the desktop's, so that it answers
// alike on every desktop and on the offscreen platform of the tests.

#include "platform/file_filters.h"
#include "platform/qt/qt_desktop.h"

#include "platform/windows_api.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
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

// The width a box needs for its caption to show whole in its title bar: the caption in the
// box's font made bold, as most title bars draw it, and room for the window manager's buttons
// (close, and often two more) and the bar's margins beside it. A box is only as wide as its
// text otherwise, and the title bar cuts a longer caption.
int CaptionWidth(const QMessageBox& box, const QString& caption) {
    QFont title = box.font();
    title.setBold(true);
    const int buttons = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    return QFontMetrics(title).horizontalAdvance(caption) + buttons;
}

// A box's size is its layout's, which it sets when it is shown, and which it makes anew when its
// icon or buttons change: so, just before it shows, the caption's width goes in as a row of its
// own across the grid. (The toolkit's own allowance, the caption and 50 pixels, is less than the
// buttons of most title bars take.)
void KeepCaptionWhole(QMessageBox& box, const QString& caption) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid != nullptr) {
        grid->addItem(new QSpacerItem(CaptionWidth(box, caption), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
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
// box does that by itself only on Windows. A selection in the text is the text's to copy. The
// box is never narrower than its caption needs.
class TCopyableBox : public QMessageBox {
public:
    TCopyableBox(QWidget* owner, const QString& caption, const QString& text)
        : QMessageBox(owner), Caption(caption) {
        ShowPlainText(*this, caption, text);
    }

protected:
    void showEvent(QShowEvent* event) override {
        if (!CaptionKept) {
            CaptionKept = true;
            KeepCaptionWhole(*this, Caption);
        }
        QMessageBox::showEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(Caption + QStringLiteral("\n\n") + text());
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    QString Caption;
    bool CaptionKept = false;
};

// Refuses a name in a folder that does not exist, where the request asks for an existing path;
// the dialog then stays for another answer. A name that does not exist yet is taken.
//
// Its list shows each file's name, size, type and date in columns. The toolkit sizes them for
// sample texts ("10/29/81 02:02PM"), which cut a date, a type or a size in most locales and
// fonts; here every column grows to its widest entry as the folder's entries come in, and the
// dialog opens as wide as the first folder's columns need, within the screen. Columns only
// grow: one the user drags narrower stays so until an entry wider than it comes in.
class TOpenDialog : public QFileDialog {
public:
    TOpenDialog(QWidget* owner, bool pathMustExist)
        : QFileDialog(owner), PathMustExist(pathMustExist) {}

    // Once the dialog is set up: the list is the detail view, and it is fitted from then on.
    void FitColumnsToEntries() {
        setViewMode(QFileDialog::Detail);
        View = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (View == nullptr) {
            return;
        }
        const QAbstractItemModel* model = View->model();
        const auto later = [this] { FitSoon(); };
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::dataChanged, this, later);
        connect(model, &QAbstractItemModel::layoutChanged, this, later);
        connect(model, &QAbstractItemModel::modelReset, this, later);
        // The dialog widens for its first folder, whose entries come in bit by bit, until the
        // user acts: then its size is the user's. Another folder only fits the columns.
        connect(this, &QFileDialog::directoryEntered, this, [this] { EndOpening(); });
        qApp->installEventFilter(&FirstAction);
    }

protected:
    void showEvent(QShowEvent* event) override {
        // The layout has placed the list by now, so the width it lacks is known before the
        // dialog reaches the screen.
        QFileDialog::showEvent(event);
        FitColumns();
    }

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (PathMustExist && !chosen.isEmpty()) {
            const QFileInfo file(chosen.front());
            if (!file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
                TCopyableBox refusal(
                    this, windowTitle(),
                    file.absolutePath() +
                        QStringLiteral("\nThe folder does not exist.\nCheck the path."));
                refusal.setIcon(QMessageBox::Warning);
                refusal.setStandardButtons(QMessageBox::Ok);
                refusal.exec();
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    // Sees the user's first click or key in the dialog.
    class TFirstAction : public QObject {
    public:
        explicit TFirstAction(TOpenDialog& dialog) : Dialog(dialog) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            const QEvent::Type type = event->type();
            if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) &&
                watched->isWidgetType() &&
                (watched == &Dialog || Dialog.isAncestorOf(static_cast<QWidget*>(watched)))) {
                Dialog.EndOpening();
            }
            return false;
        }

    private:
        TOpenDialog& Dialog;
    };

    void EndOpening() {
        Opening = false;
        qApp->removeEventFilter(&FirstAction);
    }

    // The model tells of a folder's entries in many small steps; they are fitted together.
    void FitSoon() {
        if (!FitPending) {
            FitPending = true;
            QTimer::singleShot(0, this, [this] {
                FitPending = false;
                FitColumns();
            });
        }
    }

    // The width a column needs: its widest entry among those listed, and its heading.
    int Needed(int column) const {
        // The tree view keeps its override protected; the view's is the public one.
        const QAbstractItemView* list = View;
        return std::max(list->sizeHintForColumn(column), View->header()->sectionSizeHint(column));
    }

    void FitColumns() {
        if (View == nullptr) {
            return;
        }
        QHeaderView* header = View->header();
        for (int column = 0; column < header->count(); ++column) {
            if (!header->isSectionHidden(column) && header->sectionSize(column) < Needed(column)) {
                header->resizeSection(column, Needed(column));
            }
        }
        if (Opening) {
            WidenFor(header->length());
        }
    }

    // Room for every column beside the list's scroll bar, as far as the screen allows.
    void WidenFor(int columns) {
        const int scrollBar = View->verticalScrollBar()->isVisible()
                                  ? 0
                                  : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, View);
        const int missing = columns + scrollBar - View->viewport()->width();
        if (missing <= 0) {
            return;
        }
        const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        const int room = shown != nullptr ? shown->availableGeometry().width() : width() + missing;
        resize(std::min(width() + missing, std::max(width(), room)), height());
    }

    bool PathMustExist = false;
    QTreeView* View = nullptr;
    bool Opening = true;
    bool FitPending = false;
    TFirstAction FirstAction{*this};
};

// The request's list of description and pattern pairs, each text ended by a zero byte.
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
    QStringList filters;
    for (const TFileFilter& filter : FileFiltersOf(list)) {
        filters.push_back(NameFilterOf(TextOf(filter.Description), TextOf(filter.Patterns)));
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
    dialog.FitColumnsToEntries();
    *extendedError = 0;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(QDir::cleanPath(dialog.selectedFiles().front()));
    *request.lpstrFile = std::string(path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}
