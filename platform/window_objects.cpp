/*
 * Ties a tree of C++ objects to the windows they stand for. Create makes an object's own window
 * first, then the windows of children not bound to a template, and runs SetupWindow last; a
 * failure on the way destroys the window again. A dialog takes its window from a template and
 * hands its bound children the controls found by their ids. Destroying a window through its object
 * also clears stale handles in the objects below it, since child and owned windows go with it.
 */
#include "platform/window_objects.h"

#include "platform/control_classes.h"
#include "platform/dialog_template.h"
#include "platform/resource_registry.h"
#include "platform/windows_api.h"

#include <algorithm>

namespace {

// Child objects keep the handle of a window that their parent's destruction took with it; the
// handle is dropped so that nobody sends to a freed window.
void ForgetDeadWindows(std::span<TWindowsObject* const> objects) {
    for (TWindowsObject* object : objects) {
        // IsWindow looks the handle up among the live windows without reading through it, so a
        // handle whose record is already freed can still be tested.
        if (object->HWindow != nullptr && !IsWindow(object->HWindow)) {
            object->HWindow = nullptr;
        }
        ForgetDeadWindows(object->Children());
    }
}

void ReportCreationFailure(TWindowsObject* parent, const std::string& what) {
    // Without a parent object the message box has no owner.
    const HWND owner = parent != nullptr ? parent->HWindow : nullptr;
    MessageBox(owner, "Cannot create " + what + ".", "Error", MB_ICONSTOP);
}

} // namespace

// --- TWindowsObject ------------------------------------------------------------------------

TWindowsObject::TWindowsObject(TWindowsObject* parent) : Parent(parent) {
    if (Parent != nullptr) {
        Parent->AddChild(this);
    }
}

TWindowsObject::~TWindowsObject() {
    // Must run while ChildList is still filled, because DestroyOwnWindow walks that list to clear
    // the handles of windows that went with this one.
    DestroyOwnWindow();
    const std::vector<TWindowsObject*> children = std::move(ChildList);
    ChildList.clear();
    for (TWindowsObject* child : children) {
        child->Parent = nullptr; // so that it does not take itself off this list again
        delete child;
    }
    // Matters when a child is deleted directly: its parent would otherwise delete it a second
    // time.
    if (Parent != nullptr) {
        Parent->RemoveChild(this);
    }
}

void TWindowsObject::SetupWindow() {
    for (TWindowsObject* child : ChildList) {
        // In a dialog BindChildren has already set these handles, so this finds work only for
        // bound children of other windows. A missing control leaves the handle null and is not
        // reported here.
        if (child->IsBoundToTemplate() && child->HWindow == nullptr) {
            child->HWindow = GetDlgItem(HWindow, child->ResourceId);
        }
    }
}

void TWindowsObject::DestroyOwnWindow() {
    if (HWindow != nullptr && IsWindow(HWindow)) {
        DestroyWindow(HWindow);
    }
    HWindow = nullptr;
    ForgetDeadWindows(ChildList);
}

bool TWindowsObject::ChildClassesAvailable() {
    // Covers direct children only; an object without children passes.
    return std::all_of(ChildList.begin(), ChildList.end(), [](TWindowsObject* child) {
        return IsControlClassRegistered(child->GetClassName());
    });
}

bool TWindowsObject::CreateUnboundChildren() {
    // Stops at the first child that fails, leaving later ones without windows; the callers then
    // destroy the whole window. A child that already has a window is skipped.
    return std::all_of(ChildList.begin(), ChildList.end(), [](TWindowsObject* child) {
        return child->IsBoundToTemplate() || child->HWindow != nullptr || child->Create();
    });
}

void TWindowsObject::AddChild(TWindowsObject* child) {
    ChildList.push_back(child);
}

void TWindowsObject::RemoveChild(TWindowsObject* child) {
    ChildList.erase(std::remove(ChildList.begin(), ChildList.end(), child), ChildList.end());
}

// --- TWindow -------------------------------------------------------------------------------

TWindow::TWindow(TWindowsObject* parent, std::string_view title) : TWindowsObject(parent) {
    Attr.Title = std::string(title);
    // The overlapped style does not include WS_VISIBLE, so a window without a parent object starts
    // hidden until ShowWindow is called.
    Attr.Style = parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW;
}

bool TWindow::Create() {
    // A second call succeeds without running SetupWindow again.
    if (HWindow != nullptr) {
        return true;
    }
    const HWND parentWindow = Parent != nullptr ? Parent->HWindow : nullptr;
    const bool child = (Attr.Style & WS_CHILD) != 0;
    if (child && parentWindow == nullptr) {
        return false;
    }
    TWindowCreation creation;
    creation.ClassName = GetClassName();
    // A control's class belongs to its library; only a window of the program's own is
    // described and registered here.
    if (!child && !RegisterOwnClass(creation.ClassName)) {
        return false;
    }
    creation.Text = Attr.Title;
    creation.Style = Attr.Style;
    // Position and size become edges: X 10 with W 100 gives left 10 and right 110.
    creation.Rect = {Attr.X, Attr.Y, Attr.X + Attr.W, Attr.Y + Attr.H};
    creation.Id = Attr.Id;
    // The parent object's window is passed either as parent or as owner, depending on WS_CHILD; an
    // owned window is top-level but is still destroyed with its owner.
    creation.Parent = child ? parentWindow : nullptr;
    creation.Owner = child ? nullptr : parentWindow;
    creation.CreateData = Attr.Param;
    HWindow = CreateWindowRecord(creation);
    if (HWindow == nullptr) {
        return false;
    }
    // The children need HWindow as their parent window, so they can only be made after it is set.
    // On failure DestroyOwnWindow also clears the handles of children already made, so Create can
    // start over.
    if (!CreateUnboundChildren()) {
        DestroyOwnWindow();
        return false;
    }
    SetupWindow();
    return true;
}

std::string TWindow::GetClassName() {
    return std::string(PlainWindowClassName);
}

void TWindow::DescribeWindowClass(WNDCLASS& description) {
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.hCursor = LoadCursor(nullptr, IDC_ARROW);
    description.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    description.lpszMenuName = nullptr;
}

bool TWindow::RegisterOwnClass(const std::string& className) {
    if (!ClassNeedsDescription(className)) {
        return true;
    }
    WNDCLASS description;
    DescribeWindowClass(description);
    // Set after the virtual call, so an override cannot change the name being registered. The
    // pointer need only last for the call, because RegisterClass keeps its own copy of the text.
    description.lpszClassName = className.c_str();
    return RegisterClass(description);
}

// --- TDialog -------------------------------------------------------------------------------

TDialog::TDialog(TWindowsObject* parent, std::string_view templateName)
    : TWindowsObject(parent), Template(templateName) {}

bool TDialog::Create() {
    if (HWindow != nullptr) {
        return true;
    }
    // Checked before anything is made, so that a missing control class gets its own message
    // instead of the general one below.
    if (!ChildClassesAvailable()) {
        ReportCreationFailure(Parent, "the dialog " + Template + ": a control class is missing");
        return false;
    }
    HWindow = CreateDialogFromTemplate(Template, Parent != nullptr ? Parent->HWindow : nullptr);
    if (HWindow == nullptr) {
        ReportCreationFailure(Parent, "the dialog " + Template);
        return false;
    }
    if (!BindChildren()) {
        // Also resets the children bound before the missing control was met, since their windows
        // go with the dialog.
        DestroyOwnWindow();
        ReportCreationFailure(Parent, "the dialog " + Template + ": a control is missing");
        return false;
    }
    if (!CreateUnboundChildren()) {
        DestroyOwnWindow();
        ReportCreationFailure(Parent, "the controls of the dialog " + Template);
        return false;
    }
    SetupWindow();
    return true;
}

bool TDialog::BindChildren() {
    // Stops at the first bound child whose id has no control. Unbound children pass, as they get
    // their windows later in Create.
    return std::all_of(Children().begin(), Children().end(), [this](TWindowsObject* child) {
        if (child->IsBoundToTemplate()) {
            child->HWindow = GetDlgItem(HWindow, child->ResourceId);
            return child->HWindow != nullptr;
        }
        return true;
    });
}

std::string TDialog::GetClassName() {
    const auto dialog = ParseDialogTemplate(FindDialogTemplate(Template));
    // A template that cannot be parsed, or that names no class, falls back to the system dialog
    // class.
    if (!dialog || dialog->ClassName.empty()) {
        return std::string(SystemDialogClassName);
    }
    return dialog->ClassName;
}

// --- Controls ------------------------------------------------------------------------------

TControl::TControl(TWindowsObject* parent, int id, std::string_view title, int x, int y, int w,
                   int h)
    : TWindow(parent, title) {
    Attr.Id = id;
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
    // Replaces the style chosen by TWindow, giving 0x50030000. It stays a child style even with a
    // null parent, in which case Create returns false.
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;
}

TControl::TControl(TWindowsObject* parent, int resourceId) : TWindow(parent, "") {
    // A nonzero id is what marks the object as bound; with 0 it would count as unbound and the
    // parent would try to create a window for it.
    ResourceId = resourceId;
    Attr.Id = resourceId;
}

TStatic::TStatic(TWindowsObject* parent, int resourceId, unsigned textLength)
    : TControl(parent, resourceId), TextLength(textLength) {}

std::string TStatic::GetClassName() {
    // ChildClassesAvailable asks for this name even though a bound object never creates its own
    // window.
    return std::string(StaticClassName);
}
