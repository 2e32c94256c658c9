// The toolbox and the toolbar on the desktop: made by their wrappers' full constructors and
// from a dialog template bound to wrappers, shown as widgets and painted from their state.

#include "platform/qt/qt_desktop.h"
#include "platform/tool_controls.h"
#include "platform/window_objects.h"
#include "platform/windows_api.h"
#include "progress/toolbar_control.h"
#include "progress/toolbox_control.h"
#include "tests/support/desktop_session.h"
#include "tests/support/tool_template.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

QImage Shot(HWND control) {
    return TQtBackend::WidgetOf(control)->grab().toImage();
}

class DesktopToolControls : public testing::Test {
protected:
    DesktopToolControls() {
        RegisterToolsTemplate();
        Main.Attr.W = 320;
        Main.Attr.H = 200;
        const std::uint16_t values[] = {7, 8, 9, 10};
        const TToolbarEntry entries[] = {{1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}};
        Toolbox = new TToolboxControl(&Main, 5, "Tools", 4, 4, 120, 60,
                                      WS_CHILD | WS_VISIBLE | WS_BORDER, 2, 40, 24, 0, 4, values);
        Toolbar = new TToolbarControl(&Main, 6, 4, 80, 200, 24, WS_CHILD | WS_VISIBLE, 0, 32, 20, 4,
                                      0, 2, entries);
        Dialog = new TDialog(&Main, ToolsTemplateName);
        BoundToolbox = new TToolboxControl(Dialog, ToolsToolboxId);
        BoundToolbar = new TToolbarControl(Dialog, ToolsToolbarId);
    }

    TDesktopSession Session;
    TWindow Main{nullptr, "main"};
    TToolboxControl* Toolbox = nullptr;
    TToolbarControl* Toolbar = nullptr;
    TDialog* Dialog = nullptr;
    TToolboxControl* BoundToolbox = nullptr;
    TToolbarControl* BoundToolbar = nullptr;
};

} // namespace

TEST_F(DesktopToolControls, BothConstructorsMakeShownControls) {
    ASSERT_TRUE(Main.Create());
    ASSERT_TRUE(Dialog->Create());
    ShowWindow(Main.HWindow, SW_SHOW);
    ShowWindow(Dialog->HWindow, SW_SHOW);
    for (TWindowsObject* tool :
         std::initializer_list<TWindowsObject*>{Toolbox, Toolbar, BoundToolbox, BoundToolbar}) {
        ASSERT_TRUE(IsWindow(tool->HWindow));
        ASSERT_NE(TQtBackend::WidgetOf(tool->HWindow), nullptr) << tool->HWindow->ClassName;
    }
    EXPECT_EQ(BoundToolbox->HWindow->Parent, Dialog->HWindow);
    EXPECT_EQ(BoundToolbox->GetEntryCount(), 3);
    EXPECT_EQ(BoundToolbar->GetEntryCount(), 0);
    EXPECT_EQ(Toolbox->GetEntryCount(), 4);
    EXPECT_EQ(Toolbar->GetEntryCount(), 2);
}

// The first button of the toolbox lies at 1,1..40,24 inside the border: raised it is lit on its
// top edge, selected it is sunken and its face darker.
TEST_F(DesktopToolControls, TheToolboxIsPaintedFromItsState) {
    ASSERT_TRUE(Main.Create());
    ShowWindow(Main.HWindow, SW_SHOW);
    Session.Qt().FlushPainting();
    const QImage raised = Shot(Toolbox->HWindow);
    Toolbox->SelectEntry(7);
    Session.Qt().FlushPainting();
    const QImage pressed = Shot(Toolbox->HWindow);
    raised.save(QString(FERROX_BUILD_DIR) + "/toolbox-raised.png");
    pressed.save(QString(FERROX_BUILD_DIR) + "/toolbox-pressed.png");
    EXPECT_EQ(raised.pixel(5, 1), qRgb(255, 255, 255)) << "a raised button's lit top edge";
    EXPECT_EQ(pressed.pixel(5, 1), qRgb(128, 128, 128)) << "a sunken button's shaded top edge";
    EXPECT_EQ(raised.pixel(3, 12), qRgb(192, 192, 192)) << "the face of a raised button";
    EXPECT_LT(qGray(pressed.pixel(3, 12)), 192) << "a selected button's face is darker";
    // The second button, at 41,1, is not selected and stays raised.
    EXPECT_EQ(pressed.pixel(45, 1), qRgb(255, 255, 255));
}

// An entry with a state carries a mark in its top right corner; the first toolbar entry is
// 32 x 20 pixels, so the mark covers 26..29, 2..5.
TEST_F(DesktopToolControls, TheToolbarMarksAnEntryWithAState) {
    ASSERT_TRUE(Main.Create());
    ShowWindow(Main.HWindow, SW_SHOW);
    Session.Qt().FlushPainting();
    EXPECT_EQ(Shot(Toolbar->HWindow).pixel(27, 3), qRgb(192, 192, 192));
    Toolbar->SetEntryState(1, 1);
    Toolbar->DisableEntry(2);
    Session.Qt().FlushPainting();
    const QImage marked = Shot(Toolbar->HWindow);
    marked.save(QString(FERROX_BUILD_DIR) + "/toolbar-marked.png");
    EXPECT_EQ(marked.pixel(27, 3), qRgb(0, 0, 128));
    EXPECT_EQ(marked.pixel(36 + 27, 3), qRgb(192, 192, 192)) << "the second entry has no state";
}
