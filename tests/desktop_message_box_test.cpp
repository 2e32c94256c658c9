// The run's message box on its own: the answer each way of closing it gives, what Ctrl+C copies,
// and that a long message breaks its lines instead of running off the screen.

#include "platform/qt/message_box.h"
#include "platform/windows_api.h"
#include "tests/support/desktop_session.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using TAct = std::function<void(TMessageBox*)>;

// Acts on the box once it is up, from inside its own loop.
void WhenShown(TAct act) {
    QTimer::singleShot(1, [act] {
        auto* box = dynamic_cast<TMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            WhenShown(act);
            return;
        }
        act(box);
    });
}

void Key(TMessageBox* box, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

struct TAnswerCase {
    const char* Name;
    unsigned Style;
    TAct Act;
    int Answer;
};

class MessageBoxAnswer : public ::testing::TestWithParam<TAnswerCase> {
protected:
    TDesktopSession Session;
};

TEST_P(MessageBoxAnswer, IsTheButtonTheUserMeant) {
    const TAnswerCase& c = GetParam();
    WhenShown(c.Act);
    EXPECT_EQ(Session.Qt().ShowMessageBox(nullptr, "Text", "Caption", c.Style, TBoxLook::Bwcc),
              c.Answer);
}

const TAnswerCase AnswerCases[] = {
    {"OkAloneEnter", MB_OK, [](TMessageBox* box) { Key(box, Qt::Key_Return); }, IDOK},
    {"OkAloneEscape", MB_OK, [](TMessageBox* box) { Key(box, Qt::Key_Escape); }, IDOK},
    {"OkAloneClosed", MB_ICONINFORMATION, [](TMessageBox* box) { box->close(); }, IDOK},
    {"OkCancelEnter", MB_OKCANCEL, [](TMessageBox* box) { Key(box, Qt::Key_Return); }, IDOK},
    {"OkCancelEscape", MB_OKCANCEL, [](TMessageBox* box) { Key(box, Qt::Key_Escape); }, IDCANCEL},
    {"OkCancelClosed", MB_OKCANCEL, [](TMessageBox* box) { box->close(); }, IDCANCEL},
    {"OkCancelCancelPressed", MB_OKCANCEL,
     [](TMessageBox* box) { box->Button(QDialogButtonBox::Cancel)->click(); }, IDCANCEL},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxAnswer, ::testing::ValuesIn(AnswerCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(MessageBox, CtrlCCopiesTheCaptionAndTheText) {
    TDesktopSession session;
    QGuiApplication::clipboard()->clear();
    WhenShown([](TMessageBox* box) {
        Key(box, Qt::Key_C, Qt::ControlModifier);
        box->Button(QDialogButtonBox::Ok)->click();
    });
    session.Qt().ShowMessageBox(nullptr, "Cannot open C:\\CHART.IIF.\r\nCheck the path.",
                                "Chart Export", MB_ICONSTOP, TBoxLook::Bwcc);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "Chart Export\n\nCannot open C:\\CHART.IIF.\nCheck the path.");
}

TEST(MessageBox, ALongMessageBreaksItsLinesWithinTheScreen) {
    TDesktopSession session;
    QString text;
    for (int i = 0; i < 200; ++i) {
        text += QStringLiteral("account ");
    }
    TMessageBox box(nullptr, "Caption", text, QMessageBox::Critical, true);
    box.show();
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    EXPECT_LE(box.width(), screenWidth);
    EXPECT_GT(box.height(), 3 * box.fontMetrics().height()) << "the text was not broken";
    box.hide();
}

} // namespace
