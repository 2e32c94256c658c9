#include "platform/custom_controls.h"

#include "platform/control_classes.h"
#include "platform/tool_controls.h"
#include "platform/windows_api.h"

#include <algorithm>
#include <memory>

namespace {

int& Export5Calls() {
    static int calls = 0;
    return calls;
}

std::unique_ptr<TWindowProc> MakeMeterProc(std::span<const std::uint8_t> createData) {
    return std::make_unique<TMeterControl>(createData);
}

} // namespace

TMeterControl::TMeterControl(std::span<const std::uint8_t> createData)
    : Creation(createData.begin(), createData.end()) {}

LRESULT TMeterControl::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MeterSetPositionMessage:
        CurrentPosition = std::min<int>(wParam, MeterMaxPosition);
        // Backends paint the gauge only when told; nothing else would show the new position.
        InvalidateRect(window, nullptr, false);
        return 0;
    case MeterSetRangeMessage:
        // The gauge always spans 0 to 100; a range is accepted and has no effect.
        return 0;
    default:
        return TWindowProc::HandleMessage(window, message, wParam, lParam);
    }
}

void RegisterCustomControlClasses() {
    // The dialog and the frame handle no messages; the frame only draws itself around its
    // neighbours, and every style, 1 among them, is a look.
    RegisterControlClass(BorDialogClassName, MakePlainWindowProc);
    RegisterControlClass(BorShadeClassName, MakePlainWindowProc);
    RegisterControlClass(MeterControlClassName, MakeMeterProc);
    RegisterToolControlClasses();
}

void DewscExport5() {
    ++Export5Calls();
}

int DewscExport5Calls() {
    return Export5Calls();
}
