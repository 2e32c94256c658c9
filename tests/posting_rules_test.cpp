// A link completes only for a GLXFER.IIF that the accounting program posts as the billing
// program meant. Charts shaped like real exports (accounts without numbers, a number used
// twice, sub-accounts, named columns) and transfers made against them: each transfer that would
// post to a guessed account, or that the accounting program would read into other transactions
// or refuse, fails the link with one message, leaves GLXFER.IIF and GLXFER.DAT as they were, and
// is listed by the check with its line in the link's own words.

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string Ferrox = FERROX_CONSOLE_BINARY;

// An export with account numbers turned off for most accounts, as the accounting program
// writes it by default: the number column is there, mostly empty.
const std::string SampleCompany =
    "!ACCNT\tNAME\tREFNUM\tTIMESTAMP\tACCNTTYPE\tOBAMOUNT\tDESC\tACCNUM\tHIDDEN\r\n"
    "ACCNT\tChecking\t1\t933270541\tBANK\t0.00\t\t\tN\r\n"
    "ACCNT\tPrepaid Insurance\t2\t933270541\tOCASSET\t0.00\t\t\tN\r\n"
    "ACCNT\tAccounts Receivable\t3\t933270541\tAR\t0.00\t\t1200\tN\r\n"
    "ACCNT\tConsulting Income\t4\t933270541\tINC\t0.00\t\t4100\tN\r\n";

// An older export with sub-accounts, one number given to two of them.
const std::string OlderCompany = "!ACCNT\tNAME\tACCNTTYPE\tACCNUM\r\n"
                                 "ACCNT\tAccounts Receivable\tAR\t1200\r\n"
                                 "ACCNT\tInterest Expense\tEXP\t6300\r\n"
                                 "ACCNT\tInterest Expense:Mortgage\tEXP\t6375\r\n"
                                 "ACCNT\tTravel & Ent\tEXP\t6400\r\n"
                                 "ACCNT\tTravel & Ent:Meals\tEXP\t6375\r\n"
                                 "ACCNT\tOffice Supplies:Postage\tEXP\t6110\r\n";

// One account without a number, as a chart with numbers on but for a catch-all account holds
// it: the empty number names that account alone. One account without a name.
const std::string OneUnnumbered = "!ACCNT\tNAME\tACCNTTYPE\tACCNUM\r\n"
                                  "ACCNT\tAccounts Receivable\tAR\t1200\r\n"
                                  "ACCNT\tConsulting Income\tINC\t4100\r\n"
                                  "ACCNT\tAsk My Accountant\tEXP\t\r\n"
                                  "ACCNT\t\tINC\t4200\r\n"
                                  "ACCNT\t\"\"\tINC\t4300\r\n";

TTransferFields Trns(const std::string& account, const std::string& debit) {
    return {.Account = account, .Debit = debit};
}

TTransferFields Spl(const std::string& account, const std::string& credit) {
    return {.Account = account, .Debit = "", .Credit = credit, .LineKind = '2'};
}

struct TRuleCase {
    const char* Name;
    const std::string& Chart;
    std::vector<TTransferFields> Records;
    std::string Message; // the box: its caption, text and line ends; {dir} for the folder
    std::vector<std::string> Listed; // the check's error lines, without "PATH:"
};

void PrintTo(const TRuleCase& c, std::ostream* out) {
    *out << c.Name;
}

const std::string Invalid = "Error: Invalid account number found in file {dir}/GLXFER.DAT\n";
const std::string Broken = "Error: Import failure. Broken transaction in file {dir}/GLXFER.DAT\n";
const std::string Unbalanced =
    "Error: Import failure. Unbalanced transaction in file {dir}/GLXFER.DAT\n";
const std::string BadAmount = "Error: Import failure. Invalid amount in file {dir}/GLXFER.DAT\n";

std::vector<TRuleCase> Cases() {
    const std::string plain = " is no plain amount such as 1234.50 or -12.50.";
    const std::string cut =
        " has a blank in front of its number, so it cannot be told which account is meant.";
    const std::string nameless = " has no name in the chart of accounts {dir}/CHART.IIF, and "
                                 "QuickBooks posts to an account by its name.";
    // A transaction whose SPL record has the line kind, shown in the messages as given.
    const auto lineKind = [](const char* name, char kind, const std::string& shown) {
        const std::string told = "Record 2 has the line kind \"" + shown +
                                 "\"; only 1 (a TRNS line) and 2 (an SPL line) can be imported.";
        return TRuleCase{
            name,
            SampleCompany,
            {Trns("0001200", "125.00"),
             {.Account = "0004100", .Debit = "", .Credit = "125.00", .LineKind = kind}},
            Broken + told + "\n",
            {"3: error: " + told}};
    };
    return {
        {"AccountWithoutANumberIsAmbiguous",
         SampleCompany,
         {Trns("0001200", "125.00"), Spl("0000000", "125.00")},
         Invalid + "Account 0000000 of record 2 names 2 accounts in the chart of accounts "
                   "{dir}/CHART.IIF: Checking, Prepaid Insurance.\n",
         {"3: error: Account 0000000 of record 2 names 2 accounts in the chart of accounts "
          "{dir}/CHART.IIF: Checking, Prepaid Insurance."}},
        {"NumberOfTwoSubAccounts",
         OlderCompany,
         {Trns("0001200", "80.00"), Spl("0006110", "30.00"), Spl("0006375", "50.00")},
         Invalid + "Account 0006375 of record 3 names 2 accounts in the chart of accounts "
                   "{dir}/CHART.IIF: Interest Expense:Mortgage, Travel & Ent:Meals.\n",
         {"4: error: Account 0006375 of record 3 names 2 accounts in the chart of accounts "
          "{dir}/CHART.IIF: Interest Expense:Mortgage, Travel & Ent:Meals."}},
        // Read up to its first blank, each would be the empty number and post to the account
        // without one.
        {"NumberBehindABlank",
         OneUnnumbered,
         {Trns("   1200", "125.00"), Spl("0 4100", "100.00"), Spl(" 0004100", "25.00")},
         Invalid + "Account \"   1200\" of record 1" + cut + "\n",
         {"2: error: Account \"   1200\" of record 1" + cut,
          "3: error: Account \"0 4100\" of record 2" + cut,
          "4: error: Account \" 0004100\" of record 3" + cut}},
        {"AccountWithoutAName",
         OneUnnumbered,
         {Trns("0001200", "125.00"), Spl("0004200", "100.00"), Spl("0004300", "25.00")},
         Invalid + "Account 0004200 of record 2" + nameless + "\n",
         {"3: error: Account 0004200 of record 2" + nameless,
          "4: error: Account 0004300 of record 3" + nameless}},
        {"SplitLinesOfATrnsWithoutAmount",
         SampleCompany,
         {Trns("0001200", ""), Spl("0004100", "125.00")},
         Broken + "Record 2 has an amount, but record 1, the TRNS line of its transaction, has "
                  "none: the amount would be posted to no transaction.\n",
         {"2: error: The transaction of record 1 does not balance: its amounts sum to -125.00.",
          "3: error: Record 2 has an amount, but record 1, the TRNS line of its transaction, has "
          "none: the amount would be posted to no transaction."}},
        lineKind("OtherLineKind", ' ', " "),
        // The record's bytes in a message are shown, never sent to the terminal as they are:
        // an escape there could move the cursor over the lines above.
        lineKind("LineKindThatIsAnEscape", '\x1B', "\\x1B"),
        lineKind("LineKindThatIsANul", '\0', "\\x00"),
        {"FirstRecordAnSplLine",
         SampleCompany,
         {Spl("0004100", "125.00"), {.Account = "0001200", .LineKind = '2'}},
         Broken + "Record 1 is an SPL line (line kind 2) and belongs to no transaction: a "
                  "transfer starts with a TRNS line (line kind 1).\n",
         {"2: error: Record 1 is an SPL line (line kind 2) and belongs to no transaction: a "
          "transfer starts with a TRNS line (line kind 1)."}},
        {"OffByOneCent",
         SampleCompany,
         {Trns("0001200", "125.00"), Spl("0004100", "124.99"), Trns("0001200", "5.00"),
          Spl("0004100", "5.00")},
         Unbalanced + "The transaction of record 1 does not balance: its amounts sum to 0.01.\n",
         {"2: error: The transaction of record 1 does not balance: its amounts sum to 0.01."}},
        {"AmountsNoTwoReadersReadAlike",
         SampleCompany,
         {Trns("0001200", "1,234.50"), Spl("0004100", "50.00-"), Spl("0004100", "12.345"),
          Spl("0004100", "$125.00")},
         BadAmount + "Record 1: the debit amount \"1,234.50\"" + plain + "\n",
         {"2: error: Record 1: the debit amount \"1,234.50\"" + plain,
          "3: error: Record 2: the credit amount \"50.00-\"" + plain,
          "4: error: Record 3: the credit amount \"12.345\"" + plain,
          "5: error: Record 4: the credit amount \"$125.00\"" + plain}},
    };
}

std::string Replaced(std::string text, const std::string& dir) {
    for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
        text.replace(at, 5, dir);
    }
    return text;
}

std::string Transfer(const std::vector<TTransferFields>& fields) {
    std::vector<std::string> records;
    for (const TTransferFields& f : fields) {
        records.push_back(TransferRecord(f));
    }
    return TransferFile(CountField(static_cast<long long>(records.size())), records);
}

TProgramResult RunFerrox(std::vector<std::string> args) {
    TProgramRun run;
    run.Args = std::move(args);
    return RunProgram(run);
}

class PostingRules : public testing::TestWithParam<TRuleCase> {};

TEST_P(PostingRules, RefuseTheLinkAndAreListedByTheCheck) {
    const TRuleCase& c = GetParam();
    TTempDir dir;
    dir.Write("CHART.IIF", c.Chart);
    const std::string transfer = Transfer(c.Records);
    dir.Write("GLXFER.DAT", transfer);
    dir.Write("GLXFER.IIF", "earlier import");

    const TProgramResult check = RunFerrox({Ferrox, "--check", dir.File("CHART.IIF")});
    EXPECT_EQ(check.ExitStatus, 1);
    std::string listed;
    for (const std::string& line : c.Listed) {
        listed += dir.File("GLXFER.DAT") + ":" + Replaced(line, dir.Path()) + "\n";
    }
    EXPECT_NE(check.Out.find(listed), std::string::npos) << check.Out;

    const TProgramResult link = RunFerrox({Ferrox, dir.File("CHART.IIF")});
    EXPECT_EQ(link.ExitStatus, 1);
    EXPECT_TRUE(link.Err.ends_with(Replaced(c.Message, dir.Path()))) << link.Err;
    EXPECT_EQ(dir.Read("GLXFER.IIF"), "earlier import");
    EXPECT_EQ(dir.Read("GLXFER.DAT"), transfer);
}

INSTANTIATE_TEST_SUITE_P(RealExports, PostingRules, testing::ValuesIn(Cases()),
                         [](const auto& row) { return std::string(row.param.Name); });

const char* const IifHeader = "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
                              "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
                              "!ENDTRNS\r\n";

// A row that the link writes for a record of the fixture's fields: its keyword and id, the
// account's name and the amount.
std::string IifRow(const std::string& keywordAndId, const std::string& account,
                   const std::string& amount) {
    return keywordAndId + "\tINVOICE\t12/15/26\t" + account + "\tSmith\t" + amount +
           "\t1001\tConsulting\r\n";
}

// What the rules let through: a unique number, a sub-account, a number without its leading
// zeros in the chart, and a no-charge invoice, which posts nothing and is left out whole.
TEST(PostingRules, LetThroughWhatPostsAsMeant) {
    TTempDir dir;
    dir.Write("CHART.IIF", OlderCompany + "ACCNT\tSuspense\tEXP\t0900\r\n");
    dir.Write("GLXFER.DAT", Transfer({Trns("0001200", "80.00"),
                                      Spl("0006110", "30.00"),
                                      Spl("900", "50.00"),
                                      Trns("0001200", ""),
                                      Spl("0006110", "0.00"),
                                      Trns("0001200", "-5.5"),
                                      {.Account = "0006300", .Debit = "5.50", .LineKind = '2'}}));
    const TProgramResult check = RunFerrox({Ferrox, "--check", dir.File("CHART.IIF")});
    EXPECT_NE(check.Out.find("7 records, 3 transactions (1 without amounts, left out)"),
              std::string::npos)
        << check.Out;
    const TProgramResult link = RunFerrox({Ferrox, dir.File("CHART.IIF")});
    ASSERT_EQ(link.ExitStatus, 0) << link.Err;
    EXPECT_EQ(dir.Read("GLXFER.IIF"),
              std::string(IifHeader) + IifRow("TRNS\t0", "Accounts Receivable", "80.00") +
                  IifRow("SPL\t1", "Office Supplies:Postage", "-30.00") +
                  IifRow("SPL\t2", "Suspense", "-50.00") + "ENDTRNS\r\n" +
                  IifRow("TRNS\t5", "Accounts Receivable", "-5.5") +
                  IifRow("SPL\t6", "Interest Expense", "5.50") + "ENDTRNS\r\n");
}

// Zeros and blanks alone are the empty number, which names the one account without a number;
// a number followed by blanks is read whole. Accounts without a name that no record uses stop
// nothing.
TEST(PostingRules, TheEmptyNumberPostsToTheOneAccountWithoutANumber) {
    TTempDir dir;
    dir.Write("CHART.IIF", OneUnnumbered);
    dir.Write("GLXFER.DAT",
              Transfer({Trns("1200", "10.00"), Spl("0000000", "4.00"), Spl("", "6.00")}));
    const TProgramResult link = RunFerrox({Ferrox, dir.File("CHART.IIF")});
    ASSERT_EQ(link.ExitStatus, 0) << link.Err;
    EXPECT_EQ(dir.Read("GLXFER.IIF"),
              std::string(IifHeader) + IifRow("TRNS\t0", "Accounts Receivable", "10.00") +
                  IifRow("SPL\t1", "Ask My Accountant", "-4.00") +
                  IifRow("SPL\t2", "Ask My Accountant", "-6.00") + "ENDTRNS\r\n");
}

} // namespace
