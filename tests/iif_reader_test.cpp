// The reader the suite holds every completed link's GLXFER.IIF to: small files it must accept or
// refuse with the line and the reason, the faults GLXFER.IIF once had among them, and the file
// the link writes for the shipped sample.

#include "tests/support/iif_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// !TRNS and !SPL name the same nine columns with AMOUNT at position 6, counted from 0, which lets
// one Row build both kinds. A column added here must be added in Row too, or the column counts
// differ and the rows are refused. These constants must stay above ReadCases: objects at namespace
// scope in one source file are initialised in order of definition, and the table is built from
// them.
const std::string Headers = "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
                            "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
                            "!ENDTRNS\r\n";
const std::string End = "ENDTRNS\r\n";

// A TRNS or SPL row of the nine columns the link writes, with the amount as given.
std::string Row(const std::string& keyword, const std::string& amount) {
    // An empty keyword gives a row that begins with a tab, which is what EmptyKeyword needs. The
    // account is fixed as Sales, so the two cases about an empty ACCNT spell out their row by
    // hand.
    return keyword + "\t0\tINVOICE\t12/15/26\tSales\tSmith\t" + amount + "\t1001\tConsulting\r\n";
}

struct TReadCase {
    const char* Name;
    std::string File;
    long long Line; // 0: accepted
    std::string Problem;
};

// The shared tail of the message for a malformed amount, put behind the quoted value. Amounts that
// are well formed but too large get another message: 92233720368547758.07 is 9223372036854775807
// cents, the largest signed 64-bit value, and is accepted, while .08 is one cent beyond.
const std::string NotPlain = " is not a plain decimal (an optional leading minus, digits, and one "
                             "or two decimals behind a point)";

// Line 4 is the first data row behind the three header rows.
const TReadCase ReadCases[] = {
    {"HeadersAlone", Headers, 0, ""},
    {"BalancedSplits",
     Headers + Row("TRNS", "100") + Row("SPL", "-50.5") + Row("SPL", "-49.50") + End, 0, ""},
    {"TrnsAloneAtZero", Headers + Row("TRNS", "-0.00") + End, 0, ""},
    // The TRNS record had no amount, so the second transaction's SPL rows belong to nothing.
    {"SplitsWithoutTheirTrns",
     Headers + Row("TRNS", "125.00") + Row("SPL", "-125.00") + End + Row("SPL", "80.00") +
         Row("SPL", "-80.00") + End,
     7, "an SPL row after ENDTRNS, outside any transaction"},
    {"EmptyKeyword", Headers + Row("TRNS", "125.00") + Row("", "-125.00") + End, 5,
     "a data row with an empty keyword"},
    {"EmptyLine", Headers + "\r\n", 4, "a data row with an empty keyword"},
    {"StartsWithSpl", Headers + Row("SPL", "-125.00") + Row("TRNS", "125.00") + End, 4,
     "an SPL row before any TRNS row, outside any transaction"},
    {"OffByACent", Headers + Row("TRNS", "125.00") + Row("SPL", "-124.99") + End, 4,
     "the amounts of the transaction from here to line 6 sum to 0.01, not to zero"},
    {"OffByACentBelow", Headers + Row("TRNS", "-125.00") + Row("SPL", "124.99") + End, 4,
     "the amounts of the transaction from here to line 6 sum to -0.01, not to zero"},
    {"TrnsAloneWithAnAmount", Headers + Row("TRNS", "125.00") + End, 4,
     "a TRNS row with no SPL row and an amount of 125.00, not zero"},
    {"GroupedThousands", Headers + Row("TRNS", "1,234.50") + Row("SPL", "-1234.50") + End, 4,
     "AMOUNT \"1,234.50\"" + NotPlain},
    {"TrailingMinus", Headers + Row("TRNS", "50.00") + Row("SPL", "50.00-") + End, 5,
     "AMOUNT \"50.00-\"" + NotPlain},
    {"ThirdDecimal", Headers + Row("TRNS", "12.345") + Row("SPL", "-12.345") + End, 4,
     "AMOUNT \"12.345\"" + NotPlain},
    {"LeadingPlus", Headers + Row("TRNS", "+5.00") + Row("SPL", "-5.00") + End, 4,
     "AMOUNT \"+5.00\"" + NotPlain},
    {"NoWholeDigits", Headers + Row("TRNS", ".50") + Row("SPL", "-.50") + End, 4,
     "AMOUNT \".50\"" + NotPlain},
    {"PointWithoutDecimals", Headers + Row("TRNS", "5.") + Row("SPL", "-5") + End, 4,
     "AMOUNT \"5.\"" + NotPlain},
    {"EmptyAmount", Headers + Row("TRNS", "") + Row("SPL", "") + End, 4, "AMOUNT \"\"" + NotPlain},
    {"Blank", Headers + Row("TRNS", " 5.00") + Row("SPL", "-5.00") + End, 4,
     "AMOUNT \" 5.00\"" + NotPlain},
    {"LargestAmount",
     Headers + Row("TRNS", "92233720368547758.07") + Row("SPL", "-92233720368547758.07") + End, 0,
     ""},
    {"BeyondCents",
     Headers + Row("TRNS", "92233720368547758.08") + Row("SPL", "-92233720368547758.08") + End, 4,
     "AMOUNT \"92233720368547758.08\" is too large to count in cents"},
    {"FarBeyondCents", Headers + Row("TRNS", "100000000000000000") + Row("SPL", "0") + End, 4,
     "AMOUNT \"100000000000000000\" is too large to count in cents"},
    {"SplWithoutAccount",
     Headers + Row("TRNS", "125.00") + "SPL\t0\tINVOICE\t12/15/26\t\tSmith\t-125.00\t1001\t\r\n" +
         End,
     5, "ACCNT is empty: the row posts to no account"},
    {"QuotedEmptyAccount", Headers + "TRNS\t0\tINVOICE\t12/15/26\t\"\"\tSmith\t0\t1001\t\r\n" + End,
     4, "ACCNT is empty: the row posts to no account"},
    {"TrnsInsideATransaction",
     Headers + Row("TRNS", "125.00") + Row("SPL", "-125.00") + Row("TRNS", "80.00") +
         Row("SPL", "-80.00") + End,
     6, "a TRNS row while the transaction begun on line 4 is open: no ENDTRNS row before it"},
    {"EndWithoutTransaction", Headers + Row("TRNS", "0") + End + End, 6,
     "an ENDTRNS row with no open transaction"},
    {"EndsOpen", Headers + Row("TRNS", "125.00") + Row("SPL", "-125.00"), 4,
     "the transaction begun here has no ENDTRNS row before the file ends"},
    {"MissingColumn",
     Headers + "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t125.00\t1001\r\n" + Row("SPL", "-125") +
         End,
     4, "the TRNS row has 8 columns, its !TRNS header row 9"},
    {"EndWithAColumn", Headers + Row("TRNS", "0") + "ENDTRNS\t\r\n", 5,
     "the ENDTRNS row has 2 columns, its !ENDTRNS header row 1"},
    {"UnknownKeyword", Headers + "ACCNT\tSales\r\n", 4,
     "data row keyword \"ACCNT\" is not TRNS, SPL or ENDTRNS"},
    {"LineFeedAlone", Headers + "TRNS\t0\n\r\n", 4, "a line feed without a carriage return"},
    {"CarriageReturnAlone", Headers + "TRNS\r0\r\n", 4, "a carriage return without a line feed"},
    {"LastLineUnended", Headers + Row("TRNS", "0") + "ENDTRNS", 5,
     "the last line does not end with CR LF"},
    {"Empty", "", 1, "the file has no !TRNS header row"},
    {"HeadersCutShort", Headers.substr(0, Headers.find("!ENDTRNS")), 3,
     "the file has no !ENDTRNS header row"},
    {"NoHeaders", Row("TRNS", "0") + End, 1, "a data row before the !TRNS header row"},
    {"HeaderMissing", Headers.substr(0, Headers.find("!ENDTRNS")) + Row("TRNS", "0") + End, 3,
     "a data row before the !ENDTRNS header row"},
    {"HeaderAfterData", Headers + Row("TRNS", "0") + End + "!TRNS\tAMOUNT\r\n", 6,
     "header row \"!TRNS\" after the first data row"},
    {"HeaderTwice", "!TRNS\tACCNT\tAMOUNT\r\n" + Headers, 2, "a second !TRNS header row"},
    {"ListHeader", "!ACCNT\tNAME\r\n" + Headers, 1,
     "header row \"!ACCNT\" is not !TRNS, !SPL or !ENDTRNS of a transaction file"},
    {"HeaderWithoutAmount", "!TRNS\tTRNSID\tACCNT\r\n", 1,
     "header row !TRNS names no AMOUNT column"},
};

class IifReader : public testing::TestWithParam<TReadCase> {};

} // namespace

TEST_P(IifReader, AcceptsOrRefusesWithTheLineAndTheReason) {
    const TReadCase& c = GetParam();
    const TIifReadResult result = ReadIifTransactions(c.File);
    EXPECT_EQ(result.Ok, c.Line == 0) << DescribeIifRead(result);
    EXPECT_EQ(result.Line, c.Line);
    EXPECT_EQ(result.Problem, c.Problem);
    if (!result.Ok) {
        EXPECT_TRUE(result.Transactions.empty());
    }
}

// The row's Name becomes part of the test name, so googletest needs it to be unique in the table
// and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Files, IifReader, testing::ValuesIn(ReadCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// Values are found by the header's column names wherever they stand, not by their place.
TEST(IifReaderColumns, FindsEachValueByItsColumnName) {
    // The two headers differ in order and length: AMOUNT is field 1 of a TRNS row but field 3 of
    // an SPL row, so a row has to be read by the header of its own keyword. The literal broken
    // after CREDIT joins up again to the type CREDIT MEMO, blank included.
    const std::string file = "!TRNS\tAMOUNT\tMEMO\tACCNT\tDOCNUM\tNAME\tDATE\tTRNSTYPE\tTRNSID\r\n"
                             "!SPL\tSPLID\tACCNT\tAMOUNT\r\n"
                             "!ENDTRNS\r\n"
                             "TRNS\t-20.00\tDiscount\tReceivable\tCREDIT\tLee\t12/17/26\tCREDIT "
                             "MEMO\t4\r\n"
                             "SPL\t5\tIncome\t20\r\n"
                             "ENDTRNS\r\n";
    const TIifReadResult result = ReadIifTransactions(file);
    ASSERT_TRUE(result.Ok) << DescribeIifRead(result);
    // A fatal check, because the next line indexes into the list; an EXPECT would go on and read
    // past its end.
    ASSERT_EQ(result.Transactions.size(), 1u);
    const auto& lines = result.Transactions[0].Lines;
    ASSERT_EQ(lines.size(), 2u);
    const TIifPostedLine& trns = lines[0];
    EXPECT_EQ(trns.Keyword, "TRNS");
    EXPECT_EQ(trns.Id, "4");
    EXPECT_EQ(trns.Type, "CREDIT MEMO");
    EXPECT_EQ(trns.Date, "12/17/26");
    EXPECT_EQ(trns.Account, "Receivable");
    EXPECT_EQ(trns.Name, "Lee");
    // -20.00 becomes -2000 cents, and the SPL row's 20 without decimals is 20 whole units, 2000
    // cents; the two cancel, as the reader demands.
    EXPECT_EQ(trns.AmountCents, -2000);
    EXPECT_EQ(trns.DocumentNumber, "CREDIT");
    EXPECT_EQ(trns.Memo, "Discount");
    EXPECT_EQ(trns.LineNumber, 4);
    EXPECT_EQ(lines[1].Keyword, "SPL");
    EXPECT_EQ(lines[1].Id, "5");
    EXPECT_EQ(lines[1].Account, "Income");
    EXPECT_EQ(lines[1].AmountCents, 2000);
    // The !SPL header has no MEMO column; the value is then empty and the file is still accepted.
    EXPECT_EQ(lines[1].Memo, "");
    EXPECT_EQ(lines[1].LineNumber, 5);
}

// The link of the shipped sample writes a file the accounting program posts: three transactions,
// each a TRNS row with one SPL row against it.
TEST(IifReaderSample, AcceptsTheLinkedSample) {
    const std::string examples = std::string(FERROX_SOURCE_DIR) + "/examples/";
    TTempDir dir;
    // Works on copies in a temporary directory, so GLXFER.IIF is written beside them and not among
    // the shipped examples.
    dir.Write("CHART.IIF", ReadWholeFile(examples + "CHART.IIF"));
    dir.Write("GLXFER.DAT", ReadWholeFile(examples + "GLXFER.DAT"));
    TProgramRun link;
    link.Args = {FERROX_CONSOLE_BINARY, dir.File("CHART.IIF")};
    const TProgramResult run = RunProgram(link);
    // Stops here with the program's error output; otherwise a failed link would show up as a
    // reader fault.
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;

    const TIifReadResult result = ReadIifTransactions(dir.Read("GLXFER.IIF"));
    ASSERT_TRUE(result.Ok) << DescribeIifRead(result);
    ASSERT_EQ(result.Transactions.size(), 3u);
    // Cents of the TRNS rows: 125.00, 80.00 and -20.00. Both arrays follow the order of the
    // transactions in the file, and their length has to match the count of three asserted above,
    // as the loop indexes them.
    const long long trnsCents[] = {12500, 8000, -2000};
    const char* accounts[] = {"Accounts Receivable", "Checking", "Accounts Receivable"};
    for (std::size_t t = 0; t < 3; ++t) {
        const auto& lines = result.Transactions[t].Lines;
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].Keyword, "TRNS");
        EXPECT_EQ(lines[0].Account, accounts[t]);
        EXPECT_EQ(lines[0].AmountCents, trnsCents[t]);
        EXPECT_EQ(lines[1].Keyword, "SPL");
        // The single SPL row must cancel its TRNS row, so the third transaction expects 2000
        // against -2000.
        EXPECT_EQ(lines[1].AmountCents, -trnsCents[t]);
    }
}
