// Hostile input through the terminal program, one case per row: each gets one clear message (its
// code shows as the exit status), the program never dies of a signal, and no file of the user's
// changes except the outputs that the run legitimately writes. Rows that cannot exist on one
// system are replaced by the counterparts it has: FIFOs and permission bits on POSIX; files held
// open by another program and the read-only attribute on Windows.

#include "tests/support/held_file.h"
#include "tests/support/iif_assertions.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"
#include "tests/support/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string Ferrox = FERROX_CONSOLE_BINARY;
const std::string Examples = std::string(FERROX_SOURCE_DIR) + "/examples/";
constexpr std::size_t TenMegabytes = 10 * 1024 * 1024;

enum class TKind {
    File,
    Directory,
    Fifo,       // POSIX
    Unreadable, // POSIX: no read permission
    HeldOpen,   // Windows: held by another program that shares nothing
    ReadOnly    // Windows: the read-only attribute
};

struct TEntry {
    std::string Name;
    TKind Kind = TKind::File;
    std::string Bytes{};
};

struct THostileCase {
    std::string Name;
    std::vector<TEntry> Entries; // laid over the sample chart and transfer, in the run directory
    int Status;
    std::string Err;                 // "{dir}" stands for the run directory
    std::vector<std::string> Writes; // the outputs this run may write
    long long ChartAccounts = -1;    // accounts a written GLCOAT.DAT holds; -1: not checked
    std::string SubDir{};            // the run directory, under the test's own
};

// Cases are named by their row, in test names and in failure messages alike.
void PrintTo(const THostileCase& c, std::ostream* out) {
    *out << c.Name;
}

const std::vector<std::string> ChartOnly = {"GLCOAT.DAT"};
const std::vector<std::string> AllOutputs = {"GLCOAT.DAT", "GLXFER.IIF", "GLXFER.DAT"};
constexpr long long SampleAccounts = 8;

std::string Sample(const char* name) {
    return ReadWholeFile(Examples + name);
}

// A TRNS record of 125.00, or (kind 2) the SPL record that credits it.
std::string Record(const char* account, char kind = '1') {
    return TransferRecord({.Account = account,
                           .Debit = kind == '1' ? "125.00" : "",
                           .Credit = kind == '1' ? "" : "125.00",
                           .LineKind = kind});
}

// The sample's header with its count field and origin mark replaced by these characters.
std::string HeaderWith(const std::string& countAndOrigin) {
    std::string header = TransferHeader("000001");
    return header.replace(20, countAndOrigin.size(), countAndOrigin);
}

std::string Garbage() {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        bytes += static_cast<char>((i * 167 + 13) % 256);
    }
    return bytes;
}

std::string Replaced(std::string text, const std::string& dir) {
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
        text.replace(at, 5, dir);
    }
    return text;
}

std::string Consumed(std::string transfer) {
    return transfer.replace(20, 6, "000000");
}

#ifdef _WIN32
// Names are UTF-16 there, so every byte sequence must be UTF-8, and a name holds no '"'.
const std::string OddDirectoryName = "my books 'single' %s%n%d \xc3\xa9t\xc3\xa9 B\xc3\xbc"
                                     "cher 2026";
#else
const std::string OddDirectoryName =
    "my books 'single' \"double\" %s%n%d \xc3\xa9t\xc3\xa9 \xff\xfe";
#endif

std::vector<THostileCase> Cases() {
    const std::string chart = Sample("CHART.IIF");
    const std::string records = Record("1200") + "\r\n" + Record("4100", '2') + "\r\n";
    const std::string notFound = "Error: Kronwell transfer file {dir}/";
    const std::string chartNotFound = "Error: Chart of accounts file {dir}/CHART.IIF not found.\n";
    const std::string noAccounts = "Error: No valid account number available in file {dir}/"
                                   "CHART.IIF\n";
    const std::string signature = "Error: Import failure. Signature error in file {dir}/"
                                  "GLXFER.DAT\n";
    const std::string malformed = "Error: Import failure. Malformed record ";
    const std::string inUse = " is in use by another program. Close it there and run the link "
                              "again.\n";
    return {
        {"EmptyChart", {{"CHART.IIF", TKind::File, ""}}, 1, noAccounts, {}},
        {"EmptyTransfer", {{"GLXFER.DAT", TKind::File, ""}}, 1, signature, ChartOnly},
        // Refused before the run starts: no history is made for it.
        {"ChartIsADirectory",
         {{"CHART.IIF", TKind::Directory}},
         1,
         "ferrox-console: {dir}/CHART.IIF is a directory, not a chart of accounts file\n",
         {}},
        {"TransferIsADirectory",
         {{"GLXFER.DAT", TKind::Directory}},
         1,
         notFound + "GLXFER.DAT not found.\n",
         ChartOnly},
#ifndef _WIN32
        // Opening a FIFO for reading would wait for a writer that never comes.
        {"ChartIsAFifo", {{"CHART.IIF", TKind::Fifo}}, 1, chartNotFound, {}},
        {"TransferIsAFifo",
         {{"GLXFER.DAT", TKind::Fifo}},
         1,
         notFound + "GLXFER.DAT not found.\n",
         ChartOnly},
#endif
        {"ChartTargetIsADirectory",
         {{"GLCOAT.DAT", TKind::Directory}},
         1,
         "Error: Failure on open transfer file {dir}/GLCOAT.DAT\n",
         {}},
        {"ImportTargetIsADirectory",
         {{"GLXFER.IIF", TKind::Directory}},
         1,
         "Error: Failure on open transfer file {dir}/GLXFER.IIF\n",
         ChartOnly},
#ifndef _WIN32
        {"UnreadableChart", {{"CHART.IIF", TKind::Unreadable, chart}}, 1, chartNotFound, {}},
        {"UnreadableTransfer",
         {{"GLXFER.DAT", TKind::Unreadable, Sample("GLXFER.DAT")}},
         1,
         "Error: {dir}/GLXFER.DAT may not be read by this user. Give this user read and write "
         "access to it and run the link again.\n",
         {}},
#else
        {"ChartHeldOpen",
         {{"CHART.IIF", TKind::HeldOpen, chart}},
         1,
         "Error: {dir}/CHART.IIF" + inUse,
         {}},
        // Every file the link changes is opened before anything is changed.
        {"TransferHeldOpen",
         {{"GLXFER.DAT", TKind::HeldOpen, Sample("GLXFER.DAT")}},
         1,
         "Error: {dir}/GLXFER.DAT" + inUse,
         {}},
        {"ChartTargetHeldOpen",
         {{"GLCOAT.DAT", TKind::HeldOpen, "earlier chart"}},
         1,
         "Error: {dir}/GLCOAT.DAT" + inUse,
         {}},
        {"ImportTargetHeldOpen",
         {{"GLXFER.IIF", TKind::HeldOpen, "earlier import"}},
         1,
         "Error: {dir}/GLXFER.IIF" + inUse,
         {}},
        {"ImportTargetReadOnly",
         {{"GLXFER.IIF", TKind::ReadOnly, "earlier import"}},
         1,
         "Error: {dir}/GLXFER.IIF is read-only. Make it writable and run the link again.\n",
         {}},
#endif
        {"GarbageChart", {{"CHART.IIF", TKind::File, Garbage()}}, 1, noAccounts, {}},
        {"NulBytesBeforeTheChartSection",
         {{"CHART.IIF", TKind::File, std::string("\0\0\0\r\n", 5) + chart}},
         0,
         "",
         AllOutputs,
         SampleAccounts},
        {"GarbageTransfer", {{"GLXFER.DAT", TKind::File, Garbage()}}, 1, signature, ChartOnly},
        {"NulBytesInTheTransferCount",
         {{"GLXFER.DAT", TKind::File,
           HeaderWith(std::string("1\0\0\0\0\0K-W", 9)) + "\r\n" +
               TransferRecord({.Account = "1200", .Debit = "", .Credit = "0.00"}) + "\r\n"}},
         0,
         "",
         AllOutputs},
        {"TenMegabyteChartLineEndsTheSection",
         {{"CHART.IIF", TKind::File,
           "!ACCNT\tNAME\tACCNUM\r\n" + std::string(TenMegabytes, 'x') + "\tSales\t4000\r\n"}},
         1,
         noAccounts,
         {}},
        {"TenMegabyteAccountLine",
         {{"CHART.IIF", TKind::File,
           chart + "ACCNT\t" + std::string(TenMegabytes, 'N') + "\t7000\r\n"}},
         0,
         "",
         AllOutputs,
         SampleAccounts + 1},
        {"TenMegabyteTransferHeader",
         {{"GLXFER.DAT", TKind::File,
           HeaderWith("000002K-W") + std::string(TenMegabytes, ' ') + "\r\n" + records}},
         1,
         signature,
         ChartOnly},
        {"TenMegabyteTransferRecord",
         {{"GLXFER.DAT", TKind::File,
           TransferHeader("000002") + "\r\n" + Record("1200") + std::string(TenMegabytes, ' ') +
               "\r\n" + Record("4100") + "\r\n"}},
         1,
         malformed + "1 in file {dir}/GLXFER.DAT\n",
         ChartOnly},
        {"ChartOfOnlyHeaders",
         {{"CHART.IIF", TKind::File, "!HDR\tPROD\r\n!ACCNT\tNAME\tACCNUM\r\n!CLASS\tNAME\r\n"}},
         1,
         noAccounts,
         {}},
        {"SevenDigitCount",
         {{"GLXFER.DAT", TKind::File, HeaderWith("1000000K-W") + "\r\n" + records}},
         1,
         signature,
         ChartOnly},
        {"SevenDigitCountInALongerHeader",
         {{"GLXFER.DAT", TKind::File,
           "GLXFER.DAT  12/15/260000002K-W" + std::string(97, ' ') + "\r\n" + records}},
         1,
         signature,
         ChartOnly},
        // A count without digits reads as zero, and a zero count means nothing waits.
        {"NonNumericCount",
         {{"GLXFER.DAT", TKind::File, HeaderWith("ABCDEFK-W") + "\r\n" + records}},
         3,
         "Nothing to be imported in file {dir}/GLXFER.DAT\n",
         ChartOnly},
        {"CountWithTrailingLetters",
         {{"GLXFER.DAT", TKind::File, HeaderWith("3ABCDEK-W") + "\r\n" + records}},
         1,
         "Error: Import failure. Record count mismatch in file {dir}/GLXFER.DAT\nThe header counts "
         "3 records, but the file holds 2.\n",
         ChartOnly},
        {"RecordOf125Characters",
         {{"GLXFER.DAT", TKind::File,
           TransferHeader("000002") + "\r\n" + Record("1200") + "\r\n" +
               Record("4100").substr(0, 125) + "\r\n"}},
         1,
         malformed + "2 in file {dir}/GLXFER.DAT\n",
         ChartOnly},
        {"RecordOf127Characters",
         {{"GLXFER.DAT", TKind::File,
           TransferHeader("000002") + "\r\n" + Record("1200") + "\r\n" + Record("4100") + "x\r\n"}},
         1,
         malformed + "2 in file {dir}/GLXFER.DAT\n",
         ChartOnly},
        {"CtrlZAndTrailingBlankLines",
         {{"GLXFER.DAT", TKind::File,
           TransferHeader("000002") + "\r\n" + records + "\r\n\r\n\n\x1a" + Garbage()},
          {"CHART.IIF", TKind::File, chart + "\x1a" + "ACCNT\tPhantom\t9999\r\n"}},
         0,
         "",
         AllOutputs,
         SampleAccounts},
        {"PathWithSpacesQuotesPercentsAndNonAsciiBytes",
         {},
         0,
         "",
         AllOutputs,
         SampleAccounts,
         OddDirectoryName},
        {"FailureInAPathWithSpacesQuotesPercentsAndNonAsciiBytes",
         {{"CHART.IIF", TKind::File, ""}},
         1,
         noAccounts,
         {},
         -1,
         OddDirectoryName},
#ifndef _WIN32
        // One name may hold at most 255 bytes here, so the long directory is made of two. On
        // Windows a path that long needs the "\\?\" form, which neither this test's file
        // calls nor the program use yet.
        {"DirectoryPathOver300Characters",
         {},
         0,
         "",
         AllOutputs,
         SampleAccounts,
         std::string(255, 'd') + "/" + std::string(60, 'e')},
#endif
    };
}

struct TSnapshotEntry {
    fs::perms Permissions;
    fs::file_type Type;
    std::string Bytes;
    bool operator==(const TSnapshotEntry&) const = default;
};
using TSnapshot = std::map<std::string, TSnapshotEntry>;

// A relative path with '/' between its names, on every system.
std::string Generic(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Every file and directory under the root, by its path relative to it.
TSnapshot Snapshot(const fs::path& root) {
    TSnapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path relative = fs::relative(entry.path(), root);
        TSnapshotEntry& item = snapshot[Generic(relative)];
        item.Permissions = entry.status().permissions();
        item.Type = entry.symlink_status().type();
        if (item.Type == fs::file_type::regular) {
            std::ifstream in(entry.path(), std::ios::binary);
            item.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return snapshot;
}

void LayOut(const fs::path& dir, const TEntry& entry) {
    const fs::path path = dir / entry.Name;
    fs::remove_all(path);
    if (entry.Kind == TKind::Directory) {
        fs::create_directory(path);
        return;
    }
#ifndef _WIN32
    if (entry.Kind == TKind::Fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        return;
    }
#endif
    WriteWholeFile(Utf8OfPath(path), entry.Bytes);
    if (entry.Kind == TKind::Unreadable) {
        fs::permissions(path, fs::perms::none);
    }
    if (entry.Kind == TKind::ReadOnly) {
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
}

#ifdef _WIN32
// The files that the case holds open, held while the result lives.
std::vector<std::shared_ptr<void>> Hold(const fs::path& dir, const THostileCase& c) {
    std::vector<std::shared_ptr<void>> holds;
    for (const TEntry& entry : c.Entries) {
        if (entry.Kind == TKind::HeldOpen) {
            holds.push_back(HoldWithoutSharing(Utf8OfPath(dir / entry.Name)));
            EXPECT_NE(holds.back(), nullptr) << entry.Name;
        }
    }
    return holds;
}
#endif

// Read-only files are made writable again, so that the test's directory can go.
void MakeWritable(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::error_code ignored;
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
}

bool NeedsPermissions(const THostileCase& c) {
    for (const TEntry& entry : c.Entries) {
        if (entry.Kind == TKind::Unreadable) {
            return true;
        }
    }
    return false;
}

bool Writes(const THostileCase& c, const std::string& name) {
    for (const std::string& written : c.Writes) {
        if (written == name) {
            return true;
        }
    }
    return false;
}

// The outputs that the run wrote, checked for what they must be.
void ExpectOutputs(const THostileCase& c, const std::string& prefix, const TSnapshot& before,
                   const TSnapshot& after) {
    if (Writes(c, "GLCOAT.DAT")) {
        const std::string& chart = after.at(prefix + "GLCOAT.DAT").Bytes;
        EXPECT_EQ(chart.substr(0, 12), "GLCOAT.DAT  ");
        if (c.ChartAccounts >= 0) {
            EXPECT_EQ(chart.size(), 64 * static_cast<std::size_t>(c.ChartAccounts + 1));
        }
    }
    if (Writes(c, "GLXFER.IIF")) {
        EXPECT_EQ(after.at(prefix + "GLXFER.IIF").Bytes.substr(0, 6), "!TRNS\t");
        EXPECT_TRUE(PostsAsWritten(after.at(prefix + "GLXFER.IIF").Bytes));
    }
    if (Writes(c, "GLXFER.DAT")) {
        EXPECT_EQ(after.at(prefix + "GLXFER.DAT").Bytes,
                  Consumed(before.at(prefix + "GLXFER.DAT").Bytes));
    }
}

// The history of the run's directory, which a run that holds the directory may make or add to.
bool InHistory(const std::string& subDir, const std::string& path) {
    const fs::path history = fs::path(subDir) / "ferrox-history";
    const std::string relative = fs::path(path).lexically_relative(history).string();
    return !relative.empty() && !relative.starts_with("..");
}

// Everything else stays byte for byte, and nothing new is left behind but, on Windows, the
// hidden lock file that the next run takes over.
void ExpectUntouched(const THostileCase& c, const std::string& subDir, const TSnapshot& before,
                     const TSnapshot& after) {
    for (const auto& [path, item] : before) {
        const fs::path file = PathOfUtf8(path);
        const std::string name = Utf8OfPath(file.filename());
        const bool output = Generic(file.parent_path()) == subDir && Writes(c, name);
        if (!output) {
            EXPECT_TRUE(after.contains(path) && after.at(path) == item) << path << " changed";
        }
    }
#ifdef _WIN32
    const std::string lockFile = Generic(PathOfUtf8(subDir) / ".ferrox.lock");
#endif
    for (const auto& [path, item] : after) {
#ifdef _WIN32
        if (path == lockFile) {
            continue;
        }
#endif
        EXPECT_TRUE(before.contains(path) || InHistory(subDir, path)) << path << " was left behind";
    }
}

class HostileInput : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileInput, GetsOneClearMessageAndKeepsTheUsersFiles) {
    const THostileCase& c = GetParam();
#ifndef _WIN32
    if (NeedsPermissions(c) && ::geteuid() == 0) {
        GTEST_SKIP() << "running as root: taking read permission away does not stop root";
    }
#else
    (void)NeedsPermissions;
#endif
    TTempDir root;
    const fs::path dir = PathOfUtf8(root.Path()) / PathOfUtf8(c.SubDir);
    fs::create_directories(dir);
    const std::string runDir = Utf8OfPath(dir.lexically_normal());
    const bool separatorLast = runDir.back() == '/' || runDir.back() == '\\';
    const std::string shownDir = separatorLast ? runDir.substr(0, runDir.size() - 1) : runDir;
    WriteWholeFile(Utf8OfPath(dir / "CHART.IIF"), Sample("CHART.IIF"));
    WriteWholeFile(Utf8OfPath(dir / "GLXFER.DAT"), Sample("GLXFER.DAT"));
    WriteWholeFile(Utf8OfPath(dir / "GLCOAT.DAT"), "earlier chart");
    WriteWholeFile(Utf8OfPath(dir / "GLXFER.IIF"), "earlier import");
    for (const TEntry& entry : c.Entries) {
        LayOut(dir, entry);
    }
    const std::string subDir = Generic(PathOfUtf8(c.SubDir).lexically_normal());
    const TSnapshot before = Snapshot(PathOfUtf8(root.Path()));

    TProgramRun run;
#ifdef _WIN32
    // Held only now, so that the snapshot could read them.
    std::vector<std::shared_ptr<void>> holds = Hold(dir, c);
    // ctest's own time limit ends a run that waits for ever.
    run.Args = {Ferrox, shownDir + "/CHART.IIF"};
#else
    // A run that waits for ever fails the case instead of stopping the whole suite; timeout
    // passes a signal that ends the program on to us.
    run.Args = {"/usr/bin/timeout", "120", Ferrox, shownDir + "/CHART.IIF"};
#endif
    const TProgramResult result = RunProgram(run);
#ifdef _WIN32
    holds.clear();
#endif

    EXPECT_EQ(result.Signal, 0);
    EXPECT_EQ(result.ExitStatus, c.Status);
    EXPECT_EQ(result.Err, Replaced(c.Err, shownDir));
    if (c.Status == 0) {
        const std::string notice =
            "Use IMPORT to retrieve the data in " + shownDir + "/GLXFER.IIF.\n";
        EXPECT_TRUE(result.Out.ends_with(notice)) << result.Out;
    }
    const TSnapshot after = Snapshot(PathOfUtf8(root.Path()));
    MakeWritable(PathOfUtf8(root.Path()));
    const std::string inRoot = subDir.empty() ? "" : subDir + "/";
    ExpectOutputs(c, inRoot, before, after);
    ExpectUntouched(c, subDir, before, after);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<THostileCase>& row) {
                             return row.param.Name;
                         });

} // namespace
