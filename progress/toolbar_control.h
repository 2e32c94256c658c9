#pragma once
// The wrapper of the toolbar control: a row of 6-byte entries, each starting with its 16-bit
// value (low byte first).

#include "platform/tool_controls.h"
#include "progress/tool_entry_control.h"

#include <array>
#include <cstdint>

using TToolbarEntry = std::array<std::uint8_t, ToolbarEntrySize>;

class TToolbarControl : public TToolEntryControl {
public:
    // The control gets its window, with an empty title, when the parent makes its children;
    // `count` entries are copied from `entries` (at most 40). `style` is the whole window style.
    TToolbarControl(TWindowsObject* parent, int id, std::int16_t x, std::int16_t y, std::int16_t w,
                    std::int16_t h, std::uint32_t style, std::int32_t longParam,
                    std::uint8_t param1, std::uint8_t param2, std::uint8_t param3,
                    std::uint8_t param4, std::uint8_t count, const TToolbarEntry* entries);
    // Stands for the toolbar with this id of the parent dialog's template.
    TToolbarControl(TWindowsObject* parent, int resourceId);
    ~TToolbarControl() override;
    // Calls the control library's export 5 every time, then names the class.
    std::string GetClassName() override;

    LRESULT GetOptions();                     // 0x7F61
    LRESULT ResetEntries();                   // 0x7F5F
    LRESULT SetOptions(std::int32_t options); // 0x7F60

    // The creation data of the window: entry count, four parameters, the 32-bit parameter low
    // byte first, 40 entries of 6 bytes. All zero for a wrapper bound to a template control.
    std::array<std::uint8_t, ToolbarBlockSize> CreateBlock{};
};
