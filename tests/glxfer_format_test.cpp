/*
 * Checks both ends of the transfer: reading fixed-width records and headers into fields, and
 * writing tab-separated IIF rows. The reading tests build lines with the fixture's TransferRecord
 * and TransferHeader, or use a bare text, and compare the fields that come out; the helpers that
 * trim blanks and take the account number are also tested alone. The writing tests fill a
 * TIifLine, by hand or from SalesLine, and look at what AppendIifLine adds to a string.
 */
#include "jobs/glxfer_iif.h"
#include "jobs/glxfer_record.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// A text going in and the text it must become, shared by the trimming of blanks and the signs of
// credits.
struct TTextCase {
    std::string_view Input;
    std::string_view Expected;
};

TEST(GlxferRecord, TrimsOnlyBlanksAtBothEnds) {
    const TTextCase cases[] = {
        {"", ""},
        {"      ", ""},
        {"Smith", "Smith"},
        {"  Smith & Co  ", "Smith & Co"},
        {"\tSmith\t", "\tSmith\t"}, // only blanks are trimmed
        // Fields as wide as the record's, where blanks are passed over a word at a time.
        {"                              ", ""},
        {"      125.00", "125.00"},
        {"Consulting, December          ", "Consulting, December"},
        {"         a b          c         ", "a b          c"},
        {"12345678", "12345678"},
    };
    // The brackets in the message make blanks at either end visible.
    for (const auto& c : cases) {
        EXPECT_EQ(TrimBlanks(c.Input), c.Expected) << "[" << c.Input << "]";
    }
}

// The reading drops what stands behind the first blank; the link refuses a field whose number
// stands behind one.
TEST(GlxferRecord, AccountNumberSkipsLeadingZerosAndEndsAtTheFirstBlank) {
    // Cut is true when the number read is empty though something other than zeros and blanks
    // stands further on. In "0 12" the zero is skipped and the blank ends the number at once, so
    // 12 would be lost; in "4000 12" a number has been read, and the suffix does not count.
    const struct {
        std::string_view Input;
        std::string_view Number;
        bool Cut;
    } cases[] = {
        {"0004000        ", "4000", false},
        {"000123         ", "123", false},
        {"000000         ", "", false},
        {"               ", "", false},
        {"4000 12        ", "4000", false}, // a suffix behind the number
        {"0 12           ", "", true},
        {"   1200        ", "", true},
        {"      000000000", "", false},      // zeros and blanks alone: the empty number
        {"10020          ", "10020", false}, // inner and trailing zeros stay
        {"123456789012345", "123456789012345", false},
        {"000000000004000", "4000", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountNumberOf(c.Input), c.Number) << "[" << c.Input << "]";
        EXPECT_EQ(AccountNumberIsCut(c.Input), c.Cut) << "[" << c.Input << "]";
    }
}

// Every field filled to its full width with its own letter, so that a field cut one place off
// shows a neighbour's letter.
TEST(GlxferRecord, FieldsSitAtTheirOffsets) {
    // No letter is a blank or a zero, so neither the trimming nor the skipping of leading zeros
    // can shorten a field and blur a wrong offset or width.
    const std::string record = TransferRecord({.Date = std::string(8, 'D'),
                                               .Account = std::string(15, 'A'),
                                               .Memo = std::string(30, 'M'),
                                               .Debit = std::string(12, 'B'),
                                               .Credit = std::string(12, 'C'),
                                               .Type = 'T',
                                               .Invoice = std::string(10, 'I'),
                                               .Payment = std::string(10, 'P'),
                                               .Name = std::string(15, 'N'),
                                               .LineKind = 'K'});
    // A record of another length would make the offsets below meaningless, so the test ends here.
    ASSERT_EQ(record.size(), GlxferLineLength);
    const TGlxferRecord fields = ReadGlxferRecord(record);
    EXPECT_EQ(fields.Date, std::string(8, 'D'));
    EXPECT_EQ(fields.AccountNumber, std::string(15, 'A'));
    EXPECT_EQ(fields.Memo, std::string(30, 'M'));
    EXPECT_EQ(fields.Debit, std::string(12, 'B'));
    EXPECT_EQ(fields.Credit, std::string(12, 'C'));
    EXPECT_EQ(fields.TypeLetter, 'T');
    EXPECT_EQ(fields.InvoiceNumber, std::string(10, 'I'));
    EXPECT_EQ(fields.PaymentNumber, std::string(10, 'P'));
    EXPECT_EQ(fields.Name, std::string(15, 'N'));
    EXPECT_EQ(fields.LineKind, 'K');
}

// The date comes out with all eight characters, blanks included; in the trimmed fields a blank
// inside the value stays, as in "P 7".
TEST(GlxferRecord, TextFieldsAreTrimmedAndTheDateIsNot) {
    const std::string record = TransferRecord({.Date = " 1/ 2/26",
                                               .Memo = "  Consulting work",
                                               .Debit = "125.00  ",
                                               .Credit = " 5.00 ",
                                               .Invoice = " 1001",
                                               .Payment = " P 7 ",
                                               .Name = "  Smith Co"});
    const TGlxferRecord fields = ReadGlxferRecord(record);
    EXPECT_EQ(fields.Date, " 1/ 2/26");
    EXPECT_EQ(fields.Memo, "Consulting work");
    EXPECT_EQ(fields.Debit, "125.00");
    EXPECT_EQ(fields.Credit, "5.00");
    EXPECT_EQ(fields.InvoiceNumber, "1001");
    EXPECT_EQ(fields.PaymentNumber, "P 7");
    EXPECT_EQ(fields.Name, "Smith Co");
}

TEST(GlxferRecord, ShortLineGivesEmptyFields) {
    // The first eight characters are the date. The three zeros left over fall into the account
    // field, where they are skipped as leading zeros and leave an empty number. Text fields past
    // the end of the line are empty, and the line kind, a single character, reads as a blank.
    const TGlxferRecord fields = ReadGlxferRecord("12/15/26000");
    EXPECT_EQ(fields.Date, "12/15/26");
    EXPECT_EQ(fields.AccountNumber, "");
    EXPECT_EQ(fields.Name, "");
    EXPECT_EQ(fields.LineKind, ' ');
}

TEST(GlxferHeader, FieldsSitAtTheirOffsets) {
    const std::string line = TransferHeader("     3", "K-W ORB 4.1");
    const TGlxferHeader header = ReadGlxferHeader(line);
    EXPECT_EQ(header.Signature, GlxferSignature);
    // The count keeps its leading blanks, unlike the trimmed text fields of a record.
    EXPECT_EQ(header.Count, "     3");
    EXPECT_EQ(header.OriginMark, "K-W");
    // A line that ends before the count gives an empty one.
    EXPECT_EQ(ReadGlxferHeader("GLXFER").Count, "");
}

// A plain debit row. Tests change only the members they are about, so the other columns stay
// known.
TIifLine SalesLine() {
    return TIifLine{.RowType = "TRNS",
                    .Id = 0,
                    .TransactionType = "INVOICE",
                    .Date = "12/15/26",
                    .Account = "Sales",
                    .Name = "Smith",
                    .Amount = "125.00",
                    .IsCredit = false,
                    .DocumentNumber = "1001",
                    .Memo = "Consulting"};
}

// IsCredit has no column of its own: it shows only in the sign of the amount, and a debit's amount
// is written as given.
TEST(GlxferIif, WritesTheNineColumns) {
    std::string out;
    AppendIifLine(out, SalesLine());
    EXPECT_EQ(out, "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t125.00\t1001\tConsulting\r\n");
}

// A credit turns the sign round: a bare amount gets a minus, a minus is taken off and a plus gives
// way to a minus. A minus simply put in front would make "-50.00" into "--50.00".
TEST(GlxferIif, CreditIsNegatedWithoutADoubleSign) {
    const TTextCase cases[] = {
        {"50.00", "-50.00"},
        {"-50.00", "50.00"},
        {"+50.00", "-50.00"},
    };
    for (const auto& c : cases) {
        TIifLine line = SalesLine();
        line.Amount = c.Input;
        line.IsCredit = true;
        std::string out;
        AppendIifLine(out, line);
        EXPECT_EQ(out, "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t" + std::string(c.Expected) +
                           "\t1001\tConsulting\r\n")
            << c.Input;
    }
    TIifLine debit = SalesLine();
    debit.Amount = "-12.50";
    std::string out;
    AppendIifLine(out, debit);
    // With the tabs in the search the match covers the whole column, so a doubled or dropped sign
    // does not pass.
    EXPECT_NE(out.find("\t-12.50\t"), std::string::npos);
}

// A tab inside a value would start another column, and a CR or LF another row, so each such
// character becomes one space and the row keeps its nine columns. "Smith" with CR LF therefore
// ends in two spaces, and the credit's minus goes in front of the cleaned amount, giving "-1 2".
TEST(GlxferIif, BreaksInValuesBecomeSpaces) {
    const TIifLine line{.RowType = "T\tR",
                        .Id = 7,
                        .TransactionType = "IN\rVOICE",
                        .Date = "12/15\n26",
                        .Account = "Cost\tof goods",
                        .Name = "Smith\r\n",
                        .Amount = "1\t2",
                        .IsCredit = true,
                        .DocumentNumber = "\t1001",
                        .Memo = "two\nlines"};
    std::string out;
    AppendIifLine(out, line);
    EXPECT_EQ(out,
              "T R\t7\tIN VOICE\t12/15 26\tCost of goods\tSmith  \t-1 2\t 1001\ttwo lines\r\n");
}

// Text already in the buffer stays in front of the new row, and the id is written with all its
// digits, up to the largest 64-bit value.
TEST(GlxferIif, WideIdsAndAppendingIntoAReusedBuffer) {
    std::string out = "ENDTRNS\r\n";
    TIifLine line = SalesLine();
    line.Id = 999998;
    AppendIifLine(out, line);
    EXPECT_EQ(out, "ENDTRNS\r\nTRNS\t999998\tINVOICE\t12/15/26\tSales\tSmith\t125.00\t1001\t"
                   "Consulting\r\n");

    out.clear();
    out.reserve(256);
    // Taken after reserve, which may itself move the buffer. The row is far shorter than 256
    // characters, so a new address would mean that AppendIifLine asked for more room or put
    // another string in place.
    const char* storage = out.data();
    line.Id = 9223372036854775807LL;
    AppendIifLine(out, line);
    EXPECT_EQ(out.data(), storage) << "a line that fits must not reallocate";
    // Row type, tab, 19 digits and tab: 4 + 1 + 19 + 1 = 25 characters.
    EXPECT_EQ(out.substr(0, 25), "TRNS\t9223372036854775807\t");
}

} // namespace
