// GLXFER.CSV, the journal-entry file of a link from an account list, row by row: the number of
// the journal entry, the date in four-digit years, the amount in the column of its side, the
// document number in front of the memo, the client as the record names it, and RFC 4180 quoting
// of whatever the values hold. Each file is held to what the online edition imports and to the
// transactions GLXFER.IIF gives for the same records.

#include "jobs/account_index.h"
#include "jobs/chart_export.h"
#include "jobs/transfer_import.h"
#include "tests/support/iif_assertions.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string AccountList = "Account #,Account,Type\r\n"
                                "1200,Accounts Receivable,Accounts receivable (A/R)\r\n"
                                "4100,\"Consulting, hourly\",Income\r\n"
                                "4200,\"Caf\xC3\xA9 \"\"Le Bon\"\"\",Income\r\n";
const std::string SameChartAsIif = ChartFile({{"1200", "Accounts Receivable"},
                                              {"4100", "Consulting, hourly"},
                                              {"4200", "Caf\xC3\xA9 \"Le Bon\""}});

// The transfer linked with the chart into the target; empty when a job failed.
std::string Linked(const std::string& chart, const std::vector<std::string>& records,
                   TOutputFormat format) {
    const char* target = format == TOutputFormat::Iif ? "GLXFER.IIF" : "GLXFER.CSV";
    TTempDir dir;
    dir.Write("CHART", chart);
    dir.Write("GLXFER.DAT",
              TransferFile(CountField(static_cast<long long>(records.size())), records));
    TChartExport chartJob(dir.File("CHART"), dir.File("GLCOAT.DAT"));
    if (chartJob.Run(nullptr) != 0) {
        return {};
    }
    TTransferImport import(dir.File("GLXFER.DAT"), dir.File(target));
    import.Format = format;
    return import.Run(nullptr) == 0 ? dir.Read(target) : std::string();
}

// A TRNS record to the receivable account and its SPL record to consulting, of these fields.
std::vector<std::string> Invoice(TTransferFields fields) {
    fields.Account = "0001200";
    TTransferFields split = fields;
    split.Account = "0004100";
    split.Credit = fields.Debit;
    split.Debit = "";
    split.LineKind = '2';
    return {TransferRecord(fields), TransferRecord(split)};
}

std::vector<std::string> Joined(std::vector<std::vector<std::string>> transactions) {
    std::vector<std::string> records;
    for (const std::vector<std::string>& transaction : transactions) {
        records.insert(records.end(), transaction.begin(), transaction.end());
    }
    return records;
}

struct TRowsCase {
    const char* Name;
    std::vector<std::string> Records;
    std::vector<std::string> Rows; // behind the header, each without its CR LF
    bool Importable = true;        // a date the check warns of is written as it stands
};

void PrintTo(const TRowsCase& c, std::ostream* out) {
    *out << c.Name;
}

const TRowsCase RowsCases[] = {
    {"InvoiceNumberBeforeTheMemo",
     Invoice({.Memo = "Consulting, December", .Invoice = "1001", .Name = "Smith & Co"}),
     {"0,12/15/2026,Accounts Receivable,125.00,,\"1001 Consulting, December\",Smith & Co",
      "0,12/15/2026,\"Consulting, hourly\",,125.00,\"1001 Consulting, December\",Smith & Co"}},
    {"PaymentNumberBeforeTheMemo",
     Invoice({.Memo = "Payment received", .Type = 'P', .Invoice = "1001", .Payment = "501"}),
     {"0,12/15/2026,Accounts Receivable,125.00,,501 Payment received,Smith",
      "0,12/15/2026,\"Consulting, hourly\",,125.00,501 Payment received,Smith"}},
    {"CreditMemoAndJournalWithoutANumber",
     Joined({Invoice({.Memo = "Courtesy", .Type = 'C', .Invoice = "1001"}),
             Invoice({.Memo = "Year end", .Type = 'J', .Invoice = "1001", .Payment = "7"})}),
     {"0,12/15/2026,Accounts Receivable,125.00,,Courtesy,Smith",
      "0,12/15/2026,\"Consulting, hourly\",,125.00,Courtesy,Smith",
      "2,12/15/2026,Accounts Receivable,125.00,,Year end,Smith",
      "2,12/15/2026,\"Consulting, hourly\",,125.00,Year end,Smith"}},
    {"NumberWithoutAMemoAndMemoWithoutANumber",
     Joined({Invoice({.Memo = "", .Invoice = "1001"}), Invoice({.Memo = "Hours", .Invoice = ""})}),
     {"0,12/15/2026,Accounts Receivable,125.00,,1001,Smith",
      "0,12/15/2026,\"Consulting, hourly\",,125.00,1001,Smith",
      "2,12/15/2026,Accounts Receivable,125.00,,Hours,Smith",
      "2,12/15/2026,\"Consulting, hourly\",,125.00,Hours,Smith"}},
    {"QuotesAndNonAsciiNames",
     {TransferRecord({.Account = "0001200",
                      .Memo = "Rush \"asap\"",
                      .Invoice = "",
                      .Name = "M\xC3\xBCller \"GmbH\""}),
      TransferRecord({.Account = "4200",
                      .Memo = "Rush \"asap\"",
                      .Debit = "",
                      .Credit = "125.00",
                      .Invoice = "",
                      .Name = "M\xC3\xBCller \"GmbH\"",
                      .LineKind = '2'})},
     {"0,12/15/2026,Accounts Receivable,125.00,,\"Rush \"\"asap\"\"\",\"M\xC3\xBCller "
      "\"\"GmbH\"\"\"",
      "0,12/15/2026,\"Caf\xC3\xA9 \"\"Le Bon\"\"\",,125.00,\"Rush \"\"asap\"\"\",\"M\xC3\xBCller "
      "\"\"GmbH\"\"\""}},
    {"NoClientStaysEmpty",
     Invoice({.Invoice = "", .Name = ""}),
     {"0,12/15/2026,Accounts Receivable,125.00,,Consulting,",
      "0,12/15/2026,\"Consulting, hourly\",,125.00,Consulting,"}},
    // Control characters are blanks, as in GLXFER.IIF: both files name the same client.
    {"ControlCharactersInTheText",
     Invoice({.Memo = "two\rlines", .Invoice = "1001", .Name = std::string("\tSmith\0\0", 8)}),
     {"0,12/15/2026,Accounts Receivable,125.00,,1001 two lines,Smith",
      "0,12/15/2026,\"Consulting, hourly\",,125.00,1001 two lines,Smith"}},
    // The side is the sign GLXFER.IIF writes: a negative debit is a credit, a negative credit a
    // debit, and a credit of 0.00 stays a credit.
    {"AmountsOnTheSideOfTheirSign",
     {TransferRecord({.Account = "0001200", .Debit = "-50.00", .Invoice = ""}),
      TransferRecord(
          {.Account = "0004100", .Debit = "", .Credit = "-50", .Invoice = "", .LineKind = '2'}),
      TransferRecord(
          {.Account = "0004100", .Debit = "", .Credit = "0.00", .Invoice = "", .LineKind = '2'})},
     {"0,12/15/2026,Accounts Receivable,,50.00,Consulting,Smith",
      "0,12/15/2026,\"Consulting, hourly\",50,,Consulting,Smith",
      "0,12/15/2026,\"Consulting, hourly\",,0.00,Consulting,Smith"}},
    {"OneEntryForATransactionOfThreeLines",
     {TransferRecord({.Account = "0001200", .Debit = "250.00", .Invoice = ""}),
      TransferRecord(
          {.Account = "0004100", .Debit = "", .Credit = "125.00", .Invoice = "", .LineKind = '2'}),
      TransferRecord(
          {.Account = "0004200", .Debit = "", .Credit = "125.00", .Invoice = "", .LineKind = '2'})},
     {"0,12/15/2026,Accounts Receivable,250.00,,Consulting,Smith",
      "0,12/15/2026,\"Consulting, hourly\",,125.00,Consulting,Smith",
      "0,12/15/2026,\"Caf\xC3\xA9 \"\"Le Bon\"\"\",,125.00,Consulting,Smith"}},
    {"YearsOfBothCenturies",
     Joined({Invoice({.Date = "01/02/70", .Invoice = ""}),
             Invoice({.Date = "12/31/69", .Invoice = ""}),
             Invoice({.Date = "02/29/00", .Invoice = ""})}),
     {"0,01/02/1970,Accounts Receivable,125.00,,Consulting,Smith",
      "0,01/02/1970,\"Consulting, hourly\",,125.00,Consulting,Smith",
      "2,12/31/2069,Accounts Receivable,125.00,,Consulting,Smith",
      "2,12/31/2069,\"Consulting, hourly\",,125.00,Consulting,Smith",
      "4,02/29/2000,Accounts Receivable,125.00,,Consulting,Smith",
      "4,02/29/2000,\"Consulting, hourly\",,125.00,Consulting,Smith"}},
    {"DateInAnotherShapeAsItStands",
     Invoice({.Date = "1/2/26", .Invoice = ""}),
     {"0,1/2/26  ,Accounts Receivable,125.00,,Consulting,Smith",
      "0,1/2/26  ,\"Consulting, hourly\",,125.00,Consulting,Smith"},
     false},
};

class JournalRows : public ::testing::TestWithParam<TRowsCase> {};

TEST_P(JournalRows, AreWhatTheOnlineEditionImports) {
    const TRowsCase& c = GetParam();
    const std::string csv = Linked(AccountList, c.Records, TOutputFormat::JournalCsv);
    std::string expected = "JournalNo,JournalDate,AccountName,Debits,Credits,Description,Name\r\n";
    for (const std::string& row : c.Rows) {
        expected += row + "\r\n";
    }
    EXPECT_EQ(csv, expected);
    if (c.Importable) {
        EXPECT_TRUE(ImportsAsWritten(csv));
        EXPECT_TRUE(SameTransactions(Linked(SameChartAsIif, c.Records, TOutputFormat::Iif), csv));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalRows, ::testing::ValuesIn(RowsCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// The reader that the tests hold GLXFER.CSV to refuses what the online edition would not take
// as written, so that a file it accepts is one worth accepting.
TEST(JournalReader, RefusesWhatWouldNotBeImportedAsWritten) {
    const std::string header =
        "JournalNo,JournalDate,AccountName,Debits,Credits,Description,Name\r\n";
    const std::string good =
        header + "0,12/15/2026,Cash,1.00,,x,\r\n0,12/15/2026,Sales,,1.00,x,\r\n";
    ASSERT_TRUE(ReadJournalEntries(good).Ok) << DescribeJournalRead(ReadJournalEntries(good));
    const struct {
        const char* What;
        std::string File;
    } cases[] = {
        {"an unbalanced entry",
         header + "0,12/15/2026,Cash,1.00,,x,\r\n0,12/15/2026,Sales,,1.01,x,\r\n"},
        {"rows of an entry apart",
         header + "0,12/15/2026,Cash,1.00,,x,\r\n1,12/15/2026,Sales,,1.00,x,\r\n0,12/15/2026,"
                  "Cash,,1.00,x,\r\n1,12/15/2026,Sales,1.00,,x,\r\n"},
        {"two dates in an entry",
         header + "0,12/15/2026,Cash,1.00,,x,\r\n0,12/16/2026,Sales,,1.00,x,\r\n"},
        {"both sides", header + "0,12/15/2026,Cash,1.00,1.00,x,\r\n"},
        {"a signed amount",
         header + "0,12/15/2026,Cash,-1.00,,x,\r\n0,12/15/2026,Sales,-1.00,,x,\r\n"},
        {"a two-digit year", header + "0,12/15/26,Cash,1.00,,x,\r\n0,12/15/26,Sales,,1.00,x,\r\n"},
        {"a bare LF", header + "0,12/15/2026,Cash,1.00,,x,\n0,12/15/2026,Sales,,1.00,x,\r\n"},
        {"a quote inside a plain value", good + "1,12/15/2026,Ca\"sh,1.00,,x,\r\n"},
        {"a comma not quoted", header + "0,12/15/2026,Cash,1.00,,x,y,\r\n"},
        {"a quote never closed", header + "0,12/15/2026,Cash,1.00,,\"x,\r\n"},
        {"another header", "JournalNo,Date,Account,Debits,Credits,Description,Name\r\n"},
        {"no line end at the end", header + "0,12/15/2026,Cash,0.00,,x,"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ReadJournalEntries(c.File).Ok) << c.What;
    }
}

} // namespace
