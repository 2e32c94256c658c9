#pragma once
// Our stand-ins for the toolbox and toolbar controls of the meter-control library: a toolbox is
// a grid of entry buttons, a toolbar a row of entries. Each keeps its entries and their state
// here, backend-neutral; backends read that state to paint them.
//
// Both take their layout from the creation block that the wrapper hands them (low byte first):
//   toolbox, 245 bytes: count, four parameters, 120 16-bit entry values
//   toolbar, 249 bytes: count, four parameters, a 32-bit option word, 40 entries of 6 bytes
//                       (a 16-bit value, then 4 bytes the control keeps as given)
// A shorter block reads as if padded with zeros, so a control made from a dialog template
// without creation data simply starts empty.

#include "platform/window_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

inline constexpr std::string_view ToolboxClassName = "dewToolbox";
inline constexpr std::string_view ToolbarClassName = "dewToolbar";

inline constexpr std::size_t ToolboxMaxEntries = 120;
inline constexpr std::size_t ToolbarMaxEntries = 40;
inline constexpr std::size_t ToolbarEntrySize = 6;
inline constexpr std::size_t ToolboxBlockSize = 5 + ToolboxMaxEntries * 2;
inline constexpr std::size_t ToolbarBlockSize = 9 + ToolbarMaxEntries * ToolbarEntrySize;

// The messages both controls answer. An entry is addressed by its index; the wrappers find the
// index of a value with ToolFindEntryMessage first. NoToolEntry (0xFFFF) addresses no entry, or
// every entry for ToolSetEntryStateMessage.
inline constexpr UINT ToolSelectEntryMessage = 0x7F46;   // wParam entry; 0xFFFF: none
inline constexpr UINT ToolGetSelectionMessage = 0x7F49;  // answers the selected index or -1
inline constexpr UINT ToolFindEntryMessage = 0x7F4A;     // wParam value; answers index or -1
inline constexpr UINT ToolSetPerLineMessage = 0x7F4B;    // wParam entries per line
inline constexpr UINT ToolGetEntryCountMessage = 0x7F4C; // answers the number of entries
inline constexpr UINT ToolSetEntryStateMessage = 0x7F4F; // wParam entry, lParam state
inline constexpr UINT ToolEnableEntryMessage = 0x7F50;   // wParam entry
inline constexpr UINT ToolSetEntryValueMessage = 0x7F51; // wParam entry, lParam new value
inline constexpr UINT ToolDisableEntryMessage = 0x7F52;  // wParam entry
inline constexpr UINT ToolScrollToEntryMessage = 0x7F53; // wParam first entry shown
// Toolbox only.
inline constexpr UINT ToolboxSetButtonSizeMessage = 0x7F4D; // wParam width, lParam height
inline constexpr UINT ToolboxGetButtonSizeMessage = 0x7F4E; // answers width | height << 16
// Toolbar only.
inline constexpr UINT ToolbarResetEntriesMessage = 0x7F5F; // back to the entries as created
inline constexpr UINT ToolbarSetOptionsMessage = 0x7F60;   // lParam the option word
inline constexpr UINT ToolbarGetOptionsMessage = 0x7F61;   // answers the option word

inline constexpr WPARAM NoToolEntry = 0xFFFF;
// The answer for an entry that does not exist.
inline constexpr LRESULT NoSuchToolEntry = -1;

// Where a shown entry lies in the control's client area.
struct TToolEntryPlace {
    int Index = 0;
    TRect Rect;
};

struct TToolEntry {
    std::uint16_t Value = 0;
    std::array<std::uint8_t, ToolbarEntrySize - 2> Extra{}; // the toolbar's bytes beyond the value
    std::int16_t State = 0;
    bool Enabled = true;
};

// What the toolbox and the toolbar share: entries, a selection, a first entry shown, and how
// many entries make a line.
class TToolEntriesProc : public TWindowProc {
public:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    const std::vector<TToolEntry>& Entries() const { return EntryList; }
    int Selection() const { return Selected; }
    int FirstShown() const { return First; }
    int PerLine() const { return EntriesPerLine; }
    // The four creation parameters, as given.
    const std::array<std::uint8_t, 4>& Params() const { return ParamBytes; }
    // The entries from the first shown on, PerLine() to a line, each EntrySize() large with
    // EntryGap() between them. Backends paint these; what falls outside the window is cut off.
    std::vector<TToolEntryPlace> Places() const;
    virtual TSize EntrySize() const = 0;
    virtual int EntryGap() const = 0;

protected:
    TToolEntriesProc(std::array<std::uint8_t, 4> params, std::vector<TToolEntry> entries,
                     int perLine);
    // Back to the entries as they were created, none selected, the first shown.
    void ResetEntries();

private:
    bool IsEntry(WPARAM index) const { return index < EntryList.size(); }
    LRESULT Select(WPARAM index);
    LRESULT Find(WPARAM value) const;
    LRESULT SetState(WPARAM index, LPARAM state);
    LRESULT SetValue(WPARAM index, LPARAM value);
    LRESULT SetEnabled(WPARAM index, bool enabled);
    LRESULT ScrollTo(WPARAM index);
    LRESULT SetPerLine(WPARAM count);

    std::array<std::uint8_t, 4> ParamBytes{};
    std::vector<TToolEntry> Created;
    std::vector<TToolEntry> EntryList;
    int Selected = -1;
    int First = 0;
    int EntriesPerLine = 1;
};

// Param1 is the number of columns, Param2 and Param3 the button's width and height in pixels
// (0 for the default); Param4 is kept.
class TToolboxProc : public TToolEntriesProc {
public:
    explicit TToolboxProc(std::span<const std::uint8_t> createBlock);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    TSize ButtonSize() const { return Button; }
    TSize EntrySize() const override { return Button; }
    // The buttons of a toolbox touch.
    int EntryGap() const override { return 0; }

private:
    TSize Button;
};

// Param1 and Param2 are the entry's width and height in pixels (0 for the default), Param3 the
// gap between entries; Param4 is kept. The option word is kept for whoever asks.
class TToolbarProc : public TToolEntriesProc {
public:
    explicit TToolbarProc(std::span<const std::uint8_t> createBlock);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    std::int32_t Options() const { return OptionWord; }
    TSize EntrySize() const override;
    int EntryGap() const override { return Params()[2]; }

private:
    std::int32_t OptionWord = 0;
};

inline constexpr int DefaultToolButtonSide = 24;

// Registers "dewToolbox" and "dewToolbar" (again, replacing a test's stand-in).
void RegisterToolControlClasses();
