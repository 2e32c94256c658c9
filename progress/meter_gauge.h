#pragma once
// The wrapper of the gauge control of the progress dialog.

#include "platform/window_objects.h"

#include <cstdint>

class TMeterGauge : public TControl {
public:
    TMeterGauge(TWindowsObject* parent, int resourceId);
    ~TMeterGauge() override;
    // Calls the control library's export 5 every time, then names the class.
    std::string GetClassName() override;
    // Shows a position from 0 to 100 (message 0x7F3C).
    LRESULT SetPosition(std::uint8_t position);
    // Message 0x7F3D with the second value extended with its sign; nothing here calls it.
    LRESULT SetRange(std::int16_t first, std::int16_t second);
};
