// The toolbox and toolbar wrappers: their creation blocks, the messages they send, and their
// class-name query.

#include "progress/toolbar_control.h"
#include "progress/toolbox_control.h"

#include "platform/control_classes.h"
#include "platform/custom_controls.h"
#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "tests/support/recording_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// One message as the control received it. The defaulted equality compares all three fields, so a
// wrong lParam fails a test just as a wrong message number does.
struct TSent {
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    bool operator==(const TSent&) const = default;
};

// Google Test finds this by argument-dependent lookup when a comparison fails. Hexadecimal makes
// the printed message numbers match the case tables; a negative lParam appears as its two's
// complement.
void PrintTo(const TSent& sent, std::ostream* out) {
    *out << std::hex << "{0x" << sent.Message << ", 0x" << sent.WParam << ", 0x" << sent.LParam
         << "}";
}

// Every reply is negative, so a wrapper that narrows or reinterprets it shows. The entry
// look-up answers with a high word that the wrapper must drop and a low word that is not the
// value it was asked for.
constexpr LRESULT Reply = -0x1234568;
constexpr LRESULT LookUpHighWord = 0x5A5A0000;
constexpr WPARAM LookUpShift = 0x100;

// The item number the wrapper has to send on after a look-up of value. The sum wraps within
// WPARAM: 7 gives 0x107, and -2 gives 0xFFFE + 0x100, which is 0xFE.
WPARAM ItemOf(std::int16_t value) {
    return static_cast<WPARAM>(static_cast<WPARAM>(value) + LookUpShift);
}

// Stands in for the toolbox and toolbar controls and writes down what reaches them.
class TRecordingTool : public TWindowProc {
public:
    // The log is borrowed, not owned, so it must outlive the windows that write to it. Both
    // control classes of the fixture share one log, which keeps the order of sending.
    explicit TRecordingTool(std::vector<TSent>* log) : Log(log) {}
    LRESULT HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
        Log->push_back({message, wParam, lParam});
        // Answering with a shifted number exposes a wrapper that skips the look-up's answer and
        // sends the number it was given. A look-up of 7 returns 0x5A5A0107, and the following
        // message must carry 0x107.
        if (message == 0x7F4A) {
            return LookUpHighWord | static_cast<WPARAM>(wParam + LookUpShift);
        }
        return Reply;
    }

private:
    std::vector<TSent>* Log;
};

// Notes whether an invalidation asked for the background to be erased.
class TPaintBackend : public TRecordingBackend {
public:
    // The entry names the window and the erase flag together, as in "dewToolbox#5 keep", so a
    // single string comparison checks which control was invalidated and how.
    void WindowInvalidated(HWND window, bool erase) override {
        Paints.push_back(Describe(window) + (erase ? " erase" : " keep"));
    }
    std::vector<std::string> Paints;
};

// Replaces both control classes with the recording one for the length of a test, so the wrappers
// run unchanged and their messages end up in Sent. The creation blocks are checked through the
// window record instead, because the factory ignores the bytes it is handed.
class ToolWrapperTest : public ::testing::Test {
protected:
    ToolWrapperTest() {
        for (auto name : {ToolboxClassName, ToolbarClassName}) {
            // The factory captures this fixture and is called later, when a window is created, so
            // it must not be used once the fixture is gone.
            RegisterControlClass(name, [this](std::span<const std::uint8_t>) {
                return std::make_unique<TRecordingTool>(&Sent);
            });
        }
    }
    // Registers the custom control classes again while Sent still exists, so that later tests do
    // not get factories that point into this fixture.
    ~ToolWrapperTest() override { RegisterCustomControlClasses(); }

    // The wrapper is left to the parent it is built with; the tests do not delete it and use the
    // pointer only while that parent is in scope. A count of 0 goes with the null entry table.
    TToolboxControl* MakeToolbox(TWindowsObject* parent) {
        return new TToolboxControl(parent, 5, "Tools", 0, 0, 100, 40, WS_CHILD | WS_VISIBLE, 0, 0,
                                   0, 0, 0, nullptr);
    }
    TToolbarControl* MakeToolbar(TWindowsObject* parent) {
        return new TToolbarControl(parent, 6, 0, 50, 200, 20, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0,
                                   0, nullptr);
    }

    TPaintBackend Ui;
    std::vector<TSent> Sent;
};

// One wrapper call together with the complete, ordered list of messages it must cause and the
// value it must return. The wrapper type is a parameter so that both wrappers can share one table
// of cases.
template <class TWrapper> struct TMessageCase {
    const char* Name;
    std::function<LRESULT(TWrapper&)> Call;
    std::vector<TSent> Expected;
    LRESULT Answer = Reply; // what the operation hands back: the control's last reply
};

// The operations both wrappers have, with the values that show each encoding: a negative
// value's 16 bits in wParam, a look-up before every entry operation, and the second value
// extended with its sign.
template <class TWrapper> std::vector<TMessageCase<TWrapper>> SharedCases() {
    using W = TWrapper;
    // Traced for "select": SelectEntry(7) sends look-up 0x7F4A with 7, gets 0x5A5A0107 back and
    // sends 0x7F46 with 0x107. Clearing sends 0xFFFF without a look-up, since it names no entry. A
    // state of -2 must arrive as lParam -2, not 0xFFFE. FindEntry is the exception to dropping the
    // high word: it hands back the look-up's reply whole.
    return {
        {"scroll", [](W& w) { return w.ScrollToEntry(12); }, {{0x7F53, 12, 0}}},
        {"scroll negative", [](W& w) { return w.ScrollToEntry(-3); }, {{0x7F53, 0xFFFD, 0}}},
        {"selection", [](W& w) { return w.GetSelection(); }, {{0x7F49, 0, 0}}},
        {"entry count", [](W& w) { return w.GetEntryCount(); }, {{0x7F4C, 0, 0}}},
        {"select", [](W& w) { return w.SelectEntry(7); }, {{0x7F4A, 7, 0}, {0x7F46, ItemOf(7), 0}}},
        {"select negative",
         [](W& w) { return w.SelectEntry(-2); },
         {{0x7F4A, 0xFFFE, 0}, {0x7F46, ItemOf(-2), 0}}},
        {"clear selection", [](W& w) { return w.ClearSelection(); }, {{0x7F46, 0xFFFF, 0}}},
        {"state",
         [](W& w) { return w.SetEntryState(8, 3); },
         {{0x7F4A, 8, 0}, {0x7F4F, ItemOf(8), 3}}},
        {"state negative",
         [](W& w) { return w.SetEntryState(8, -2); },
         {{0x7F4A, 8, 0}, {0x7F4F, ItemOf(8), -2}}},
        {"state lowest",
         [](W& w) { return w.SetEntryState(-32768, -32768); },
         {{0x7F4A, 0x8000, 0}, {0x7F4F, ItemOf(-32768), -32768}}},
        {"clear states", [](W& w) { return w.ClearEntryStates(); }, {{0x7F4F, 0xFFFF, 0}}},
        {"value",
         [](W& w) { return w.SetEntryValue(9, 300); },
         {{0x7F4A, 9, 0}, {0x7F51, ItemOf(9), 300}}},
        {"value negative",
         [](W& w) { return w.SetEntryValue(9, -1); },
         {{0x7F4A, 9, 0}, {0x7F51, ItemOf(9), -1}}},
        {"disable",
         [](W& w) { return w.DisableEntry(7); },
         {{0x7F4A, 7, 0}, {0x7F52, ItemOf(7), 0}}},
        {"enable", [](W& w) { return w.EnableEntry(7); }, {{0x7F4A, 7, 0}, {0x7F50, ItemOf(7), 0}}},
        {"per line", [](W& w) { return w.SetEntriesPerLine(4); }, {{0x7F4B, 4, 0}}},
        {"per line negative", [](W& w) { return w.SetEntriesPerLine(-1); }, {{0x7F4B, 0xFFFF, 0}}},
        {"find",
         [](W& w) { return w.FindEntry(-7); },
         {{0x7F4A, 0xFFF9, 0}},
         LookUpHighWord | ItemOf(-7)},
    };
}

std::vector<TMessageCase<TToolboxControl>> ToolboxCases() {
    auto cases = SharedCases<TToolboxControl>();
    cases.push_back({"button size", [](auto& w) { return w.GetButtonSize(); }, {{0x7F4E, 0, 0}}});
    // Unlike the entry states and values, the second number is not extended with its sign here: -3
    // must arrive in lParam as 0xFFFD.
    cases.push_back({"set button size",
                     [](auto& w) { return w.SetButtonSize(-2, -3); },
                     {{0x7F4D, 0xFFFE, 0xFFFD}}});
    return cases;
}

std::vector<TMessageCase<TToolbarControl>> ToolbarCases() {
    auto cases = SharedCases<TToolbarControl>();
    cases.push_back({"options", [](auto& w) { return w.GetOptions(); }, {{0x7F61, 0, 0}}});
    cases.push_back({"reset", [](auto& w) { return w.ResetEntries(); }, {{0x7F5F, 0, 0}}});
    // The options travel in lParam with wParam 0. The value needs more than 16 bits and is
    // negative, so a wrapper that cuts it to a word or loses the sign fails.
    cases.push_back({"set options",
                     [](auto& w) { return w.SetOptions(-0x789ABCD); },
                     {{0x7F60, 0, -0x789ABCD}}});
    return cases;
}

// Needs a wrapper whose window exists and the log that its control writes to. Messages are
// compared in order and in number, so an additional message fails a case as well.
template <class TWrapper>
void ExpectMessages(TWrapper& wrapper, const std::vector<TMessageCase<TWrapper>>& cases,
                    std::vector<TSent>& sent) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Emptied before the call, so that a case sees its own messages and not those of the case
        // before it.
        sent.clear();
        EXPECT_EQ(c.Call(wrapper), c.Answer);
        EXPECT_THAT(sent, ElementsAreArray(c.Expected));
    }
}

// Expects 0 from each call whatever the case's Answer says, since no control is there to reply.
// The log is not cleared here and is checked once at the end, so it must already be empty on
// entry.
template <class TWrapper>
void ExpectNothingSent(TWrapper& wrapper, const std::vector<TMessageCase<TWrapper>>& cases,
                       std::vector<TSent>& sent) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Call(wrapper), 0);
    }
    EXPECT_THAT(sent, IsEmpty());
}

} // namespace

// --- Messages --------------------------------------------------------------------------------

TEST_F(ToolWrapperTest, EachToolboxOperationSendsItsMessage) {
    TWindow main(nullptr, "main");
    TToolboxControl* toolbox = MakeToolbox(&main);
    // The wrappers are attached before the parent is created, because creating the parent is what
    // makes their windows too; the messages would otherwise have no receiver.
    ASSERT_TRUE(main.Create());
    ExpectMessages(*toolbox, ToolboxCases(), Sent);
}

TEST_F(ToolWrapperTest, EachToolbarOperationSendsItsMessage) {
    TWindow main(nullptr, "main");
    TToolbarControl* toolbar = MakeToolbar(&main);
    ASSERT_TRUE(main.Create());
    ExpectMessages(*toolbar, ToolbarCases(), Sent);
}

TEST_F(ToolWrapperTest, RepaintInvalidatesTheWholeControlWithoutErasing) {
    TWindow main(nullptr, "main");
    TToolboxControl* toolbox = MakeToolbox(&main);
    TToolbarControl* toolbar = MakeToolbar(&main);
    ASSERT_TRUE(main.Create());
    toolbox->Repaint();
    toolbar->Repaint();
    EXPECT_THAT(Ui.Paints, ElementsAre("dewToolbox#5 keep", "dewToolbar#6 keep"));
    // Nothing cleared the log after Create, so this shows that neither the creation nor the
    // repaint reaches the control as a logged message.
    EXPECT_THAT(Sent, IsEmpty());
}

// Without a window (never made, or gone with its parent's) nothing is sent and nothing painted.
TEST_F(ToolWrapperTest, WithoutAWindowNothingIsSentAndTheAnswerIsZero) {
    for (const bool madeAndDestroyed : {false, true}) {
        SCOPED_TRACE(madeAndDestroyed ? "window destroyed" : "window never made");
        TWindow main(nullptr, "main");
        TToolboxControl* toolbox = MakeToolbox(&main);
        TToolbarControl* toolbar = MakeToolbar(&main);
        if (madeAndDestroyed) {
            ASSERT_TRUE(main.Create());
            // Destroying the main window takes the child windows with it while the wrapper objects
            // live on, which is the state the second pass wants to test.
            DestroyWindow(main.HWindow);
        }
        // Drops paints noted while the windows were made and destroyed, so that the final check
        // covers the two Repaint calls alone.
        Ui.Paints.clear();
        ExpectNothingSent(*toolbox, ToolboxCases(), Sent);
        ExpectNothingSent(*toolbar, ToolbarCases(), Sent);
        toolbox->Repaint();
        toolbar->Repaint();
        EXPECT_THAT(Ui.Paints, IsEmpty());
    }
}

// --- Creation blocks -------------------------------------------------------------------------

namespace {

// A caller's table longer than either wrapper reads, with values whose two bytes differ.
std::vector<std::uint16_t> LongValueTable() {
    // 140 values exceed the 120 that the toolbox block holds. The low byte is the index and the
    // high byte 0xA1, so entry 2 is 0xA102 and both swapped bytes and a shifted index show.
    std::vector<std::uint16_t> values(140);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<std::uint16_t>(0xA100 + i);
    }
    return values;
}

// 50 entries exceed the 40 that the toolbar block holds. Entry 2 is 03 13 23 33 43 53: the step of
// 0x10 marks the position within the entry. No byte is 0, so a stray entry cannot pass for the
// zero tail of the block.
std::vector<TToolbarEntry> LongEntryTable() {
    std::vector<TToolbarEntry> entries(50);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t k = 0; k < ToolbarEntrySize; ++k) {
            entries[i][k] = static_cast<std::uint8_t>(0x10 * k + i + 1);
        }
    }
    return entries;
}

// Copies the half-open range from..to, so Bytes(block, 0, 5) is bytes 0 to 4. The bounds are not
// checked: from must not exceed to, nor to exceed N.
template <std::size_t N>
std::vector<std::uint8_t> Bytes(const std::array<std::uint8_t, N>& block, std::size_t from,
                                std::size_t to) {
    return {block.begin() + static_cast<std::ptrdiff_t>(from),
            block.begin() + static_cast<std::ptrdiff_t>(to)};
}

// True for an empty span, which the callers rely on when a block is full and has no tail left.
bool AllZero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

} // namespace

TEST_F(ToolWrapperTest, ToolboxBlockKeepsCountParametersAndOnlyTheGivenEntries) {
    const std::vector<std::uint16_t> table = LongValueTable();
    const std::uint16_t sevenEightNine[] = {7, 8, 9};
    struct TCase {
        std::uint8_t Count;
        const std::uint16_t* Entries;
        std::uint8_t KeptCount;
    };
    // Counts above 120 are cut to 120, both in the count byte and in the entries. The
    // three-element array holds no more than its count, while the long table with count 3 has
    // further values that must not leak into the block.
    const TCase cases[] = {
        {0, table.data(), 0},     {3, sevenEightNine, 3},   {3, table.data(), 3},
        {120, table.data(), 120}, {130, table.data(), 120}, {255, table.data(), 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Count));
        TWindow main(nullptr, "main");
        auto* toolbox = new TToolboxControl(&main, 5, "Tools", 1, 2, 3, 4, WS_CHILD, 0x11, 0x22,
                                            0x33, 0x44, c.Count, c.Entries);
        const auto& block = toolbox->CreateBlock;
        // One count byte, four parameter bytes and 120 entries of two bytes: 5 + 240 = 245.
        ASSERT_EQ(block.size(), 245u);
        EXPECT_THAT(Bytes(block, 0, 5), ElementsAre(c.KeptCount, 0x11, 0x22, 0x33, 0x44));
        for (std::size_t i = 0; i < c.KeptCount; ++i) {
            // Entries are stored low byte first from offset 5. Entry 1 of the long table, 0xA101,
            // gives 0x01 at offset 7 and 0xA1 at offset 8.
            EXPECT_EQ(block[5 + 2 * i], c.Entries[i] & 0xFF) << "entry " << i;
            EXPECT_EQ(block[6 + 2 * i], c.Entries[i] >> 8) << "entry " << i;
        }
        EXPECT_TRUE(AllZero(std::span(block).subspan(5 + 2 * std::size_t{c.KeptCount})));
        // The control gets the block itself, byte for byte.
        ASSERT_TRUE(main.Create());
        EXPECT_THAT(toolbox->HWindow->CreateData, ElementsAreArray(block));
    }
}

TEST_F(ToolWrapperTest, ToolboxOfSevenEightNine) {
    const std::uint16_t entries[] = {7, 8, 9};
    TToolboxControl toolbox(nullptr, 5, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, entries);
    EXPECT_THAT(Bytes(toolbox.CreateBlock, 5, 11), ElementsAre(7, 0, 8, 0, 9, 0));
    EXPECT_TRUE(AllZero(std::span(toolbox.CreateBlock).subspan(11)));
}

TEST_F(ToolWrapperTest, ToolbarBlockKeepsCountParametersLongParamAndOnlyTheGivenEntries) {
    const std::vector<TToolbarEntry> table = LongEntryTable();
    struct TCase {
        std::uint8_t Count;
        std::int32_t LongParam;
        std::vector<std::uint8_t> LongBytes;
        std::uint8_t KeptCount;
    };
    // The long parameter is stored low byte first, so -2 becomes FE FF FF FF and 0x80000001 keeps
    // its top bit. Counts of 41 and 255 are cut to 40.
    const TCase cases[] = {
        {0, 0x12345678, {0x78, 0x56, 0x34, 0x12}, 0},
        {3, -2, {0xFE, 0xFF, 0xFF, 0xFF}, 3},
        {40, 0, {0, 0, 0, 0}, 40},
        {41, static_cast<std::int32_t>(0x80000001u), {0x01, 0, 0, 0x80}, 40},
        {255, 1, {1, 0, 0, 0}, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Count));
        TWindow main(nullptr, "main");
        auto* toolbar = new TToolbarControl(&main, 6, 1, 2, 3, 4, WS_CHILD, c.LongParam, 0x11, 0x22,
                                            0x33, 0x44, c.Count, table.data());
        const auto& block = toolbar->CreateBlock;
        // Five bytes of count and parameters, four of the long parameter and 40 entries of six
        // bytes: 9 + 240 = 249. The constructor takes the long parameter before the four bytes,
        // but the block holds it behind them.
        ASSERT_EQ(block.size(), 249u);
        EXPECT_THAT(Bytes(block, 0, 5), ElementsAre(c.KeptCount, 0x11, 0x22, 0x33, 0x44));
        EXPECT_EQ(Bytes(block, 5, 9), c.LongBytes);
        for (std::size_t i = 0; i < c.KeptCount; ++i) {
            EXPECT_EQ(Bytes(block, 9 + 6 * i, 15 + 6 * i),
                      std::vector<std::uint8_t>(table[i].begin(), table[i].end()))
                << "entry " << i;
        }
        EXPECT_TRUE(AllZero(std::span(block).subspan(9 + 6 * std::size_t{c.KeptCount})));
        ASSERT_TRUE(main.Create());
        EXPECT_THAT(toolbar->HWindow->CreateData, ElementsAreArray(block));
    }
}

// --- Windows ---------------------------------------------------------------------------------

TEST_F(ToolWrapperTest, FullConstructorsGiveTheWindowTheirStyleAloneAndTheirTitle) {
    TWindow main(nullptr, "main");
    // No WS_VISIBLE, WS_GROUP or WS_TABSTOP: the control base's default style must not remain.
    constexpr std::uint32_t style = WS_CHILD | WS_BORDER | 0x3;
    auto* toolbox =
        new TToolboxControl(&main, 5, "Tools", 10, 20, 30, 40, style, 0, 0, 0, 0, 0, nullptr);
    auto* toolbar = new TToolbarControl(&main, 6, -5, 60, 70, 16, style, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_TRUE(main.Create());
    EXPECT_EQ(toolbox->HWindow->Style, style);
    EXPECT_EQ(toolbar->HWindow->Style, style);
    EXPECT_EQ(toolbox->HWindow->Text, "Tools");
    EXPECT_EQ(toolbar->HWindow->Text, "");
    EXPECT_EQ(toolbox->HWindow->Id, 5);
    EXPECT_EQ(toolbar->HWindow->Id, 6);
    EXPECT_EQ(toolbox->HWindow->ClassName, "dewToolbox");
    EXPECT_EQ(toolbar->HWindow->ClassName, "dewToolbar");
    EXPECT_EQ(toolbox->HWindow->Rect.left, 10);
    // The constructors take a width and a height while the record holds edges: 20 + 40 gives
    // bottom 60, and -5 + 70 gives right 65.
    EXPECT_EQ(toolbox->HWindow->Rect.bottom, 60);
    EXPECT_EQ(toolbar->HWindow->Rect.left, -5);
    EXPECT_EQ(toolbar->HWindow->Rect.right, 65);
}

TEST_F(ToolWrapperTest, BindingConstructorsKeepAZeroBlockAndHandNothingOver) {
    TDialog dialog(nullptr, "TOOLS");
    const auto* toolbox = new TToolboxControl(&dialog, 10);
    const auto* toolbar = new TToolbarControl(&dialog, 11);
    EXPECT_TRUE(AllZero(toolbox->CreateBlock));
    EXPECT_TRUE(AllZero(toolbar->CreateBlock));
    // An empty Param means that no creation data goes along with a control that the dialog
    // template describes, although the wrapper still has its zeroed block.
    EXPECT_THAT(toolbox->Attr.Param, IsEmpty());
    EXPECT_THAT(toolbar->Attr.Param, IsEmpty());
    EXPECT_TRUE(toolbox->IsBoundToTemplate());
    EXPECT_EQ(toolbar->ResourceId, 11);
}

TEST_F(ToolWrapperTest, EveryClassNameQueryCallsExport5AndAnswersTheSameName) {
    TToolboxControl toolbox(nullptr, 10);
    TToolbarControl toolbar(nullptr, 11);
    // The counter may already have been raised by earlier calls, so the difference is tested.
    // Three rounds over two wrappers make six calls; a wrapper that remembered the name would give
    // fewer.
    const int before = DewscExport5Calls();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toolbox.GetClassName(), "dewToolbox");
        EXPECT_EQ(toolbar.GetClassName(), "dewToolbar");
    }
    EXPECT_EQ(DewscExport5Calls(), before + 6);
}
