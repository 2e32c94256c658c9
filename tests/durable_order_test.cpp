// The order of the real system calls of a link run, as strace sees them on a real directory:
// each target is written to a temporary file, synced, closed, renamed over the target and made
// durable by syncing the directory, GLCOAT.DAT before GLXFER.IIF; only then are the six count
// bytes of GLXFER.DAT rewritten and synced. A crash at any point between them loses nothing.

#include "tests/support/child_process.h"
#include "tests/support/link_invariants.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string Ferrox = FERROX_CONSOLE_BINARY;
// The largest index there is, which no call can have. It also compares greater than every real
// index, so a position has to be known as found before it is used in an order check.
constexpr std::size_t None = static_cast<std::size_t>(-1);

// One traced call: "openat(AT_FDCWD</x>, "/x/.GLCOAT.DAT.ferrox-1-0.tmp", O_WRONLY|...) =
// 5</x/...>"
struct TCall {
    std::string Name;
    // The raw text between the brackets, kept for checks on flags, lengths and offsets.
    std::string Args;
    std::string FdFile;               // the file behind the first descriptor argument
    std::vector<std::string> Strings; // the quoted arguments
    std::string Result;
};

// Turns the trace into a list in the order of its lines; the positions in that list are what the
// order checks compare. Lines of another shape, such as notices of signals and of a process
// ending, are skipped.
std::vector<TCall> ReadTrace(const std::string& path) {
    // Process number, name, arguments and result. The arguments reach up to the last closing
    // bracket followed by an equals sign, so brackets inside them do no harm.
    static const std::regex line(R"(^\d+\s+(\w+)\((.*)\)\s+=\s+(.*)$)");
    // Matches a descriptor with its path, as in 5</x/file>. AT_FDCWD</x> has no digit before the
    // angle bracket, so the starting directory of an openat is not taken for its file.
    static const std::regex fd(R"(\d+<([^>]*)>)");
    // A backslash is taken together with the character after it, so an escaped quote does not end
    // the text.
    static const std::regex quoted(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<TCall> calls;
    std::istringstream lines(ReadWholeFile(path));
    std::string text;
    while (std::getline(lines, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) {
            continue;
        }
        TCall call{m[1], m[2], {}, {}, m[3]};
        std::smatch f;
        if (std::regex_search(call.Args, f, fd)) {
            call.FdFile = f[1];
        }
        // Collects all quoted arguments in order: a rename has the old name first and the new name
        // second.
        for (auto it = std::sregex_iterator(call.Args.begin(), call.Args.end(), quoted);
             it != std::sregex_iterator(); ++it) {
            call.Strings.push_back((*it)[1]);
        }
        calls.push_back(call);
    }
    return calls;
}

bool IsWrite(const TCall& call) {
    return call.Name == "write" || call.Name == "pwrite64";
}

// Finds the first wanted call at or after the given position. A missing step is handed on as None,
// so in a chain of searches everything after it is missing too.
std::size_t Find(const std::vector<TCall>& calls, std::size_t from,
                 const std::function<bool(const TCall&)>& wanted) {
    if (from == None) {
        return None; // the step before was not found
    }
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (wanted(calls[i])) {
            return i;
        }
    }
    return None;
}

std::size_t FindLast(const std::vector<TCall>& calls,
                     const std::function<bool(const TCall&)>& wanted) {
    // The index is compared before it is lowered, so the loop ends after entry 0 without wrapping
    // around and does nothing for an empty list.
    for (std::size_t i = calls.size(); i-- > 0;) {
        if (wanted(calls[i])) {
            return i;
        }
    }
    return None;
}

// Where the steps of replacing one target happened; None for a step not found in order.
struct TReplacement {
    std::size_t Open = None, LastWrite = None, Sync = None, Close = None, Rename = None,
                DirectorySync = None;
};

// Finds the temporary file first and then follows it by name, each search starting where the one
// before ended. A step that happened too early is therefore not found.
TReplacement FindReplacement(const std::vector<TCall>& calls, const std::string& dir,
                             const std::string& target) {
    TReplacement r;
    // The folder is checked before the name is cut out behind it. The three flags must stand
    // together: the file is created new, and neither an existing file nor a link is accepted.
    r.Open = Find(calls, 0, [&](const TCall& c) {
        return c.Name == "openat" && c.Strings.size() == 1 &&
               c.Strings[0].rfind(dir + "/", 0) == 0 &&
               IsTemporaryNameOf(c.Strings[0].substr(dir.size() + 1), target) &&
               c.Args.find("O_CREAT|O_EXCL|O_NOFOLLOW") != std::string::npos;
    });
    // Without the temporary file's name the other steps cannot be searched for, so all of them
    // stay None.
    if (r.Open == None) {
        return r;
    }
    const std::string temporary = calls[r.Open].Strings[0];
    // Searched from the end, because a sync counts only if no write to the file comes after it.
    r.LastWrite =
        FindLast(calls, [&](const TCall& c) { return IsWrite(c) && c.FdFile == temporary; });
    r.Sync = Find(calls, r.LastWrite,
                  [&](const TCall& c) { return c.Name == "fsync" && c.FdFile == temporary; });
    r.Close = Find(calls, r.Sync,
                   [&](const TCall& c) { return c.Name == "close" && c.FdFile == temporary; });
    // Accepts rename, renameat and renameat2, whichever the system's library uses.
    r.Rename = Find(calls, r.Close, [&](const TCall& c) {
        return c.Name.rfind("rename", 0) == 0 && c.Strings.size() == 2 &&
               c.Strings[0] == temporary && c.Strings[1] == dir + "/" + target;
    });
    r.DirectorySync = Find(calls, r.Rename, [&](const TCall& c) {
        return (c.Name == "fsync" || c.Name == "fdatasync") && c.FdFile == dir;
    });
    return r;
}

// The permission bits without the file type, or 0 if the file cannot be examined. A link is
// followed, so the answer is that of the file behind it.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// strace needs ptrace, which some containers forbid.
bool CanTrace() {
    // Traces a program that does nothing. The status is not 0 if strace is missing or may not
    // trace.
    TChildProcess probe(
        {{"/usr/bin/env", "strace", "-qq", "-o", "/dev/null", "/bin/true"}, {}, {}});
    return probe.Wait().ExitStatus == 0;
}

class DurableOrder : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test's body from running, so the tests never look at an
        // empty trace.
        if (!CanTrace()) {
            GTEST_SKIP() << "strace cannot trace here (is it installed, is ptrace allowed?)";
        }
        // The trace shows the paths of descriptors with links resolved, so the directory is
        // resolved as well before the two are compared as text.
        Dir = std::filesystem::canonical(Files.Path()).string();
        Before = LayLink(Files);
        // The earlier targets: a file with its own permission bits, and a link to a file kept
        // elsewhere that must stay as it is.
        ::chmod(Files.File("GLCOAT.DAT").c_str(), 0640);
        std::filesystem::create_directory(Files.File("elsewhere"));
        Files.Write("elsewhere/KEPT.IIF", "kept elsewhere\r\n");
        ::chmod(Files.File("elsewhere/KEPT.IIF").c_str(), 0604);
        // The link can be made only once the name is free. Its relative target is looked up from
        // the folder that holds the link.
        std::filesystem::remove(Files.File("GLXFER.IIF"));
        std::filesystem::create_symlink("elsewhere/KEPT.IIF", Files.File("GLXFER.IIF"));

        // The log goes into a directory of its own, away from the files under test. In the command
        // below, -f follows child processes, -y prints the path of each descriptor, and a question
        // mark lets strace accept a call that this machine does not have. Texts are cut at 16
        // characters, which leaves the six count digits whole; file names are not cut.
        const std::string trace = Logs.File("trace");
        // LeakSanitizer cannot run under a tracer; leaks are looked for in every other test.
        TChildProcess traced({{"/usr/bin/env", "strace", "-f", "-qq", "-y", "-s", "16", "-e",
                               "trace=?open,openat,?creat,write,pwrite64,fsync,fdatasync,?rename,"
                               "renameat,renameat2,close",
                               "-o", trace, Ferrox, Files.File("CHART.IIF")},
                              {"ASAN_OPTIONS=detect_leaks=0"},
                              {}});
        // The trace is read only after strace has ended and written all of it.
        Result = traced.Wait();
        Calls = ReadTrace(trace);
    }

    TTempDir Files;
    TTempDir Logs;
    std::string Dir;
    TLinkFiles Before;
    TProgramResult Result;
    std::vector<TCall> Calls;
};

} // namespace

TEST_F(DurableOrder, TargetsAreReplacedDurablyBeforeTheTransferIsMarked) {
    ASSERT_EQ(Result.ExitStatus, 0) << Result.Err;
    const TReplacement chart = FindReplacement(Calls, Dir, "GLCOAT.DAT");
    const TReplacement import = FindReplacement(Calls, Dir, "GLXFER.IIF");
    for (const auto& [name, r] :
         {std::pair{"GLCOAT.DAT", chart}, std::pair{"GLXFER.IIF", import}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(r.Open, None) << "temporary file made exclusively, not following a link";
        EXPECT_NE(r.LastWrite, None) << "temporary file written";
        EXPECT_NE(r.Sync, None) << "synced after its last write";
        EXPECT_NE(r.Close, None) << "closed after the sync";
        EXPECT_NE(r.Rename, None) << "renamed over the target after the close";
        EXPECT_NE(r.DirectorySync, None) << "directory synced after the rename";
    }
    // The last step is found only if all steps before it were, so this also makes import.Open a
    // real position. As None it would pass the comparison below.
    ASSERT_NE(chart.DirectorySync, None);
    ASSERT_NE(import.DirectorySync, None);
    EXPECT_GT(import.Open, chart.DirectorySync) << "GLXFER.IIF is begun after GLCOAT.DAT is safe";

    const std::string transfer = Dir + "/GLXFER.DAT";
    const auto transferWrites = [&](const TCall& c) { return IsWrite(c) && c.FdFile == transfer; };
    // The first write to the transfer file, which must come after both replacements.
    const std::size_t header = Find(Calls, 0, transferWrites);
    ASSERT_NE(header, None);
    EXPECT_EQ(Calls[header].Name, "pwrite64");
    // From the first quote on, the arguments are the data, its length and the offset: six zeros, 6
    // bytes, at byte 20. The header around them is not rewritten.
    EXPECT_EQ(Calls[header].Args.substr(Calls[header].Args.find('"')), R"("000000", 6, 20)");
    EXPECT_GT(header, import.DirectorySync) << "marked only once GLXFER.IIF is durable";
    EXPECT_NE(Find(Calls, header,
                   [&](const TCall& c) { return c.Name == "fsync" && c.FdFile == transfer; }),
              None)
        << "the rewritten count is synced";
    // Starts one call later, or the search would find the count's own write again.
    EXPECT_EQ(Find(Calls, header + 1, transferWrites), None) << "nothing else of it is written";
}

TEST_F(DurableOrder, ReplacedTargetsKeepTheirBitsAndLinksAreNeverWrittenThrough) {
    ASSERT_EQ(Result.ExitStatus, 0) << Result.Err;
    // No target is ever opened for writing under its own name.
    for (const char* target : {"GLCOAT.DAT", "GLXFER.IIF", "elsewhere/KEPT.IIF"}) {
        // The list includes the file behind the link. Reading a target is allowed; only an open
        // that permits writing counts.
        EXPECT_EQ(Find(Calls, 0,
                       [&](const TCall& c) {
                           return c.Name == "openat" && !c.Strings.empty() &&
                                  c.Strings[0] == Dir + "/" + target &&
                                  (c.Args.find("O_WRONLY") != std::string::npos ||
                                   c.Args.find("O_RDWR") != std::string::npos);
                       }),
                  None)
            << target;
    }
    // The new file takes over the bits of the one it replaces, 0640 as set in SetUp.
    EXPECT_EQ(ModeOf(Files.File("GLCOAT.DAT")), 0640u);
    // The rename puts a regular file in the place of the link itself and leaves the file behind it
    // alone.
    EXPECT_FALSE(std::filesystem::is_symlink(Files.File("GLXFER.IIF")));
    // Where the target was a link, the bits come from the file it pointed to, 0604.
    EXPECT_EQ(ModeOf(Files.File("GLXFER.IIF")), 0604u);
    EXPECT_EQ(Files.Read("elsewhere/KEPT.IIF"), "kept elsewhere\r\n");
    EXPECT_NE(Files.Read("GLXFER.IIF"), Before.Import);
    // Compares the whole transfer file, so a change anywhere besides the expected one would show.
    EXPECT_EQ(Files.Read("GLXFER.DAT"), ConsumedTransfer(Before.Transfer));
}
