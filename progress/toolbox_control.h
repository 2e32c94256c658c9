#pragma once
// The wrapper of the toolbox control: a grid of entry buttons, each named by a 16-bit value.

#include "platform/tool_controls.h"
#include "progress/tool_entry_control.h"

#include <array>
#include <cstdint>
#include <string_view>

class TToolboxControl : public TToolEntryControl {
public:
    // The control gets its window when the parent makes its children; `count` values are read
    // from `entries` (at most 120). `style` is the whole window style.
    TToolboxControl(TWindowsObject* parent, int id, std::string_view title, std::int16_t x,
                    std::int16_t y, std::int16_t w, std::int16_t h, std::uint32_t style,
                    std::uint8_t param1, std::uint8_t param2, std::uint8_t param3,
                    std::uint8_t param4, std::uint8_t count, const std::uint16_t* entries);
    // Stands for the toolbox with this id of the parent dialog's template.
    TToolboxControl(TWindowsObject* parent, int resourceId);
    ~TToolboxControl() override;
    // Calls the control library's export 5 every time, then names the class.
    std::string GetClassName() override;

    LRESULT GetButtonSize();                                        // 0x7F4E
    LRESULT SetButtonSize(std::int16_t width, std::int16_t height); // 0x7F4D

    // The creation data of the window: entry count, four parameters, 120 values low byte first.
    // All zero for a wrapper bound to a template control.
    std::array<std::uint8_t, ToolboxBlockSize> CreateBlock{};
};
