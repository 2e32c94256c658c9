// Making a modeless dialog and its controls from a registered dialog template.

#include "platform/backend.h"
#include "platform/control_classes.h"
#include "platform/dialog_template.h"
#include "platform/resource_registry.h"
#include "platform/window_table.h"
#include "platform/windows_api.h"

#include <cstdlib>
#include <optional>

namespace {

// number * numerator / denominator, rounded half away from zero in 64 bits, as the window system
// has always scaled dialog units.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    const long long product = static_cast<long long>(number) * numerator;
    // Adding half the denominator before the truncating division does the rounding, on magnitudes
    // so that both signs round alike. With a base width of 7, 2 units give (14 + 2) / 4 = 4 for
    // the exact 3.5, and -2 units give -4.
    const long long magnitude = (std::llabs(product) + std::llabs(denominator) / 2) /
                                std::llabs(static_cast<long long>(denominator));
    const bool negative = (product < 0) != (denominator < 0);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

struct TDialogUnits {
    TSize Base;
    int X(int units) const { return MulDiv(units, Base.cx, 4); }
    int Y(int units) const { return MulDiv(units, Base.cy, 8); }
    // Position and size are rounded separately and then added, so equal sizes in units stay equal
    // in pixels wherever they lie. With a base width of 7, x = 2 and cx = 2 give 4 to 8, although
    // X(4) alone is 7.
    TRect Rect(int x, int y, int cx, int cy) const {
        return {X(x), Y(y), X(x) + X(cx), Y(y) + Y(cy)};
    }
};

std::string DialogClassOf(const TDialogTemplate& dialog) {
    return dialog.ClassName.empty() ? std::string(SystemDialogClassName) : dialog.ClassName;
}

// Runs before any window is made, so an unknown class leaves nothing to undo. An empty dialog
// class passes because DialogClassOf puts the system's class in its place.
bool ClassesRegistered(const TDialogTemplate& dialog) {
    if (!dialog.ClassName.empty() && !IsControlClassRegistered(dialog.ClassName)) {
        return false;
    }
    for (const auto& item : dialog.Items) {
        if (!IsControlClassRegistered(item.ClassName)) {
            return false;
        }
    }
    return true;
}

HWND MakeDialogWindow(const TDialogTemplate& dialog, const TDialogUnits& units, HWND owner) {
    TWindowCreation creation;
    creation.ClassName = DialogClassOf(dialog);
    creation.Text = dialog.Caption;
    creation.Style = dialog.Style;
    creation.Owner = owner;
    creation.Rect = units.Rect(dialog.X, dialog.Y, dialog.CX, dialog.CY);
    // The frame is added on the right and bottom only, which keeps the top left corner where the
    // template puts it.
    const TSize frame = Backend().FrameSize(dialog.Style);
    creation.Rect.right += frame.cx;
    creation.Rect.bottom += frame.cy;
    HWND window = MakeWindowQuietly(creation);
    if (window != nullptr) {
        window->IsDialog = true;
        window->FontPointSize = dialog.PointSize;
        window->FontFace = dialog.FontFace;
    }
    return window;
}

// Stops at the first control that fails and leaves those already made; the caller then discards
// the dialog.
bool MakeControls(const TDialogTemplate& dialog, const TDialogUnits& units, HWND window) {
    for (const auto& item : dialog.Items) {
        TWindowCreation creation;
        creation.ClassName = item.ClassName;
        creation.Text = item.Text;
        creation.Style = item.Style;
        creation.Id = item.Id;
        creation.Parent = window;
        creation.Rect = units.Rect(item.X, item.Y, item.CX, item.CY);
        creation.CreateData = item.CreateData;
        if (MakeWindowQuietly(creation) == nullptr) {
            return false;
        }
    }
    return true;
}

// Called once the dialog and its controls all exist, so the backend is not told here of a dialog
// that is given up halfway. It hears of the controls before the dialog itself.
void TellBackendCreated(HWND window) {
    for (HWND child : window->Children) {
        Backend().WindowCreated(child);
    }
    Backend().WindowCreated(window);
}

} // namespace

// The dialog's position is taken as screen coordinates: the program's dialogs centre themselves
// when they are set up, so no owner-relative placement is needed.
HWND CreateDialogFromTemplate(std::string_view templateName, HWND owner) {
    const std::optional<TDialogTemplate> dialog =
        ParseDialogTemplate(FindDialogTemplate(templateName));
    if (!dialog || !ClassesRegistered(*dialog)) {
        return nullptr;
    }
    const TDialogUnits units{Backend().DialogBaseUnits(dialog->PointSize, dialog->FontFace)};
    // An owner that is no longer a window is dropped, and the dialog is made without one.
    HWND window = MakeDialogWindow(*dialog, units, IsWindow(owner) ? owner : nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    if (!MakeControls(*dialog, units, window)) {
        DiscardWindowQuietly(window);
        return nullptr;
    }
    TellBackendCreated(window);
    return window;
}
