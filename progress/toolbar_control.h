#pragma once
// The wrapper of the toolbar control: a row of 6-byte entries, each starting with its 16-bit
// value (low byte first).

#include "platform/tool_controls.h"
#include "platform/window_objects.h"

#include <array>
#include <cstdint>

using TToolbarEntry = std::array<std::uint8_t, ToolbarEntrySize>;

class TToolbarControl : public TControl {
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

    void Repaint();
    LRESULT GetOptions();                                             // 0x7F61
    LRESULT ResetEntries();                                           // 0x7F5F
    LRESULT SetOptions(std::int32_t options);                         // 0x7F60
    LRESULT ScrollToEntry(std::int16_t index);                        // 0x7F53
    LRESULT GetSelection();                                           // 0x7F49
    LRESULT GetEntryCount();                                          // 0x7F4C
    LRESULT SelectEntry(std::int16_t value);                          // 0x7F46, the entry of value
    LRESULT ClearSelection();                                         // 0x7F46, no entry
    LRESULT SetEntryState(std::int16_t value, std::int16_t state);    // 0x7F4F
    LRESULT ClearEntryStates();                                       // 0x7F4F, every entry
    LRESULT SetEntryValue(std::int16_t value, std::int16_t newValue); // 0x7F51
    LRESULT DisableEntry(std::int16_t value);                         // 0x7F52
    LRESULT EnableEntry(std::int16_t value);                          // 0x7F50
    LRESULT SetEntriesPerLine(std::int16_t count);                    // 0x7F4B
    LRESULT FindEntry(std::int16_t value);                            // 0x7F4A

    // The creation data of the window: entry count, four parameters, the 32-bit parameter low
    // byte first, 40 entries of 6 bytes. All zero for a wrapper bound to a template control.
    std::array<std::uint8_t, ToolbarBlockSize> CreateBlock{};
};
