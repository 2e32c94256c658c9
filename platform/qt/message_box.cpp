/*
 * Builds a fixed-size dialog from a plain-text label, an optional icon and a row of buttons, all
 * laid out once in the constructor. Free helpers choose the icon's picture and the width from
 * which the text wraps. The buttons end the dialog through QDialog's accept and reject, so its
 * result is the user's answer. The key handler takes the copy shortcut for itself and leaves other
 * keys to QDialog.
 */
#include "platform/qt/message_box.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

// A box wider than this breaks its lines at spaces, as desktop boxes do.
int SoftWidthLimit(const QWidget* box) {
    // A screen 1920 wide gives 500, one 800 wide gives 400; with no screen the assumed 1000 gives
    // 500.
    const QScreen* screen = box->screen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1000;
    return std::min(screenWidth / 2, 500);
}

QStyle::StandardPixmap PixmapOf(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Information:
        return QStyle::SP_MessageBoxInformation;
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

QLabel* IconLabel(const QWidget* box, QMessageBox::Icon icon) {
    const QStyle* style = box->style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("iconLabel"));
    // The size is in logical pixels: at a ratio of 2, a size of 32 asks for a picture of 64 device
    // pixels, which stays sharp.
    label->setPixmap(style->standardIcon(PixmapOf(icon), nullptr, box)
                         .pixmap(QSize(size, size), box->devicePixelRatio()));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

} // namespace

TMessageBox::TMessageBox(QWidget* owner, const QString& caption, const QString& text,
                         QMessageBox::Icon icon, bool withCancel)
    : QDialog(owner), Message(text), Kind(icon) {
    setWindowTitle(caption);
    auto* textLabel = new QLabel(text);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setTextFormat(Qt::PlainText);
    // The hint is read before wrapping is turned on, so it is the width of the longest unwrapped
    // line. With a limit of 500, a line of 420 stays whole and one of 900 wraps. The minimum width
    // keeps the wrapped label from settling on a narrower, taller shape.
    if (const int limit = SoftWidthLimit(this); textLabel->sizeHint().width() > limit) {
        textLabel->setWordWrap(true);
        textLabel->setMinimumWidth(limit);
    }
    Buttons = new QDialogButtonBox(withCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                              : QDialogButtonBox::Ok);
    Buttons->setObjectName(QStringLiteral("buttonBox"));
    Buttons->setCenterButtons(
        style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this));
    QPushButton* ok = Buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setFocus();
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    // The box keeps to its layout's size hint, so the user can't resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int textColumn = 0;
    if (icon != QMessageBox::NoIcon) {
        grid->addWidget(IconLabel(this, icon), 0, 0);
        textColumn = 1;
    }
    grid->addWidget(textLabel, 0, textColumn);
    // The buttons span both columns beside an icon, or the single column without one.
    grid->addWidget(Buttons, 1, 0, 1, textColumn + 1);
    grid->setHorizontalSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 2);
}

QPushButton* TMessageBox::Button(QDialogButtonBox::StandardButton which) const {
    return Buttons->button(which);
}

void TMessageBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // Message is the text as it was given, so the line breaks that wrapping adds on screen are
        // not copied.
        QGuiApplication::clipboard()->setText(windowTitle() + QStringLiteral("\n\n") + Message);
        return;
    }
    QDialog::keyPressEvent(event);
}
