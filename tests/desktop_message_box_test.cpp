// The run's message boxes, the toolkit's own: the look each style asks for, the answer each way
// of closing a box gives, the text as it is (plain, selectable, lines broken at CR LF), the title
// even when empty, and what Ctrl+C copies.

#include "platform/windows_api.h"
#include "tests/support/desktop_driver.h"
#include "tests/support/desktop_session.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using TAct = std::function<void(QMessageBox*)>;

// Delivers the press straight to the focus widget and returns once it is handled, so the next
// statement in a callback sees its effect. The box itself takes the key when nothing has focus. No
// release follows, so only what acts on the press is exercised.
void Key(QMessageBox* box, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// Ends the box with the answer IDOK. The box must have an OK button, as each style used here gives
// it; button() returns null for one that is absent.
void PressOk(QMessageBox* box) {
    box->button(QMessageBox::Ok)->click();
}

// Style is what goes in; Icon and Buttons are what the box must show for it.
struct TLookCase {
    const char* Name;
    unsigned Style;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Buttons;
};

// Cases are named by their row, in test names and in failure messages alike.
void PrintTo(const TLookCase& c, std::ostream* out) {
    *out << c.Name;
}

class MessageBoxLook : public ::testing::TestWithParam<TLookCase> {
protected:
    // GoogleTest builds the fixture anew for each row, so every row gets a session of its own, up
    // before the test body runs.
    TDesktopSession Session;
};

TEST_P(MessageBoxLook, HasTheIconAndButtonsOfItsStyleAndTheTextAsItIs) {
    const TLookCase& c = GetParam();
    // The checks stand inside the callback, so a box that never came up would fail none of them;
    // this flag is what shows that they ran.
    bool seen = false;
    // Set up before ShowMessageBox, which returns only with the box's answer: the callback has to
    // be waiting by then, and must close the box itself.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "Chart Export");
        EXPECT_EQ(box->icon(), c.Icon);
        EXPECT_EQ(box->standardButtons(), c.Buttons);
        // Enter means OK, even where a Cancel button stands beside it.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
        // A file name with < or & shows as it is, and the lines break where CR LF stood.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // The CR LF passed in below arrives as a single LF, while the backslashes, the angle
        // brackets and the ampersand come through unchanged.
        EXPECT_EQ(box->text(), "Cannot open <C:\\R&D\\CHART.IIF>.\nCheck the path.");
        EXPECT_EQ(box->textInteractionFlags(), Qt::TextSelectableByMouse);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        PressOk(box);
    });
    EXPECT_EQ(Session.Qt().ShowMessageBox(nullptr,
                                          "Cannot open <C:\\R&D\\CHART.IIF>.\r\nCheck the path.",
                                          "Chart Export", c.Style, TBoxLook::Bwcc),
              IDOK);
    EXPECT_TRUE(seen);
}

// MB_OK is zero, so the Notice row is the style with no bits set. The two icon styles name no
// buttons and so get OK alone as well.
const TLookCase LookCases[] = {
    {"JobError", MB_OKCANCEL, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel},
    {"About", MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok},
    {"DialogFailure", MB_ICONSTOP, QMessageBox::Critical, QMessageBox::Ok},
    {"Notice", MB_OK, QMessageBox::NoIcon, QMessageBox::Ok},
};

// The row's Name becomes part of the test's name, so it must be unique in its table and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Styles, MessageBoxLook, ::testing::ValuesIn(LookCases),
                         [](const auto& param) { return std::string(param.param.Name); });

// Act stands for the user and has to close the box, or ShowMessageBox would not come back to be
// compared with Answer.
struct TAnswerCase {
    const char* Name;
    unsigned Style;
    TAct Act;
    int Answer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TAnswerCase; without it a failure would print the struct's raw bytes.
void PrintTo(const TAnswerCase& c, std::ostream* out) {
    *out << c.Name;
}

class MessageBoxAnswer : public ::testing::TestWithParam<TAnswerCase> {
protected:
    TDesktopSession Session;
};

TEST_P(MessageBoxAnswer, IsTheButtonTheUserMeant) {
    const TAnswerCase& c = GetParam();
    WhenModal<QMessageBox>(c.Act);
    EXPECT_EQ(Session.Qt().ShowMessageBox(nullptr, "Text", "Caption", c.Style, TBoxLook::Bwcc),
              c.Answer);
}

// Escape and closing the window mean Cancel where there is such a button, and OK where OK is the
// only one: Escape gives IDOK under MB_OK but IDCANCEL under MB_OKCANCEL.
const TAnswerCase AnswerCases[] = {
    {"OkAloneEnter", MB_OK, [](QMessageBox* box) { Key(box, Qt::Key_Return); }, IDOK},
    {"OkAloneEscape", MB_OK, [](QMessageBox* box) { Key(box, Qt::Key_Escape); }, IDOK},
    {"OkAloneClosed", MB_ICONINFORMATION, [](QMessageBox* box) { box->close(); }, IDOK},
    {"OkCancelEnter", MB_OKCANCEL, [](QMessageBox* box) { Key(box, Qt::Key_Return); }, IDOK},
    {"OkCancelEscape", MB_OKCANCEL, [](QMessageBox* box) { Key(box, Qt::Key_Escape); }, IDCANCEL},
    {"OkCancelClosed", MB_OKCANCEL, [](QMessageBox* box) { box->close(); }, IDCANCEL},
    {"OkCancelCancelPressed", MB_OKCANCEL,
     [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); }, IDCANCEL},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxAnswer, ::testing::ValuesIn(AnswerCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(MessageBox, AnEmptyCaptionIsABlankTitleNotTheProgramsName) {
    TDesktopSession session;
    // The run names the program after its main window's class.
    const QString name = QCoreApplication::applicationName();
    // A name that is easy to tell apart: if the toolkit fell back on it for the empty caption, the
    // title would read FerroxClass.
    QCoreApplication::setApplicationName("FerroxClass");
    // Neither blank nor empty, so the last check also fails if the callback never ran.
    QString title = "unseen";
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        PressOk(box);
    });
    session.Qt().ShowMessageBox(nullptr, "Nothing to import.", "", MB_OKCANCEL, TBoxLook::Bwcc);
    // The name is shared by the whole process, so it is put back before later tests can see it.
    QCoreApplication::setApplicationName(name);
    // Blank, not empty: the desktop's windowing shows the program's name for an empty title.
    EXPECT_EQ(title, " ");
}

TEST(MessageBox, CtrlCCopiesTheCaptionAndTheText) {
    TDesktopSession session;
    // Text left over from an earlier copy must not pass for this one.
    QGuiApplication::clipboard()->clear();
    WhenModal<QMessageBox>([](QMessageBox* box) {
        // The copy has to come while the box is still open, so before OK is pressed.
        Key(box, Qt::Key_C, Qt::ControlModifier);
        PressOk(box);
    });
    session.Qt().ShowMessageBox(nullptr, "Cannot open C:\\CHART.IIF.\r\nCheck the path.",
                                "Chart Export", MB_ICONSTOP, TBoxLook::Bwcc);
    // Caption, an empty line, then the text with its CR LF turned into LF.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "Chart Export\n\nCannot open C:\\CHART.IIF.\nCheck the path.");
}

// A box is as wide as its text, and a window manager cuts a longer title ("Open Ch... ccounts").
TEST(MessageBox, IsWideEnoughForItsCaptionBesideTheTitleBarsButtons) {
    TDesktopSession session;
    for (const char* caption : {"Open Chart of Accounts", "Export Chart of Account"}) {
        SCOPED_TRACE(caption);
        int width = 0;
        int needed = 0;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            width = box->width();
            // Allows for three title bar buttons, each taken to be as wide as the bar is high:
            // with a bar of 24 pixels, 72 are added to the caption's width.
            const int buttons = 3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
            needed = box->fontMetrics().horizontalAdvance(box->windowTitle()) + buttons;
            PressOk(box);
        });
        // The text is kept very short so that the caption, not the message, decides the width
        // needed.
        session.Qt().ShowMessageBox(nullptr, "No.", caption, MB_OK, TBoxLook::Bwcc);
        EXPECT_GE(width, needed);
    }
}

TEST(MessageBox, ALongMessageBreaksItsLinesWithinTheScreen) {
    TDesktopSession session;
    // 200 words of 8 characters make 1600 without one line break, so any break in the box is the
    // box's own.
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "account ";
    }
    // Starts out as -1 by -1, so the height check fails if the callback never ran.
    QSize size;
    int lineHeight = 0;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        size = box->size();
        lineHeight = box->fontMetrics().height();
        PressOk(box);
    });
    session.Qt().ShowMessageBox(nullptr, text, "Caption", MB_OKCANCEL | MB_ICONSTOP,
                                TBoxLook::Bwcc);
    EXPECT_LE(size.width(), QGuiApplication::primaryScreen()->availableGeometry().width());
    EXPECT_GT(size.height(), 3 * lineHeight) << "the text was not broken";
}

} // namespace
