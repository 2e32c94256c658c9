/*
 * Checks the text that goes into GLCOAT.DAT: the header with its date, count and number width, and
 * the account lines behind it. Expected lines are spelled out in full or padded by Line, and the
 * results are held to GlcoatLineLength, which is 64 with the CR LF. The formatters work on strings
 * alone, so no file is touched.
 */
#include "jobs/glcoat_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// std::tm counts years from 1900 and months from 0, so Date(1995, 3, 7) stores 95, 2 and 7.
std::tm Date(int year, int month, int day) {
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    return date;
}

// The account text of a line (up to 50 characters), then the spaces and the CR LF that end
// every line.
std::string Line(const std::string& text) {
    // The text must not pass 62 characters: the subtraction is unsigned and would wrap.
    return text + std::string(62 - text.size(), ' ') + "\r\n";
}

// The count is right-aligned in six places, so 999999 touches the date and the text behind it; the
// year keeps two digits, 2000 giving 00.
TEST(GlcoatFormat, HeaderLine) {
    struct Case {
        long long count;
        long long width;
        std::tm date;
        const char* expected;
    };
    const Case cases[] = {
        {3, 4, Date(1995, 3, 7),
         "GLCOAT.DAT  03/07/95     3Intuit QuickBooks    4YY            \r\n"},
        {999999, 25, Date(2009, 12, 31),
         "GLCOAT.DAT  12/31/09999999Intuit QuickBooks   25YY            \r\n"},
        {1, 0, Date(2000, 1, 1),
         "GLCOAT.DAT  01/01/00     1Intuit QuickBooks    0YY            \r\n"},
    };
    for (const Case& c : cases) {
        const std::string header = FormatGlcoatHeader(c.count, c.width, c.date);
        EXPECT_EQ(header, c.expected);
        EXPECT_EQ(header.size(), GlcoatLineLength);
    }
}

TEST(GlcoatFormat, AccountLine) {
    const std::string name35 = "Accounts receivable from customers.";
    const std::string name40 = name35 + "ABCDE";
    const std::string number20 = "12345678901234567890";
    const std::string number25 = "1234567890123456789012345";
    struct Case {
        const char* what;
        std::string number;
        std::string name;
        std::size_t width;
        std::string expected;
    };
    // The name starts at offset 15, or right behind a wider number, and is cut to end by 50: width
    // 20 leaves it 30 characters, width 25 leaves 25. The number's leading blanks go before the
    // zero fill.
    const Case cases[] = {
        {"zero-filled to the width", "30", "Sales", 4, Line("0030           Sales")},
        {"number as wide as the field", "1000", "Sales", 4, Line("1000           Sales")},
        {"empty number", "", "Sales", 3, Line("000            Sales")},
        {"no number field", "", "Sales", 0, Line("               Sales")},
        {"leading blanks of the number", "  12", "Cash", 4, Line("0012           Cash")},
        {"blanks inside the number stay", "1 2", "Cash", 5, Line("001 2          Cash")},
        {"all blanks", "   ", "Cash", 3, Line("000            Cash")},
        {"name cut to 35", "1", "A" + name40, 1, Line("1              A" + name35.substr(0, 34))},
        {"empty name", "1", "", 1, Line("1")},
        {"15 and 35 fill 50", "123456789012345", name35, 15, Line("123456789012345" + name35)},
        {"width 20 and a 35-character name", number20, name35, 20,
         Line(number20 + name35.substr(0, 30))},
        {"width 25", number25, name40, 25, Line(number25 + name40.substr(0, 25))},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendGlcoatLine(out, c.number, c.name, c.width);
        EXPECT_EQ(out, c.expected) << c.what;
        // Ends the test on a wrong length, since substr(62) throws on a shorter line.
        ASSERT_EQ(out.size(), GlcoatLineLength) << c.what;
        EXPECT_EQ(out.substr(50, 12), std::string(12, ' ')) << c.what;
        EXPECT_EQ(out.substr(62), "\r\n") << c.what;
    }
}

TEST(GlcoatFormat, LinesAppendBehindWhatIsThere) {
    std::string out = "HEAD";
    AppendGlcoatLine(out, "1", "One", 2);
    AppendGlcoatLine(out, "2", "Two", 2);
    EXPECT_EQ(out, "HEAD" + Line("01             One") + Line("02             Two"));
}

} // namespace
