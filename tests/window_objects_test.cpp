/*
 * Checks the object layer above the window records: Create on a TWindow or TDialog gives it a
 * window, and the controls attached to it get theirs on the way. A control built with a parent
 * joins that parent's Children and is deleted with it, so the tests allocate controls with new and
 * delete one by hand only where early deletion is the point. The fixture's Log collects what the
 * control objects report, while Ui records the creations and message boxes that reach the backend.
 */
#include "platform/window_objects.h"

#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "resources/meter_template.h"
#include "resources/program_resources.h"
#include "tests/support/recording_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A control object that says when it goes and answers a class name of the test's choosing.
class TTestControl : public TControl {
public:
    TTestControl(TWindowsObject* parent, int resourceId, std::string className,
                 std::vector<std::string>* log)
        : TControl(parent, resourceId), ClassName(std::move(className)), Log(log) {}
    ~TTestControl() override { Log->push_back("deleted " + std::to_string(ResourceId)); }
    std::string GetClassName() override {
        Log->push_back("asked " + std::to_string(ResourceId));
        return ClassName;
    }

private:
    std::string ClassName;
    // Borrowed, and written to even by the destructor, so the list must outlive the control. The
    // fixture's member does, since every dialog here dies inside its test body.
    std::vector<std::string>* Log;
};

// Notes which controls were bound when its setup ran.
class TTestDialog : public TDialog {
public:
    using TDialog::TDialog;
    void SetupWindow() override {
        TDialog::SetupWindow();
        for (TWindowsObject* child : Children()) {
            // Appending instead of assigning makes a second setup run visible as extra entries.
            BoundAtSetup.push_back(child->HWindow != nullptr);
        }
    }
    std::vector<bool> BoundAtSetup;
};

class WindowObjectsTest : public ::testing::Test {
protected:
    // Dialogs find their template by name, so the resources have to be registered before a test
    // body calls Create.
    WindowObjectsTest() { RegisterProgramResources(); }
    TRecordingBackend Ui;
    std::vector<std::string> Log;
};

} // namespace

TEST_F(WindowObjectsTest, ADialogBindsItsControlsBeforeItsSetup) {
    auto* dialog = new TTestDialog(nullptr, MeterResourceName);
    new TTestControl(dialog, 100, "Static", &Log);
    new TTestControl(dialog, 102, "Static", &Log);
    ASSERT_TRUE(dialog->Create());
    EXPECT_THAT(dialog->BoundAtSetup, ElementsAre(true, true));
    // Children keeps construction order, so index 1 is control 102. Its handle equals the one the
    // dialog finds by id, which shows that the object took over the template's control and made no
    // second window.
    EXPECT_EQ(dialog->Children()[1]->HWindow, GetDlgItem(dialog->HWindow, 102));
    EXPECT_THAT(Log, ElementsAre("asked 100", "asked 102"));
    // Copied out first, because the object holding the handle is gone after the delete.
    const HWND window = dialog->HWindow;
    delete dialog;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_THAT(Log, ElementsAre("asked 100", "asked 102", "deleted 100", "deleted 102"));
}

TEST_F(WindowObjectsTest, ADialogThatCannotBeMadeSaysSoAndLeavesNoWindow) {
    struct TCase {
        const char* Name;
        std::string Template;
        int ControlId;
        std::string ControlClass;
    };
    // Each row stops Create at a different point: the first has no template to start from, while
    // the other two find theirs and then stumble over a control, by its class name or by an id the
    // template lacks.
    const TCase cases[] = {
        {"unknown template", "NOSUCH", 100, "Static"},
        {"control class not registered", std::string(MeterResourceName), 100, "NoSuchClass"},
        {"no control with the id", std::string(MeterResourceName), 103, "Static"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.ClearEvents();
        TWindow main(nullptr, "main");
        ASSERT_TRUE(main.Create());
        // Declared after main, so it is destroyed first and leaves its parent while that still
        // exists.
        TDialog dialog(&main, c.Template);
        new TTestControl(&dialog, c.ControlId, c.ControlClass, &Log);
        EXPECT_FALSE(dialog.Create());
        EXPECT_EQ(dialog.HWindow, nullptr);
        ASSERT_EQ(Ui.Boxes().size(), 1u);
        EXPECT_EQ(Ui.Boxes()[0].Owner, main.HWindow);
        EXPECT_EQ(Ui.Boxes()[0].Style, MB_ICONSTOP);
        EXPECT_THAT(Ui.Boxes()[0].Text, HasSubstr(c.Template));
        // A dialog window begun before the control was rejected must be gone again, leaving main
        // alone in the list.
        EXPECT_THAT(GetTopLevelWindows(), ElementsAre(main.HWindow));
    }
}

TEST_F(WindowObjectsTest, AWindowMakesTheWindowsOfItsFullControls) {
    TWindow main(nullptr, "ORB - QuickBooks Link");
    main.Attr.W = 300;
    main.Attr.H = 200;
    auto* label = new TControl(&main, 7, "label", 1, 2, 30, 40);
    ASSERT_TRUE(main.Create());
    EXPECT_EQ(main.HWindow->ClassName, "FerroxWindow");
    EXPECT_EQ(main.HWindow->Style, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(main.HWindow->Text, "ORB - QuickBooks Link");
    ASSERT_NE(label->HWindow, nullptr);
    EXPECT_EQ(label->HWindow->Parent, main.HWindow);
    EXPECT_EQ(label->HWindow->Id, 7);
    EXPECT_EQ(label->HWindow->Text, "label");
    EXPECT_EQ(label->HWindow->Style, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP);
    // Rect holds edges, not sizes: 1 + 30 gives 31 and 2 + 40 gives 42.
    EXPECT_EQ(label->HWindow->Rect.right, 31);
    EXPECT_EQ(label->HWindow->Rect.bottom, 42);
    // The parent comes first because the control needs its handle; a control's event carries its
    // id after the #.
    EXPECT_THAT(Ui.Events(), ElementsAre("create FerroxWindow", "create FerroxWindow#7"));
}

TEST_F(WindowObjectsTest, AChildObjectDeletedOnItsOwnLeavesItsParent) {
    TWindow main(nullptr, "main");
    auto* first = new TTestControl(&main, 1, "Static", &Log);
    new TTestControl(&main, 2, "Static", &Log);
    // Were the pointer to stay in Children, main's destructor would delete the same object a
    // second time.
    delete first;
    ASSERT_EQ(main.Children().size(), 1u);
    EXPECT_EQ(main.Children()[0]->ResourceId, 2);
}
