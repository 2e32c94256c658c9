// The dialog-template parser on any bytes: it never reads past them, and what it reads of a
// template does not depend on the bytes that follow it. A template that reads is then made into
// a dialog the way the program makes METER, and destroyed again.

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_workspace.h"
#include "platform/dialog_template.h"
#include "platform/resource_registry.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"

#include <span>
#include <vector>

namespace {

bool SameItem(const TDialogItemTemplate& a, const TDialogItemTemplate& b) {
    return a.X == b.X && a.Y == b.Y && a.CX == b.CX && a.CY == b.CY && a.Id == b.Id &&
           a.Style == b.Style && a.ClassName == b.ClassName &&
           a.PredefinedClass == b.PredefinedClass && a.Text == b.Text &&
           a.CreateData == b.CreateData;
}

bool SameTemplate(const TDialogTemplate& a, const TDialogTemplate& b) {
    if (a.Style != b.Style || a.X != b.X || a.Y != b.Y || a.CX != b.CX || a.CY != b.CY ||
        a.Menu != b.Menu || a.ClassName != b.ClassName || a.Caption != b.Caption ||
        a.PointSize != b.PointSize || a.FontFace != b.FontFace ||
        a.Items.size() != b.Items.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.Items.size(); ++i) {
        if (!SameItem(a.Items[i], b.Items[i])) {
            return false;
        }
    }
    return true;
}

void MakeAndDestroy(const std::vector<std::uint8_t>& bytes, const TDialogTemplate& parsed) {
    RegisterDialogTemplate("FUZZ", std::span<const std::uint8_t>(bytes));
    HWND dialog = CreateDialogFromTemplate("FUZZ", nullptr);
    if (dialog == nullptr) {
        return;
    }
    if (dialog->Children.size() != parsed.Items.size()) {
        FuzzFailure("the dialog does not hold one control per item");
    }
    if (!DestroyWindow(dialog) || IsWindow(dialog)) {
        FuzzFailure("the dialog outlived its destruction");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so that a read past the end is a sanitizer report.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto parsed = ParseDialogTemplate(std::span<const std::uint8_t>(bytes));
    if (!parsed) {
        return 0;
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.insert(longer.end(), {0xFF, 0x00, 0x41, 0x00});
    const auto again = ParseDialogTemplate(std::span<const std::uint8_t>(longer));
    if (!again || !SameTemplate(*parsed, *again)) {
        FuzzFailure("trailing bytes changed the template read");
    }
    MakeAndDestroy(bytes, *parsed);
    return 0;
}
