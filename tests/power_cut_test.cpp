// Power cuts on a real kernel: the real terminal program links books on a FUSE file system that
// keeps only what was made durable (tests/support/cut_fs.h), is cut right after every request
// the kernel makes of it and at random moments, and the disk is rebooted into what the cut may
// have left of the names not committed and the pages not synced: none or all of each, and
// random draws of a prefix of the names and a subset of the pages. Each state is checked as the
// model's power-loss
// test checks a state: GLCOAT.DAT and GLXFER.IIF each as they were or complete, GLXFER.DAT as it
// was or marked only with the complete GLXFER.IIF, a link that had ended left all it wrote, the
// history's files complete, and the next run on the rebooted disk completes the link and leaves
// no temporary file. Both modes of the file system, with hard links and without (link() fails
// with EPERM, as on exFAT), where the history is made of copies.
//
// Before the program is trusted to pass, a writer of our own that writes in place, renames
// before it syncs or never syncs the folder must be caught, and the same writer in the safe
// order must not.

#include "app/console_front_end.h"
#include "jobs/link_history.h"
#include "jobs/stale_temporaries.h"
#include "tests/support/cut_fs.h"
#include "tests/support/link_invariants.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const std::string Ferrox = FERROX_CONSOLE_BINARY;
const std::string Writer = FERROX_UNSAFE_WRITER_BINARY;
constexpr std::uint64_t Seed = 20261225;

// Cuts at random moments per row, and random draws per cut beside the extremes. The sanitizers'
// builds run the link many times slower, so they cut it after every few requests instead of
// every one, and draw fewer; the writer is cut after every request everywhere.
constexpr int RandomMoments = 12;
#if defined(__SANITIZE_THREAD__) || defined(FERROX_THREAD_SANITIZE) || defined(__SANITIZE_ADDRESS__)
constexpr std::size_t RequestStride = 4;
constexpr int RandomDraws = 2;
#else
constexpr std::size_t RequestStride = 1;
constexpr int RandomDraws = 6;
#endif

std::string Sample(const char* name) {
    return ReadWholeFile(std::string(FERROX_SOURCE_DIR) + "/examples/" + name);
}

// The sample of examples/ in books that saw no link before.
TCutImage SampleBooks() {
    TCutImage image;
    image.Put("CHART.IIF", Sample("CHART.IIF"));
    image.Put("GLXFER.DAT", Sample("GLXFER.DAT"));
    return image;
}

// Books with the GLCOAT.DAT and GLXFER.IIF of an earlier run, which the link replaces.
TCutImage EarlierBooks() {
    const TTempDir dir;
    LayLink(dir);
    TCutImage image;
    for (const char* name : {"CHART.IIF", "GLXFER.DAT", "GLCOAT.DAT", "GLXFER.IIF"}) {
        image.Put(name, dir.Read(name));
    }
    return image;
}

// What runs on the books: its command line, given the books' folder.
using TProgram = std::function<std::vector<std::string>(const std::string& books)>;

TProgram LinkProgram() {
    return [](const std::string& books) {
        return std::vector<std::string>{Ferrox, books + "/CHART.IIF"};
    };
}

TProgram WriterProgram(const std::string& order, const std::string& complete) {
    return [order, complete](const std::string& books) {
        return std::vector<std::string>{Writer, order, books, complete};
    };
}

// A folder with the mount point in it, and the file system mounted there for as long as it
// lives. The mount goes before the folder does.
struct TDisk {
    TTempDir Dir;
    std::string Books = Dir.File("books");
    TCutFs Fs;
    std::optional<TCutMount> Mount;

    TDisk(TCutImage image, TCutOptions options) : Fs(std::move(image), options) {
        std::filesystem::create_directory(Books);
    }
    std::string Mounted() {
        Mount.emplace(Fs, Books);
        return Mount->Error();
    }
};

// A program started with posix_spawn. The file system's thread serves the kernel all along, and
// a child forked from a process with threads may find a lock that thread held taken forever
// before it gets to exec (the sanitizers' allocators do); posix_spawn runs nothing of ours there.
class TSpawned {
public:
    // What it prints goes to files beside the mount point, named after it.
    TSpawned(const std::vector<std::string>& args, const std::string& output) : Output(output) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, (Output + ".out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, (Output + ".err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&Child, argv[0], &files, nullptr, argv.data(), environ) != 0) {
            Child = -1;
        }
        posix_spawn_file_actions_destroy(&files);
    }
    ~TSpawned() {
        if (Child > 0 && !Result) {
            ::kill(Child, SIGKILL);
            Wait();
        }
    }
    TSpawned(const TSpawned&) = delete;
    TSpawned& operator=(const TSpawned&) = delete;

    pid_t Pid() const { return Child; }

    // Whether it has ended, without waiting for it: its process id stays its own until Wait.
    bool Ended() const {
        siginfo_t info{};
        return Child <= 0 || (::waitid(P_PID, static_cast<id_t>(Child), &info,
                                       WEXITED | WNOHANG | WNOWAIT) == 0 &&
                              info.si_pid == Child);
    }

    TProgramResult Wait() {
        int status = 0;
        while (Child > 0 && !Result) {
            if (::waitpid(Child, &status, 0) == Child) {
                TProgramResult result;
                result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                result.Out = ReadWholeFile(Output + ".out");
                result.Err = ReadWholeFile(Output + ".err");
                Result = result;
            }
        }
        return Result.value_or(TProgramResult{});
    }

private:
    std::string Output;
    pid_t Child = -1;
    std::optional<TProgramResult> Result;
};

struct TCutRun {
    std::string Error; // the disk could not be mounted
    TCutState State;
    bool Ended = false; // the program had ended before the cut
    TProgramResult Result;
    Clock::duration Took{};
};

// Runs the program on a disk of the image, cut after the request given or at the moment given
// into the run, whichever comes; at its end when neither does.
TCutRun RunAndCut(const TCutImage& image, TCutOptions options, const TProgram& program,
                  std::size_t afterRequest, std::optional<Clock::duration> moment) {
    TDisk disk(image, options);
    disk.Fs.CutAfter(afterRequest);
    TCutRun run;
    if (run.Error = disk.Mounted(); !run.Error.empty()) {
        return run;
    }
    const auto start = Clock::now();
    TSpawned child(program(disk.Books), disk.Dir.File("cut"));
    disk.Fs.Watch(child.Pid());
    while (!disk.Fs.CutTaken() && !child.Ended()) {
        if (moment && Clock::now() - start >= *moment) {
            disk.Fs.CutNow();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    run.Took = Clock::now() - start;
    disk.Fs.CutNow();
    disk.Fs.Forget();
    run.Result = child.Wait();
    // A program that was killed at the cut was still running; one that exited had been served
    // every request before the cut was taken.
    run.Ended = run.Result.Signal == 0;
    run.State = *disk.Fs.Cut();
    return run;
}

// What a link left on the disk: its three files, and the history's link folders and log.
struct TOutcome {
    TLinkFiles Files;
    std::size_t KeptFiles = 0;
    std::size_t LogLines = 0;
};

TOutcome OutcomeOf(const TCutImage& image) {
    TOutcome outcome{{image.Read("GLCOAT.DAT").value_or(""), image.Read("GLXFER.IIF").value_or(""),
                      image.Read("GLXFER.DAT").value_or("")}};
    const std::string history = HistoryFolderName;
    if (const auto folder = image.Find(history)) {
        for (const auto& [name, node] : image.Nodes.at(*folder).Entries) {
            if (IsLinkFolderName(name)) {
                outcome.KeptFiles += image.Nodes.at(node).Entries.size();
            }
        }
    }
    const std::string log = image.Read(history + "/" + HistoryLogName).value_or("");
    outcome.LogLines = static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    return outcome;
}

// The books before the link, and what the whole link left.
struct TLink {
    TCutImage Before;
    TLinkFiles Earlier;
    TOutcome Complete;
};

// What a state lost, and what it left that the next run must repair: the NUL bytes that a log
// line not yet synced leaves at the log's end, which the next line's append drops. A leftover
// the next run leaves as it was counts as lost.
struct TVerdict {
    std::string Lost;
    std::string Known;
};

std::string LogProblem(const std::string& books) {
    const std::string log = ReadWholeFile(books + "/" + HistoryFolderName + "/" + HistoryLogName);
    return log.find('\0') != std::string::npos ? "ferrox.log holds NUL bytes; " : "";
}

// A state after a cut, checked on a disk rebooted into it, with the next run on that disk.
TVerdict Check(const TCutImage& state, bool ended, TCutOptions options, const TLink& link) {
    TDisk disk(state, options);
    if (const std::string error = disk.Mounted(); !error.empty()) {
        return {"the rebooted disk could not be mounted: " + error, ""};
    }
    const TLinkFiles& complete = link.Complete.Files;
    const TLinkFiles now = ReadLinkFiles(disk.Books);
    TVerdict verdict;
    verdict.Lost = BrokenInvariants(now, link.Earlier, complete);
    for (const char* target : {"GLCOAT.DAT", "GLXFER.IIF"}) {
        // An empty file reads as a missing one: a target that was not there before must be
        // missing still or complete.
        const bool chart = std::string(target) == "GLCOAT.DAT";
        const std::optional<std::string> bytes = state.Read(target);
        const bool whole = bytes && (chart ? WithoutDate(*bytes) == WithoutDate(complete.Chart)
                                           : *bytes == complete.Import);
        if (!link.Before.Find(target) && bytes && !whole) {
            verdict.Lost += std::string(target) + " is there but not complete; ";
        }
    }
    const TOutcome left = OutcomeOf(state);
    if (ended &&
        (WithoutDate(now.Chart) != WithoutDate(complete.Chart) || now.Import != complete.Import ||
         now.Transfer != complete.Transfer || left.KeptFiles < link.Complete.KeptFiles ||
         left.LogLines < link.Complete.LogLines)) {
        verdict.Lost += "the ended link did not leave all it wrote; ";
    }
    for (const std::string& name : Strangers(disk.Books, true)) {
        verdict.Lost += "left " + name + "; ";
    }
    const std::string history = BrokenHistory(disk.Books, complete);
    verdict.Lost += history;
    verdict.Known += LogProblem(disk.Books);
    if (!verdict.Lost.empty()) {
        return verdict; // lost already, whatever the next run does
    }

    const bool marked = now.Transfer == complete.Transfer;
    const TProgramResult next =
        TSpawned({Ferrox, disk.Books + "/CHART.IIF"}, disk.Dir.File("next")).Wait();
    const int expected = marked ? ExitNothingToImport : ExitCompleted;
    if (next.ExitStatus != expected) {
        verdict.Lost +=
            "the next run ended with " + std::to_string(next.ExitStatus) + ": " + next.Err + "; ";
    } else if (next.Err.find("warning:") != std::string::npos) {
        verdict.Lost += "the next run warned: " + next.Err + "; ";
    }
    const TLinkFiles after = ReadLinkFiles(disk.Books);
    if (WithoutDate(after.Chart) != WithoutDate(complete.Chart) ||
        after.Import != complete.Import || after.Transfer != complete.Transfer) {
        verdict.Lost += "the next run did not complete the link; ";
    }
    for (const std::string& name : Strangers(disk.Books, false)) {
        verdict.Lost += "the next run left " + name + "; ";
    }
    const std::string log =
        ReadWholeFile(disk.Books + "/" + HistoryFolderName + "/" + HistoryLogName);
    const std::size_t lastLine = log.rfind('\n', log.size() >= 2 ? log.size() - 2 : 0);
    const std::string last = log.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
    if (log.empty() || log.back() != '\n' ||
        last.find(disk.Books + "/CHART.IIF") == std::string::npos) {
        verdict.Lost += "the next run's log line is not whole at the end of the log; ";
    }
    const std::string historyAfter = BrokenHistory(disk.Books, complete);
    if (historyAfter != history) {
        verdict.Lost += "after the next run: " + historyAfter;
    }
    if (!LogProblem(disk.Books).empty()) {
        verdict.Lost += "after the next run: " + LogProblem(disk.Books);
    }
    return verdict;
}

// A state's names and bytes as one number, so that a state met again is judged once.
std::size_t Fingerprint(const TCutImage& image, bool ended) {
    std::size_t hash = ended ? 1 : 2;
    const auto mix = [&hash](std::size_t value) { hash = hash * 1099511628211u ^ value; };
    for (const auto& [number, node] : image.Nodes) {
        mix(number);
        mix(node.Mode);
        mix(std::hash<std::string>{}(node.Data));
        for (const auto& [name, entry] : node.Entries) {
            mix(std::hash<std::string>{}(name));
            mix(entry);
        }
    }
    return hash;
}

struct TRow {
    std::size_t Requests = 0; // of the whole run
    std::size_t Cuts = 0;
    std::size_t Drawn = 0;  // states the cuts left, one per cut and way of keeping
    std::size_t States = 0; // distinct ones among them, each checked once
    std::size_t Lost = 0;
    std::size_t Known = 0;
    std::string FirstLoss;
    std::string FirstKnown;
    std::string Error; // no FUSE mount here
};

// What a cut keeps, in words.
std::string DescribeKeep(TKeep keep) {
    const auto part = [](TKept kept) {
        return kept == TKept::All ? "all" : kept == TKept::None ? "none" : "a random part";
    };
    return std::string(part(keep.Names)) + " of the names and " + part(keep.Pages) +
           " of the pages not durable kept";
}

std::string DescribeCut(const TCutRun& run, TKeep keep) {
    const std::size_t request = run.State.Requests;
    std::string text = run.Ended
                           ? "cut after the end"
                           : "cut after request " + std::to_string(request) + " (" +
                                 (request == 0 ? "none" : run.State.Served[request - 1]) + ")";
    return text + ", " + DescribeKeep(keep) + ": ";
}

// What each cut is checked for: the four extremes, which show a wrong order at the first cut
// after it, and random draws between them.
std::vector<TKeep> Keeps(int randomDraws) {
    std::vector<TKeep> keeps;
    for (const TKept names : {TKept::None, TKept::All}) {
        for (const TKept pages : {TKept::None, TKept::All}) {
            keeps.push_back({names, pages});
        }
    }
    keeps.insert(keeps.end(), static_cast<std::size_t>(randomDraws),
                 {TKept::Random, TKept::Random});
    return keeps;
}

// Cuts a program's run on the books after every stride-th request and at random moments, and
// checks what each cut leaves.
TRow Sweep(const TLink& link, TCutOptions options, const TProgram& program, std::size_t stride) {
    TRow row;
    const TCutRun whole = RunAndCut(link.Before, options, program, 0, std::nullopt);
    if (!whole.Error.empty()) {
        row.Error = whole.Error;
        return row;
    }
    EXPECT_EQ(whole.Result.ExitStatus, 0) << whole.Result.Err;
    row.Requests = whole.State.Requests;
    std::mt19937_64 random(Seed);
    std::map<std::size_t, TVerdict> verdicts;
    const auto judge = [&](const TCutRun& run) {
        ++row.Cuts;
        for (const TKeep keep : Keeps(RandomDraws)) {
            ++row.Drawn;
            const TCutImage state = AfterCut(run.State, options.Mode, keep, random);
            const std::size_t key = Fingerprint(state, run.Ended);
            auto verdict = verdicts.find(key);
            if (verdict == verdicts.end()) {
                verdict = verdicts.emplace(key, Check(state, run.Ended, options, link)).first;
                ++row.States;
            }
            if (!verdict->second.Lost.empty() && row.Lost++ == 0) {
                row.FirstLoss = DescribeCut(run, keep) + verdict->second.Lost;
            }
            if (!verdict->second.Known.empty() && row.Known++ == 0) {
                row.FirstKnown = DescribeCut(run, keep) + verdict->second.Known;
            }
        }
    };
    // One past the end as well: a cut that comes once the program has ended.
    for (std::size_t request = 1; request <= row.Requests + 1; request += stride) {
        judge(RunAndCut(link.Before, options, program, request, std::nullopt));
    }
    for (int n = 0; n < RandomMoments; ++n) {
        const auto moment = std::chrono::duration_cast<Clock::duration>(
            whole.Took * std::uniform_real_distribution<double>(0, 1)(random));
        judge(RunAndCut(link.Before, options, program, 0, moment));
    }
    return row;
}

// The books, and what the whole link leaves of them on a disk that loses nothing.
std::optional<TLink> LinkOf(TCutImage books, std::string& error) {
    const TCutRun whole =
        RunAndCut(books, {TCutMode::Journal, true}, LinkProgram(), 0, std::nullopt);
    if (!whole.Error.empty()) {
        error = whole.Error;
        return std::nullopt;
    }
    EXPECT_EQ(whole.Result.ExitStatus, 0) << whole.Result.Err;
    TLink link;
    link.Before = std::move(books);
    link.Earlier = OutcomeOf(link.Before).Files;
    link.Complete = OutcomeOf(whole.State.Live);
    return link;
}

std::string Skipped() {
    const std::string why = WhyNoFuse();
    return why.empty() ? "" : "no power-cut test here: " + why;
}

const TCutOptions Disks[] = {{TCutMode::FolderSync, true},
                             {TCutMode::FolderSync, false},
                             {TCutMode::Journal, true},
                             {TCutMode::Journal, false}};

std::string DiskName(TCutOptions options) {
    return std::string(CutModeName(options.Mode)) +
           (options.HardLinks ? ", hard links" : ", copies");
}

std::string Describe(const TRow& row) {
    std::ostringstream text;
    text << row.Requests << " requests, " << row.Cuts << " cuts, " << row.Drawn << " states drawn ("
         << row.States << " distinct), lost " << row.Lost;
    if (row.Known != 0) {
        text << ", log tails of NUL bytes the next run dropped " << row.Known;
    }
    return text.str();
}

} // namespace

// The writer of our own in each order: the safe one loses nothing, every unsafe one is caught
// in one mode at least.
TEST(PowerCut, CatchesAnUnsafeWriter) {
    if (const std::string skip = Skipped(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    std::string error;
    const std::optional<TLink> link = LinkOf(EarlierBooks(), error);
    if (!link) {
        GTEST_SKIP() << "no power-cut test here: " << error;
    }
    // The complete files of the link, where the writer copies them from; it keeps no history.
    TLink written = *link;
    written.Complete.KeptFiles = 0;
    written.Complete.LogLines = 0;
    const TTempDir complete;
    complete.Write("GLCOAT.DAT", link->Complete.Files.Chart);
    complete.Write("GLXFER.IIF", link->Complete.Files.Import);
    std::ostringstream table;
    table << "\nPower cuts of a writer of our own (" << complete.Path() << ")\n";
    for (const char* order : {"safe", "in-place", "rename-before-sync", "no-folder-sync"}) {
        std::size_t lost = 0;
        for (const TCutMode mode : {TCutMode::FolderSync, TCutMode::Journal}) {
            const TRow row = Sweep(written, {mode, true}, WriterProgram(order, complete.Path()), 1);
            ASSERT_EQ(row.Error, "");
            table << "  " << order << ", " << CutModeName(mode) << ": " << Describe(row) << "\n";
            if (std::string(order) == "safe") {
                EXPECT_EQ(row.Lost, 0u) << CutModeName(mode) << ": " << row.FirstLoss;
            } else if (row.Lost != 0) {
                table << "    first: " << row.FirstLoss << "\n";
            }
            lost += row.Lost;
        }
        if (std::string(order) != "safe") {
            EXPECT_GT(lost, 0u) << "the " << order << " writer was not caught";
        }
    }
    std::cout << table.str() << std::flush;
}

// The link itself, on the sample and over an earlier link, in every mode, with hard links and
// without.
TEST(PowerCut, NoCutLosesATransfer) {
    if (const std::string skip = Skipped(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    std::ostringstream table;
    table << "\nPower cuts of the link on FUSE (mode, history, books)\n";
    for (const auto& [name, books] :
         {std::pair<const char*, TCutImage>{"the sample", SampleBooks()},
          std::pair<const char*, TCutImage>{"over an earlier link", EarlierBooks()}}) {
        std::string error;
        const std::optional<TLink> link = LinkOf(books, error);
        if (!link) {
            GTEST_SKIP() << "no power-cut test here: " << error;
        }
        for (const TCutOptions options : Disks) {
            const TRow row = Sweep(*link, options, LinkProgram(), RequestStride);
            ASSERT_EQ(row.Error, "");
            table << "  " << DiskName(options) << ", " << name << ": " << Describe(row) << "\n";
            EXPECT_EQ(row.Lost, 0u) << DiskName(options) << ", " << name << ": " << row.FirstLoss;
            if (row.Known != 0) {
                table << "    first NUL tail: " << row.FirstKnown << "\n";
            }
        }
    }
    std::cout << table.str() << std::flush;
}
