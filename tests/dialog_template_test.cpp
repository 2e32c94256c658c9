/*
 * Feeds byte buffers to the dialog template parser and checks what comes out: every field of the
 * METER template and of a small handmade one, and nothing at all for input that is cut short or
 * garbled. The valid templates go to the parser directly; the damaged ones go through a helper
 * that copies them into a buffer cut to the length under test. Each test that damages bytes works
 * on its own copy, so the tests share no state and may run in any order.
 */
#include "platform/dialog_template.h"
#include "platform/win_types.h"
#include "resources/meter_template.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A copy that the tests may cut and change, since the template itself is only viewed.
std::vector<std::uint8_t> MeterBytes() {
    const auto bytes = MeterTemplate();
    return {bytes.begin(), bytes.end()};
}

// The parser gets a buffer of exactly the given length on the heap, so that the address
// sanitizer sees any read past its end.
std::optional<TDialogTemplate> ParseExactly(const std::vector<std::uint8_t>& bytes,
                                            std::size_t length) {
    // An empty input still gets one byte of storage, so there is an address to hand over, but the
    // span has length 0.
    const auto buffer = std::make_unique<std::uint8_t[]>(length == 0 ? 1 : length);
    // The length must not be greater than the number of bytes given, or the copy would read past
    // them.
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), buffer.get());
    return ParseDialogTemplate(std::span<const std::uint8_t>(buffer.get(), length));
}

} // namespace

TEST(MeterTemplate, IsTheDialogWithItsFourControls) {
    ASSERT_EQ(MeterTemplate().size(), 122u);
    const auto dialog = ParseDialogTemplate(MeterTemplate());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Style, 0x80C800C0u);
    EXPECT_EQ(dialog->X, 38);
    EXPECT_EQ(dialog->Y, 97);
    EXPECT_EQ(dialog->CX, 199);
    EXPECT_EQ(dialog->CY, 77);
    EXPECT_EQ(dialog->Menu, "");
    EXPECT_EQ(dialog->ClassName, "BorDlg");
    EXPECT_EQ(dialog->Caption, "");
    EXPECT_EQ(dialog->PointSize, 8);
    EXPECT_EQ(dialog->FontFace, "Helv");

    // A control whose class is given by name has 0 as its predefined class; one given by a class
    // byte has that byte here and the name it stands for.
    struct TExpectedItem {
        const char* ClassName;
        std::uint8_t PredefinedClass;
        int Id, X, Y, CX, CY;
        std::uint32_t Style;
        std::vector<std::uint8_t> CreateData;
    };
    const std::vector<TExpectedItem> expected = {
        {"BorShade", 0, -1, 10, 12, 180, 54, 0x50000001u, {}},
        {"Static", 0x82, 100, 14, 20, 172, 8, 0x50020000u, {}},
        {"dewMeterControl", 0, 101, 14, 33, 172, 12, 0x50800000u, {0x06, 0x00}},
        {"Static", 0x82, 102, 14, 51, 172, 8, 0x50020001u, {}},
    };
    ASSERT_EQ(dialog->Items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Items are numbered from 1 in the failure messages.
        SCOPED_TRACE("item " + std::to_string(i + 1));
        const auto& item = dialog->Items[i];
        EXPECT_EQ(item.ClassName, expected[i].ClassName);
        EXPECT_EQ(item.PredefinedClass, expected[i].PredefinedClass);
        EXPECT_EQ(item.Id, expected[i].Id);
        EXPECT_EQ(item.X, expected[i].X);
        EXPECT_EQ(item.Y, expected[i].Y);
        EXPECT_EQ(item.CX, expected[i].CX);
        EXPECT_EQ(item.CY, expected[i].CY);
        EXPECT_EQ(item.Style, expected[i].Style);
        EXPECT_EQ(item.Text, "");
        EXPECT_EQ(item.CreateData, expected[i].CreateData);
    }
}

TEST(DialogTemplate, EveryCutOfTheTemplateGivesNothing) {
    const auto bytes = MeterBytes();
    // Goes from the empty buffer up to one byte short of the whole, 0 to 121.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(ParseExactly(bytes, length)) << "cut after " << length << " bytes";
    }
    // The counterpart: the same path with all bytes succeeds, so the failures above come from the
    // cuts alone.
    EXPECT_TRUE(ParseExactly(bytes, bytes.size()));
}

TEST(DialogTemplate, GarbledBytesGiveNothing) {
    // Offsets into the METER bytes: the item count, and the gauge's creation-data length.
    constexpr std::size_t ItemCount = 4;
    // The header takes 29 bytes, the first two items 25 and 17. In the third, 14 bytes of
    // position, id and style, 16 of class name with its zero and 1 of empty text come before the
    // length byte, at offset 102.
    constexpr std::size_t GaugeCreateLength = 29 + 25 + 17 + 14 + 16 + 1;
    const auto meter = MeterBytes();
    // Makes sure that both offsets still point at the intended bytes if the template should ever
    // change.
    ASSERT_EQ(meter[ItemCount], 4);
    ASSERT_EQ(meter[GaugeCreateLength], 2);

    struct TCase {
        const char* Name;
        std::size_t Offset;
        std::uint8_t Value;
    };
    // With five items the parser runs out of bytes after the fourth. A length of 255 at offset 102
    // asks for far more than the 19 bytes behind it. With offset 120 overwritten, the zero at 121
    // ends the text and no creation-data length is left.
    const TCase cases[] = {
        {"more items than present", ItemCount, 5},
        {"the most items a count can say", ItemCount, 0xFF},
        {"creation data running past the end", GaugeCreateLength, 0xFF},
        {"the last text's zero gone", 120, 'x'},
    };
    for (const auto& c : cases) {
        // Each case starts from the intact bytes, so only one byte is wrong at a time.
        auto bytes = meter;
        bytes[c.Offset] = c.Value;
        EXPECT_FALSE(ParseExactly(bytes, bytes.size())) << c.Name;
    }
}

TEST(DialogTemplate, ReadsOrdinalsPredefinedClassesAndTemplatesWithoutFont) {
    const std::vector<std::uint8_t> bytes = {
        0x00, 0x00, 0x00, 0x90, 0x02,                   // style WS_POPUP|WS_VISIBLE, 2 items
        0x01, 0x00, 0xFE, 0xFF, 0x10, 0x00, 0x20, 0x00, // x 1, y -2, cx 16, cy 32
        0xFF, 0x05, 0x00,                               // menu #5
        0x00, 'H', 'i', 0x00,                           // system dialog class, caption "Hi"
        // a button with the ordinal text #7 and three bytes of creation data
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x50, 0x80,
        0xFF, 0x07, 0x00, 0x03, 0xAA, 0xBB, 0xCC,
        // a control of an unknown predefined class byte, with the text "ok"
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90,
        'o', 'k', 0x00, 0x00,
        0xEE, // trailing bytes are not the template's
    };
    const auto dialog = ParseDialogTemplate(bytes);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Style, WS_POPUP | WS_VISIBLE);
    // The bytes FE FF are read low byte first and with a sign.
    EXPECT_EQ(dialog->Y, -2);
    // The byte FF announces a number instead of a text; it is given back as a text with a number
    // sign in front.
    EXPECT_EQ(dialog->Menu, "#5");
    EXPECT_EQ(dialog->ClassName, "");
    EXPECT_EQ(dialog->Caption, "Hi");
    // This style asks for no font, so the first item follows right after the caption and the font
    // fields keep their empty values.
    EXPECT_EQ(dialog->PointSize, 0);
    EXPECT_EQ(dialog->FontFace, "");
    ASSERT_EQ(dialog->Items.size(), 2u);
    EXPECT_EQ(dialog->Items[0].ClassName, "Button");
    EXPECT_EQ(dialog->Items[0].Text, "#7");
    EXPECT_EQ(dialog->Items[0].CreateData, (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC}));
    // An unknown class byte is no error: the name stays empty and the byte is kept for the caller.
    EXPECT_EQ(dialog->Items[1].ClassName, "");
    EXPECT_EQ(dialog->Items[1].PredefinedClass, 0x90);
    EXPECT_EQ(dialog->Items[1].Text, "ok");
    // Stops before the cut that would remove only the trailing byte, because what is left then is
    // a complete template.
    for (std::size_t length = 0; length + 1 < bytes.size(); ++length) {
        EXPECT_FALSE(ParseExactly(bytes, length)) << "cut after " << length << " bytes";
    }
}
