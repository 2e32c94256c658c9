// The terminal program run as a user runs it: a child process on real files.

#include "tests/support/iif_assertions.h"
#include "tests/support/run_program.h"
#include "tests/support/sample_link.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_programs.h"
#include "tests/support/transfer_fixture.h"
#include "tests/support/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string Examples = std::string(FERROX_SOURCE_DIR) + "/examples/";

// Runs one program to its end. The base supplies settings such as the working directory or the
// file-size limit; its own Args are replaced by the program's command, which comes first, and the
// arguments given here.
TProgramResult Link(const std::vector<std::string>& args, const TProgramRun& base = {},
                    const TTerminalProgram& program = ConsoleProgram) {
    TProgramRun run = base;
    run.Args = program.Command;
    run.Args.insert(run.Args.end(), args.begin(), args.end());
    return RunProgram(run);
}

// The notice that starts the output of a job. Jobs that fail or find nothing to import print it
// too, so for those it is the whole of the standard output.
std::string AboutText() {
    return "About: ORB - QuickBooks Link\n\nCopyright (C) 2026 the FERROX developers.\n";
}

class ConsoleRun : public testing::Test {
protected:
    // Called by the framework before each test, and by hand where a test runs more than one
    // program. It writes the two input files anew and leaves what an earlier run produced in
    // place.
    void SetUp() override {
        Dir.Write("CHART.IIF", ReadWholeFile(Examples + "CHART.IIF"));
        Transfer = Dir.Write("GLXFER.DAT", ReadWholeFile(Examples + "GLXFER.DAT"));
        // Keeps the transfer as it was before a run, for comparing it afterwards either unchanged
        // or marked as consumed.
        Waiting = Dir.Read("GLXFER.DAT");
    }
    std::string Consumed() const { return ConsumedTransfer(Waiting); }

    TTempDir Dir;
    std::string Transfer;
    std::string Waiting;
};

} // namespace

// The desktop program's --console run is the terminal program's, byte for byte.
TEST_F(ConsoleRun, LinksTheSampleAndMarksTheTransferConsumed) {
    // The second program finds the output files of the first still in the folder, so its run also
    // shows that they are replaced and that the listing does not grow.
    for (const TTerminalProgram& program : TerminalPrograms()) {
        SCOPED_TRACE(program.Name);
        SetUp(); // the transfer waits again for each program
        const auto result = Link({Dir.File("CHART.IIF")}, {}, program);
        EXPECT_EQ(result.ExitStatus, 0) << result.Err;
        EXPECT_EQ(result.Out,
                  AboutText() +
                      "Important Notice: ORB Link complete.\nPlease switch to QuickBooks.\n"
                      "Use IMPORT to retrieve the data in " +
                      Dir.File("GLXFER.IIF") + ".\n");
        EXPECT_EQ(result.Err, "");

        ExpectSampleLinked(Dir, Waiting);
        EXPECT_EQ(Dir.Listing(),
                  ListingAfterRun("CHART.IIF GLCOAT.DAT GLXFER.DAT GLXFER.IIF ferrox-history"));
    }
}

// With the online edition's account list as the chart, the same transfer becomes GLXFER.CSV,
// which the history keeps and the log names.
TEST_F(ConsoleRun, LinksTheSampleFromAnAccountListIntoAJournalEntryFile) {
    // The fixture's CHART.IIF stays in the folder without being used, which is why the listing
    // below names it as well.
    Dir.Write("ACCOUNTS.CSV", SampleAccountList);
    const auto result = Link({Dir.File("ACCOUNTS.CSV")});
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(result.Out, AboutText() +
                              "Important Notice: ORB Link complete.\nPlease switch to QuickBooks "
                              "Online.\nImport " +
                              Dir.File("GLXFER.CSV") + " there as journal entries.\n");
    EXPECT_EQ(result.Err, "");

    const std::string chart = Dir.Read("GLCOAT.DAT");
    // The header line takes 64 bytes, of which the first 20 are not compared; the next 44 are, and
    // the account lines follow from byte 64. Limiting the start to the file's size matters when
    // the file is missing or short: substr throws for a start beyond the end, while an empty
    // string just fails the comparison.
    EXPECT_EQ(chart.substr(std::min<std::size_t>(chart.size(), 20), 44), SampleChartHeaderTail);
    EXPECT_EQ(chart.substr(std::min<std::size_t>(chart.size(), 64)), SampleChartLines());
    EXPECT_EQ(Dir.Read("GLXFER.CSV"), SampleJournalCsv);
    // The journal file must carry the same transactions as the IIF form of the sample, so both
    // outputs are held to one meaning and not just to their own expected bytes.
    EXPECT_TRUE(SameTransactions(SampleIif, Dir.Read("GLXFER.CSV")));
    EXPECT_EQ(Dir.Read("GLXFER.DAT"), Consumed());
    EXPECT_EQ(Dir.Listing(), ListingAfterRun("ACCOUNTS.CSV CHART.IIF GLCOAT.DAT GLXFER.CSV "
                                             "GLXFER.DAT ferrox-history"));

    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.File("ferrox-history"))) {
        // The log lies beside the folders of the runs, so plain files are passed over.
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        }
    }
    // One run makes one folder. The test stops here on another count, since the next lines use the
    // first element.
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadWholeFile((folders[0] / "GLXFER.CSV").string()), SampleJournalCsv);
    EXPECT_FALSE(std::filesystem::exists(folders[0] / "GLXFER.IIF"));
    EXPECT_NE(Dir.Read("ferrox-history/ferrox.log").find(Dir.File("GLXFER.CSV")),
              std::string::npos);
}

TEST_F(ConsoleRun, ASecondRunFindsNothingToImportAndKeepsTheImport) {
    // The second run has something to show only if the first one consumed the transfer, so a
    // failure here ends the test.
    ASSERT_EQ(Link({Dir.File("CHART.IIF")}).ExitStatus, 0);
    const auto again = Link({Dir.File("CHART.IIF")});
    // Finding nothing to import has a status of its own, 3, apart from the 1 of a failed job, and
    // its message goes to the error stream.
    EXPECT_EQ(again.ExitStatus, 3);
    EXPECT_EQ(again.Out, AboutText());
    EXPECT_EQ(again.Err, "Nothing to be imported in file " + Transfer + "\n");
    EXPECT_EQ(Dir.Read("GLXFER.IIF"), SampleIif);
    EXPECT_TRUE(PostsAsWritten(Dir.Read("GLXFER.IIF")));
    EXPECT_EQ(Dir.Read("GLXFER.DAT"), Consumed());
}

TEST_F(ConsoleRun, NamesFilesByTheirFullPathWhenGivenARelativeOne) {
    TProgramRun run;
    // The child starts in the test's folder, so the bare chart name is found there and the message
    // must still spell out the folder.
    run.WorkingDirectory = Dir.Path();
    const auto result = Link({"CHART.IIF"}, run);
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    // The working directory and the name are joined with the system's separator.
    const std::string full = Utf8OfPath(PathOfUtf8(Dir.Path()) / "GLXFER.IIF");
    EXPECT_NE(result.Out.find("data in " + full + "."), std::string::npos) << result.Out;
}

TEST_F(ConsoleRun, AFailedJobShowsOneErrorAndTouchesNothingElse) {
    // A transfer whose single record names an account that the sample chart does not have.
    const std::string invalidAccount =
        TransferFile("000001", {TransferRecord({.Account = "0009999"})});
    const struct {
        const char* name;
        std::string chartName; // the chart file to give
        std::string transfer;  // GLXFER.DAT, or empty for the sample's
        std::string err;
    } cases[] = {
        {"missing chart", "NOCHART.IIF", "",
         "Error: Chart of accounts file " + Dir.File("NOCHART.IIF") + " not found.\n"},
        {"missing transfer", "CHART.IIF", "-",
         "Error: Kronwell transfer file " + Transfer + " not found.\n"},
        {"unknown account", "CHART.IIF", invalidAccount,
         "Error: Invalid account number found in file " + Transfer +
             "\nAccount 0009999 of record "
             "1 is not in the chart of accounts " +
             Dir.File("CHART.IIF") + ".\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An import from an earlier job is put down in each round; a job that fails must leave it
        // as it is.
        Dir.Write("GLXFER.IIF", "earlier import");
        // An empty entry in the table stands for the sample transfer and "-" for none at all. The
        // file is written again in each round that needs one, so the removal in one case does not
        // reach into the next.
        const std::string transfer = c.transfer.empty() ? Waiting : c.transfer;
        if (c.transfer == "-") {
            std::remove(Transfer.c_str());
        } else {
            Dir.Write("GLXFER.DAT", transfer);
        }
        const auto result = Link({Dir.File(c.chartName)});
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Out, AboutText());
        EXPECT_EQ(result.Err, c.err);
        EXPECT_EQ(Dir.Read("GLXFER.IIF"), "earlier import");
        // Reading a file that is not there gives an empty string, so the "-" case checks that the
        // job did not create a transfer.
        EXPECT_EQ(Dir.Read("GLXFER.DAT"), c.transfer == "-" ? "" : transfer);
    }
}

// The file-size limit makes the kernel refuse the writes, as a full disk would.
TEST_F(ConsoleRun, AFailedWriteFailsTheJobAndKeepsTheEarlierFiles) {
#ifdef _WIN32
    // Leaves the test at once; nothing below runs on Windows.
    GTEST_SKIP() << "Windows has no file-size limit to make a write fail";
#endif
    std::vector<std::pair<std::string, std::string>> accounts;
    for (int n = 1; n <= 200; ++n) {
        accounts.emplace_back(std::to_string(n), "Account " + std::to_string(n));
    }
    std::vector<std::string> records;
    // Debits and credits of 125.00 take turns, so each pair of records balances, and the account
    // numbers run from 1 to 200 twice, all of them in the chart. The job is therefore valid and
    // can fail by size alone.
    for (int n = 0; n < 400; ++n) {
        const TTransferFields fields{.Account = std::to_string(n % 200 + 1),
                                     .Debit = n % 2 == 0 ? "125.00" : "",
                                     .Credit = n % 2 == 0 ? "" : "125.00",
                                     .LineKind = n % 2 == 0 ? '1' : '2'};
        records.push_back(TransferRecord(fields));
    }
    const struct {
        const char* name;
        long limit;
        std::string failed;
        std::string keptChart;
    } cases[] = {
        {"GLCOAT.DAT", 8192, "GLCOAT.DAT", "earlier chart"},
        {"GLXFER.IIF", 16384, "GLXFER.IIF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dir.Write("CHART.IIF", ChartFile(accounts));
        Dir.Write("GLCOAT.DAT", "earlier chart");
        Dir.Write("GLXFER.IIF", "earlier import");
        const std::string transfer = TransferFile("000400", records);
        Dir.Write("GLXFER.DAT", transfer);
        TProgramRun run;
        run.FileSizeLimit = c.limit;
        const auto result = Link({Dir.File("CHART.IIF")}, run);
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Err, "Error: Failure on write transfer file " + Dir.File(c.failed) + "\n");
        if (!c.keptChart.empty()) {
            EXPECT_EQ(Dir.Read("GLCOAT.DAT"), c.keptChart);
        }
        EXPECT_EQ(Dir.Read("GLXFER.IIF"), "earlier import");
        EXPECT_EQ(Dir.Read("GLXFER.DAT"), transfer);
        // The list of files also shows that no partly written file is left under another name.
        EXPECT_EQ(Dir.Listing(),
                  ListingAfterRun("CHART.IIF GLCOAT.DAT GLXFER.DAT GLXFER.IIF ferrox-history"));
    }
}

TEST(ConsoleUsage, AnswersLikeATerminalProgram) {
    TTempDir dir;
    for (const TTerminalProgram& program : TerminalPrograms()) {
        const std::string name = program.Name + ": ";
        const struct {
            std::vector<std::string> args;
            int status;
            std::string outStart;
            std::string errStart;
        } cases[] = {
            {{"--help"}, 0, "Usage: " + program.Name + " [", ""},
            {{"--version"}, 0, program.Name + " 0.", ""},
            {{"--bogus"}, 2, "", name + "unknown option --bogus"},
            {{"a.iif", "b.iif"}, 2, "", name + "only one chart file can be given"},
            {{}, 2, "", name + "no chart file given, and no terminal to ask for one"},
            {{"--reopen"}, 2, "", name + "--reopen needs a chart file"},
            {{"--check", "--reopen", "a.iif"},
             2,
             "",
             name + "--check and --reopen cannot be given together"},
            {{"--yes", "a.iif"}, 2, "", name + "--yes goes with --reopen only"},
            {{dir.File("missing/CHART.IIF")},
             2,
             "",
             name + "no such directory: " + dir.File("missing")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(program.Name + " " + testing::PrintToString(c.args));
            const auto result = Link(c.args, {}, program);
            EXPECT_EQ(result.ExitStatus, c.status);
            // Just the beginning is compared, so the version number and the full usage text can
            // change without touching this table.
            EXPECT_EQ(result.Out.substr(0, c.outStart.size()), c.outStart);
            EXPECT_EQ(result.Err.substr(0, c.errStart.size()), c.errStart);
            // An empty start matches any output, so for the refused command lines the output is
            // compared as a whole.
            if (c.outStart.empty()) {
                EXPECT_EQ(result.Out, "");
            }
        }
    }
    // None of these runs may create a file, and the missing directory must not be made either.
    EXPECT_EQ(dir.Listing(), "");
}

// Chart exports wrap a value with a comma in quotes, may begin with a byte-order mark, and may end
// their lines with a CR alone. GLCOAT.DAT gets the plain name; GLXFER.IIF names the account as
// the chart does, quotes and all.
TEST_F(ConsoleRun, ReadsRealChartExportsByteForByte) {
    const std::string header = "!ACCNT\tNAME\tACCNUM\r\n";
    const struct {
        const char* name;
        std::string chart;
        std::string glcoatLines; // behind the header line
        std::string accnt;       // the ACCNT value of the one record, account 4000
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + header + "ACCNT\tSales\t4000\r\n",
         GlcoatLine("4000", "Sales"), "Sales"},
        {"CR alone", "!ACCNT\tNAME\tACCNUM\rACCNT\tSales\t4000\rACCNT\tCash\t1000\r",
         GlcoatLine("1000", "Cash") + GlcoatLine("4000", "Sales"), "Sales"},
        {"quoted name", header + "ACCNT\t\"Meals, Entertainment\"\t4000\r\n",
         GlcoatLine("4000", "Meals, Entertainment"), "\"Meals, Entertainment\""},
        {"quoted number", header + "ACCNT\tSales\t\"4000\"\r\n", GlcoatLine("4000", "Sales"),
         "Sales"},
        {"doubled quotes", header + "ACCNT\t\"The \"\"Big\"\" Account\"\t4000\r\n",
         GlcoatLine("4000", "The \"Big\" Account"), "\"The \"\"Big\"\" Account\""},
        {"quotes inside only", header + "ACCNT\tThe \"Big\" One\t4000\r\n",
         GlcoatLine("4000", "The \"Big\" One"), "The \"Big\" One"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dir.Write("CHART.IIF", c.chart);
        Dir.Write("GLXFER.DAT", TransferFile("000002", BalancedTransaction()));
        const auto result = Link({Dir.File("CHART.IIF")});
        // The test ends here if the job failed, because substr below throws when GLCOAT.DAT is
        // shorter than its 64-byte header line.
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
        EXPECT_EQ(Dir.Read("GLCOAT.DAT").substr(64), c.glcoatLines);
        // Both records of the transfer post to account 4000, so its name appears twice: the debit
        // of 125.00 becomes the TRNS line and the credit the SPL line with -125.00, which brings
        // the sum to zero.
        EXPECT_EQ(Dir.Read("GLXFER.IIF"),
                  "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
                  "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
                  "!ENDTRNS\r\n"
                  "TRNS\t0\tINVOICE\t12/15/26\t" +
                      c.accnt + "\tSmith\t125.00\t1001\tConsulting\r\nSPL\t1\tINVOICE\t12/15/26\t" +
                      c.accnt + "\tSmith\t-125.00\t1001\tConsulting\r\nENDTRNS\r\n");
    }
}
