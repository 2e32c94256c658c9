// The chart as the online edition's account list: every layout it is exported in gives the
// GLCOAT.DAT that an IIF chart of the same accounts gives, or one clear error naming the file.

#include "jobs/account_index.h"
#include "jobs/chart_export.h"
#include "jobs/job_messages.h"
#include "jobs/message_format.h"
#include "tests/support/sample_link.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using TAccounts = std::vector<std::pair<std::string, std::string>>; // number and name

// What one run of the job leaves behind, copied out so that it outlives the job and the next
// export into the same directory.
struct TExported {
    int Result = -1;
    std::string Error;
    std::string Glcoat; // without its date
    TChartKind Kind = TChartKind::Iif;
};

// Runs the job on a chart stored under the given name and reads back whatever GLCOAT.DAT then
// holds. After a failed run Glcoat therefore shows the file that was there before, which is how
// the error cases prove it untouched.
TExported Export(const TTempDir& dir, const std::string& name, const std::string& chart) {
    dir.Write(name, chart);
    TExported exported;
    {
        // The job lives in this inner block, so it is gone before GLCOAT.DAT is read. Its error
        // and kind have to be copied out while it still exists.
        TChartExport job(dir.File(name), dir.File("GLCOAT.DAT"));
        exported.Result = job.Run(nullptr);
        exported.Error = job.LastError().text;
        exported.Kind = job.Kind;
    }
    // AccountIndex is shared state that stays filled after the job has gone. Dropping it here lets
    // the second export of a test start without the accounts of the first.
    AccountIndex.reset();
    exported.Glcoat = dir.Read("GLCOAT.DAT");
    // The date takes bytes 12 to 19, behind the 12 bytes of name and blanks. Masking it keeps two
    // exports equal even when midnight falls between them. The size check keeps replace inside the
    // text, and a file that starts differently, such as the planted "earlier GLCOAT.DAT", stays as
    // it is.
    if (exported.Glcoat.starts_with("GLCOAT.DAT  ") && exported.Glcoat.size() >= 20) {
        exported.Glcoat.replace(12, 8, "MM/DD/YY");
    }
    return exported;
}

// A row is either a success or a failure: when Error is set the test returns before it looks at
// Accounts, so those rows leave Accounts empty.
struct TListCase {
    const char* Name;
    std::string List;
    TAccounts Accounts; // what an IIF chart holds for the same GLCOAT.DAT, in chart order
    // The message for the account list's path; nothing when the list is taken.
    std::function<std::string(const std::string&)> Error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const TListCase& c, std::ostream* out) {
    *out << c.Name;
}

const TAccounts SampleAccounts = {{"1000", "Checking"},
                                  {"1200", "Accounts Receivable"},
                                  {"2000", "Accounts Payable"},
                                  {"30", "Opening Balance Equity"},
                                  {"4000", "Sales"},
                                  {"4100", "Consulting Income"},
                                  {"5000", "Cost of Services"},
                                  {"6100", "Office Supplies"}};

// Gives non-empty lines without a comma or semicolon, used to push the header to a chosen place.
// TitleLines(4), two blank lines and TitleLines(5) put it on the tenth non-empty line, where it is
// still found; TitleLines(10) makes it the eleventh, which is too late.
std::string TitleLines(int count) {
    std::string lines;
    for (int n = 1; n <= count; ++n) {
        lines += "Title line " + std::to_string(n) + "\r\n";
    }
    return lines;
}

// The path is known only once the test has made its directory, so the table stores a function that
// fills it in later. The format is kept as a pointer and must outlive the table.
std::function<std::string(const std::string&)> Message(const char* format) {
    return [format](const std::string& path) { return FormatText(format, path.c_str()); };
}

// For messages that also quote the columns found. They are joined with ", " and a column without a
// name appears as "(empty)", so ",Debit,Credit" becomes "(empty), Debit, Credit".
std::function<std::string(const std::string&)> Message(const char* format, std::string columns) {
    return [format, columns](const std::string& path) {
        return FormatText(format, path.c_str(), columns.c_str());
    };
}

const TListCase ListCases[] = {
    {"CommaWithTitleLinesAndFooter", SampleAccountList, SampleAccounts, nullptr},
    {"SemicolonWithByteOrderMark",
     "\xEF\xBB\xBF"
     "Account List\r\nExample Books GmbH\r\n\r\n"
     "Account #;Account;Type;Balance\r\n1000;Checking;Bank;1.234,50\r\n"
     "4000;Sales;Income;-12,00\r\n",
     {{"1000", "Checking"}, {"4000", "Sales"}},
     nullptr},
    {"ByteOrderMarkBeforeTheHeader",
     "\xEF\xBB\xBF"
     "Account #,Account\nCash,Cash\n1000,Checking\n",
     {{"Cash", "Cash"}, {"1000", "Checking"}},
     nullptr},
    {"QuotedNamesWithCommasAndQuotes",
     "\"Account #\",\"Account\",\"Type\"\r\n\"1000\",\"Smith, Jones & Co "
     "\"\"Trust\"\"\",\"Bank\"\r\n"
     "4000,\"Sales, \"\"web\"\" shop\",Income\r\n",
     {{"1000", "Smith, Jones & Co \"Trust\""}, {"4000", "Sales, \"web\" shop"}},
     nullptr},
    {"SubAccounts",
     "Account #,Account,Type\r\n6000,Office Expenses,Expenses\r\n6100,Office Expenses:Supplies,"
     "Expenses\r\n6110,\"Office Expenses:Postage, courier\",Expenses\r\n",
     {{"6000", "Office Expenses"},
      {"6100", "Office Expenses:Supplies"},
      {"6110", "Office Expenses:Postage, courier"}},
     nullptr},
    {"EmptyNumbers",
     "Account #,Account,Type\r\n,Uncategorized Expense,Expenses\r\n1000,Checking,Bank\r\n"
     ",Ask My Accountant,Expenses\r\n",
     {{"", "Uncategorized Expense"}, {"1000", "Checking"}, {"", "Ask My Accountant"}},
     nullptr},
    {"ExtraColumnsAndLineBreaksInDescriptions",
     "Account,Type,Detail type,Description,Account number,Balance\r\n"
     "Checking,Bank,Checking,\"Main account,\r\nused daily\",1000,\"1,234.50\"\r\n"
     "Sales,Income,Sales,\"three\nlines\r\nhere\",4000,\r\n",
     {{"1000", "Checking"}, {"4000", "Sales"}},
     nullptr},
    {"FullNameBeforeAccountAndAnyCase",
     "ACCOUNT; FULL  NAME ;number\r\nSupplies;Office:Supplies;6100\r\nCash;Cash;1000\r\n",
     {{"6100", "Office:Supplies"}, {"1000", "Cash"}},
     nullptr},
    {"NameColumnAlone", "Name,Number\r\nChecking,1000\r\n", {{"1000", "Checking"}}, nullptr},
    {"BlanksAroundValues",
     "Account # , Account\r\n 1000 , Checking \r\n4000,Sales\r\n",
     {{"1000", "Checking"}, {"4000", "Sales"}},
     nullptr},
    {"LeadingZerosAndLongNumbers",
     "Account #,Account\r\n0100,Petty Cash\r\n222222222222222222222222299999,Long\r\n",
     {{"0100", "Petty Cash"}, {"2222222222222222222222222", "Long"}},
     nullptr},
    {"NonAsciiNames",
     "Account #,Account\r\n6200,B\xC3\xBCromaterial\r\n6300,\"Fr\xC3\xA4"
     "ais, Geb\xC3\xBChren\"\r\n",
     {{"6200", "B\xC3\xBCromaterial"},
      {"6300", "Fr\xC3\xA4"
               "ais, Geb\xC3\xBChren"}},
     nullptr},
    {"RowsWithoutANameAreSkipped",
     "Account #,Account,Type,Balance\r\n1000,Checking,Bank,5.00\r\n,,,5.00\r\n\r\n"
     "\"Friday, December 18, 2026 09:12 AM GMT-05:00\"\r\n4000\r\n",
     {{"1000", "Checking"}},
     nullptr},
    {"HeaderOnTheTenthNonEmptyLine",
     TitleLines(4) + "\r\n\r\n" + TitleLines(5) + "Account #,Account\r\n1000,Checking\r\n",
     {{"1000", "Checking"}},
     nullptr},
    {"HeaderBehindTheTenthNonEmptyLine",
     TitleLines(10) + "Account #,Account\r\n1000,Checking\r\n",
     {},
     Message(NoAccountsText)},
    {"NumberColumnMissing",
     "Account List\r\nExample Books LLC\r\n\r\nAccount,Type,Detail type,Description,Balance\r\n"
     "Checking,Bank,Checking,,0.00\r\n",
     {},
     Message(NoNumberColumnText, "Account, Type, Detail type, Description, Balance")},
    {"SomeOtherReport",
     "Trial Balance\r\nExample Books LLC\r\n\r\n,Debit,Credit\r\nChecking,100.00,\r\n",
     {},
     Message(NotAnAccountListText, "(empty), Debit, Credit")},
    {"HeaderWithoutRows", "Account #,Account\r\n\r\n", {}, Message(NoAccountsText)},
    {"QuoteNeverClosed",
     "Account #,Account\r\n1000,Checking\r\n4000,\"Sales\r\n5000,Cost\r\n",
     {},
     [](const std::string& path) { return FormatText(UnclosedQuoteText, path.c_str(), 3LL); }},
};

class AccountList : public ::testing::TestWithParam<TListCase> {};

// Compares two exports instead of spelling out bytes: the list and an IIF chart built from the
// same accounts must give the same file. The layout itself is checked in chart_export_test.cpp.
TEST_P(AccountList, GivesTheGlcoatOfAnIifChartWithTheSameAccounts) {
    const TListCase& c = GetParam();
    TTempDir dir;
    // Planted so that a failed export can be seen to leave the file alone and a successful one has
    // something to replace.
    dir.Write("GLCOAT.DAT", "earlier GLCOAT.DAT\r\n");
    const TExported list = Export(dir, "ACCOUNTS.CSV", c.List);
    if (c.Error) {
        EXPECT_EQ(list.Result, -1);
        EXPECT_EQ(list.Error, c.Error(dir.File("ACCOUNTS.CSV")));
        EXPECT_EQ(list.Glcoat, "earlier GLCOAT.DAT\r\n");
        return;
    }
    ASSERT_EQ(list.Result, 0) << list.Error;
    EXPECT_EQ(list.Kind, TChartKind::AccountList);
    // This overwrites the GLCOAT.DAT of the first export, whose content is already held in
    // list.Glcoat.
    const TExported iif = Export(dir, "CHART.IIF", ChartFile(c.Accounts));
    ASSERT_EQ(iif.Result, 0) << iif.Error;
    EXPECT_EQ(iif.Kind, TChartKind::Iif);
    EXPECT_EQ(list.Glcoat, iif.Glcoat);
}

// GoogleTest needs each name to be unique and made of letters, digits or underscores, so a new
// row's Name must keep to that.
INSTANTIATE_TEST_SUITE_P(Layouts, AccountList, ::testing::ValuesIn(ListCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// The kind comes from the content: an IIF chart named .CSV is an IIF chart, an account list
// named .IIF an account list.
TEST(AccountListKind, IsDecidedByTheContentNeverTheName) {
    TTempDir dir;
    EXPECT_EQ(Export(dir, "CHART.CSV", ChartFile(SampleAccounts)).Kind, TChartKind::Iif);
    // Lines of an IIF file's other sections are never taken for an account list's header.
    const TExported iif =
        Export(dir, "CHART.IIF",
               "!HDR,Name,Number\r\nHDR\tBooks, Name, Number\r\n" + ChartFile(SampleAccounts));
    // Both HDR lines carry the Name and Number columns that the NameColumnAlone case accepts as a
    // header, so a header search that ignored the IIF tags would report an account list here.
    EXPECT_EQ(iif.Kind, TChartKind::Iif);
    EXPECT_EQ(iif.Result, 0) << iif.Error;
    const TExported list = Export(dir, "CHART.IIF", SampleAccountList);
    EXPECT_EQ(list.Result, 0) << list.Error;
    EXPECT_EQ(list.Kind, TChartKind::AccountList);
}

} // namespace
