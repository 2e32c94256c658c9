// Our toolbox and toolbar controls: what they make of their creation block, how they answer the
// messages of their wrappers, and their windows made both ways (from a wrapper's full
// constructor, and from a dialog template bound to wrappers), in a scripted backend and in the
// terminal.

#include "platform/tool_controls.h"

#include "platform/console/console_backend.h"
#include "platform/window_objects.h"
#include "platform/windows_api.h"
#include "progress/toolbar_control.h"
#include "progress/toolbox_control.h"
#include "tests/support/recording_backend.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_template.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Byte 0 holds the count, bytes 1 to 4 the params, and from byte 5 each value takes two bytes, low
// byte first: the second value goes to bytes 7 and 8. The count is written as given, whatever the
// number of values, so a test can make the two disagree. The values must fit into
// ToolboxBlockSize, as the loop does not check.
std::vector<std::uint8_t> ToolboxBlock(std::uint8_t count, std::vector<std::uint16_t> values,
                                       std::array<std::uint8_t, 4> params = {}) {
    std::vector<std::uint8_t> block(ToolboxBlockSize, 0);
    block[0] = count;
    std::copy(params.begin(), params.end(), block.begin() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        block[5 + 2 * i] = static_cast<std::uint8_t>(values[i] & 0xFF);
        block[6 + 2 * i] = static_cast<std::uint8_t>(values[i] >> 8);
    }
    return block;
}

std::vector<std::uint16_t> Values(const TToolEntriesProc& tool) {
    std::vector<std::uint16_t> values;
    for (const TToolEntry& entry : tool.Entries()) {
        values.push_back(entry.Value);
    }
    return values;
}

// Calls the procedure directly with a null window, so the message tests need neither a window nor
// a backend and see only the control's own state.
LRESULT Send(TWindowProc& proc, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return proc.HandleMessage(nullptr, message, wParam, lParam);
}

} // namespace

// --- Creation blocks -------------------------------------------------------------------------

TEST(ToolControlsTest, ToolboxTakesItsEntriesAndLayoutFromTheBlock) {
    // Four values are written but the count says 3, so the last one must not become an entry. The
    // first three params are the buttons per line, the button width and the button height.
    TToolboxProc toolbox(ToolboxBlock(3, {0x0107, 8, 0xFFFF, 4}, {4, 30, 20, 9}));
    EXPECT_THAT(Values(toolbox), ElementsAre(0x0107, 8, 0xFFFF));
    EXPECT_THAT(toolbox.Params(), ElementsAre(4, 30, 20, 9));
    EXPECT_EQ(toolbox.PerLine(), 4);
    EXPECT_EQ(toolbox.ButtonSize().cx, 30);
    EXPECT_EQ(toolbox.ButtonSize().cy, 20);
    EXPECT_EQ(toolbox.Selection(), -1);
}

TEST(ToolControlsTest, ToolbarTakesItsEntriesAndOptionWordFromTheBlock) {
    std::vector<std::uint8_t> block(ToolbarBlockSize, 0);
    // Bytes 5 to 8 are the option word, low byte first. The entries follow from byte 9, six bytes
    // each: two for the value, low byte first, and four that are kept as Extra.
    const std::uint8_t head[] = {2,    1,    2,    3,   4,   0x78,
                                 0x56, 0x34, 0x92,                 // count, params, options
                                 0x07, 0x01, 0xA,  0xB, 0xC, 0xD,  // entry 0x0107
                                 0xFE, 0xFF, 0x1,  0x2, 0x3, 0x4}; // entry 0xFFFE
    std::copy(std::begin(head), std::end(head), block.begin());
    TToolbarProc toolbar(block);
    EXPECT_THAT(Values(toolbar), ElementsAre(0x0107, 0xFFFE));
    EXPECT_THAT(toolbar.Entries()[0].Extra, ElementsAre(0xA, 0xB, 0xC, 0xD));
    EXPECT_THAT(toolbar.Params(), ElementsAre(1, 2, 3, 4));
    // The top bit of 0x92345678 is set, so the option word comes out as a negative signed number.
    EXPECT_EQ(toolbar.Options(), static_cast<std::int32_t>(0x92345678u));
}

// A block from a template may be short, missing, or claim more entries than there is room for.
TEST(ToolControlsTest, ABlockOfAnyLengthIsAccepted) {
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Block;
        std::size_t ToolboxEntries;
        std::size_t ToolbarEntries;
    };
    // The count decides how many entries there are, even when their bytes are missing: a lone 5
    // gives five. In the last case 0xC8 claims 200 entries, which are cut to the 120 a toolbox
    // takes and the 40 a toolbar takes.
    const TCase cases[] = {
        {"none", {}, 0, 0},
        {"count only", {5}, 5, 5},
        {"cut inside an entry", {2, 0, 0, 0, 0, 0x07}, 2, 2},
        {"count too large", std::vector<std::uint8_t>(300, 0xC8), 120, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TToolboxProc toolbox(c.Block);
        TToolbarProc toolbar(c.Block);
        EXPECT_EQ(toolbox.Entries().size(), c.ToolboxEntries);
        EXPECT_EQ(toolbar.Entries().size(), c.ToolbarEntries);
        EXPECT_EQ(Send(toolbox, ToolGetEntryCountMessage), static_cast<LRESULT>(c.ToolboxEntries));
        EXPECT_EQ(Send(toolbar, ToolGetEntryCountMessage), static_cast<LRESULT>(c.ToolbarEntries));
    }
    // The block ends after the first value's low byte. Missing bytes count as 0, so the first
    // value is 7 and the second 0. Params of 0 fall back to the default button side and one button
    // per line.
    TToolboxProc cut(std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0x07});
    EXPECT_THAT(Values(cut), ElementsAre(7, 0));
    EXPECT_EQ(cut.ButtonSize().cx, DefaultToolButtonSide);
    EXPECT_EQ(cut.PerLine(), 1);
}

// --- Messages --------------------------------------------------------------------------------

// What the wrappers' operations do to a toolbox of entries 7, 8, 9; the toolbar shares them.
TEST(ToolControlsTest, EntryMessagesActOnTheAddressedEntry) {
    for (const bool toolbar : {false, true}) {
        SCOPED_TRACE(toolbar ? "toolbar" : "toolbox");
        std::unique_ptr<TToolEntriesProc> tool;
        if (toolbar) {
            std::vector<std::uint8_t> block(ToolbarBlockSize, 0);
            block[0] = 3;
            // Toolbar entries lie six bytes apart from byte 9, so these are the low bytes of the
            // three values, and the high bytes stay 0.
            block[9] = 7;
            block[15] = 8;
            block[21] = 9;
            tool = std::make_unique<TToolbarProc>(block);
        } else {
            tool = std::make_unique<TToolboxProc>(ToolboxBlock(3, {7, 8, 9}));
        }
        TWindowProc& proc = *tool;
        // The answer is the entry's index, not its value: 8 stands second, hence 1.
        EXPECT_EQ(Send(proc, ToolFindEntryMessage, 8), 1);
        EXPECT_EQ(Send(proc, ToolFindEntryMessage, 5), NoSuchToolEntry);

        // Selecting answers with the selection before it, -1 for none. NoToolEntry clears the
        // selection and still reports the 2 it replaced.
        EXPECT_EQ(Send(proc, ToolSelectEntryMessage, 2), -1);
        EXPECT_EQ(Send(proc, ToolGetSelectionMessage), 2);
        EXPECT_EQ(Send(proc, ToolSelectEntryMessage, NoToolEntry), 2);
        EXPECT_EQ(tool->Selection(), -1);

        // Here too the answer is the earlier state, negative ones included. With NoToolEntry in
        // place of an index the state reaches entry 0 as well: its 4 goes back to 0.
        EXPECT_EQ(Send(proc, ToolSetEntryStateMessage, 0, -3), 0);
        EXPECT_EQ(Send(proc, ToolSetEntryStateMessage, 0, 4), -3);
        EXPECT_EQ(Send(proc, ToolSetEntryStateMessage, NoToolEntry, 0), 0);
        EXPECT_EQ(tool->Entries()[0].State, 0);

        // Both messages answer whether the entry was enabled before: 1 at first, 0 when it is
        // disabled again, and 0 once more when it is enabled.
        EXPECT_EQ(Send(proc, ToolDisableEntryMessage, 1), 1);
        EXPECT_EQ(Send(proc, ToolDisableEntryMessage, 1), 0);
        EXPECT_FALSE(tool->Entries()[1].Enabled);
        EXPECT_EQ(Send(proc, ToolEnableEntryMessage, 1), 0);
        EXPECT_TRUE(tool->Entries()[1].Enabled);

        // Values are 16 bits wide, so -1 is stored as 0xFFFF and is found under that number.
        EXPECT_EQ(Send(proc, ToolSetEntryValueMessage, 2, -1), 9);
        EXPECT_EQ(Send(proc, ToolFindEntryMessage, 0xFFFF), 2);

        EXPECT_EQ(Send(proc, ToolScrollToEntryMessage, 1), 0);
        // An index past the end stops at the last entry, 2 of the three; the answer is the entry
        // that was first until then.
        EXPECT_EQ(Send(proc, ToolScrollToEntryMessage, 0xFFFF), 1);
        EXPECT_EQ(tool->FirstShown(), 2);

        // The answer is the earlier count: 1 for a toolbox whose params are 0, and 40 for a
        // toolbar, as many as it can have entries, so it starts as a single row. The 0xFFFF is not
        // taken as 65535; the count becomes 1.
        EXPECT_EQ(Send(proc, ToolSetPerLineMessage, 0xFFFF), toolbar ? 40 : 1);
        EXPECT_EQ(tool->PerLine(), 1);
    }
}

// A missing entry (the look-up's -1 reaches the control as 0xFFFF, or an index past the end) is
// answered, never acted on beyond the entries there are.
TEST(ToolControlsTest, EveryMessageIsAnsweredOnAnEmptyControl) {
    const UINT messages[] = {0x7F46, 0x7F49, 0x7F4A, 0x7F4B, 0x7F4C, 0x7F4D, 0x7F4E, 0x7F4F,
                             0x7F50, 0x7F51, 0x7F52, 0x7F53, 0x7F5F, 0x7F60, 0x7F61};
    // 0x7FFF is the largest signed 16-bit number, and 0xFFFF is -1 in 16 bits.
    const WPARAM wParams[] = {0, 1, 0x7FFF, 0xFFFF};
    // One pair of controls takes the whole series, so whatever a message changes is still there
    // for those after it.
    TToolboxProc toolbox({});
    TToolbarProc toolbar({});
    for (const UINT message : messages) {
        for (const WPARAM wParam : wParams) {
            SCOPED_TRACE(testing::Message() << std::hex << message << " " << wParam);
            const LRESULT toolboxAnswer = Send(toolbox, message, wParam, -1);
            const LRESULT toolbarAnswer = Send(toolbar, message, wParam, -1);
            // These five must report that the entry is missing. Of the others the test asks only
            // that they return and leave the toolbox as the checks after the loops expect it.
            if (message == ToolSelectEntryMessage || message == ToolFindEntryMessage ||
                message == ToolSetEntryValueMessage || message == ToolEnableEntryMessage ||
                message == ToolDisableEntryMessage) {
                EXPECT_EQ(toolboxAnswer, NoSuchToolEntry);
                EXPECT_EQ(toolbarAnswer, NoSuchToolEntry);
            }
        }
    }
    EXPECT_THAT(toolbox.Entries(), IsEmpty());
    EXPECT_EQ(toolbox.Selection(), -1);
    EXPECT_EQ(toolbox.FirstShown(), 0);
}

TEST(ToolControlsTest, ToolboxButtonSizeAndToolbarOptions) {
    TToolboxProc toolbox(ToolboxBlock(0, {}, {0, 0, 0, 0}));
    // A size travels as one number, the width in the low 16 bits and the height in the high 16.
    // Params of 0 give the default of 24 by 24.
    EXPECT_EQ(Send(toolbox, ToolboxGetButtonSizeMessage), 24 | 24 << 16);
    // Only the low 16 bits of the height count: 0x10020 becomes 0x20, which is 32. The answer is
    // the size before the change.
    EXPECT_EQ(Send(toolbox, ToolboxSetButtonSizeMessage, 40, 0x10020), 24 | 24 << 16);
    EXPECT_EQ(Send(toolbox, ToolboxGetButtonSizeMessage), 40 | 32 << 16);
    EXPECT_EQ(Send(toolbox, ToolbarGetOptionsMessage), 0); // the toolbar's, unknown here

    TToolbarProc toolbar({});
    EXPECT_EQ(Send(toolbar, ToolbarSetOptionsMessage, 0, -5), 0);
    EXPECT_EQ(Send(toolbar, ToolbarGetOptionsMessage), -5);
    EXPECT_EQ(Send(toolbar, ToolboxGetButtonSizeMessage), 0); // the toolbox's, unknown here
}

TEST(ToolControlsTest, ToolbarResetBringsBackTheEntriesAsCreated) {
    std::vector<std::uint8_t> block(ToolbarBlockSize, 0);
    block[0] = 2;
    block[9] = 7;
    block[15] = 8;
    TToolbarProc toolbar(block);
    // One change of each kind (value, enabling, state, selection), so that each check after the
    // reset has something that was undone.
    Send(toolbar, ToolSetEntryValueMessage, 0, 70);
    Send(toolbar, ToolDisableEntryMessage, 1);
    Send(toolbar, ToolSetEntryStateMessage, NoToolEntry, 3);
    Send(toolbar, ToolSelectEntryMessage, 1);
    EXPECT_EQ(Send(toolbar, ToolbarResetEntriesMessage), 0);
    EXPECT_THAT(Values(toolbar), ElementsAre(7, 8));
    EXPECT_TRUE(toolbar.Entries()[1].Enabled);
    EXPECT_EQ(toolbar.Entries()[0].State, 0);
    EXPECT_EQ(toolbar.Selection(), -1);
}

// --- Layout ------------------------------------------------------------------------------------

namespace {

// Writes each place as its entry's index, left and top, then width by height, so "1 30,0 30x20" is
// entry 1 at x 30, y 0, 30 wide and 20 high.
std::vector<std::string> Describe(const std::vector<TToolEntryPlace>& places) {
    std::vector<std::string> lines;
    for (const auto& place : places) {
        const TRect& r = place.Rect;
        lines.push_back(std::to_string(place.Index) + " " + std::to_string(r.left) + "," +
                        std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
                        std::to_string(r.Height()));
    }
    return lines;
}

} // namespace

TEST(ToolControlsTest, ToolboxLaysItsButtonsOutInColumnsFromTheFirstShown) {
    // Two buttons to a line, each 30 by 20: entry 3 is in the second column of the second line, so
    // its corner is at 30,20.
    TToolboxProc toolbox(ToolboxBlock(5, {1, 2, 3, 4, 5}, {2, 30, 20, 0}));
    EXPECT_THAT(Describe(toolbox.Places()),
                ElementsAre("0 0,0 30x20", "1 30,0 30x20", "2 0,20 30x20", "3 30,20 30x20",
                            "4 0,40 30x20"));
    // Entries before the first shown get no place, and the layout starts again at the corner:
    // entry 3 moves to 0,0 but keeps its index.
    Send(toolbox, ToolScrollToEntryMessage, 3);
    EXPECT_THAT(Describe(toolbox.Places()), ElementsAre("3 0,0 30x20", "4 30,0 30x20"));
}

TEST(ToolControlsTest, ToolbarLaysItsEntriesOutInARowWithItsGap) {
    std::vector<std::uint8_t> block(ToolbarBlockSize, 0);
    // A toolbar reads its params in another order than a toolbox: width 16, height 12, gap 4.
    // Entry 2 therefore starts at 2 * (16 + 4) = 40.
    const std::uint8_t head[] = {3, 16, 12, 4, 0};
    std::copy(std::begin(head), std::end(head), block.begin());
    TToolbarProc toolbar(block);
    EXPECT_THAT(Describe(toolbar.Places()),
                ElementsAre("0 0,0 16x12", "1 20,0 16x12", "2 40,0 16x12"));
    // With two to a line the third entry wraps, and the gap counts between lines too: 12 + 4 puts
    // it at y 16.
    Send(toolbar, ToolSetPerLineMessage, 2);
    EXPECT_THAT(Describe(toolbar.Places()),
                ElementsAre("0 0,0 16x12", "1 20,0 16x12", "2 0,16 16x12"));
}

// --- Windows made both ways ------------------------------------------------------------------

namespace {

// A main window with a toolbox and a toolbar made by their full constructors, and a dialog from
// the TOOLS template bound to a second pair of wrappers.
struct TToolWindows {
    // Makes only the wrapper objects; their windows come with Create(). The template is registered
    // first, since the dialog refers to it by name. Each wrapper is handed its parent, and the
    // struct keeps plain pointers that it does not delete itself.
    TToolWindows() {
        RegisterToolsTemplate();
        const std::uint16_t values[] = {7, 8, 9};
        const TToolbarEntry entries[] = {{7, 0, 1, 2, 3, 4}, {8, 0, 5, 6, 7, 8}};
        // After the style come the four params (3 per line, the rest 0), then the count and the
        // values.
        Toolbox = new TToolboxControl(&Main, 5, "Tools", 0, 0, 100, 40, WS_CHILD | WS_VISIBLE, 3, 0,
                                      0, 0, 3, values);
        // After the style come the option word 0x10 and the four params, then the count and the
        // entries.
        Toolbar = new TToolbarControl(&Main, 6, 0, 50, 200, 20, WS_CHILD | WS_VISIBLE, 0x10, 0, 0,
                                      0, 0, 2, entries);
        Dialog = new TDialog(&Main, ToolsTemplateName);
        // Given only an id, a wrapper says nothing of entries: they come from the template's
        // block, if it has one.
        BoundToolbox = new TToolboxControl(Dialog, ToolsToolboxId);
        BoundToolbar = new TToolbarControl(Dialog, ToolsToolbarId);
    }
    // The main window comes first because it is the dialog's parent; if it fails, the dialog is
    // not tried.
    bool Create() { return Main.Create() && Dialog->Create(); }

    TWindow Main{nullptr, "main"};
    TToolboxControl* Toolbox = nullptr;
    TToolbarControl* Toolbar = nullptr;
    TDialog* Dialog = nullptr;
    TToolboxControl* BoundToolbox = nullptr;
    TToolbarControl* BoundToolbar = nullptr;
};

} // namespace

TEST(ToolControlsTest, BothConstructorsGiveWorkingControls) {
    // Declared before the windows so that it outlives them, as locals are destroyed in reverse
    // order.
    TRecordingBackend ui;
    TToolWindows windows;
    ASSERT_TRUE(windows.Create());
    // The procedures behind the handles let the test compare what a wrapper call did with the
    // control's own state.
    const auto* toolbox = ProcOf<TToolboxProc>(windows.Toolbox->HWindow);
    const auto* toolbar = ProcOf<TToolbarProc>(windows.Toolbar->HWindow);
    const auto* boundToolbox = ProcOf<TToolboxProc>(windows.BoundToolbox->HWindow);
    const auto* boundToolbar = ProcOf<TToolbarProc>(windows.BoundToolbar->HWindow);
    ASSERT_TRUE(toolbox && toolbar && boundToolbox && boundToolbar);

    EXPECT_THAT(Values(*toolbox), ElementsAre(7, 8, 9));
    EXPECT_EQ(toolbox->PerLine(), 3);
    EXPECT_THAT(Values(*toolbar), ElementsAre(7, 8));
    EXPECT_EQ(toolbar->Options(), 0x10);
    // The bound toolbox has the template's block; the bound toolbar was given none.
    EXPECT_THAT(Values(*boundToolbox), ElementsAre(7, 8, 9));
    EXPECT_EQ(boundToolbox->ButtonSize().cx, 30);
    EXPECT_THAT(boundToolbar->Entries(), IsEmpty());
    EXPECT_EQ(windows.BoundToolbox->HWindow->Parent, windows.Dialog->HWindow);

    // The wrappers address an entry by its value, where the messages take its index: 9 stands at
    // index 2, which GetSelection gives.
    EXPECT_EQ(windows.Toolbox->SelectEntry(9), -1);
    EXPECT_EQ(windows.Toolbox->GetSelection(), 2);
    EXPECT_EQ(windows.BoundToolbox->DisableEntry(8), 1);
    EXPECT_FALSE(boundToolbox->Entries()[1].Enabled);
    EXPECT_EQ(windows.Toolbar->SetEntryState(8, -1), 0);
    EXPECT_EQ(toolbar->Entries()[1].State, -1);
    EXPECT_EQ(windows.BoundToolbar->GetEntryCount(), 0);
    // A value that no entry has selects none.
    EXPECT_EQ(windows.Toolbox->SelectEntry(4), 2);
    EXPECT_EQ(windows.Toolbox->GetSelection(), -1);

    // Drops what creation recorded, so that only the two calls below can account for the paints.
    // SetOptions has to bring one about by itself, without a Repaint.
    ui.ClearEvents();
    windows.BoundToolbar->SetOptions(3);
    windows.Toolbox->Repaint();
    EXPECT_THAT(ui.Events(), ElementsAre("paint dewToolbar#11", "paint dewToolbox#5"));
}

TEST(ToolControlsTest, TheTerminalAcceptsTheControlsWithoutDrawingThem) {
    std::FILE* out = TemporaryStream();
    std::FILE* err = TemporaryStream();
    ASSERT_TRUE(out && err);
    {
        TConsoleOptions options;
        options.Out = out;
        options.Err = err;
        TConsoleBackend console(options);
        // The earlier backend is put back before the console ends. The windows live in a block of
        // their own so that they are gone before the switch back.
        TBackend* previous = SetBackend(&console);
        {
            TToolWindows windows;
            EXPECT_TRUE(windows.Create());
            ShowWindow(windows.Dialog->HWindow, SW_SHOW);
            windows.Toolbox->SelectEntry(8);
            windows.BoundToolbar->SetOptions(1);
            windows.Toolbar->Repaint();
        }
        SetBackend(previous);
    }
    // A stream's position is still 0 when nothing was written to it. It is asked after the console
    // has ended, so output from its destructor would show as well.
    EXPECT_EQ(std::ftell(out), 0);
    EXPECT_EQ(std::ftell(err), 0);
    std::fclose(out);
    std::fclose(err);
}
