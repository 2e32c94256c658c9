// --reopen after real links: the transfer of the last link waits again and the next link writes
// the same GLXFER.IIF; every reason not to reopen is told in one line and leaves every file as it
// was. Also how the log tells the records that a link read, old lines among them.

#include "app/console_front_end.h"
#include "jobs/file_paths.h"
#include "jobs/link_history.h"
#include "jobs/link_lock.h"
#include "jobs/transfer_seal.h"
#include "tests/faults/faults.h"
#include "tests/support/child_process.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/link_invariants.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_programs.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

TProgramResult Ferrox(const std::vector<std::string>& args, const std::string& input = {},
                      const TTerminalProgram& program = ConsoleProgram) {
    TProgramRun run;
    run.Args = program.Command;
    run.Args.insert(run.Args.end(), args.begin(), args.end());
    run.Input = input;
    return RunProgram(run);
}

// Two transactions whose amounts sum to zero: an invoice and a payment, TRNS then SPL each.
std::string BalancedTransfer(const std::string& lineEnd = "\r\n", const std::string& tail = "") {
    const std::vector<std::string> records{
        TransferRecord({.Account = "1200", .Debit = "125.00", .LineKind = '1'}),
        TransferRecord({.Account = "4000", .Debit = "", .Credit = "125.00", .LineKind = '2'}),
        TransferRecord({.Account = "1000", .Debit = "80.00", .Type = 'P', .LineKind = '1'}),
        TransferRecord(
            {.Account = "1200", .Debit = "", .Credit = "80.00", .Type = 'P', .LineKind = '2'}),
    };
    std::string file = TransferHeader(CountField(4)) + lineEnd;
    for (const std::string& record : records) {
        file += record + lineEnd;
    }
    return file + tail;
}

// A directory of books with a transfer waiting; its bytes.
std::string LayBooks(const TTempDir& dir, const std::string& lineEnd = "\r\n",
                     const std::string& tail = "") {
    dir.Write("CHART.IIF",
              ChartFile({{"1000", "Checking"}, {"1200", "Receivables"}, {"4000", "Sales"}}));
    dir.Write("GLXFER.DAT", BalancedTransfer(lineEnd, tail));
    return dir.Read("GLXFER.DAT");
}

std::string Log(const TTempDir& dir) {
    return dir.Read("ferrox-history/ferrox.log");
}

std::string LastLine(const std::string& log) {
    const std::size_t end = log.size() - 1;
    const std::size_t cut = log.rfind('\n', end - 1);
    return log.substr(cut == std::string::npos ? 0 : cut + 1, end - cut - 1);
}

// The time that the log line begins with: "2026-12-22 14:05:09".
std::string TimeOf(const std::string& line) {
    return line.substr(0, 19);
}

std::string Reopened(const TTempDir& dir, const std::string& time) {
    return "Reopened " + dir.File("GLXFER.DAT") + ": its 4 records from the link of " + time +
           " wait to be linked again.\nRun the link on " + dir.File("CHART.IIF") + " to write " +
           dir.File("GLXFER.IIF") + " again.\n";
}

// The directory's files and the history's log, as a refused reopening must leave them; where the
// lock file stays after every run, it may be new.
std::string Everything(const TTempDir& dir) {
    std::string all;
    for (const auto& [name, file] : Snapshot(dir)) {
        if (!(LockFileStays && name == ".ferrox.lock")) {
            all += name + "\n" + file + "\n";
        }
    }
    return all + Log(dir);
}

} // namespace

// Links note CRC-32; FNV-1a 64 is still read, as earlier links noted it.
TEST(TransferSeal, ChecksumColumnsOfEitherKind) {
    const struct {
        TChecksumKind Kind;
        const char* Bytes;
        const char* Column;
    } cases[] = {
        {TChecksumKind::Crc32, "", "crc32 00000000"},
        {TChecksumKind::Crc32, "a", "crc32 e8b7be43"},
        {TChecksumKind::Crc32, "foobar", "crc32 9ef61f95"},
        {TChecksumKind::Fnv1a64, "", "fnv1a64 cbf29ce484222325"},
        {TChecksumKind::Fnv1a64, "a", "fnv1a64 af63dc4c8601ec8c"},
        {TChecksumKind::Fnv1a64, "foobar", "fnv1a64 85944171f73967e8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        const TRecordsChecksum sum = Continued(EmptyChecksum(c.Kind), c.Bytes);
        EXPECT_EQ(ChecksumColumn(sum), c.Column);
        std::optional<TRecordsChecksum> read;
        EXPECT_TRUE(ReadChecksumColumn(c.Column, read));
        EXPECT_EQ(read, sum);
        EXPECT_EQ(Continued(Continued(EmptyChecksum(c.Kind), "foo"), "bar"),
                  Continued(EmptyChecksum(c.Kind), "foobar"));
    }
    std::optional<TRecordsChecksum> none = TRecordsChecksum{};
    EXPECT_EQ(ChecksumColumn(std::nullopt), "crc32 unknown");
    EXPECT_TRUE(ReadChecksumColumn("fnv1a64 unknown", none));
    EXPECT_EQ(none, std::nullopt);
    for (const char* text : {"", "crc32 ", "crc32 9ef61f9", "crc32 9EF61F95", "crc32 9ef61f95 ",
                             "fnv1a64 9ef61f95", "crc64 9ef61f95", "fnv1a64 cbf29ce48422232"}) {
        std::optional<TRecordsChecksum> read;
        EXPECT_FALSE(ReadChecksumColumn(text, read)) << text;
    }
}

// The two columns come last, so a line is told by its end whatever its free texts hold.
TEST(LinkLog, TellsTheLastLinkThatMarkedTheTransfer) {
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 22;
    when.tm_hour = 14;
    const auto line = [&when](int minute, std::optional<TTransferSeal> seal,
                              const std::string& note = {}) {
        when.tm_min = minute;
        TLinkRecord record{"/books/CHART.IIF", "Done", 3, {}, std::move(seal)};
        record.Reach = TRunReach::Imported;
        const std::string folder = note.empty() ? LinkFolderStamp(when) : "";
        return FormatLogLine(when, folder, record, note);
    };
    const TTransferSeal sealed{"000004", TRecordsChecksum{TChecksumKind::Crc32, 0x89abcdefULL}};
    EXPECT_EQ(line(5, sealed, "the link was not kept"),
              "2026-12-22 14:05:00\tfolder none\t/books/CHART.IIF\tDone\taccounts 3\t"
              "records 0\ttransactions 0\tdebits 0.00\tcredits 0.00\tthe link was not kept\t"
              "count 000004\tcrc32 89abcdef\n");

    const std::string older = "2026-01-02 03:04:05\t/books/CHART.IIF\tDone\taccounts 3\trecords 4"
                              "\ttransactions 2\tdebits 205.00\tcredits 205.00\n";
    // A marking link's line from before the folder column.
    const std::string unnamed = "2026-01-02 03:04:06\t/books/CHART.IIF\tDone\taccounts 3\t"
                                "records 4\ttransactions 2\tdebits 205.00\tcredits 205.00\t"
                                "count 000004\tfnv1a64 0123456789abcdef\n";
    const std::string marked = line(1, sealed);
    const std::string torn = line(2, TTransferSeal{"000009", TRecordsChecksum{}});
    const struct {
        const char* Name;
        std::string Log;
        std::optional<std::string> Time; // of the link found
        std::string Folder;
        std::string Count;
        std::optional<TRecordsChecksum> Checksum;
    } cases[] = {
        {"an empty log", "", std::nullopt, "", "", std::nullopt},
        {"lines from before the columns", older + older, std::nullopt, "", "", std::nullopt},
        {"a line from before the folder column", older + unnamed, "2026-01-02 03:04:06", "",
         "000004", TRecordsChecksum{TChecksumKind::Fnv1a64, 0x0123456789abcdefULL}},
        {"a marking link, then a run that did not mark", marked + line(3, std::nullopt),
         "2026-12-22 14:01:00", "2026-12-22_14-01-00", "000004", sealed.Checksum},
        {"a note before the columns", older + line(4, sealed, "a note\twith a tab"),
         "2026-12-22 14:04:00", "", "000004", sealed.Checksum},
        {"a last line cut off", marked + torn.substr(0, torn.size() - 1), "2026-12-22 14:01:00",
         "2026-12-22_14-01-00", "000004", sealed.Checksum},
        {"records that could not be read", marked + line(6, TTransferSeal{"000004", std::nullopt}),
         "2026-12-22 14:06:00", "2026-12-22_14-06-00", "000004", std::nullopt},
        {"a count that would break the line",
         marked + line(7, TTransferSeal{"00\t004", TRecordsChecksum{}}), "2026-12-22 14:07:00",
         "2026-12-22_14-07-00", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TLoggedLink> link = LastMarkingLink(c.Log);
        ASSERT_EQ(link.has_value(), c.Time.has_value());
        if (link) {
            EXPECT_EQ(link->Time, *c.Time);
            EXPECT_EQ(link->Folder, c.Folder);
            EXPECT_EQ(link->Seal.Count, c.Count);
            EXPECT_EQ(link->Seal.Checksum, c.Checksum);
        }
    }
}

// The second link is the first one again: the same GLXFER.IIF, GLXFER.DAT marked again.
TEST(Reopen, MakesTheTransferWaitAndTheNextLinkWritesTheSameImport) {
    const struct {
        const char* Name;
        std::string LineEnd;
        std::size_t Header; // bytes of the header line with its line end
        std::string Tail;   // behind the records
    } ends[] = {{"CR LF", "\r\n", 128, ""},
                {"LF", "\n", 127, ""},
                // A DOS editor's end of text, and what a later save left behind it.
                {"CR LF, Ctrl-Z", "\r\n", 128,
                 "\x1A"
                 "left over\r\n"}};
    for (const TTerminalProgram& program : TerminalPrograms()) {
        for (const auto& e : ends) {
            SCOPED_TRACE(program.Name + " " + e.Name);
            TTempDir dir;
            const std::string waiting = LayBooks(dir, e.LineEnd, e.Tail);
            ASSERT_EQ(Ferrox({dir.File("CHART.IIF")}).ExitStatus, 0);
            const std::string import = dir.Read("GLXFER.IIF");
            ASSERT_EQ(dir.Read("GLXFER.DAT"), ConsumedTransfer(waiting));
            const std::string linked = LastLine(Log(dir));
            const std::string columns =
                "\tcount 000004\t" + ChecksumColumn(Continued(EmptyChecksum(TChecksumKind::Crc32),
                                                              waiting.substr(e.Header)));
            ASSERT_TRUE(linked.ends_with(columns)) << linked;

            const TProgramResult reopen =
                Ferrox({"--reopen", "--yes", dir.File("CHART.IIF")}, {}, program);
            EXPECT_EQ(reopen.ExitStatus, 0) << reopen.Err;
            EXPECT_EQ(reopen.Out, Reopened(dir, TimeOf(linked)));
            EXPECT_EQ(reopen.Err, "");
            EXPECT_EQ(dir.Read("GLXFER.DAT"), waiting);
            EXPECT_EQ(LastLine(Log(dir)).substr(20),
                      "folder none\t" + dir.File("CHART.IIF") +
                          "\tReopened: GLXFER.DAT waits to be linked again (records 4 of the "
                          "link of " +
                          TimeOf(linked) + ")");
            EXPECT_EQ(dir.Listing(),
                      ListingAfterRun("CHART.IIF GLCOAT.DAT GLXFER.DAT GLXFER.IIF ferrox-history"));

            const TProgramResult again = Ferrox({dir.File("CHART.IIF")});
            EXPECT_EQ(again.ExitStatus, 0) << again.Err;
            EXPECT_EQ(dir.Read("GLXFER.IIF"), import);
            EXPECT_EQ(dir.Read("GLXFER.DAT"), ConsumedTransfer(waiting));
            EXPECT_TRUE(LastLine(Log(dir)).ends_with(columns)) << Log(dir);
        }
    }
}

// A line of a link from before CRC-32 holds FNV-1a 64 of the records: they are checked with it.
TEST(Reopen, ChecksTheRecordsOfAnEarlierLinkWithItsOwnSum) {
    const struct {
        const char* Name;
        bool SameRecords;
    } cases[] = {{"the records it read", true}, {"other records", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string waiting = LayBooks(dir);
        ASSERT_EQ(Ferrox({dir.File("CHART.IIF")}).ExitStatus, 0);
        std::string records = waiting.substr(128);
        if (!c.SameRecords) {
            records[60] = '9';
        }
        std::string log = Log(dir);
        const std::size_t column = log.rfind("\tcrc32 ");
        ASSERT_NE(column, std::string::npos);
        log.replace(column + 1, std::string::npos,
                    ChecksumColumn(Continued(EmptyChecksum(TChecksumKind::Fnv1a64), records)) +
                        "\n");
        dir.Write("ferrox-history/ferrox.log", log);
        const TProgramResult reopen = Ferrox({"--reopen", "--yes", dir.File("CHART.IIF")});
        EXPECT_EQ(reopen.ExitStatus, c.SameRecords ? 0 : 1) << reopen.Err;
        EXPECT_EQ(dir.Read("GLXFER.DAT"), c.SameRecords ? waiting : ConsumedTransfer(waiting));
    }
}

TEST(Reopen, RefusesInOneLineAndChangesNothing) {
    const struct {
        const char* Name;
        bool Link; // a link ran before the changes
        std::function<void(const TTempDir&)> Change;
        std::vector<std::string> Options;
        // {d} for the directory with its separator, {/} for the separator that the program joins
        // the names of the paths it makes with, {t} for the link's time
        std::string Err;
    } cases[] = {
        {"no history",
         false,
         [](const TTempDir&) {},
         {"--yes"},
         "{d}ferrox-history{/}ferrox.log does not exist: no link was kept here; nothing to "
         "reopen"},
        {"only lines from before the columns",
         false,
         [](const TTempDir& dir) {
             std::filesystem::create_directory(dir.File("ferrox-history"));
             dir.Write("ferrox-history/ferrox.log",
                       "2026-01-02 03:04:05\t" + dir.File("CHART.IIF") +
                           "\tDone\taccounts 3\trecords 4\ttransactions 2\tdebits 205.00\t"
                           "credits 205.00\n");
         },
         {"--yes"},
         "{d}ferrox-history{/}ferrox.log tells of no completed link; nothing to reopen"},
        {"a link whose records were not noted",
         true,
         [](const TTempDir& dir) {
             std::string log = Log(dir);
             log.replace(log.size() - 9, 8, "unknown");
             dir.Write("ferrox-history/ferrox.log", log);
         },
         {"--yes"},
         "{d}ferrox-history{/}ferrox.log does not tell which records the link of {t} read, so it "
         "cannot be reopened"},
        // Written back, the transfer would still read as consumed.
        {"a count of no records",
         true,
         [](const TTempDir& dir) {
             std::string log = Log(dir);
             log.replace(log.find("\tcount ") + 7, 6, "000000");
             dir.Write("ferrox-history/ferrox.log", log);
         },
         {"--yes"},
         "{d}ferrox-history{/}ferrox.log gives the count \"000000\" for the link of {t}, which is "
         "no record count; nothing to reopen"},
        {"GLXFER.DAT gone",
         true,
         [](const TTempDir& dir) { std::remove(dir.File("GLXFER.DAT").c_str()); },
         {"--yes"},
         "{d}GLXFER.DAT does not exist; nothing to reopen"},
        {"a new transfer waiting",
         true,
         [](const TTempDir& dir) { dir.Write("GLXFER.DAT", BalancedTransfer()); },
         {"--yes"},
         "{d}GLXFER.DAT still waits to be linked; nothing to reopen"},
        {"a record changed",
         true,
         [](const TTempDir& dir) {
             std::string transfer = dir.Read("GLXFER.DAT");
             transfer[128 + 60] = '9';
             dir.Write("GLXFER.DAT", transfer);
         },
         {"--yes"},
         "{d}GLXFER.DAT holds other records than the link of {t} read; they changed since, so "
         "that link cannot be reopened"},
        {"a record added",
         true,
         [](const TTempDir& dir) {
             dir.Write("GLXFER.DAT", dir.Read("GLXFER.DAT") + TransferRecord({}) + "\r\n");
         },
         {"--yes"},
         "{d}GLXFER.DAT holds other records than the link of {t} read; they changed since, so "
         "that link cannot be reopened"},
        {"no terminal to ask",
         true,
         [](const TTempDir&) {},
         {},
         "no terminal to ask whether to reopen {d}GLXFER.DAT; give --yes to reopen it without "
         "asking"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        LayBooks(dir);
        if (c.Link) {
            ASSERT_EQ(Ferrox({dir.File("CHART.IIF")}).ExitStatus, 0);
        }
        c.Change(dir);
        const std::string before = Everything(dir);
        std::vector<std::string> args = c.Options;
        args.insert(args.begin(), "--reopen");
        args.push_back(dir.File("CHART.IIF"));
        // An answer waits on the input, which is no terminal: it must not be taken as one.
        const TProgramResult result = Ferrox(args, "y\n");
        std::string err = "ferrox-console: " + c.Err + "\n";
        for (auto at = err.find("{d}"); at != std::string::npos; at = err.find("{d}")) {
            err.replace(at, 3, dir.File(""));
        }
        if (const auto at = err.find("{/}"); at != std::string::npos) {
            err.replace(at, 3, std::string(1, PathSeparator));
        }
        if (const auto at = err.find("{t}"); at != std::string::npos) {
            err.replace(at, 3, TimeOf(Log(dir)));
        }
        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, err);
        EXPECT_EQ(Everything(dir), before);
    }
}

TEST(Reopen, RefusesWhileALinkHoldsTheDirectory) {
    TTempDir dir;
    const std::string waiting = LayBooks(dir);
    ASSERT_EQ(Ferrox({dir.File("CHART.IIF")}).ExitStatus, 0);
    TLinkLock running;
    ASSERT_EQ(running.Acquire(dir.File("")), TLockResult::Held);
    const TProgramResult result = Ferrox({"--reopen", "--yes", dir.File("CHART.IIF")});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Err, "ferrox-console: another link run is using " + dir.File("") +
                              "; nothing was changed\n");
    EXPECT_EQ(dir.Read("GLXFER.DAT"), ConsumedTransfer(waiting));
}

namespace {

// The input stream is the terminal that the user answers at.
class TTerminalInput : public TForwardingSystem {
public:
    explicit TTerminalInput(std::FILE* in) : In(in) {}
    bool IsTerminal(std::FILE* stream) override { return stream == In; }

private:
    std::FILE* In;
};

std::string TextOf(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

} // namespace

TEST(Reopen, AsksAtTheTerminalAndTakesOnlyAYes) {
    const struct {
        const char* Answer;
        bool Reopens;
    } cases[] = {{"y\n", true}, {"YES\n", true}, {"n\n", false},
                 {"\n", false}, {"", false},     {"yes please\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        TTempDir dir;
        const std::string waiting = LayBooks(dir);
        ASSERT_EQ(Ferrox({dir.File("CHART.IIF")}).ExitStatus, 0);
        const std::string time = TimeOf(Log(dir));
        std::FILE* in = TemporaryStream();
        std::FILE* out = TemporaryStream();
        std::FILE* err = TemporaryStream();
        std::fputs(c.Answer, in);
        std::rewind(in);
        int status = -1;
        {
            TTerminalInput terminal(in);
            const TSystemOverride over(terminal);
            status = RunConsole({"--reopen", dir.File("CHART.IIF")}, {in, out, err});
        }
        const std::string question = "Reopen " + dir.File("GLXFER.DAT") +
                                     ", so that the 4 records that the link of " + time +
                                     " read wait to be linked again? [y/N] ";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(TextOf(out),
                  question + (c.Reopens ? Reopened(dir, time) : "Nothing was changed.\n"));
        EXPECT_EQ(TextOf(err), "");
        EXPECT_EQ(dir.Read("GLXFER.DAT"), c.Reopens ? waiting : ConsumedTransfer(waiting));
        std::fclose(in);
        std::fclose(out);
        std::fclose(err);
    }
}

namespace {

// The calls of one run as the fault program logs them: "<kind> <n> <function> <file>".
std::vector<std::string> LoggedCalls(const std::string& log) {
    std::vector<std::string> calls;
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = log.find('\n', at);
        calls.push_back(log.substr(at, end - at));
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return calls;
}

TProgramResult FaultedReopen(const TTempDir& dir, const std::string& setting) {
    TChildProcess child(TChildRun{
        {FERROX_CONSOLE_FAULTS_BINARY, "--reopen", "--yes", dir.File("CHART.IIF")}, {setting}, {}});
    return child.Wait();
}

} // namespace

// Every call of a reopening made to fail in turn: GLXFER.DAT then still reads as linked and the
// user is told why in one line naming the file, or it waits and the user is told that; never is
// a failure reported as a reopening, nor a reopening as a failure that changed nothing.
TEST(Reopen, AFailingCallLeavesTheTransferLinkedOrWaitingAsTold) {
    TTempDir logs;
    TTempDir reference;
    LayBooks(reference);
    ASSERT_EQ(Ferrox({reference.File("CHART.IIF")}).ExitStatus, 0);
    ASSERT_EQ(FaultedReopen(reference, std::string(FaultLogVariable) + "=" + logs.File("calls"))
                  .ExitStatus,
              0);
    const std::vector<std::string> calls = LoggedCalls(logs.Read("calls"));
    ASSERT_GE(calls.size(), 10u);
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        TTempDir dir;
        const std::string waiting = LayBooks(dir);
        ASSERT_EQ(Ferrox({dir.File("CHART.IIF")}).ExitStatus, 0);
        const std::string linkedLog = Log(dir);
        const std::size_t kindEnd = call.find(' ');
        const std::size_t nthEnd = call.find(' ', kindEnd + 1);
        const TProgramResult result =
            FaultedReopen(dir, std::string(FaultVariable) + "=" + call.substr(0, kindEnd) + ":" +
                                   call.substr(kindEnd + 1, nthEnd - kindEnd - 1));
        const std::string transfer = dir.Read("GLXFER.DAT");
        const std::string named = "ferrox-console: " + dir.File("");
        if (transfer == ConsumedTransfer(waiting)) {
            EXPECT_EQ(result.ExitStatus, 1);
            EXPECT_EQ(result.Out, "");
            EXPECT_EQ(result.Err.rfind(named, 0), 0u) << result.Err;
            EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << result.Err;
            EXPECT_EQ(Log(dir), linkedLog);
            continue;
        }
        ASSERT_EQ(transfer, waiting);
        if (result.ExitStatus == 0) {
            EXPECT_EQ(result.Out, Reopened(dir, TimeOf(linkedLog)));
            // Only the log line may be missing, and then the user is warned.
            if (Log(dir) == linkedLog) {
                EXPECT_EQ(result.Err.rfind("warning: the run was not logged in ", 0), 0u)
                    << result.Err;
            }
        } else {
            EXPECT_EQ(result.ExitStatus, 1);
            EXPECT_EQ(result.Err, named + "GLXFER.DAT: the record count was put back, but "
                                          "closing it failed: Input/output error\n");
        }
    }
}
