#pragma once
// The window objects of the window library: a C++ object that stands for a window, owns its
// child objects and gets its window when it is created. Objects bound to a control of a dialog
// template ("binding constructors") never make a window of their own: the dialog's creation
// hands them theirs.

#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TWindowsObject {
public:
    explicit TWindowsObject(TWindowsObject* parent);
    TWindowsObject(const TWindowsObject&) = delete;
    TWindowsObject& operator=(const TWindowsObject&) = delete;
    // Destroys the window, if any, and deletes the child objects.
    virtual ~TWindowsObject();

    // Makes the window (and the windows of children that are not bound to a template control),
    // then runs SetupWindow. Returns false when no window could be made.
    virtual bool Create() = 0;
    // Runs once the window exists; the base binds template-bound children to their controls.
    virtual void SetupWindow();
    // The window class of this object's window.
    virtual std::string GetClassName() = 0;

    HWND HWindow = nullptr;
    TWindowsObject* Parent = nullptr;
    // The id of the template control that a bound object stands for; 0 for none.
    int ResourceId = 0;
    bool IsBoundToTemplate() const { return ResourceId != 0; }

    std::span<TWindowsObject* const> Children() const { return ChildList; }

protected:
    void DestroyOwnWindow();
    // Makes sure every child's window class is registered; asks each child for its class.
    bool ChildClassesAvailable();
    bool CreateUnboundChildren();

private:
    void AddChild(TWindowsObject* child);
    void RemoveChild(TWindowsObject* child);
    std::vector<TWindowsObject*> ChildList; // owned
};

// Where and how a window that the library makes itself is placed.
struct TWindowAttr {
    std::string Title;
    std::uint32_t Style = 0;
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    int Id = 0;
    std::vector<std::uint8_t> Param; // the creation data handed to the window
};

class TWindow : public TWindowsObject {
public:
    TWindow(TWindowsObject* parent, std::string_view title);
    bool Create() override;
    std::string GetClassName() override;
    // Fills the description of this window's class; asked only when the class is registered,
    // the first time a window of the class is made. The base gives the redraw-on-resize class
    // style, the arrow cursor and no menu.
    virtual void DescribeWindowClass(WNDCLASS& description);
    TWindowAttr Attr;

private:
    bool RegisterOwnClass(const std::string& className);
};

class TDialog : public TWindowsObject {
public:
    TDialog(TWindowsObject* parent, std::string_view templateName);
    // Makes the modeless dialog from its template, owned by the parent's window.
    bool Create() override;
    std::string GetClassName() override;

private:
    // Every template-bound child gets the control with its id; false when one has none.
    bool BindChildren();
    std::string Template;
};

// The base of control objects.
class TControl : public TWindow {
public:
    // Full constructor: the library makes the control's window when the parent makes its
    // children. The style defaults to a visible child with a tab stop group.
    TControl(TWindowsObject* parent, int id, std::string_view title, int x, int y, int w, int h);
    // Binding constructor: the object stands for the control with this id of the parent dialog's
    // template.
    TControl(TWindowsObject* parent, int resourceId);
};

class TStatic : public TControl {
public:
    TStatic(TWindowsObject* parent, int resourceId, unsigned textLength);
    std::string GetClassName() override;
    unsigned TextLength = 0; // for the library's data transfer, which nothing here uses
};
