// The check before a link, through the terminal program: every problem of each kind with its
// place and values, all of them at once, the exit status, and a directory that it leaves exactly
// as it found it.

#include "tests/support/link_invariants.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs the terminal program with --check against small directories built from a table and compares
// what it prints, its exit status and the directory itself with what each row expects. Cases()
// holds the contents of the chart and transfer files, put together by Chart(), Transfer() and
// Split() so that a row differs from a clean link in just the detail it is about. The
// parameterised test writes those files into a fresh directory, takes a snapshot, runs the program
// through Check() and takes a second snapshot. Expected lines carry the placeholder {dir}, which
// Replaced() fills in once the directory exists. A separate test covers the missing chart argument
// and, where the desktop program is built, the same check through it.
const std::string Ferrox = FERROX_CONSOLE_BINARY;

std::string Chart(const std::string& rows) {
    return "!ACCNT\tNAME\tACCNUM\r\n" + rows;
}

// These are the accounts the fixture's records point to: a default record names 0004000 and
// Split() names 0001000. The zeros in front do not matter to the lookup, so 0004000 finds 4000.
const std::string TwoAccounts = Chart("ACCNT\tSales\t4000\r\nACCNT\tCash\t1000\r\n");

// Turns a record into the credit side of the invoice. Account, Debit, Credit and LineKind are
// overwritten whatever the caller passed, and only the other fields, such as Name, come through. A
// case that wants a different account or amount must therefore set it on the result, not on the
// argument.
TTransferFields Split(TTransferFields fields = {}) {
    fields.Account = "0001000";
    fields.Debit = "";
    fields.Credit = "125.00";
    fields.LineKind = '2';
    return fields;
}

// An invoice of 125.00 to Sales with its payment into Cash: balanced and clean.
std::vector<std::string> Balanced() {
    return {TransferRecord({}), TransferRecord(Split())};
}

std::string Transfer(const std::vector<std::string>& records) {
    return TransferFile(CountField(static_cast<long long>(records.size())), records);
}

// Fills in every {dir} of an expected line, since some messages name both the transfer and the
// chart. The search starts from the front again after each replacement, so dir must not contain
// {dir} itself or the loop would not end.
std::string Replaced(std::string text, const std::string& dir) {
    for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
        text.replace(at, 5, dir);
    }
    return text;
}

// The first argument is the program to run, which lets the same helper start the terminal and the
// desktop program.
TProgramResult Check(std::vector<std::string> args) {
    TProgramRun run;
    run.Args = std::move(args);
    return RunProgram(run);
}

// Splits the problem lines from the summary that ends the output. The search starts at the second
// last character to step over the closing newline: in "a\nb\n" it starts at 2, finds the newline
// at 1 and returns "a\n". With a summary alone, or no output, there is no earlier newline and the
// result is empty, which matches a row without problems.
std::string WithoutLastLine(const std::string& text) {
    const auto end = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

struct TCheckCase {
    const char* Name;
    std::string Chart;                 // empty: no chart file
    std::string Transfer;              // empty: no transfer file
    std::vector<std::string> Problems; // the lines before the summary, {dir} for the directory
    // The rows expect 0 for no problems, 1 as soon as there is an error even beside warnings, 3
    // when the header counts no records, and 4 when there are only other warnings.
    int Status;
    std::string Summary = {}; // the last line, when the case says it
};

// Cases are named by their row, in test names and in failure messages alike.
void PrintTo(const TCheckCase& c, std::ostream* out) {
    *out << c.Name;
}

std::vector<TCheckCase> Cases() {
    // The table is built before a test has its directory, so paths are written with the
    // placeholder and completed when the case runs.
    const std::string transfer = "{dir}/GLXFER.DAT";
    const std::string chart = "{dir}/CHART.IIF";
    TTransferFields unknown;
    unknown.Account = "0009999";
    TTransferFields unknownSplit = Split();
    // Written without the zeros in front, because the message must quote the number as the record
    // has it: 9998 here, 0009999 for the other unknown account.
    unknownSplit.Account = "9998";
    std::string badSignature = Transfer(Balanced());
    // Six characters replace six, so the rest of the header and the records keep their places and
    // the signature is the one thing wrong.
    badSignature.replace(0, 6, "XLXFER");
    std::vector<std::string> shortRecord = Balanced();
    // One character short makes record 2 malformed. Its credit is then not counted, which is why
    // the row also expects record 1 to be out of balance by its full 125.00.
    shortRecord[1].pop_back();
    TTransferFields underpaid = Split();
    // Debits less credits give the sum in the message: 125.00 - 100.00 = 25.00.
    underpaid.Credit = "100.00";
    TTransferFields badDate;
    // Neither 1927 nor 2027 is a leap year, so the date does not exist whichever century is meant.
    badDate.Date = "02/29/27";
    // Used against both kinds of chart: with CHART.IIF content the missing client brings a warning
    // and status 4, with an account list the same record is accepted and the status is 0.
    TTransferFields noClient;
    noClient.Name = "";
    TTransferFields noClientJournal;
    noClientJournal.Name = "";
    // The type alone separates this record from the one above, and with it the missing name brings
    // no warning.
    noClientJournal.Type = 'X';
    TTransferFields notCents;
    // A refused amount is left out of the sum instead of being rounded, so the balance message
    // says -125.00, the split's credit alone, and not -112.65 or -112.66.
    notCents.Debit = "12.345";
    TTransferFields zeros;
    // A number of zeros only is matched with both an empty number and 0000, so in its row it names
    // two accounts and is refused as ambiguous. Only the account with the empty number gets the
    // warning about having none.
    zeros.Account = "0000000";
    TTransferFields otherKind = Split();
    otherKind.LineKind = '3';
    // Mirrors Split() with the 125.00 on the debit side. The two SPL lines cancel out, so the row
    // shows the missing TRNS line without a balance error, and it is reported for record 1 only.
    TTransferFields debitSplit = Split();
    debitSplit.Debit = "125.00";
    debitSplit.Credit = "";
    TTransferFields noAmount;
    // Serves two rows. Over a split of 125.00 the transaction is out of balance and that amount
    // has nowhere to go; over a split of 0.00 it is a no-charge invoice, accepted but left out.
    noAmount.Debit = "";
    TTransferFields zeroSplit = Split();
    // A written zero counts as no amount, unlike the 125.00 of the plain Split().
    zeroSplit.Credit = "0.00";
    TTransferFields grouped;
    // Paired with the trailing minus below. Both amounts are refused and neither is summed, so no
    // balance error joins the two messages.
    grouped.Debit = "1,234.50";
    TTransferFields trailingMinus = Split();
    trailingMinus.Credit = "50.00-";
    // The account lists are CHART.IIF as well: what a chart is comes from its content.
    const std::string listOfTwo =
        "Account #,Account,Type\r\n4000,Sales,Income\r\n1000,Cash,Bank\r\n";
    // The Type column is what marks account 1200 as a receivable; its row depends on that text.
    const std::string listWithReceivable = "Account #,Account,Type\r\n4000,Sales,Income\r\n"
                                           "1200,Accounts Receivable,Accounts receivable (A/R)\r\n";
    TTransferFields receivableWithoutClient{.Account = "0001200", .Name = ""};
    // Names no client either, yet the row expects a warning for record 1 alone, because Sales is
    // an income account and not a receivable or payable one.
    TTransferFields salesWithoutClient = Split({.Name = ""});
    // Has to follow Split(), which would put the account back to 0001000.
    salesWithoutClient.Account = "0004000";
    return {
        {"clean",
         TwoAccounts,
         Transfer(Balanced()),
         {},
         0,
         "2 accounts in the chart, 2 records, 1 transaction, debits 125.00, credits 125.00; 0 "
         "errors, 0 warnings"},
        {"unknown account",
         TwoAccounts,
         Transfer({TransferRecord({}), TransferRecord(unknownSplit)}),
         {transfer + ":3: error: Account 9998 of record 2 is not in the chart of accounts " +
          chart + "."},
         1},
        {"every unknown account",
         TwoAccounts,
         Transfer({TransferRecord(unknown), TransferRecord(unknownSplit)}),
         {transfer + ":2: error: Account 0009999 of record 1 is not in the chart of accounts " +
              chart + ".",
          transfer + ":3: error: Account 9998 of record 2 is not in the chart of accounts " +
              chart + "."},
         1,
         "2 accounts in the chart, 2 records, 1 transaction, debits 125.00, credits 125.00; 2 "
         "errors, 0 warnings"},
        {"signature",
         TwoAccounts,
         badSignature,
         {transfer + ":1: error: Import failure. Signature error in file " + transfer},
         1},
        {"count",
         TwoAccounts,
         TransferFile(CountField(3), Balanced()),
         {transfer + ":1: error: The header counts 3 records, but the file holds 2."},
         1},
        {"malformed record",
         TwoAccounts,
         Transfer(shortRecord),
         {transfer + ":2: error: The transaction of record 1 does not balance: its amounts sum "
                     "to 125.00.",
          transfer + ":3: error: Import failure. Malformed record 2 in file " + transfer},
         1},
        {"nothing to import",
         TwoAccounts,
         TransferFile(CountField(0), Balanced()),
         {transfer + ":1: warning: Nothing to be imported in file " + transfer},
         3,
         "2 accounts in the chart, 0 records, 0 transactions, debits 0.00, credits 0.00; 0 "
         "errors, 1 warning"},
        {"unbalanced",
         TwoAccounts,
         Transfer({TransferRecord({}), TransferRecord(underpaid)}),
         {transfer + ":2: error: The transaction of record 1 does not balance: its amounts sum "
                     "to 25.00."},
         1,
         "2 accounts in the chart, 2 records, 1 transaction, debits 125.00, credits 100.00; 1 "
         "error, 0 warnings"},
        {"numberless accounts",
         Chart("ACCNT\tChecking\t\r\nACCNT\tPrepaid Insurance\t0000\r\nACCNT\tCash\t1000\r\n"),
         Transfer({TransferRecord(zeros), TransferRecord(Split())}),
         {"{dir}/CHART.IIF:2: warning: account \"Checking\" has no number",
          transfer +
              ":2: error: Account 0000000 of record 1 names 2 accounts in the chart of "
              "accounts " +
              chart + ": Checking, Prepaid Insurance."},
         1},
        {"line kind",
         TwoAccounts,
         Transfer({TransferRecord({}), TransferRecord(otherKind)}),
         {transfer + ":3: error: Record 2 has the line kind \"3\"; only 1 (a TRNS line) and 2 (an "
                     "SPL line) can be imported."},
         1},
        {"first record an SPL line",
         TwoAccounts,
         Transfer({TransferRecord(Split()), TransferRecord(debitSplit)}),
         {transfer + ":2: error: Record 1 is an SPL line (line kind 2) and belongs to no "
                     "transaction: a transfer starts with a TRNS line (line kind 1)."},
         1},
        {"SPL amount under a TRNS without one",
         TwoAccounts,
         Transfer({TransferRecord(noAmount), TransferRecord(Split())}),
         {transfer + ":2: error: The transaction of record 1 does not balance: its amounts sum "
                     "to -125.00.",
          transfer + ":3: error: Record 2 has an amount, but record 1, the TRNS line of its "
                     "transaction, has none: the amount would be posted to no transaction."},
         1},
        {"no-charge invoice",
         TwoAccounts,
         Transfer({TransferRecord(noAmount), TransferRecord(zeroSplit)}),
         {},
         0,
         "2 accounts in the chart, 2 records, 1 transaction (1 without amounts, left out), debits "
         "0.00, credits 0.00; 0 errors, 0 warnings"},
        {"amounts readers read apart",
         TwoAccounts,
         Transfer({TransferRecord(grouped), TransferRecord(trailingMinus)}),
         {transfer + ":2: error: Record 1: the debit amount \"1,234.50\" is no plain amount such "
                     "as 1234.50 or -12.50.",
          transfer + ":3: error: Record 2: the credit amount \"50.00-\" is no plain amount such "
                     "as 1234.50 or -12.50."},
         1},
        {"no such date",
         TwoAccounts,
         Transfer({TransferRecord(badDate), TransferRecord(Split())}),
         {transfer + ":2: warning: record 1: date \"02/29/27\" is not a real MM/DD/YY calendar "
                     "date"},
         4},
        {"invoice without a client",
         TwoAccounts,
         Transfer({TransferRecord(noClient), TransferRecord(Split())}),
         {transfer + ":2: warning: record 1: INVOICE without a client name is written as "
                     "\"Kronwell\", which QuickBooks files under Other Names"},
         4},
        {"journal without a client is fine",
         TwoAccounts,
         Transfer({TransferRecord(noClientJournal), TransferRecord(Split())}),
         {},
         0},
        {"amount in no exact cents",
         TwoAccounts,
         Transfer({TransferRecord(notCents), TransferRecord(Split())}),
         {transfer + ":2: error: Record 1: the debit amount \"12.345\" is no plain amount such as "
                     "1234.50 or -12.50.",
          transfer + ":2: error: The transaction of record 1 does not balance: its amounts sum "
                     "to -125.00."},
         1},
        {"inactive account",
         "!ACCNT\tNAME\tACCNUM\tHIDDEN\r\nACCNT\tSales\t4000\tY\r\nACCNT\tCash\t1000\tN\r\n",
         Transfer(Balanced()),
         {transfer + ":2: warning: record 1: account 0004000 is marked inactive in the chart "
                     "(line 2)"},
         4},
        // Looked up as the empty number, it would be taken for the inactive account without one.
        {"number behind a blank",
         "!ACCNT\tNAME\tACCNUM\tHIDDEN\r\nACCNT\tSales\t4000\tN\r\nACCNT\tCash\t1000\tN\r\n"
         "ACCNT\tOld Suspense\t\tY\r\n",
         Transfer({TransferRecord({.Account = "   4000"}), TransferRecord(Split())}),
         {"{dir}/CHART.IIF:4: warning: account \"Old Suspense\" has no number",
          transfer + ":2: error: Account \"   4000\" of record 1 has a blank in front of its "
                     "number, so it cannot be told which account is meant."},
         1},
        {"one number, two names",
         Chart("ACCNT\tSales\t4000\r\nACCNT\tCash\t1000\r\nACCNT\tRevenue\t4000\r\nACCNT\tCash\t"
               "1000\r\n"),
         Transfer(Balanced()),
         {"{dir}/CHART.IIF:4: warning: account 4000 is named \"Revenue\" here and \"Sales\" on "
          "line 2; a transfer record with this number is refused",
          transfer +
              ":2: error: Account 0004000 of record 1 names 2 accounts in the chart of "
              "accounts " +
              chart + ": Sales, Revenue."},
         1},
        {"named columns without ACCNUM",
         "!ACCNT\tNAME\tREFNUM\tDESC\r\nACCNT\tSales\t4000\tx\r\nACCNT\tCash\t1000\tx\r\n",
         Transfer(Balanced()),
         {"{dir}/CHART.IIF:1: warning: the header names columns but no ACCNUM column, so the "
          "third field is taken as the account number"},
         4},
        {"account without a number",
         TwoAccounts + "ACCNT\tMisc\t\r\n",
         Transfer(Balanced()),
         {"{dir}/CHART.IIF:4: warning: account \"Misc\" has no number"},
         4},
        {"no chart",
         "",
         Transfer(Balanced()),
         {"{dir}/CHART.IIF: error: Chart of accounts file {dir}/CHART.IIF not found."},
         1},
        {"no transfer",
         TwoAccounts,
         "",
         {transfer + ": error: Kronwell transfer file " + transfer + " not found."},
         1},
        {"account list",
         listOfTwo,
         Transfer(Balanced()),
         {},
         0,
         "2 accounts in the account list (a link writes GLXFER.CSV), 2 records, 1 transaction, "
         "debits 125.00, credits 125.00; 0 errors, 0 warnings"},
        {"account list: receivable line without a client",
         listWithReceivable,
         Transfer({TransferRecord(receivableWithoutClient), TransferRecord(salesWithoutClient)}),
         {transfer + ":2: warning: record 1: account 0001200 is a receivable or payable account, "
                     "and the record names no client: the online edition asks for a customer on "
                     "receivable and payable lines"},
         4},
        {"account list: invoice without a client stays without one",
         listOfTwo,
         Transfer({TransferRecord(noClient), TransferRecord(Split())}),
         {},
         0},
        {"account list: unknown account",
         listOfTwo,
         Transfer({TransferRecord({}), TransferRecord(unknownSplit)}),
         {transfer + ":3: error: Account 9998 of record 2 is not in the chart of accounts " +
          chart + "."},
         1},
        {"account list without account numbers",
         "Account List\r\nExample Books LLC\r\n\r\nAccount,Type\r\nSales,Income\r\n",
         Transfer(Balanced()),
         {chart + ": error: No account numbers in the account list " + chart +
          " Its columns are Account, Type. Turn on account numbers in QuickBooks Online "
          "(Settings, Account and settings, Advanced, Chart of accounts: Enable account numbers "
          "and Show account numbers), then export the account list again."},
         1},
        {"several at once",
         Chart("ACCNT\tSales\t4000\r\nACCNT\tCash\t1000\r\nACCNT\tRevenue\t4000\r\n"),
         Transfer({TransferRecord(badDate), TransferRecord(unknownSplit)}),
         {"{dir}/CHART.IIF:4: warning: account 4000 is named \"Revenue\" here and \"Sales\" on "
          "line 2; a transfer record with this number is refused",
          transfer + ":2: warning: record 1: date \"02/29/27\" is not a real MM/DD/YY calendar "
                     "date",
          transfer +
              ":2: error: Account 0004000 of record 1 names 2 accounts in the chart of "
              "accounts " +
              chart + ": Sales, Revenue.",
          transfer + ":3: error: Account 9998 of record 2 is not in the chart of accounts " +
              chart + "."},
         1},
    };
}

class LinkCheck : public testing::TestWithParam<TCheckCase> {};

TEST_P(LinkCheck, ListsEveryProblemAndChangesNothing) {
    const TCheckCase& c = GetParam();
    TTempDir dir;
    // An empty text means that the file is missing, not that it is there with nothing in it.
    if (!c.Chart.empty()) {
        dir.Write("CHART.IIF", c.Chart);
    }
    if (!c.Transfer.empty()) {
        dir.Write("GLXFER.DAT", c.Transfer);
    }
    // Results of an earlier link, under the names a link writes to. A check that went on to link
    // would replace them and show up in the second snapshot.
    dir.Write("GLCOAT.DAT", "earlier chart");
    dir.Write("GLXFER.IIF", "earlier import");
    // Taken after the last write of the test and before the program starts, so any difference
    // comes from the program.
    const auto before = Snapshot(dir);

    const TProgramResult result = Check({Ferrox, "--check", dir.File("CHART.IIF")});
    EXPECT_EQ(result.ExitStatus, c.Status) << result.Out;
    // Problems are the answer to a check and belong on standard output, errors included; standard
    // error stays empty even when the status is 1.
    EXPECT_EQ(result.Err, "");
    std::string problems;
    for (const std::string& line : c.Problems) {
        problems += Replaced(line, dir.Path()) + "\n";
    }
    EXPECT_EQ(WithoutLastLine(result.Out), problems);
    if (!c.Summary.empty()) {
        // The newline in front ties the summary to the start of a line; without it "12 accounts"
        // would pass for "2 accounts". A clean check prints nothing before the summary, so there
        // the whole output has to equal it.
        EXPECT_TRUE(result.Out.ends_with("\n" + c.Summary + "\n") || result.Out == c.Summary + "\n")
            << result.Out;
    }
    // Not a byte, a name or a time of change: no lock file, no history, no marking.
    EXPECT_EQ(Snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Table, LinkCheck, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCheckCase>& row) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so "one number, two names" becomes
                             // one_number__two_names. Two rows that differ only in punctuation or
                             // blanks would collide.
                             std::string name = row.param.Name;
                             for (char& ch : name) {
                                 // The cast keeps a negative char away from isalnum, whose
                                 // behaviour is undefined for it.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(LinkCheckUsage, WantsAChartAndRunsInBothPrograms) {
    // A usage error has its own status, 2, and goes to standard error, apart from the findings of
    // a check that did run.
    const TProgramResult bare = Check({Ferrox, "--check"});
    EXPECT_EQ(bare.ExitStatus, 2);
    EXPECT_EQ(bare.Err, "ferrox-console: --check needs a chart file\nTry 'ferrox-console --help' "
                        "for more information.\n");
#ifdef FERROX_DESKTOP_BINARY
    TTempDir dir;
    dir.Write("CHART.IIF", TwoAccounts);
    dir.Write("GLXFER.DAT", Transfer(Balanced()));
    // The desktop program needs --console in front of --check here, and must then print the same
    // summary as the "clean" row of the table for the same files.
    const TProgramResult desktop =
        Check({FERROX_DESKTOP_BINARY, "--console", "--check", dir.File("CHART.IIF")});
    EXPECT_EQ(desktop.ExitStatus, 0) << desktop.Err;
    EXPECT_EQ(desktop.Out, "2 accounts in the chart, 2 records, 1 transaction, debits 125.00, "
                           "credits 125.00; 0 errors, 0 warnings\n");
#endif
}

} // namespace
