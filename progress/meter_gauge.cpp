/*
 * Forwards the gauge's operations to its control window as messages, sent straight to HWindow and
 * answered with the control's own reply.
 */
#include "progress/meter_gauge.h"

#include "platform/custom_controls.h"
#include "platform/windows_api.h"

TMeterGauge::TMeterGauge(TWindowsObject* parent, int resourceId) : TControl(parent, resourceId) {}

TMeterGauge::~TMeterGauge() = default;

std::string TMeterGauge::GetClassName() {
    DewscExport5();
    return std::string(MeterControlClassName);
}

LRESULT TMeterGauge::SetPosition(std::uint8_t position) {
    return SendMessage(HWindow, MeterSetPositionMessage, position, 0);
}

LRESULT TMeterGauge::SetRange(std::int16_t first, std::int16_t second) {
    // Both values keep their sign: a first of -1 arrives with every bit of wParam set.
    return SendMessage(HWindow, MeterSetRangeMessage, static_cast<WPARAM>(first), second);
}
