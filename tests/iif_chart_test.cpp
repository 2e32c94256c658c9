/*
 * Pins down how the lines of an account list are taken apart: which line opens the account
 * section, which closes it, where the header puts name and number, and what a row yields.
 * ReadChartColumns turns a header into two field positions, and SplitAccountLine cuts a row by
 * them; one test splits with the default positions, the last with those read from a header. The
 * inputs are literals, so the tests touch no files and share no state.
 */
#include "jobs/iif_chart.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IifChart, SectionStartsOnlyWithTheExactTag) {
    struct Case {
        const char* line;
        bool starts;
    };
    const Case cases[] = {
        {"!ACCNT", true},           {"!ACCNT\tNAME\tACCNUM", true},
        {"!ACCNTS and more", true}, // further letters do not matter
        {" !ACCNT", false},         {"!accnt", false},
        {"!ACCN", false},           {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsAccountSection(c.line), c.starts) << '"' << c.line << '"';
    }
}

// The first character alone decides: a bare bang closes the section, while a blank before it or an
// empty line does not.
TEST(IifChart, SectionEndsAtALineStartingWithBang) {
    EXPECT_TRUE(EndsAccountSection("!ENDACCNT"));
    EXPECT_TRUE(EndsAccountSection("!ACCNT")); // a second section ends the first
    EXPECT_TRUE(EndsAccountSection("!"));
    EXPECT_FALSE(EndsAccountSection(" !TRNS"));
    EXPECT_FALSE(EndsAccountSection(""));
}

// Positions count from 0, the tag field being 0, and empty header fields keep their place: in the
// last row ACCNUM stands behind three empty ones, so it is 5. Name and number fall back to 1 and 2
// separately; one missing name leaves the other column as found.
TEST(IifChart, HeaderNamesTheColumnsItHas) {
    struct Case {
        const char* header;
        std::size_t name;
        std::size_t number;
    };
    const Case cases[] = {
        {"!ACCNT", 1, 2},
        {"!ACCNT\tNAME\tACCNUM\tACCNTTYPE", 1, 2},
        {"!ACCNT\tNAME\tREFNUM\tTIMESTAMP\tACCNTTYPE\tOBAMOUNT\tDESC\tACCNUM\tSCD", 1, 7},
        {"!ACCNT\tREFNUM\tACCNUM\tNAME", 3, 2},
        {"!ACCNT\tREFNUM\tDESC\tTIMESTAMP\tNAME", 4, 2}, // ACCNUM not named: third field
        {"!ACCNT\tREFNUM\tDESC\tACCNUM", 1, 3},          // NAME not named: second field
        {"!ACCNT\tREFNUM\tDESC\tname\tAccNum", 1, 2},    // names compare exactly
        {"!ACCNT\tREFNUM\tDESC\t NAME\tACCNUM ", 1, 2},
        {"!ACCNT\tX\tNAME\tACCNUM\tNAME\tACCNUM", 2, 3}, // the first column of a name counts
        {"!ACCNTNAME\tX\tY\tACCNUM", 1, 3},              // the tag field is no column name
        {"!ACCNT\tNAME\t\t\t\tACCNUM\t", 1, 5},
    };
    for (const Case& c : cases) {
        const TChartColumns columns = ReadChartColumns(c.header);
        EXPECT_EQ(columns.Name, c.name) << c.header;
        EXPECT_EQ(columns.Number, c.number) << c.header;
    }
}

TEST(IifChart, AccountLinesSplitAtTabs) {
    // A pair on either side of a limit: the tab behind 63 characters is still found, the one
    // behind 64 is not, and that row ends the section just as a line without a tab does.
    const std::string tag63(63, 'T');
    const std::string tag64(64, 'T');
    const std::string number30 = "123456789012345678901234567890";
    struct Case {
        const char* what;
        std::string line;
        TAccountLineKind kind;
        const char* name;
        const char* number;
    };
    const Case cases[] = {
        {"full line", "ACCNT\tSales\t4000\tINC\t0", TAccountLineKind::Account, "Sales", "4000"},
        {"no fields behind the number", "ACCNT\tSales\t4000", TAccountLineKind::Account, "Sales",
         "4000"},
        {"number missing", "ACCNT\tSales", TAccountLineKind::Account, "Sales", ""},
        {"name and number missing", "ACCNT\t", TAccountLineKind::Account, "", ""},
        {"empty fields", "\t\t\t", TAccountLineKind::Account, "", ""},
        {"any row tag", "XYZ\tCash\t1000", TAccountLineKind::Account, "Cash", "1000"},
        {"empty line", "", TAccountLineKind::NoAccount, "", ""},
        {"short line without a tab", "ACCNT", TAccountLineKind::EndOfSection, "", ""},
        {"row tag of 63", tag63 + "\tCash\t1", TAccountLineKind::Account, "Cash", "1"},
        {"row tag of 64", tag64 + "\tCash\t1", TAccountLineKind::EndOfSection, "", ""},
        {"long line without a tab", std::string(300, 'x'), TAccountLineKind::EndOfSection, "", ""},
        {"number of 30 cut to 25", "ACCNT\tCash\t" + number30, TAccountLineKind::Account, "Cash",
         "1234567890123456789012345"},
        {"number of 25 whole", "ACCNT\tCash\t" + number30.substr(0, 25), TAccountLineKind::Account,
         "Cash", "1234567890123456789012345"},
        {"blanks kept", "ACCNT\t Petty cash \t  12 ", TAccountLineKind::Account, " Petty cash ",
         "  12 "},
    };
    for (const Case& c : cases) {
        // Default columns must mean name in field 1 and number in field 2, the same as for a
        // header that names neither.
        const TAccountLine account = SplitAccountLine(c.line, TChartColumns{});
        std::string scratch;
        EXPECT_EQ(account.Kind, c.kind) << c.what;
        EXPECT_EQ(account.Name, c.name) << c.what;
        EXPECT_EQ(ChartNumberOf(account, scratch), c.number) << c.what;
    }
}

TEST(IifChart, NamedColumnsPickTheirFields) {
    const TChartColumns columns =
        ReadChartColumns("!ACCNT\tNAME\tREFNUM\tTIMESTAMP\tACCNTTYPE\tOBAMOUNT\tDESC\tACCNUM\tSCD");
    // Field 7 holds 1000; the default position 2 would have given the REFNUM value 7 instead.
    const TAccountLine full =
        SplitAccountLine("ACCNT\tChecking\t7\t934\tBANK\t0.00\tMain\t1000\t0", columns);
    EXPECT_EQ(full.Name, "Checking");
    EXPECT_EQ(full.Number, "1000");
    // This row stops at field 3, before the number column 7. It stays an account with an empty
    // number and does not fall back to field 2.
    const TAccountLine shortLine = SplitAccountLine("ACCNT\tChecking\t7\t934", columns);
    EXPECT_EQ(shortLine.Kind, TAccountLineKind::Account);
    EXPECT_EQ(shortLine.Number, "");
}

} // namespace
