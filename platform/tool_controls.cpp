/*
 * Keeps the entries of the toolbox and the toolbar and answers the messages that query or change
 * them. A creation block is decoded once, into four parameter bytes and a list of entries. Each
 * control's procedure takes its own messages first and passes the rest to TToolEntriesProc, which
 * hands what it does not know to TWindowProc. Nothing is drawn here: a change only invalidates the
 * window, and Places says where the entries lie.
 */
#include "platform/tool_controls.h"

#include "platform/control_classes.h"
#include "platform/windows_api.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Reads the block as if it went on with zeros, so a short (or missing) block never reads past
// its end.
class TBlockReader {
public:
    explicit TBlockReader(std::span<const std::uint8_t> block) : Block(block) {}
    std::uint8_t Byte(std::size_t offset) const {
        return offset < Block.size() ? Block[offset] : std::uint8_t{0};
    }
    std::uint16_t Word(std::size_t offset) const {
        // Low byte first: 0x34 followed by 0x12 reads as 0x1234. At the last byte of the block the
        // high half reads as zero.
        return static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    }
    std::uint32_t Long(std::size_t offset) const {
        return static_cast<std::uint32_t>(Word(offset)) |
               static_cast<std::uint32_t>(Word(offset + 2)) << 16;
    }
    std::array<std::uint8_t, 4> Params() const { return {Byte(1), Byte(2), Byte(3), Byte(4)}; }
    // The entry count, limited as the wrappers limit it: a block from elsewhere may claim more.
    std::size_t Count(std::size_t limit) const { return std::min<std::size_t>(Byte(0), limit); }

private:
    // Borrowed, not copied, so a reader must not outlive the bytes; the constructors below use it
    // only as a temporary.
    std::span<const std::uint8_t> Block;
};

std::vector<TToolEntry> ToolboxEntries(const TBlockReader& block) {
    std::vector<TToolEntry> entries(block.Count(ToolboxMaxEntries));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The values follow the count byte and the four parameter bytes, two bytes each, so entry
        // 2 is read at offset 9. Entries that the count claims but the block does not hold still
        // exist, with value 0.
        entries[i].Value = block.Word(5 + 2 * i);
    }
    return entries;
}

std::vector<TToolEntry> ToolbarEntries(const TBlockReader& block) {
    std::vector<TToolEntry> entries(block.Count(ToolbarMaxEntries));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The toolbar's header is longer than the toolbox's by the four-byte option word at offset
        // 5, hence 9. Within an entry the value takes the first two bytes and the extra bytes
        // follow it.
        const std::size_t offset = 9 + ToolbarEntrySize * i;
        entries[i].Value = block.Word(offset);
        for (std::size_t k = 0; k < entries[i].Extra.size(); ++k) {
            entries[i].Extra[k] = block.Byte(offset + 2 + k);
        }
    }
    return entries;
}

// A side of 0 in the creation block stands for the default, so a missing block still gives buttons
// of a usable size.
int ButtonSide(std::uint8_t param) {
    return param != 0 ? param : DefaultToolButtonSide;
}

// Whatever a message changed shows only when the backend repaints, as with the gauge.
void Repaint(HWND window) {
    InvalidateRect(window, nullptr, false);
}

// Width in the low word, height in the high word: 24 by 22 packs to 0x00160018. Only the low 16
// bits of each side are kept.
LRESULT PackSize(TSize size) {
    return static_cast<LRESULT>(static_cast<std::uint32_t>(size.cx & 0xFFFF) |
                                static_cast<std::uint32_t>(size.cy & 0xFFFF) << 16);
}

std::unique_ptr<TWindowProc> MakeToolboxProc(std::span<const std::uint8_t> createData) {
    return std::make_unique<TToolboxProc>(createData);
}

std::unique_ptr<TWindowProc> MakeToolbarProc(std::span<const std::uint8_t> createData) {
    return std::make_unique<TToolbarProc>(createData);
}

} // namespace

// --- Both controls -------------------------------------------------------------------------

TToolEntriesProc::TToolEntriesProc(std::array<std::uint8_t, 4> params,
                                   std::vector<TToolEntry> entries, int perLine)
    : ParamBytes(params), Created(entries), EntryList(std::move(entries)),
      EntriesPerLine(std::max(perLine, 1)) {}

LRESULT TToolEntriesProc::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    switch (message) {
    // The three queries return at once; the messages that change something leave the switch by
    // break, so that they reach the repaint below it.
    case ToolFindEntryMessage:
        return Find(wParam);
    case ToolGetSelectionMessage:
        return Selected;
    case ToolGetEntryCountMessage:
        return static_cast<LRESULT>(EntryList.size());
    case ToolSelectEntryMessage:
        answer = Select(wParam);
        break;
    case ToolSetEntryStateMessage:
        answer = SetState(wParam, lParam);
        break;
    case ToolSetEntryValueMessage:
        answer = SetValue(wParam, lParam);
        break;
    case ToolEnableEntryMessage:
        answer = SetEnabled(wParam, true);
        break;
    case ToolDisableEntryMessage:
        answer = SetEnabled(wParam, false);
        break;
    case ToolScrollToEntryMessage:
        answer = ScrollTo(wParam);
        break;
    case ToolSetPerLineMessage:
        answer = SetPerLine(wParam);
        break;
    default:
        return TWindowProc::HandleMessage(window, message, wParam, lParam);
    }
    // Also reached when the index matched no entry: that costs a repaint but changes nothing.
    Repaint(window);
    return answer;
}

// Created is the untouched copy of the entries as first decoded, so values, states and enabling
// all go back together. The selection and the scroll position are cleared with them, while the
// number of entries per line stays as last set.
void TToolEntriesProc::ResetEntries() {
    EntryList = Created;
    Selected = -1;
    First = 0;
}

// Answers the entry selected before; NoToolEntry (or any index past the end) selects none.
LRESULT TToolEntriesProc::Select(WPARAM index) {
    const int before = Selected;
    Selected = IsEntry(index) ? index : -1;
    return before;
}

// Where several entries share a value, the lowest index is the answer. Disabled entries and those
// scrolled out of view are found too.
LRESULT TToolEntriesProc::Find(WPARAM value) const {
    const auto found =
        std::find_if(EntryList.begin(), EntryList.end(),
                     [value](const TToolEntry& entry) { return entry.Value == value; });
    return found != EntryList.end() ? static_cast<LRESULT>(found - EntryList.begin())
                                    : NoSuchToolEntry;
}

// Answers the entry's state before; NoToolEntry gives every entry the state.
LRESULT TToolEntriesProc::SetState(WPARAM index, LPARAM state) {
    // The state is the low word read as signed, so 0xFFFF is kept as -1.
    const auto newState = static_cast<std::int16_t>(state);
    // Must come before the index check, which would refuse this value as no entry.
    if (index == NoToolEntry) {
        for (TToolEntry& entry : EntryList) {
            entry.State = newState;
        }
        return 0;
    }
    if (!IsEntry(index)) {
        return NoSuchToolEntry;
    }
    return std::exchange(EntryList[index].State, newState);
}

// Answers the entry's value before. Values are 16-bit; a negative one is kept as its low word.
LRESULT TToolEntriesProc::SetValue(WPARAM index, LPARAM value) {
    if (!IsEntry(index)) {
        return NoSuchToolEntry;
    }
    return std::exchange(EntryList[index].Value, static_cast<std::uint16_t>(value));
}

// Answers 1 when the entry was enabled before, 0 when not.
LRESULT TToolEntriesProc::SetEnabled(WPARAM index, bool enabled) {
    if (!IsEntry(index)) {
        return NoSuchToolEntry;
    }
    return std::exchange(EntryList[index].Enabled, enabled) ? 1 : 0;
}

// Answers the first entry shown before. An index past the end shows the last entry first.
LRESULT TToolEntriesProc::ScrollTo(WPARAM index) {
    // Converting to int before subtracting gives -1 for an empty list, which is then raised to 0;
    // an unsigned size would wrap round instead. With 5 entries, index 9 is brought down to 4.
    const int last = std::max(static_cast<int>(EntryList.size()) - 1, 0);
    return std::exchange(First, std::min<int>(index, last));
}

// Answers the number before; 0 (or a negative number from a wrapper) puts one entry on a line.
LRESULT TToolEntriesProc::SetPerLine(WPARAM count) {
    // Read as signed, 0xFFFF is -1 and ends up as 1 rather than 65535. The minimum of 1 also
    // matters to Places, which divides by this number.
    const auto asked = static_cast<std::int16_t>(count);
    return std::exchange(EntriesPerLine, std::max<int>(asked, 1));
}

std::vector<TToolEntryPlace> TToolEntriesProc::Places() const {
    const TSize size = EntrySize();
    const int step = EntryGap();
    std::vector<TToolEntryPlace> places;
    for (int index = First; index < static_cast<int>(EntryList.size()); ++index) {
        const int shown = index - First;
        const int left = (shown % EntriesPerLine) * (size.cx + step);
        const int top = (shown / EntriesPerLine) * (size.cy + step);
        places.push_back({index, {left, top, left + size.cx, top + size.cy}});
    }
    return places;
}

// --- The toolbox ---------------------------------------------------------------------------

TToolboxProc::TToolboxProc(std::span<const std::uint8_t> createBlock)
    : TToolEntriesProc(TBlockReader(createBlock).Params(),
                       ToolboxEntries(TBlockReader(createBlock)),
                       TBlockReader(createBlock).Byte(1)),
      Button{ButtonSide(Params()[1]), ButtonSide(Params()[2])} {}

LRESULT TToolboxProc::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ToolboxGetButtonSizeMessage:
        return PackSize(Button);
    case ToolboxSetButtonSizeMessage: {
        const LRESULT before = PackSize(Button);
        // Here 0 becomes one pixel, not the default side as it does in the creation block. The
        // size before is packed first, since this line overwrites it.
        Button = {std::max<int>(wParam, 1), std::max<int>(lParam & 0xFFFF, 1)};
        Repaint(window);
        return before;
    }
    default:
        return TToolEntriesProc::HandleMessage(window, message, wParam, lParam);
    }
}

// --- The toolbar ---------------------------------------------------------------------------

// A toolbar is one row unless told otherwise.
TToolbarProc::TToolbarProc(std::span<const std::uint8_t> createBlock)
    : TToolEntriesProc(TBlockReader(createBlock).Params(),
                       ToolbarEntries(TBlockReader(createBlock)),
                       static_cast<int>(ToolbarMaxEntries)),
      OptionWord(static_cast<std::int32_t>(TBlockReader(createBlock).Long(5))) {}

LRESULT TToolbarProc::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ToolbarGetOptionsMessage:
        return OptionWord;
    case ToolbarSetOptionsMessage: {
        const LRESULT before = std::exchange(OptionWord, lParam);
        Repaint(window);
        return before;
    }
    case ToolbarResetEntriesMessage:
        // The option word is no part of the reset and keeps its last setting.
        ResetEntries();
        Repaint(window);
        return 0;
    default:
        return TToolEntriesProc::HandleMessage(window, message, wParam, lParam);
    }
}

// The toolbar takes its sides from the first two parameter bytes; in the toolbox the first is the
// number per line, and the sides come second and third.
TSize TToolbarProc::EntrySize() const {
    return {ButtonSide(Params()[0]), ButtonSide(Params()[1])};
}

// Ties each class name to its maker, which builds a new procedure from the creation bytes, so that
// no two windows share entries or selection.
void RegisterToolControlClasses() {
    RegisterControlClass(ToolboxClassName, MakeToolboxProc);
    RegisterControlClass(ToolbarClassName, MakeToolbarProc);
}
