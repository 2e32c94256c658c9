/*
 * Runs the chart export on small charts in a temporary directory and checks the GLCOAT.DAT it
 * writes, the account index it leaves, the progress it reports and the error it gives when it
 * fails. The expected output is a 64-byte header followed by one 64-byte record per account,
 * sorted by number. A recording meter takes the place of the progress dialog; it notes each phase
 * and, through a hook called from inside the run, lets a test change files while the job is
 * writing. The failure cases share one test body, and each row changes the paths or the
 * surroundings before the run.
 */
#include "jobs/chart_export.h"

#include "jobs/account_index.h"
#include "jobs/job_messages.h"
#include "jobs/message_format.h"
#include "progress/meter_dialog.h"
#include "tests/support/held_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// What the job showed between one Start and the next.
struct TMeterPhase {
    std::string Title;
    std::string Status;
    std::string ItemLabel;
    int Mode = -1;
    long long Total = -1;
    // True when Display was called between the previous phase's first update and this one's.
    bool Displayed = false;
    // Each position passed to Update during the phase, in order and with repeats, so a skipped or
    // doubled step shows up.
    std::vector<long long> Positions;
};

// A progress dialog that never makes a window and keeps what the job told it. OnUpdate lets a
// test change the world at a chosen point of the job.
class TRecordingMeter : public TMeterDialog {
public:
    TRecordingMeter() : TMeterDialog(nullptr, "METER") {}

    // Only leaves a note; the next Update turns it into the start of a new phase.
    void Display() override { DisplayAsked = true; }

    // Splits the stream of updates into phases by comparing the dialog's current texts and numbers
    // with those of the last phase. A changed title or item label alone does not start a new
    // phase.
    void Update(long long position) override {
        // The test for an empty list has to come first, because back() on an empty vector is
        // undefined.
        if (Phases.empty() || DisplayAsked || Phases.back().Status != StatusLine ||
            Phases.back().Mode != Mode || Phases.back().Total != Total) {
            // The values follow the field order of TMeterPhase. Three of them are strings, so
            // reordering the fields would still compile and mix them up.
            Phases.push_back({TitleText, StatusLine, ItemLabel, Mode, Total, DisplayAsked, {}});
            DisplayAsked = false;
        }
        Phases.back().Positions.push_back(position);
        // Called after the position is recorded and from within the job's own Run, so whatever the
        // hook does to the files happens in the middle of the export.
        if (OnUpdate) {
            OnUpdate(*this, position);
        }
    }

    std::vector<TMeterPhase> Phases;
    std::function<void(TRecordingMeter&, long long)> OnUpdate;

private:
    bool DisplayAsked = false;
};

// Both ends are included: Counting(2) gives 0, 1, 2, since the job reports 0 before its first
// item.
std::vector<long long> Counting(long long last) {
    std::vector<long long> positions;
    for (long long n = 0; n <= last; ++n) {
        positions.push_back(n);
    }
    return positions;
}

// The account text of a GLCOAT.DAT line (up to 50 characters), then the spaces and the CR LF
// that end every line.
std::string Line(const std::string& text) {
    // Fills up to 62 characters so that CR LF ends the record at 64 bytes. "1000", eleven blanks
    // and "Cash" are 19 characters and get 43 spaces. A text longer than 62 would make the
    // unsigned subtraction wrap, and the string constructor would throw.
    return text + std::string(62 - text.size(), ' ') + "\r\n";
}

// The local date in the eight characters the header uses, such as 01/31/30.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
#ifdef _WIN32
    // The Windows function takes its two arguments in the opposite order to localtime_r.
    localtime_s(&today, &now);
#else
    localtime_r(&now, &today);
#endif
    char date[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &today);
    return date;
}

// The two lengths on either side of the limit for a row tag: a line tagged with 63 characters
// still gives an account, one with 64 ends the section.
const std::string Tag63(63, 'T');
const std::string Tag64(64, 'T');
const std::string Name35 = "Accounts receivable from customers.";
// The first 35 characters are Name35, so a correct cut drops exactly "ABCDE".
const std::string Name40 = Name35 + "ABCDE";
const std::string Number20 = "12345678901234567890";
const std::string Number25 = "1111111111111111111111111";
// Twenty-five twos and five nines: any nine in the output means the number was not cut at 25.
const std::string Number30 = "222222222222222222222222299999";

struct TExportCase {
    const char* what;
    std::string chart;
    // Bytes 20 to 63 of the header: count, the fixed words, width, the padding and CR LF.
    std::string headerTail;
    // In the order of the file, by number, which is often not the order of the chart.
    std::vector<std::string> lines;
};

class ChartExport : public ::testing::Test {
protected:
    std::string Source() const { return Dir.File("CHART.IIF"); }
    std::string Target() const { return Dir.File("GLCOAT.DAT"); }

    // Writes the chart over any earlier CHART.IIF and runs one job. The job is gone when this
    // returns, so its error is kept in the fixture for the tests to read.
    int Export(const std::string& chart, TMeterDialog* meter) {
        Dir.Write("CHART.IIF", chart);
        TChartExport job(Source(), Target());
        const int result = job.Run(meter);
        Error = job.LastError();
        return result;
    }

    // GoogleTest builds a new fixture for each test, so tests share no files; several exports
    // within one test do share this directory.
    TTempDir Dir;
    JobError Error;
};

TEST_F(ChartExport, WritesGlcoatByteForByte) {
    // The longest number sets the width, up to 25, and shorter ones are filled with zeros on the
    // left: with 1000, 200 and 30 the width is 4 and 30 becomes 0030. The name starts at column
    // 15, or right behind a number that is wider, and the whole text stops at 50 characters, so a
    // 20-digit number leaves 30 for the name. In the last case 40000 and 65536 come after 32767,
    // which a comparison in 16 bits would not give.
    const TExportCase cases[] = {
        {"three accounts in number order",
         "!ACCNT\tNAME\tACCNUM\tACCNTTYPE\r\nACCNT\tCash\t1000\tBANK\r\nACCNT\tReceivables\t200\tAR"
         "\r\nACCNT\tSales\t30\tINC\r\n",
         "     3Intuit QuickBooks    4YY            \r\n",
         {Line("0030           Sales"), Line("0200           Receivables"),
          Line("1000           Cash")}},
        {"section starts with further letters and ends at the next '!'",
         "!HDR\tPROD\nHDR\tQB\t99\n!ACCNTS\tNAME\nACCNT\tCash\t1\n!ACCNT\nACCNT\tOther\t2\n",
         "     1Intuit QuickBooks    1YY            \r\n",
         {Line("1              Cash")}},
        {"row tag of 63 gives an account, of 64 ends the section",
         "!ACCNT\nACCNT\tA\t1\n" + Tag63 + "\tB\t2\n" + Tag64 + "\tC\t3\nACCNT\tD\t4\n",
         "     2Intuit QuickBooks    1YY            \r\n",
         {Line("1              A"), Line("2              B")}},
        {"numbers of 25 and 30 characters",
         "!ACCNT\nACCNT\tA\t" + Number25 + "\nACCNT\tB\t" + Number30 + "\n",
         "     2Intuit QuickBooks   25YY            \r\n",
         {Line(Number25 + "A"), Line(Number30.substr(0, 25) + "B")}},
        {"an empty number is written as zeros",
         "!ACCNT\nACCNT\tA\t\nACCNT\tB\t12\n",
         "     2Intuit QuickBooks    2YY            \r\n",
         {Line("00             A"), Line("12             B")}},
        {"no number at all",
         "!ACCNT\nACCNT\tA\nACCNT\tB\t\n",
         "     2Intuit QuickBooks    0YY            \r\n",
         {Line("               A"), Line("               B")}},
        {"leading blanks of a number become zeros",
         "!ACCNT\nACCNT\tA\t  7\nACCNT\tB\t100\n",
         "     2Intuit QuickBooks    3YY            \r\n",
         {Line("007            A"), Line("100            B")}},
        {"name cut to 35",
         "!ACCNT\nACCNT\t" + Name40 + "\t1\n",
         "     1Intuit QuickBooks    1YY            \r\n",
         {Line("1              " + Name35)}},
        {"width 20 and a 35-character name keep CR LF at 62",
         "!ACCNT\nACCNT\t" + Name35 + "\t" + Number20 + "\n",
         "     1Intuit QuickBooks   20YY            \r\n",
         {Line(Number20 + Name35.substr(0, 30))}},
        {"a 300-character line is one line",
         "!ACCNT\nACCNT\tLong\t5\t" + std::string(290, 'x') + "\nACCNT\t" + std::string(280, 'N') +
             "\t6\tBANK\n",
         "     2Intuit QuickBooks    1YY            \r\n",
         {Line("5              Long"), Line("6              " + std::string(35, 'N'))}},
        {"CR LF and LF end lines, never a field",
         "!ACCNT\r\nACCNT\tA\t10\r\nACCNT\tB\t9\nACCNT\tC\t8\r\n",
         "     3Intuit QuickBooks    2YY            \r\n",
         {Line("08             C"), Line("09             B"), Line("10             A")}},
        {"Ctrl-Z ends the text",
         "!ACCNT\r\nACCNT\tA\t1\r\n\x1A"
         "ACCNT\tB\t2\r\n",
         "     1Intuit QuickBooks    1YY            \r\n",
         {Line("1              A")}},
        {"short lines: empty lines skipped, a line without a tab ends the section",
         "!ACCNT\nACCNT\tA\t1\n\nACCNT\tB\n\nACCNT\tC\t3\nEND\nACCNT\tD\t4\n",
         "     3Intuit QuickBooks    1YY            \r\n",
         {Line("0              B"), Line("1              A"), Line("3              C")}},
        {"columns named by today's exports",
         "!ACCNT\tNAME\tREFNUM\tTIMESTAMP\tACCNTTYPE\tOBAMOUNT\tDESC\tACCNUM\tSCD\n"
         "ACCNT\tChecking\t7\t934\tBANK\t0.00\tMain account\t1000\t0\n"
         "ACCNT\tSales\t3\t935\tINC\t0.00\t\t4000\t0\n",
         "     2Intuit QuickBooks    4YY            \r\n",
         {Line("1000           Checking"), Line("4000           Sales")}},
        {"order by the full value; alike values keep chart order",
         "!ACCNT\nACCNT\tA\t40000\nACCNT\tB\t1\nACCNT\tC\t65536\nACCNT\tD\t32767\n"
         "ACCNT\tE\t0100\nACCNT\tF\t100\nACCNT\tG\t1\n",
         "     7Intuit QuickBooks    5YY            \r\n",
         {Line("00001          B"), Line("00001          G"), Line("00100          E"),
          Line("00100          F"), Line("32767          D"), Line("40000          A"),
          Line("65536          C")}},
    };
    for (const TExportCase& c : cases) {
        // The date is taken before and after the run, and either is accepted, so a run across
        // midnight does not fail.
        const std::string before = Today();
        ASSERT_EQ(Export(c.chart, nullptr), 0) << c.what << ": " << Error.text;
        const std::string after = Today();
        const std::string written = Dir.Read("GLCOAT.DAT");
        std::string expected;
        for (const std::string& line : c.lines) {
            expected += line;
        }
        // This has to stop the test, because substr throws when its start lies behind the end of a
        // short file. Three accounts give 64 * 4 = 256 bytes.
        ASSERT_EQ(written.size(), 64 * (1 + c.lines.size())) << c.what;
        EXPECT_EQ(written.substr(0, 12), "GLCOAT.DAT  ") << c.what;
        const std::string date = written.substr(12, 8);
        EXPECT_TRUE(date == before || date == after) << c.what << ": " << date;
        EXPECT_EQ(written.substr(20, 44), c.headerTail) << c.what;
        EXPECT_EQ(written.substr(64), expected) << c.what;
        // Also shows that no working file is left beside the two.
        EXPECT_EQ(Dir.Listing(), "CHART.IIF GLCOAT.DAT") << c.what;
    }
}

TEST_F(ChartExport, IndexOutlivesTheJob) {
    // The job is already destroyed when Export returns, so the checks below see what it left in
    // the shared index.
    ASSERT_EQ(Export("!ACCNT\nACCNT\tSales\t4000\nACCNT\tCash\t1000\n", nullptr), 0);
    ASSERT_NE(AccountIndex, nullptr);
    ASSERT_EQ(AccountIndex->Count(), 2u);
    EXPECT_EQ(AccountIndex->Find("4000")->NamePart(), "Sales");
}

TEST_F(ChartExport, ReplacesAnEarlierGlcoat) {
    Dir.Write("GLCOAT.DAT", std::string(1000, 'E'));
    ASSERT_EQ(Export("!ACCNT\nACCNT\tCash\t1\n", nullptr), 0);
    // One header and one account are 128 bytes; writing over the old file without shortening it
    // would leave 1000.
    EXPECT_EQ(Dir.Read("GLCOAT.DAT").size(), 128u);
    EXPECT_EQ(Dir.Listing(), "CHART.IIF GLCOAT.DAT");
}

TEST_F(ChartExport, ProgressCountsLinesThenAccounts) {
    struct Case {
        const char* what;
        std::string chart;
        long long linesCounted;
        // Zero marks a chart without accounts, for which the run must fail after the scan.
        long long accounts;
    };
    // In the first chart the three lines up to !ACCNT, two accounts and the empty line between
    // them make 6, and !CLASS is left out. In the second the header, one account and the line with
    // the long tag make 3. A last line without a line end still counts.
    const Case cases[] = {
        {"lines before the section, an empty line; the ending '!' line is not counted",
         "!HDR\tPROD\nHDR\tQB\n!ACCNT\tNAME\tACCNUM\nACCNT\tCash\t1000\n\nACCNT\tSales\t4000\n"
         "!CLASS\tNAME\nCLASS\tEast\n",
         6, 2},
        {"the line whose row tag ends the section is counted",
         "!ACCNT\nACCNT\tA\t1\n" + Tag64 + "\tB\t2\nACCNT\tC\t3\n", 3, 1},
        {"section up to the end of the file", "!ACCNT\nACCNT\tA\t1\nACCNT\tB\t2", 3, 2},
        {"no section: every line counted", "!HDR\nHDR\tx\t1\nACCNT\tA\t1\n", 3, 0},
    };
    for (const Case& c : cases) {
        TRecordingMeter meter;
        const int result = Export(c.chart, &meter);
        EXPECT_EQ(result, c.accounts > 0 ? 0 : -1) << c.what;
        // A failed scan never reaches the writing phase, so it leaves a single phase.
        ASSERT_EQ(meter.Phases.size(), c.accounts > 0 ? 2u : 1u) << c.what;
        const TMeterPhase& scan = meter.Phases[0];
        EXPECT_EQ(scan.Title, "Export Chart of Account");
        EXPECT_EQ(scan.Status, "Scanning source file");
        EXPECT_EQ(scan.ItemLabel, "Reading item ");
        EXPECT_EQ(scan.Mode, CountMode);
        // The number of lines is not known in advance, so the scan counts up without a total; the
        // writing phase has one and shows a percentage.
        EXPECT_EQ(scan.Total, 0);
        EXPECT_TRUE(scan.Displayed);
        EXPECT_EQ(scan.Positions, Counting(c.linesCounted)) << c.what;
        if (c.accounts > 0) {
            const TMeterPhase& write = meter.Phases[1];
            EXPECT_EQ(write.Title, "Export Chart of Account");
            EXPECT_EQ(write.Status, "Writing GLCOAT.DAT");
            EXPECT_EQ(write.ItemLabel, "Writing item ");
            EXPECT_EQ(write.Mode, PercentMode);
            EXPECT_EQ(write.Total, c.accounts);
            // The dialog is shown once, at the scan, and the same one is then given new texts for
            // writing.
            EXPECT_FALSE(write.Displayed);
            EXPECT_EQ(write.Positions, Counting(c.accounts)) << c.what;
        }
    }
}

#ifndef _WIN32
// The descriptor by which this process has a file open; -1 when it has none.
int DescriptorOf(const std::string& path) {
    // Linux lists a process's open files here as links named by descriptor number. The path must
    // be spelled as the kernel reports it, absolute and free of links, or it will not match.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // An entry that cannot be read gives an empty path instead of an exception and simply does
        // not match.
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored) == path) {
            return std::stoi(entry.path().filename().string());
        }
    }
    return -1;
}

// Lets no file grow past a few kilobytes while it lives, so that writing GLCOAT.DAT fails for
// real; the signal that would end the process is ignored, so the write reports EFBIG instead.
std::shared_ptr<void> LimitFileSize() {
    // Held by a shared pointer because the deleter needs the old values long after this function
    // has returned.
    struct Saved {
        rlimit limit{};
        void (*handler)(int) = nullptr;
    };
    auto saved = std::make_shared<Saved>();
    getrlimit(RLIMIT_FSIZE, &saved->limit);
    saved->handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved->limit;
    // Only the soft limit is lowered. The hard limit stays, since an ordinary process could not
    // raise it again afterwards.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    // A shared pointer to nothing still runs its deleter when the last copy goes, so the returned
    // value works as a guard that restores the limit and the signal handler. The caller has to
    // keep it for as long as the limit should hold.
    return std::shared_ptr<void>(nullptr, [saved](void*) {
        setrlimit(RLIMIT_FSIZE, &saved->limit);
        std::signal(SIGXFSZ, saved->handler);
    });
}

// Permission bits do not stop root, so the read-only cases could not fail for it and are skipped.
bool IsSuperuser() {
    return geteuid() == 0;
}
#else
// Windows keeps its permissions as the read-only attribute, which binds every user alike.
bool IsSuperuser() {
    return false;
}
#endif

// A chart of one line per account, as short as a line can be.
std::string ChartOfSize(long long accounts) {
    // The tag need not be ACCNT; any short one gives an account once the section has begun. At 6
    // bytes a line, even 999999 accounts stay near 6 MB.
    const std::string line = "A\tx\t1\n";
    std::string chart = "!ACCNT\n";
    chart.reserve(chart.size() + line.size() * static_cast<std::size_t>(accounts));
    for (long long n = 0; n < accounts; ++n) {
        chart += line;
    }
    return chart;
}

// Must still be in place, byte for byte, after the failure cases that leave GLCOAT.DAT a regular
// file.
const std::string EarlierGlcoat = "GLCOAT.DAT  earlier export\r\n";
const std::string GoodChart = "!ACCNT\nACCNT\tCash\t1000\nACCNT\tSales\t4000\n";

// The job's paths and what a failure case changes around the run.
struct TFailureRun {
    // Both paths are filled in before setUp runs, so a case changes only what it needs.
    std::string source;
    std::string target;
    std::function<void()> atLastLine; // while the last account line is being written
    std::shared_ptr<void> undo;       // held for the run, then released
    // A case that adds an entry to the directory has to extend this.
    std::string listingAfter = "CHART.IIF GLCOAT.DAT";
};

struct TFailureCase {
    const char* name;
    std::string chart;
    // Runs after both files are written, so it may remove, lock or replace them.
    std::function<void(const TTempDir&, TFailureRun&)> setUp;
    const char* format;
    // Chooses the path the message must contain: the target's when true, the source's otherwise.
    bool namesTarget;
    std::size_t meterPhases; // how far the job got: 0 opening, 1 scanning, 2 writing
    bool needsUnprivileged = false;
};

// The test calls setUp without checking it, and an empty std::function would throw, so cases with
// nothing to change pass this.
void NoChange(const TTempDir&, TFailureRun&) {}

// WriteFails uses 200 accounts because 201 records of 64 bytes are 12864 bytes, well past the
// limit of 4096; GoodChart would fit below it.
const TFailureCase FailureCases[] = {
    {"SourceMissing", GoodChart,
     [](const TTempDir& d, TFailureRun& run) { run.source = d.File("MISSING.IIF"); },
     ChartNotFoundText, false, 0},
    {"SourceIsADirectory", GoodChart,
     [](const TTempDir& d, TFailureRun& run) {
         run.source = d.File("CHARTS");
         fs::create_directory(run.source);
         run.listingAfter = "CHART.IIF CHARTS GLCOAT.DAT";
     },
     ChartNotFoundText, false, 0},
    {"TargetDirectoryMissing", GoodChart,
     [](const TTempDir& d, TFailureRun& run) { run.target = d.File("gone/GLCOAT.DAT"); },
     TargetOpenFailedText, true, 0},
    {"TargetIsADirectory", GoodChart,
     [](const TTempDir&, TFailureRun& run) {
         // The earlier file has to go first, because a directory cannot be created under a name
         // already in use.
         fs::remove(run.target);
         fs::create_directory(run.target);
     },
     TargetOpenFailedText, true, 0},
    {"TargetReadOnly", GoodChart,
     [](const TTempDir&, TFailureRun& run) { fs::permissions(run.target, fs::perms::owner_read); },
     ReadOnlyText, true, 0, true},
#ifndef _WIN32
    {"DirectoryReadOnly", GoodChart,
     [](const TTempDir& d, TFailureRun& run) {
         const std::string path = d.Path();
         // The files inside can still be found and opened, but nothing can be created or renamed
         // in the directory.
         fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
         // The guard gives the owner full rights back, without which the directory could not be
         // emptied later. It holds its own copy of the path.
         run.undo = std::shared_ptr<void>(
             nullptr, [path](void*) { fs::permissions(path, fs::perms::owner_all); });
     },
     TargetOpenFailedText, true, 0, true},
#endif
    {"EmptyFile", "", NoChange, NoAccountsText, false, 1},
    {"NoSection", "!HDR\tPROD\nHDR\tQB\nACCNT\tCash\t1000\n", NoChange, NoAccountsText, false, 1},
    {"BlankBeforeTag", " !ACCNT\nACCNT\tCash\t1000\n", NoChange, NoAccountsText, false, 1},
    {"EmptySection", "!ACCNT\n!ENDACCNT\nACCNT\tCash\t1000\n", NoChange, NoAccountsText, false, 1},
    {"OnlyEmptyLines", "!ACCNT\n\n\r\n\n", NoChange, NoAccountsText, false, 1},
    {"FirstLineEndsSection", "!ACCNT\nACCOUNTS\nACCNT\tCash\t1000\n", NoChange, NoAccountsText,
     false, 1},
#ifndef _WIN32
    {"ReadError", GoodChart,
     // Reading this file at its start fails with an I/O error.
     [](const TTempDir&, TFailureRun& run) { run.source = "/proc/self/mem"; }, ReadFailedText,
     false, 1},
    {"WriteFails", ChartOfSize(200),
     [](const TTempDir&, TFailureRun& run) { run.undo = LimitFileSize(); }, WriteFailedText, true,
     2},
#endif
    {"RenameFails", GoodChart,
     [](const TTempDir&, TFailureRun& run) {
         // Puts a directory in the target's place after the job has opened its files, so the final
         // rename of a file onto it must fail. The earlier GLCOAT.DAT is lost by the case's own
         // doing, not by the job.
         run.atLastLine = [target = run.target] {
             fs::remove(target);
             fs::create_directory(target);
         };
     },
     WriteFailedText, true, 2},
#ifndef _WIN32
    {"SourceCloseFails", GoodChart,
     [](const TTempDir&, TFailureRun& run) {
         // Closes the descriptor behind the job's back while it is writing, so the job's own close
         // of the source reports an error. This works because the source stays open until then.
         run.atLastLine = [source = run.source] { close(DescriptorOf(source)); };
     },
     ReadFailedText, false, 2},
#else
    // Another program has the file open and shares nothing: after a short wait the job gives
    // up with the in-use message, and nothing is changed.
    {"SourceInUse", GoodChart,
     [](const TTempDir&, TFailureRun& run) { run.undo = HoldWithoutSharing(run.source); },
     InUseText, false, 0},
    {"TargetInUse", GoodChart,
     [](const TTempDir&, TFailureRun& run) { run.undo = HoldWithoutSharing(run.target); },
     InUseText, true, 0},
    {"TargetTakenWhileWriting", GoodChart,
     [](const TTempDir&, TFailureRun& run) {
         // Captures the run by reference, since the hold must be stored in undo and last until the
         // job has given up. The run is a local of the test and outlives the job.
         run.atLastLine = [&run] { run.undo = HoldWithoutSharing(run.target); };
     },
     InUseText, true, 2},
#endif
};

void PrintTo(const TFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ChartExportFailure : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(ChartExportFailure, ReportsAndLeavesEarlierFilesAlone) {
    const TFailureCase& c = GetParam();
    if (c.needsUnprivileged && IsSuperuser()) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    TTempDir dir;
    dir.Write("CHART.IIF", c.chart);
    dir.Write("GLCOAT.DAT", EarlierGlcoat);
    TFailureRun run;
    run.source = dir.File("CHART.IIF");
    run.target = dir.File("GLCOAT.DAT");
    // Has to follow the two writes and the two paths above, which the cases build on.
    c.setUp(dir, run);

    TRecordingMeter meter;
    meter.OnUpdate = [&run](TRecordingMeter& m, long long position) {
        // The mode check matters: the scan also starts with position 0 and total 0, which would
        // fire the hook too early. With GoodChart it fires at position 2 of 2.
        if (run.atLastLine && m.Mode == PercentMode && position == m.Total) {
            run.atLastLine();
        }
    };
    int result = 0;
    JobError error;
    {
        // The block ends the job, and with it any file it still holds, before the guard is
        // released and the directory examined.
        TChartExport job(run.source, run.target);
        result = job.Run(&meter);
        error = job.LastError();
    }
    // Released before the checks, so that locked files and directories can be read again and the
    // file size limit no longer binds the test program itself.
    run.undo.reset();

    EXPECT_EQ(result, -1);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.caption, "Error");
    EXPECT_EQ(error.text, FormatText(c.format, (c.namesTarget ? run.target : run.source).c_str()));
    EXPECT_EQ(meter.Phases.size(), c.meterPhases);
    EXPECT_EQ(dir.Listing(), run.listingAfter);
    // Two cases leave a directory under this name, which has no content to compare; the listing
    // has already checked the name.
    if (fs::is_regular_file(dir.File("GLCOAT.DAT"))) {
        EXPECT_EQ(dir.Read("GLCOAT.DAT"), EarlierGlcoat);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartExportFailure, ::testing::ValuesIn(FailureCases),
                         [](const ::testing::TestParamInfo<TFailureCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(ChartExport, MoreAccountsThanTheHeaderCanCountFail) {
    Dir.Write("GLCOAT.DAT", EarlierGlcoat);
    TRecordingMeter meter;
    // Five too many instead of one, so that stopping at the first surplus account can be told from
    // reading to the end.
    EXPECT_EQ(Export(ChartOfSize(MaxChartAccounts + 5), &meter), -1);
    EXPECT_EQ(Error.code, 0);
    EXPECT_EQ(Error.caption, "Error");
    EXPECT_EQ(Error.text, FormatText(TooManyAccountsText, Source().c_str()));
    EXPECT_EQ(Dir.Read("GLCOAT.DAT"), EarlierGlcoat);
    EXPECT_EQ(Dir.Listing(), "CHART.IIF GLCOAT.DAT");
    // Reading stops at the account that is one too many: the header line and that many lines.
    ASSERT_EQ(meter.Phases.size(), 1u);
    // With a limit of 999999 this is 1000001, while the chart has 1000004 account lines and a
    // header, 1000005 in all.
    EXPECT_EQ(meter.Phases[0].Positions.back(), 1 + MaxChartAccounts + 1);
}

TEST_F(ChartExport, AsManyAccountsAsTheHeaderCanCount) {
    ASSERT_EQ(Export(ChartOfSize(MaxChartAccounts), nullptr), 0) << Error.text;
    const std::string written = Dir.Read("GLCOAT.DAT");
    // The header and 999999 records come to 64000000 bytes.
    ASSERT_EQ(written.size(), 64 * (1 + static_cast<std::size_t>(MaxChartAccounts)));
    // The count fills all six of its columns, so one more account would have no room.
    EXPECT_EQ(written.substr(20, 44), "999999Intuit QuickBooks    1YY            \r\n");
    EXPECT_EQ(written.substr(written.size() - 64), Line("1              x"));
}

} // namespace
