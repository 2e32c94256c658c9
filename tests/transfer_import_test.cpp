/*
 * Runs the transfer import on a GLXFER.DAT in a temporary directory and compares the resulting
 * GLXFER.IIF, the transfer file afterwards, the reported error and the directory listing. Small
 * builders put together both the input records and the expected output lines, so a case states
 * little more than what differs from the defaults. The account index is global and ends with the
 * job, so it has to be filled again before each run. A successful import first puts the IIF file
 * in place and then zeroes the record count in the transfer file; several tests depend on that
 * order.
 */
#include "jobs/account_index.h"
#include "jobs/transfer_import.h"
#include "progress/meter_dialog.h"
#include "resources/program_resources.h"
#include "tests/support/iif_assertions.h"
#include "tests/support/recording_backend.h"
#include "tests/support/recording_meter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The three header lines that open an import file, with tabs between columns and CR LF at the
// ends. Counted from 0, the amount is column 6, which is the column the record tests read back.
constexpr std::string_view IifHeaders =
    "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
    "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
    "!ENDTRNS\r\n";
constexpr std::string_view EndTrns = "ENDTRNS\r\n";
// Recognisable old content of the target: a successful import must replace it, and a failed one
// must leave it untouched.
constexpr std::string_view EarlierIif = "earlier GLXFER.IIF\r\n";

// The whole GLXFER.IIF for the lines of the records.
std::string Iif(std::string_view body) {
    // Adds the last ENDTRNS line only. A body of several transactions has to carry the ENDTRNS
    // lines between them itself, and an import that writes no transaction has to be compared with
    // IifHeaders alone.
    return std::string(IifHeaders) + std::string(body) + std::string(EndTrns);
}

// The line that a record with the fixture's default fields and this amount gives.
std::string DefaultLine(std::string_view rowType, int id, std::string_view amount = "125.00") {
    // The id is the record's position in the transfer file, counted from 0. The amount is copied
    // as given, so the caller supplies the minus sign of a credit.
    return std::string(rowType) + "\t" + std::to_string(id) +
           "\tINVOICE\t12/15/26\tSales\tSmith\t" + std::string(amount) + "\t1001\tConsulting\r\n";
}

// A TRNS record of the fixture's defaults with this debit, and an SPL record crediting 125.00:
// a TRNS of 125.00 and one SPL balance, as the accounting program needs.
std::string Trns(const std::string& debit = "125.00") {
    return TransferRecord({.Debit = debit});
}
// Line kind '2' makes this an SPL line. Its credit of 125.00 appears in the import file as
// -125.00.
const std::string Spl = TransferRecord({.Debit = "", .Credit = "125.00", .LineKind = '2'});
// A transaction of one TRNS line of 0.00, which balances on its own.
const std::string ZeroTrns = TransferRecord({.Debit = "", .Credit = "0.00"});
const std::string ZeroLine = DefaultLine("TRNS", 0, "-0.00");

// A TRNS record and the SPL records that balance it.
std::vector<std::string> Transaction(int splits) {
    // Returns splits + 1 records, the TRNS first. Two splits give a TRNS of 250.00 followed by two
    // credits of 125.00, so the amounts add up to zero.
    std::vector<std::string> records{Trns(std::to_string(125 * splits) + ".00")};
    records.insert(records.end(), static_cast<std::size_t>(splits), Spl);
    return records;
}

// The last line gets a line end too; cases that need a file without one cut it off afterwards.
std::string WithLineEnds(const std::vector<std::string>& lines, std::string_view end) {
    std::string file;
    for (const std::string& line : lines) {
        file += line + std::string(end);
    }
    return file;
}

// GLXFER.DAT as a finished import leaves it: only the record count changed, to zero.
std::string Consumed(std::string dat) {
    // The count takes up the six characters at offset 20 of the header, behind the file name field
    // and the date. Because the length stays the same, a comparison with the whole file also
    // proves that nothing else moved.
    return dat.replace(20, 6, "000000");
}

// Fills in the first %s. The format must contain one, since replace throws when find comes back
// with npos.
std::string Message(std::string_view format, const std::string& path) {
    std::string text(format);
    return text.replace(text.find("%s"), 2, path);
}

// Holds a temporary directory and the global account index for each test. The helpers always work
// on GLXFER.DAT and GLXFER.IIF in that directory, and the last error is copied out of the job so
// that it can be examined after the job is gone.
class TransferImportTest : public ::testing::Test {
protected:
    void SetUp() override { FillIndex(); }
    void TearDown() override { AccountIndex.reset(); }

    // The job's destruction ends the index, so every run gets it anew, as the link run's chart
    // export would have left it.
    static void FillIndex() {
        AccountIndex = std::make_unique<TAccountIndex>();
        // A key is the account number, a tab and the name. The unusual ones serve single column
        // cases: an empty number, a number with its own leading zeros, one of 15 digits, and names
        // with a tab or a control character inside. The last literal is split because the C of
        // Charges would otherwise be read as part of the hexadecimal escape.
        for (const char* key :
             {"4000\tSales", "123\tCash", "\tUnnumbered", "123456789012345\tLong number",
              "5000\tCost\tof goods", "0100\tKept zeros",
              "6000\tFees\x1F"
              "Charges"}) {
            AccountIndex->Add(TAccountKey(key));
        }
    }

    std::string Source() const { return Dir.File("GLXFER.DAT"); }
    std::string Target() const { return Dir.File("GLXFER.IIF"); }

    // Writes the transfer file and runs the job on it. To run again on what an earlier run left
    // behind, call RunImport directly.
    int Import(const std::string& dat) {
        Dir.Write("GLXFER.DAT", dat);
        return RunImport();
    }

    int RunImport() {
        // Filled here and not just in SetUp, because a test may run several imports and the job
        // before has ended the index.
        FillIndex();
        TTransferImport job(Source(), Target());
        job.ChartPath = "/books/CHART.IIF";
        const int result = job.Run(nullptr);
        // Copied before the job goes out of scope at the return, so the tests can check it
        // afterwards.
        Error = job.LastError();
        return result;
    }

    // The state after a successful import: the exact output, which must also pass the posting
    // check, and a transfer file with nothing but its count changed. The listing proves that no
    // working file was left in the directory.
    void ExpectImported(const std::string& dat, std::string_view iif) {
        EXPECT_EQ(Dir.Read("GLXFER.IIF"), iif);
        EXPECT_TRUE(PostsAsWritten(Dir.Read("GLXFER.IIF")));
        EXPECT_EQ(Dir.Read("GLXFER.DAT"), Consumed(dat));
        EXPECT_EQ(Dir.Listing(), "GLXFER.DAT GLXFER.IIF");
    }

    TTempDir Dir;
    JobError Error;
};

TEST_F(TransferImportTest, FiveRecordsGiveTwoTransactions) {
    Dir.Write("GLXFER.IIF", EarlierIif);
    // Five records in two transactions, of 250.00 against two credits and of 125.00 against one.
    // The numbering runs on across the transactions, so the second TRNS has id 3, and an ENDTRNS
    // line stands between the two.
    const std::string dat = TransferFile("000005", {Trns("250.00"), Spl, Spl, Trns(), Spl});
    ASSERT_EQ(Import(dat), 0) << Error.text;
    ExpectImported(dat, Iif(DefaultLine("TRNS", 0, "250.00") + DefaultLine("SPL", 1, "-125.00") +
                            DefaultLine("SPL", 2, "-125.00") + std::string(EndTrns) +
                            DefaultLine("TRNS", 3) + DefaultLine("SPL", 4, "-125.00")));
}

// The column of a GLXFER.IIF line, counted from 0.
std::string Column(const std::string& line, int column) {
    // Steps over one tab per column, so the line needs at least that many tabs. For the last
    // column find gives npos and substr takes the rest of the line, line end included.
    std::size_t from = 0;
    for (int c = 0; c < column; ++c) {
        from = line.find('\t', from) + 1;
    }
    return line.substr(from, line.find('\t', from) - from);
}

// The fields that differ from the fixture's defaults and the complete TRNS line that must come of
// them.
struct TColumnCase {
    const char* Name;
    TTransferFields Fields;
    std::string_view Line;
};

TEST_F(TransferImportTest, RecordColumns) {
    // A debit other than zero is the amount as it stands; otherwise the credit is taken with its
    // sign turned, so 50.00 gives -50.00 and -50.00 gives 50.00. Leading zeros are ignored both in
    // the record and in the chart: 000123 finds 123, and 0100 finds 0100. The type also decides
    // the document number: the invoice number for I, CREDIT for C, the payment number for P and
    // TOTAL for others, the lower-case i among them.
    const TColumnCase cases[] = {
        {"invoice", {}, "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t125.00\t1001\tConsulting\r\n"},
        {"zero debit takes the credit",
         {.Debit = "0.00", .Credit = "50.00"},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t-50.00\t1001\tConsulting\r\n"},
        {"blank debit takes the credit",
         {.Debit = "", .Credit = "50.00"},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t-50.00\t1001\tConsulting\r\n"},
        {"negative credit loses its sign",
         {.Debit = "", .Credit = "-50.00"},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t50.00\t1001\tConsulting\r\n"},
        {"negative debit stays",
         {.Debit = "-12.50", .Credit = "50.00"},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t-12.50\t1001\tConsulting\r\n"},
        {"leading zeros skipped on both sides",
         {.Account = "0100"},
         "TRNS\t0\tINVOICE\t12/15/26\tKept zeros\tSmith\t125.00\t1001\tConsulting\r\n"},
        {"leading zeros skipped",
         {.Account = "000123"},
         "TRNS\t0\tINVOICE\t12/15/26\tCash\tSmith\t125.00\t1001\tConsulting\r\n"},
        {"only zeros is the empty number",
         {.Account = "0000000"},
         "TRNS\t0\tINVOICE\t12/15/26\tUnnumbered\tSmith\t125.00\t1001\tConsulting\r\n"},
        {"full account field",
         {.Account = "123456789012345", .Memo = "Memo right behind"},
         "TRNS\t0\tINVOICE\t12/15/26\tLong number\tSmith\t125.00\t1001\tMemo right behind\r\n"},
        {"number ends at the first blank",
         {.Account = "0004000 77"},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t125.00\t1001\tConsulting\r\n"},
        {"blank name",
         {.Name = ""},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tKronwell\t125.00\t1001\tConsulting\r\n"},
        {"inner blanks stay",
         {.Memo = "  Time  and fee", .Name = " Smith  Co"},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith  Co\t125.00\t1001\tTime  and fee\r\n"},
        {"credit memo",
         {.Type = 'C', .Payment = "77"},
         "TRNS\t0\tCREDIT MEMO\t12/15/26\tSales\tSmith\t125.00\tCREDIT\tConsulting\r\n"},
        {"payment",
         {.Type = 'P', .Payment = "  77"},
         "TRNS\t0\tPAYMENT\t12/15/26\tSales\tSmith\t125.00\t77\tConsulting\r\n"},
        {"other type",
         {.Type = 'X'},
         "TRNS\t0\tGENERAL JOURNAL\t12/15/26\tSales\tSmith\t125.00\tTOTAL\tConsulting\r\n"},
        {"lower-case type",
         {.Type = 'i'},
         "TRNS\t0\tGENERAL JOURNAL\t12/15/26\tSales\tSmith\t125.00\tTOTAL\tConsulting\r\n"},
        {"tab and CR inside fields",
         {.Memo = "Time\tand\rfee", .Name = "Smith\tCo"},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith Co\t125.00\t1001\tTime and fee\r\n"},
        // A reader may end the line at a NUL, and a name of a tab alone is no name.
        {"control characters around and inside fields are blanks",
         {.Memo = std::string("Time\0fee\0\0", 10), .Invoice = "\t1001", .Name = "\t"},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tKronwell\t125.00\t1001\tTime fee\r\n"},
        {"a name padded with NULs",
         {.Name = std::string("Smith\0\0\0\0\0\0\0\0\0\0", 15)},
         "TRNS\t0\tINVOICE\t12/15/26\tSales\tSmith\t125.00\t1001\tConsulting\r\n"},
        {"tab inside the account name",
         {.Account = "5000"},
         "TRNS\t0\tINVOICE\t12/15/26\tCost of goods\tSmith\t125.00\t1001\tConsulting\r\n"},
        // The account is named as the chart names it; only what would break the line changes.
        {"other control character inside the account name",
         {.Account = "6000"},
         "TRNS\t0\tINVOICE\t12/15/26\tFees\x1F"
         "Charges\tSmith\t125.00\t1001\tConsulting\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each record opens a transaction that an SPL record of the opposite amount balances.
        const std::string amount = c.Line.substr(0, c.Line.size() - 2).empty()
                                       ? std::string()
                                       : Column(std::string(c.Line), 6);
        const bool negative = !amount.empty() && amount.front() == '-';
        // The balancing record goes to the other side. A TRNS of 125.00 gets a credit of 125.00,
        // written as -125.00; a TRNS of -50.00 gets a debit of 50.00, written without a sign.
        TTransferFields balance{.Debit = negative ? amount.substr(1) : "",
                                .Credit = negative ? "" : amount,
                                .LineKind = '2'};
        const std::string dat =
            TransferFile("000002", {TransferRecord(c.Fields), TransferRecord(balance)});
        ASSERT_EQ(Import(dat), 0) << Error.text;
        ExpectImported(dat, Iif(std::string(c.Line) +
                                DefaultLine("SPL", 1, negative ? amount.substr(1) : "-" + amount)));
    }
}

// The records of one transfer file and the lines expected between the headers and the final
// ENDTRNS.
struct TTransactionCase {
    const char* Name;
    std::vector<std::string> Records;
    std::string Body;
};

TEST_F(TransferImportTest, EveryLaterTrnsLineClosesTheTransactionBefore) {
    const std::string noAmount = TransferRecord({.Debit = ""});
    const std::string zeroSplit = TransferRecord({.Debit = "", .Credit = "0.00", .LineKind = '2'});
    const std::string trns = DefaultLine("TRNS", 0) + DefaultLine("SPL", 1, "-125.00");
    // Records left out still use up their numbers. In the third case records 2 and 3 are dropped
    // and the next TRNS is numbered 4, so an id keeps pointing to the record's place in the
    // transfer file.
    const TTransactionCase cases[] = {
        {"TRNS after TRNS",
         {Trns(), Spl, Trns(), Spl},
         trns + std::string(EndTrns) + DefaultLine("TRNS", 2) + DefaultLine("SPL", 3, "-125.00")},
        {"a zero SPL line of a TRNS with an amount stays",
         {Trns(), zeroSplit, Spl},
         DefaultLine("TRNS", 0) + DefaultLine("SPL", 1, "-0.00") +
             DefaultLine("SPL", 2, "-125.00")},
        // A no-charge invoice posts nothing: none of its lines is written, not even ENDTRNS.
        {"a transaction without amounts is left out",
         {Trns(), Spl, noAmount, zeroSplit, Trns(), Spl},
         trns + std::string(EndTrns) + DefaultLine("TRNS", 4) + DefaultLine("SPL", 5, "-125.00")},
        {"a first transaction without amounts is left out",
         {noAmount, zeroSplit, Trns(), Spl},
         DefaultLine("TRNS", 2) + DefaultLine("SPL", 3, "-125.00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string dat =
            TransferFile(CountField(static_cast<long long>(c.Records.size())), c.Records);
        ASSERT_EQ(Import(dat), 0) << Error.text;
        ExpectImported(dat, Iif(c.Body));
    }
    // With no transaction left to write the import still succeeds: the output is the bare headers,
    // without ENDTRNS, and the transfer file is marked like any other.
    const std::string nothing = TransferFile("000002", {noAmount, zeroSplit});
    ASSERT_EQ(Import(nothing), 0) << Error.text;
    ExpectImported(nothing, IifHeaders);
}

struct TLayoutCase {
    const char* Name;
    std::string Dat;
};

TEST_F(TransferImportTest, LineEndsAndTheEndOfTheText) {
    // Three records in two transactions, the last of them a lone TRNS. Its record closes the file,
    // so damage at the end of the text would show in the output.
    const std::vector<std::string> lines = {TransferHeader("000003"), Trns(), Spl, ZeroTrns};
    const std::string crlf = WithLineEnds(lines, "\r\n");
    // Ctrl-Z (0x1A) ends the text wherever it stands, so the line behind it in one case is neither
    // counted nor reported as malformed. Empty lines after the last record do not count as
    // records. Cutting two characters from the CR LF text removes just its final line end.
    const TLayoutCase cases[] = {
        {"CR LF", crlf},
        {"LF only", WithLineEnds(lines, "\n")},
        {"last record without line end", crlf.substr(0, crlf.size() - 2)},
        {"Ctrl-Z after the last record", crlf + "\x1A"},
        {"Ctrl-Z right behind the last record", crlf.substr(0, crlf.size() - 2) + "\x1A"},
        {"Ctrl-Z ends the text", crlf + "\x1Anot a record\r\n"},
        {"trailing empty lines", crlf + "\r\n\n\r\n"},
        {"trailing empty lines and Ctrl-Z", crlf + "\r\n\r\n\x1A"},
    };
    // The same output is expected from all the layouts. The credit of 0.00 comes out as -0.00,
    // because a credit has its sign turned even when it is zero. ExpectImported also checks that
    // the line ends, the Ctrl-Z and whatever follows it remain in the transfer file.
    const std::string iif = Iif(DefaultLine("TRNS", 0) + DefaultLine("SPL", 1, "-125.00") +
                                std::string(EndTrns) + DefaultLine("TRNS", 2, "-0.00"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Import(c.Dat), 0) << Error.text;
        ExpectImported(c.Dat, iif);
    }
}

TEST_F(TransferImportTest, OnlyTheRecordCountIsZeroedAndTheNextRunFindsNothing) {
    // Four spellings of 3 that fill the six characters: with leading zeros, with blanks before or
    // after, and with a plus sign. Each is overwritten with six zeros, whatever it looked like.
    for (const char* count : {"000003", "     3", "3     ", "+00003"}) {
        SCOPED_TRACE(count);
        const std::string dat = TransferFile(count, Transaction(2));
        ASSERT_EQ(Import(dat), 0) << Error.text;
        const std::string iif = Dir.Read("GLXFER.IIF");
        EXPECT_EQ(Dir.Read("GLXFER.DAT"), Consumed(dat));

        // The zeroed count is what keeps the same transactions from being imported twice. The
        // second run returns -1, but with code 2 and an empty caption, which sets it apart from
        // the real failures, and it leaves the earlier output alone.
        EXPECT_EQ(RunImport(), -1);
        EXPECT_EQ(Error.code, 2);
        EXPECT_EQ(Error.caption, "");
        EXPECT_EQ(Error.text, Message("Nothing to be imported in file %s\n", Source()));
        EXPECT_EQ(Dir.Read("GLXFER.IIF"), iif);
        EXPECT_EQ(Dir.Read("GLXFER.DAT"), Consumed(dat));
    }
}

// One transfer file that must not be imported, with the error expected for it. In these cases code
// 0 goes with the caption "Error" and code 2 with an empty caption.
struct TFailureCase {
    const char* Name;
    std::optional<std::string> Dat; // none: there is no GLXFER.DAT
    std::int16_t Code;
    const char* Caption;
    std::string Text; // %s is the source path
};

// Overwrites the start of the header with text of the same length, so the signature is wrong while
// the other fields keep their offsets.
std::string WithSignature(std::string dat, std::string_view signature) {
    return dat.replace(0, signature.size(), signature);
}

// Changes one byte and keeps the length. The offset must lie inside the record.
std::string WithByte(std::string record, std::size_t offset, char byte) {
    record[offset] = byte;
    return record;
}

TEST_F(TransferImportTest, FailuresLeaveBothFilesAsTheyWere) {
    // A record that is a complete transaction by itself, so each case fails for the fault put into
    // it and not for a missing balance.
    const std::string r = ZeroTrns;
    const std::string three = TransferFile("000003", {r, r, r});
    const std::string signature = "Import failure. Signature error in file %s\n";
    const std::string mismatch = "Import failure. Record count mismatch in file %s\n";
    // The two mismatch texts differ on purpose: with too few records the number found is known,
    // whereas with too many the message just says that the file holds more.
    const auto fewer = [&](int counted, int held) {
        return mismatch + "The header counts " + std::to_string(counted) +
               " records, but the file holds " + std::to_string(held) + ".\n";
    };
    const auto more = [&](int counted) {
        return mismatch + "The header counts " + std::to_string(counted) +
               " records, but the file holds more.\n";
    };
    const std::string header = TransferHeader("000001");
    // Pairs of faults fix the order of the checks: the signature comes before the zero count, the
    // zero count before the origin mark, and the origin mark before a negative count. Headers and
    // records have 126 characters, so cutting to 125 or adding a blank breaks them. A line beyond
    // the counted records is reported as a mismatch even if it is malformed, as the case with "x"
    // shows. An empty line between records is malformed, while trailing ones are not counted.
    const TFailureCase cases[] = {
        {"no transfer file", std::nullopt, 0, "Error", "Kronwell transfer file %s not found."},
        {"empty file", "", 0, "Error", signature},
        {"header cut short", "GLXFER.DAT  12/15/26000001K-W\r\n", 0, "Error", signature},
        {"header one short", header.substr(0, 125) + "\r\n" + r + "\r\n", 0, "Error", signature},
        {"header one long", header + " \r\n" + r + "\r\n", 0, "Error", signature},
        {"wrong signature", WithSignature(three, "GLXFER.DAX"), 0, "Error", signature},
        {"signature before a zero count", WithSignature(TransferFile("000000", {r}), "glxfer.dat"),
         0, "Error", signature},
        {"zero count", TransferFile("000000", {r}), 2, "", "Nothing to be imported in file %s\n"},
        {"blank count", TransferFile("      ", {r}), 2, "", "Nothing to be imported in file %s\n"},
        {"zero count before the origin mark", TransferHeader("000000", "ABC") + "\r\n" + r + "\r\n",
         2, "", "Nothing to be imported in file %s\n"},
        {"wrong origin mark", TransferHeader("000001", "K-X") + "\r\n" + r + "\r\n", 0, "Error",
         signature},
        {"lower-case origin mark", TransferHeader("000001", "k-w") + "\r\n" + r + "\r\n", 0,
         "Error", signature},
        {"negative count", TransferFile("-00001", {r}), 0, "Error",
         "Import failure. Invalid record count in file %s\n"},
        {"origin mark before a negative count",
         TransferHeader("-00001", "ABC") + "\r\n" + r + "\r\n", 0, "Error", signature},
        {"header only", TransferFile("000001", {}), 0, "Error", fewer(1, 0)},
        {"fewer records", TransferFile("000003", {r, r}), 0, "Error", fewer(3, 2)},
        {"fewer records and empty lines", TransferFile("000003", {r, r}) + "\r\n\r\n", 0, "Error",
         fewer(3, 2)},
        {"more records", TransferFile("000002", {r, r, r}), 0, "Error", more(2)},
        {"more records after empty lines", TransferFile("000002", {r, r}) + "\r\n" + r + "\r\n", 0,
         "Error", more(2)},
        {"more records behind a short line", TransferFile("000001", {r, "x"}), 0, "Error", more(1)},
        {"empty line between records", TransferFile("000002", {r, "", r}), 0, "Error",
         "Import failure. Malformed record 2 in file %s\n"},
        {"record one short", TransferFile("000002", {r, r.substr(0, 125)}), 0, "Error",
         "Import failure. Malformed record 2 in file %s\n"},
        {"record one long", TransferFile("000002", {r + " ", r}), 0, "Error",
         "Import failure. Malformed record 1 in file %s\n"},
        {"short last record without line end", TransferHeader("000001") + "\r\n" + r.substr(0, 90),
         0, "Error", "Import failure. Malformed record 1 in file %s\n"},
        {"line feed inside a record", TransferFile("000002", {r, WithByte(r, 30, '\n')}), 0,
         "Error", "Import failure. Malformed record 2 in file %s\n"},
        {"account not in the chart",
         TransferFile("000002", {r, TransferRecord({.Account = "0009999"})}), 0, "Error",
         "Invalid account number found in file %s\nAccount 0009999 of record 2 is not in the "
         "chart of accounts /books/CHART.IIF.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dir.Write("GLXFER.IIF", EarlierIif);
        // Clears away the transfer file of the previous case, so that the case without one really
        // starts without it. The result is ignored because there may be nothing to remove.
        std::remove(Source().c_str());
        if (c.Dat) {
            Dir.Write("GLXFER.DAT", *c.Dat);
        }
        EXPECT_EQ(RunImport(), -1);
        EXPECT_EQ(Error.code, c.Code);
        EXPECT_EQ(Error.caption, c.Caption);
        EXPECT_EQ(Error.text, Message(c.Text, Source()));
        // The earlier import file must survive even when the fault is in a late record, so no
        // partial output may reach the target. The listing below also rules out a working file
        // left behind.
        EXPECT_EQ(Dir.Read("GLXFER.IIF"), EarlierIif);
        if (c.Dat) {
            EXPECT_EQ(Dir.Read("GLXFER.DAT"), *c.Dat);
            EXPECT_EQ(Dir.Listing(), "GLXFER.DAT GLXFER.IIF");
        } else {
            EXPECT_EQ(Dir.Listing(), "GLXFER.IIF");
        }
    }
}

TEST_F(TransferImportTest, TargetThatCannotBeMade) {
    const std::string dat = TransferFile("000001", {Trns()});
    // A directory under the target's name keeps the output file from being put there, whatever the
    // permissions of the user running the test.
    ASSERT_TRUE(std::filesystem::create_directory(Target()));
    EXPECT_EQ(Import(dat), -1);
    EXPECT_EQ(Error.code, 0);
    EXPECT_EQ(Error.caption, "Error");
    EXPECT_EQ(Error.text, Message("Failure on open transfer file %s\n", Target()));
    // The transfer file keeps its count when the output fails, so its transactions can still be
    // imported later. The message names the target here, not the source.
    EXPECT_EQ(Dir.Read("GLXFER.DAT"), dat);
    EXPECT_EQ(Dir.Listing(), "GLXFER.DAT GLXFER.IIF");
}

TEST_F(TransferImportTest, NoIndexMeansNoAccount) {
    const std::string dat = TransferFile("000001", {Trns()});
    Dir.Write("GLXFER.DAT", dat);
    // The job is run directly, because RunImport would fill the index again. A missing index is
    // then reported like an unknown account in the first record. No chart path was set on this
    // job, so the message has nothing between "accounts" and the full stop.
    AccountIndex.reset();
    TTransferImport job(Source(), Target());
    EXPECT_EQ(job.Run(nullptr), -1);
    EXPECT_EQ(job.LastError().text,
              Message("Invalid account number found in file %s\nAccount 0004000 of "
                      "record 1 is not in the chart of accounts .\n",
                      Source()));
    EXPECT_FALSE(Dir.Exists("GLXFER.IIF"));
    EXPECT_EQ(Dir.Listing(), "GLXFER.DAT");
}

TEST_F(TransferImportTest, DestructionEndsTheIndex) {
    { TTransferImport job(Source(), Target()); }
    EXPECT_EQ(AccountIndex, nullptr);
}

TEST_F(TransferImportTest, ProgressShowsThePercentageOfRecordsConverted) {
    // The backend stands before the meter and the job, so it is there before any window is opened
    // and outlives them both.
    TRecordingBackend ui;
    RegisterProgramResources();
    TRecordingMeter meter;
    Dir.Write("GLXFER.DAT", TransferFile("000003", Transaction(2)));
    FillIndex();
    TTransferImport job(Source(), Target());
    ASSERT_EQ(job.Run(&meter), 0) << job.LastError().text;

    EXPECT_EQ(meter.Mode, PercentMode);
    EXPECT_EQ(meter.Total, 3);
    // One position for the start and one after each of the three records. The total is the number
    // of records in the header, so position 3 of 3 is the 100% shown in the window below.
    EXPECT_THAT(meter.Positions, ::testing::ElementsAre(0, 1, 2, 3));
    const std::vector<TWindowSnapshot> windows = VisibleWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].Caption, "Import ORB Data");
    EXPECT_EQ(windows[0].ControlText(StatusControlId), "Reading GLXFER.DAT completed!");
    EXPECT_EQ(windows[0].ControlText(CounterControlId), "Converting item 100% complete");
}

// What the billing program may do to GLXFER.DAT between its conversion and its marking, done
// once GLXFER.IIF is in place; whether the change went through.
struct TMarkCase {
    const char* Name;
    // Returns whether the transfer file now reads as the changed text, which tells a change that
    // was refused from one that took effect.
    std::function<bool(const TTempDir&)> Change;
    std::string DatAfter; // as the change leaves it
};

// Where the system lets another program write the held transfer file (Linux), a change is
// found and the file is not marked; where the file is held sharing no writing (Windows), the
// change is refused and the link completes.
TEST_F(TransferImportTest, ATransferChangedBeforeItsMarkingIsNotMarked) {
    // The replacement file differs in size, while the rewritten one differs from the original in a
    // single digit of its count. A comparison of sizes alone would therefore miss the second
    // change.
    const std::string dat = TransferFile("000002", Transaction(1));
    const std::string newer = TransferFile("000003", Transaction(2));
    const std::string rewritten = TransferFile("000004", Transaction(1));
    const TMarkCase cases[] = {
        {"a new transfer file took its place",
         [&](const TTempDir& dir) {
             dir.Write("GLXFER.NEW", newer);
             // std::rename does not replace a file on Windows; this one does everywhere.
             std::error_code failed;
             // The overload with an error code keeps a refused rename from throwing out of the
             // job. The remove after it clears the new file away if the rename failed and finds
             // nothing otherwise, so the directory listing is the same in both outcomes.
             std::filesystem::rename(dir.File("GLXFER.NEW"), dir.File("GLXFER.DAT"), failed);
             std::filesystem::remove(dir.File("GLXFER.NEW"), failed);
             return dir.Read("GLXFER.DAT") == newer;
         },
         newer},
        {"rewritten in place with the same size",
         [&](const TTempDir& dir) {
             dir.Write("GLXFER.DAT", rewritten);
             return dir.Read("GLXFER.DAT") == rewritten;
         },
         rewritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dir.Write("GLXFER.IIF", EarlierIif);
        Dir.Write("GLXFER.DAT", dat);
        FillIndex();
        TTransferImport job(Source(), Target());
        bool changed = false;
        // The job calls this after the import file is in place and before it marks the transfer
        // file. The callback holds references to changed and c, which both outlive the run.
        job.Committed = [&] { changed = c.Change(Dir); };
        const int result = job.Run(nullptr);
        // The import file holds the transactions that were read before the change, whether or not
        // the marking succeeds.
        EXPECT_EQ(Dir.Read("GLXFER.IIF"),
                  Iif(DefaultLine("TRNS", 0) + DefaultLine("SPL", 1, "-125.00")));
        EXPECT_EQ(Dir.Listing(), "GLXFER.DAT GLXFER.IIF");
#ifdef _WIN32
        EXPECT_FALSE(changed);
        EXPECT_EQ(result, 0) << job.LastError().text;
        EXPECT_EQ(Dir.Read("GLXFER.DAT"), Consumed(dat));
#else
        ASSERT_TRUE(changed);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(job.LastError().code, 0);
        EXPECT_EQ(job.LastError().caption, "Error");
        EXPECT_EQ(job.LastError().text,
                  Source() +
                      " was changed while it was being imported, so it was not marked as "
                      "imported. " +
                      Target() + " holds the transactions as they were before the change.\n");
        EXPECT_EQ(Dir.Read("GLXFER.DAT"), c.DatAfter);
#endif
    }
}

TEST_F(TransferImportTest, SixDigitCountsAreAccepted) {
    // The largest six-digit number and the first one past the signed 16-bit range are among these.
    // The leading zero of 032768 must not make it octal; stoll reads it as decimal as well.
    for (const char* count : {"999999", "032768", "100000"}) {
        SCOPED_TRACE(count);
        // The file holds a single record whatever the header counts, which is enough because the
        // records are not read here. OpenSource has to come first, since CheckHeader reads from
        // the file it opens.
        Dir.Write("GLXFER.DAT", TransferFile(count, {ZeroTrns}));
        TTransferImport job(Source(), Target());
        ASSERT_EQ(job.OpenSource("r"), 0);
        EXPECT_EQ(job.CheckHeader(), 0) << job.LastError().text;
        EXPECT_EQ(job.ItemCount, std::stoll(count));
    }
}

// Record numbers beyond the 16-bit range keep counting.
TEST_F(TransferImportTest, MoreRecordsThanASixteenBitCountHolds) {
    // One TRNS and 32768 splits of 125.00 make 4096000.00. The ids run from 0 to 32768, so the
    // last one is just past 32767, the largest signed 16-bit number.
    constexpr int count = 32769;
    std::string dat = TransferHeader("032769") + "\r\n" + Trns("4096000.00") + "\r\n";
    std::string body = DefaultLine("TRNS", 0, "4096000.00");
    // Starts at 1 because the TRNS line is record 0. The input and the expected output grow
    // together, one SPL line each per step.
    for (int i = 1; i < count; ++i) {
        dat += Spl + "\r\n";
        body += DefaultLine("SPL", i, "-125.00");
    }
    ASSERT_EQ(Import(dat), 0) << Error.text;
    ExpectImported(dat, Iif(body));
}

} // namespace
