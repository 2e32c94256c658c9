#pragma once
// What the toolbox and the toolbar wrappers share: the operations on their entries, each one
// message to the control. An entry is addressed through the index that the control finds for
// its value; a wrapper without a window sends nothing and answers 0.

#include "platform/window_objects.h"

#include <cstdint>

class TToolEntryControl : public TControl {
public:
    using TControl::TControl;

    void Repaint();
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
};
