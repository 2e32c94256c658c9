// A power cut after any call of a whole link, on a disk that keeps only what the link made
// durable (power_loss_model.h): GLCOAT.DAT and GLXFER.IIF (GLXFER.CSV for an account list) are
// each the earlier file or the complete new one, GLXFER.DAT is waiting as it was or marked with
// the complete GLXFER.IIF durable beside it, a link that had ended left all it wrote, and the next
// run completes the link (or finds nothing to import) and leaves no temporary file and no
// incomplete link folder. Then each sync of the link in turn is made a no-op: each one must be
// needed, by some cut, under one of the two models.

#include "app/console_front_end.h"
#include "jobs/file_paths.h"
#include "jobs/link_history.h"
#include "jobs/stale_temporaries.h"
#include "system/memory_system.h"
#include "tests/support/iif_assertions.h"
#include "tests/support/power_loss_model.h"
#include "tests/support/sample_link.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

#ifdef _WIN32
const std::string Books = "C:\\books\\";
#else
const std::string Books = "/books/";
#endif
const std::string History = Books + HistoryFolderName;

// States drawn in all, per model and row, from the cuts that leave too many to try them all;
// the sanitizers' builds draw fewer, as every run there is many times slower.
#if defined(__SANITIZE_THREAD__) || defined(FERROX_THREAD_SANITIZE)
constexpr std::size_t StatesDrawn = 100;
#elif defined(__SANITIZE_ADDRESS__)
constexpr std::size_t StatesDrawn = 250;
#else
constexpr std::size_t StatesDrawn = 1000;
#endif
// A cut that leaves at most so many states has them all tried.
constexpr std::size_t AllStatesUpTo = 64;
constexpr std::uint64_t Seed = 20261222;

std::string Sample(const char* name) {
    return ReadWholeFile(std::string(FERROX_SOURCE_DIR) + "/examples/" + name);
}

struct TRun {
    int Status = -1;
    std::string Errors; // what the run wrote to its error stream
};

// What was written to the stream from an offset on.
std::string WrittenSince(std::FILE* stream, long from) {
    std::fflush(stream);
    std::fseek(stream, from, SEEK_SET);
    std::string text;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;) {
        text.append(block, got);
    }
    std::fseek(stream, 0, SEEK_END);
    return text;
}

// The runs' streams, opened once for the thousands of runs: a file per run would cost more
// than the run.
TConsoleStreams RunStreams() {
    static const TConsoleStreams streams{stdin, TemporaryStream(), TemporaryStream()};
    return streams;
}

TRun Link(TMemorySystem& system, const std::string& chart = "CHART.IIF") {
    const TSystemOverride over(system);
    const TConsoleStreams streams = RunStreams();
    const long from = std::ftell(streams.Err);
    TRun run;
    run.Status = RunConsole({Books + chart}, streams);
    run.Errors = WrittenSince(streams.Err, from);
    return run;
}

std::optional<std::string> Bytes(const TMemorySystem& system, const char* name) {
    return system.FileBytes(Books + name);
}

std::vector<std::string> LinkFolders(TMemorySystem& system) {
    std::vector<std::string> folders;
    for (const std::string& name : system.ListDirectory(History).Names) {
        if (IsLinkFolderName(name)) {
            folders.push_back(name);
        }
    }
    return folders;
}

// The files that the link folders hold.
std::size_t KeptFiles(TMemorySystem& system) {
    std::size_t files = 0;
    for (const std::string& folder : LinkFolders(system)) {
        files += system.ListDirectory(History + PathSeparator + folder).Names.size();
    }
    return files;
}

std::size_t LogLines(const TMemorySystem& system) {
    const std::string log = system.FileBytes(History + PathSeparator + HistoryLogName).value_or("");
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
}

// A link directory before the link, and what the link made of it.
struct TLink {
    std::string ChartName = "CHART.IIF";
    std::string ImportName = "GLXFER.IIF"; // the file it writes for the chart
    TMemoryImage Before;
    std::vector<TSystemCall> Calls;
    std::optional<std::string> EarlierChart, EarlierImport;
    std::string Transfer; // waiting
    std::string Chart, Import, Marked;
    std::set<std::string> KeptCharts, KeptImports; // what a link folder may hold
    int Status = ExitCompleted;
    std::size_t KeptFiles = 0, LogLines = 0; // in the history once the link ended
    // Where the link wrote in each file: elsewhere a file holds the same bytes in every state.
    std::map<std::uint64_t, std::vector<std::pair<std::size_t, std::size_t>>> Written;
    TInstant Now; // the clocks of the link, which date GLCOAT.DAT and the link folder
    std::tm Local{};
};

// A system on the disk of a state, with the link's clocks.
void SetClocks(TMemorySystem& system, const TLink& link) {
    system.SetNow(link.Now);
    system.SetLocalDateTime(link.Local);
}

void Recorded(TLink& link, TMemorySystem& system, int status = ExitCompleted) {
    link.Before = system.Image();
    link.EarlierChart = Bytes(system, "GLCOAT.DAT");
    link.EarlierImport = Bytes(system, link.ImportName.c_str());
    link.Transfer = Bytes(system, "GLXFER.DAT").value_or("");
    const bool linkedBefore = !LinkFolders(system).empty();
    link.Status = status;
    link.Now = system.Now();
    link.Local = system.LocalDateTimeNow();
    system.Record(true);
    const TRun run = Link(system, link.ChartName);
    system.Record(false);
    ASSERT_EQ(run.Status, status) << run.Errors;
    link.Calls = system.Log();
    for (const TSystemCall& call : link.Calls) {
        if (call.Error == 0 && (call.Kind == TCallKind::Write || call.Kind == TCallKind::WriteAt)) {
            link.Written[call.File].emplace_back(call.Offset, call.Bytes.size());
        }
    }
    link.Chart = Bytes(system, "GLCOAT.DAT").value_or("");
    link.Import = Bytes(system, link.ImportName.c_str()).value_or("");
    link.Marked = Bytes(system, "GLXFER.DAT").value_or("");
    if (status == ExitCompleted) {
        EXPECT_TRUE(link.ImportName == "GLXFER.IIF" ? PostsAsWritten(link.Import)
                                                    : ImportsAsWritten(link.Import));
    }
    link.KeptFiles = KeptFiles(system);
    link.LogLines = LogLines(system);
    link.KeptCharts.insert(link.Chart);
    link.KeptImports.insert(link.Import);
    if (link.EarlierChart && linkedBefore) {
        link.KeptCharts.insert(*link.EarlierChart);
    }
    if (link.EarlierImport && linkedBefore) {
        link.KeptImports.insert(*link.EarlierImport);
    }
}

// The sample of examples/ in a directory that saw no link before.
TLink SampleLink() {
    TMemorySystem system;
    system.PutFile(Books + "CHART.IIF", Sample("CHART.IIF"));
    system.PutFile(Books + "GLXFER.DAT", Sample("GLXFER.DAT"));
    TLink link;
    Recorded(link, system);
    return link;
}

// The sample with the online edition's account list as its chart, which gives GLXFER.CSV, in a
// directory where a link of its first transaction ran the day before: its GLXFER.CSV is replaced.
TLink AccountListLink() {
    const std::string waiting = Sample("GLXFER.DAT");
    constexpr std::size_t LineBytes = 128; // 126 characters and CR LF
    std::string first = waiting.substr(0, 3 * LineBytes);
    first.replace(20, 6, "000002");
    TMemorySystem system;
    system.PutFile(Books + "ACCOUNTS.CSV", SampleAccountList);
    system.PutFile(Books + "GLXFER.DAT", first);
    EXPECT_EQ(Link(system, "ACCOUNTS.CSV").Status, ExitCompleted);
    system.SetNow({system.Now().Seconds + 86400, 0});
    std::tm tomorrow = system.LocalDateTimeNow();
    ++tomorrow.tm_mday;
    system.SetLocalDateTime(tomorrow);
    system.PutFile(Books + "GLXFER.DAT", waiting);
    TLink link;
    link.ChartName = "ACCOUNTS.CSV";
    link.ImportName = "GLXFER.CSV";
    Recorded(link, system);
    return link;
}

// A generated transfer of a few thousand records, in a directory where a link ran before: its
// GLCOAT.DAT, GLXFER.IIF and history are there, replaced by rename over them.
TLink GeneratedLink() {
    constexpr int Accounts = 40;
    constexpr int Records = 3000;
    std::vector<std::pair<std::string, std::string>> chart;
    for (int n = 1; n <= Accounts; ++n) {
        chart.emplace_back(std::to_string(1000 + n), "Account " + std::to_string(n));
    }
    std::vector<std::string> lines;
    for (int n = 0; n < Records; ++n) {
        // Each TRNS line of 250.00 has two SPL lines of 125.00 to balance it.
        const bool trns = n % 3 == 0;
        lines.push_back(TransferRecord({.Account = std::to_string(1000 + n % Accounts + 1),
                                        .Memo = "Item " + std::to_string(n),
                                        .Debit = trns ? "250.00" : "",
                                        .Credit = trns ? "" : "125.00",
                                        .LineKind = trns ? '1' : '2'}));
    }
    TMemorySystem system;
    system.PutFile(Books + "CHART.IIF", ChartFile(chart));
    system.PutFile(Books + "GLXFER.DAT",
                   TransferFile(CountField(3), {lines[0], lines[1], lines[2]}));
    EXPECT_EQ(Link(system).Status, ExitCompleted);
    system.SetNow({system.Now().Seconds + 86400, 0});
    std::tm tomorrow = system.LocalDateTimeNow();
    ++tomorrow.tm_mday;
    system.SetLocalDateTime(tomorrow);
    system.PutFile(Books + "GLXFER.DAT", TransferFile(CountField(Records), lines));
    TLink link;
    Recorded(link, system);
    return link;
}

// A transfer that an earlier link imported, and a chart that changed since: only the chart is
// exported, into a directory that has its history already.
TLink ConsumedLink() {
    TMemorySystem system;
    system.PutFile(Books + "CHART.IIF", Sample("CHART.IIF"));
    system.PutFile(Books + "GLXFER.DAT", Sample("GLXFER.DAT"));
    EXPECT_EQ(Link(system).Status, ExitCompleted);
    system.PutFile(Books + "CHART.IIF", Sample("CHART.IIF") + "ACCNT\tPetty cash\t1050\r\n");
    system.SetNow({system.Now().Seconds + 86400, 0});
    std::tm tomorrow = system.LocalDateTimeNow();
    ++tomorrow.tm_mday;
    system.SetLocalDateTime(tomorrow);
    TLink link;
    Recorded(link, system, ExitNothingToImport);
    return link;
}

// A state's files and names, as one number, so that a state met again is judged once. Only the
// bytes that the link wrote can differ from state to state.
std::size_t Fingerprint(const TMemoryImage& image, bool ended, const TLink& link) {
    std::size_t hash = ended ? 1 : 2;
    const auto mix = [&hash](std::size_t value) { hash = hash * 1099511628211u ^ value; };
    std::vector<std::uint64_t> pending{TMemoryImage::RootNode};
    while (!pending.empty()) {
        const TMemoryNode& directory = image.Nodes[pending.back()];
        pending.pop_back();
        for (const auto& [name, file] : directory.Entries) {
            mix(std::hash<std::string>{}(name));
            mix(file);
            const TMemoryNode& node = image.Nodes[file];
            if (node.Type == TFileType::Directory) {
                pending.push_back(file);
            } else if (IsTemporaryNameOf(name, "GLCOAT.DAT") ||
                       IsTemporaryNameOf(name, link.ImportName)) {
                mix(node.Data.size()); // the next run removes it unread
            } else {
                mix(node.Data.size());
                mix(node.Mode);
                const auto written = link.Written.find(file);
                if (written == link.Written.end()) {
                    continue;
                }
                for (const auto& [offset, count] : written->second) {
                    const std::string_view bytes(node.Data);
                    mix(std::hash<std::string_view>{}(
                        bytes.substr(std::min(offset, bytes.size()), count)));
                }
            }
        }
    }
    return hash;
}

bool Either(const std::optional<std::string>& now, const std::optional<std::string>& earlier,
            const std::string& complete) {
    return now == earlier || now == complete;
}

std::string BrokenFolders(TMemorySystem& system, const TLink& link) {
    std::string broken;
    for (const std::string& folder : LinkFolders(system)) {
        const std::string path = History + PathSeparator + folder + PathSeparator;
        for (const std::string& name : system.ListDirectory(path).Names) {
            const std::string bytes = system.FileBytes(path + name).value_or("");
            const bool complete = (name == "GLCOAT.DAT" && link.KeptCharts.count(bytes) != 0) ||
                                  (name == link.ImportName && link.KeptImports.count(bytes) != 0);
            if (!complete) {
                broken += "the link folder's " + name + " is not a complete target; ";
            }
        }
    }
    return broken;
}

// "" when the state after the cut, and the run after it, lose nothing; else what went wrong.
// ended: the cut came after the link's last call, when it had told the user to import.
std::string Broken(TMemoryImage&& state, bool ended, const TLink& link) {
    TMemorySystem system(std::move(state));
    SetClocks(system, link);
    const std::optional<std::string> chart = Bytes(system, "GLCOAT.DAT");
    const std::optional<std::string> import = Bytes(system, link.ImportName.c_str());
    const std::optional<std::string> transfer = Bytes(system, "GLXFER.DAT");
    std::string broken;
    if (!Either(chart, link.EarlierChart, link.Chart)) {
        broken += "GLCOAT.DAT is neither the earlier nor the complete file; ";
    }
    if (!Either(import, link.EarlierImport, link.Import)) {
        broken += link.ImportName + " is neither the earlier nor the complete file; ";
    }
    const bool marked = transfer == link.Marked;
    if (transfer != link.Transfer && !marked) {
        broken += "GLXFER.DAT is neither waiting nor marked; ";
    }
    if (marked && import != link.Import) {
        broken += "GLXFER.DAT is marked without the complete " + link.ImportName +
                  ": the transfer is lost; ";
    }
    if (ended && (chart != link.Chart || import != link.Import || !marked ||
                  KeptFiles(system) < link.KeptFiles || LogLines(system) < link.LogLines)) {
        broken += "the ended link did not leave all it wrote; ";
    }
    broken += BrokenFolders(system, link);
    if (!broken.empty()) {
        return broken; // lost already, whatever the next run does
    }

    // The next run, on the clock of a later boot.
    system.SetNow({system.Now().Seconds + 3600, 0});
    const TRun next = Link(system, link.ChartName);
    const int expected = marked ? ExitNothingToImport : ExitCompleted;
    if (next.Status != expected) {
        broken += "the next run ended with " + std::to_string(next.Status) + ": " + next.Errors;
    } else if (next.Errors.find("warning:") != std::string::npos) {
        broken += "the next run warned: " + next.Errors;
    }
    if (Bytes(system, "GLCOAT.DAT") != link.Chart ||
        Bytes(system, link.ImportName.c_str()) != link.Import ||
        Bytes(system, "GLXFER.DAT") != link.Marked) {
        broken += "the next run did not complete the link; ";
    }
    for (const std::string& name : system.ListDirectory(Books).Names) {
        if (IsTemporaryNameOf(name, "GLCOAT.DAT") || IsTemporaryNameOf(name, link.ImportName)) {
            broken += "the next run left " + name + "; ";
        }
    }
    const std::string log = system.FileBytes(History + PathSeparator + HistoryLogName).value_or("");
    const std::size_t lastLine = log.rfind('\n', log.size() >= 2 ? log.size() - 2 : 0);
    const std::string last = log.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
    if (log.empty() || log.back() != '\n' ||
        last.find(Books + link.ChartName) == std::string::npos) {
        broken += "the next run's log line is not whole at the end of the log; ";
    }
    for (const std::string& folder : LinkFolders(system)) {
        std::vector<std::string> names =
            system.ListDirectory(History + PathSeparator + folder).Names;
        std::sort(names.begin(), names.end());
        if (names != std::vector<std::string>{"GLCOAT.DAT", "GLXFER.CSV"} &&
            names != std::vector<std::string>{"GLCOAT.DAT", "GLXFER.IIF"}) {
            broken += "the next run left the link folder " + folder + " incomplete; ";
        }
    }
    return broken + BrokenFolders(system, link);
}

// A sync call site: the kind of sync and the file it is for, in words that stay the same from
// run to run (no process ids, counters or dates).
std::string Describe(const std::string& path) {
    const std::string name = NameOf(path);
    for (const char* target : {"GLCOAT.DAT", "GLXFER.IIF", "GLXFER.CSV"}) {
        if (IsTemporaryNameOf(name, target)) {
            return std::string("the ") + target + " temp";
        }
    }
    std::string directory = DirectoryOf(path);
    while (!directory.empty() && PathSeparators.find(directory.back()) != std::string::npos) {
        directory.pop_back();
    }
    if (IsLinkFolderName(NameOf(directory))) {
        return "the link folder's " + name;
    }
    return IsLinkFolderName(name) ? "the link folder" : name.empty() ? "the chart's folder" : name;
}

std::string DescribeDirectory(std::string path) {
    while (!path.empty() && PathSeparators.find(path.back()) != std::string::npos) {
        path.pop_back();
    }
    return path + PathSeparator == Books ? "the chart's folder" : Describe(path);
}

// What the sync at the end of calls is for.
std::string SiteOf(std::span<const TSystemCall> calls, const TSystemCall& sync) {
    if (sync.Kind == TCallKind::Sync) {
        return "sync of " + Describe(sync.Path);
    }
    std::string after = "nothing";
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        if (call->Error != 0 ||
            (call->Directory != sync.File && call->OtherDirectory != sync.File)) {
            continue;
        }
        const bool names = (call->Kind == TCallKind::Open && call->Created) ||
                           call->Kind == TCallKind::MakeDirectory ||
                           call->Kind == TCallKind::Replace || call->Kind == TCallKind::HardLink;
        if (!names) {
            continue;
        }
        const std::string& name = call->OtherDirectory == sync.File && !call->OtherName.empty()
                                      ? call->OtherName
                                      : call->Name;
        const char* what = call->Kind == TCallKind::Replace    ? " replace"
                           : call->Kind == TCallKind::HardLink ? " linked"
                                                               : " made";
        after = Describe(name) + what;
        break;
    }
    return "directory sync of " + DescribeDirectory(sync.Path) + " after " + after;
}

std::vector<std::string> SitesOf(const std::vector<TSystemCall>& calls) {
    std::vector<std::string> sites;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const TSystemCall& call = calls[i];
        if (call.Error == 0 &&
            (call.Kind == TCallKind::Sync || call.Kind == TCallKind::SyncDirectory)) {
            const std::string site = SiteOf(std::span(calls.data(), i), call);
            if (std::find(sites.begin(), sites.end(), site) == sites.end()) {
                sites.push_back(site);
            }
        }
    }
    return sites;
}

// The calls of the link again, with the syncs of one site made no-ops.
std::vector<TSystemCall> CallsWithout(const TLink& link, const std::string& site) {
    TMemorySystem system(link.Before);
    SetClocks(system, link);
    system.Record(true);
    system.SkipSyncs(
        [&system, &site](const TSystemCall& call) { return SiteOf(system.Log(), call) == site; });
    Link(system, link.ChartName);
    return system.Log();
}

struct TRow {
    std::size_t Calls = 0;
    std::size_t Tried = 0;
    std::size_t Lost = 0;
    std::string FirstLoss;
};

using TVerdicts = std::unordered_map<std::size_t, std::string>;

TRow Simulate(const TLink& link, const std::vector<TSystemCall>& calls, TDiskModel model,
              TVerdicts& verdicts) {
    const TPowerLossModel disk(link.Before, calls);
    std::vector<std::size_t> cuts{0};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (TPowerLossModel::Changes(calls[i])) {
            cuts.push_back(i + 1);
        }
    }
    if (cuts.back() != calls.size()) {
        cuts.push_back(calls.size());
    }
    // The draws are shared out among the cuts that leave too many states to try them all: as
    // many to each, but a cut that leaves fewer has all of them tried.
    std::vector<std::size_t> counts;
    for (const std::size_t cut : cuts) {
        const std::size_t count = disk.CountStates(model, cut, StatesDrawn);
        if (count > AllStatesUpTo) {
            counts.push_back(count);
        }
    }
    std::sort(counts.begin(), counts.end());
    std::size_t perCut = AllStatesUpTo;
    std::size_t left = StatesDrawn;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        perCut = std::max(perCut, left / (counts.size() - i));
        left -= std::min(left, std::min(counts[i], perCut));
    }
    std::mt19937_64 random(Seed);
    TRow row;
    row.Calls = calls.size();
    for (const std::size_t cut : cuts) {
        const bool ended = cut == calls.size();
        row.Tried += disk.VisitStates(model, cut, perCut, random, [&](TMemoryImage& state) {
            const std::size_t key = Fingerprint(state, ended, link);
            auto verdict = verdicts.find(key);
            if (verdict == verdicts.end()) {
                verdict = verdicts.emplace(key, Broken(std::move(state), ended, link)).first;
            }
            if (!verdict->second.empty()) {
                if (row.Lost++ == 0) {
                    row.FirstLoss =
                        "cut after call " + std::to_string(cut) + ": " + verdict->second;
                }
            }
        });
    }
    return row;
}

void Simulate(const char* name, const TLink& link, std::map<std::string, std::size_t>& lostBySite) {
    constexpr TDiskModel Models[] = {TDiskModel::Ordered, TDiskModel::SyncedOnly};
    TVerdicts verdicts;
    std::ostringstream table;
    table << "\nPower cuts in a link of " << name << " (" << link.Calls.size() << " calls)\n";
    // The link without each site's syncs runs once; every model then cuts the same calls.
    std::vector<std::pair<std::string, std::vector<TSystemCall>>> withouts;
    for (const std::string& site : SitesOf(link.Calls)) {
        withouts.emplace_back(site, CallsWithout(link, site));
    }
    for (const TDiskModel model : Models) {
        const TRow program = Simulate(link, link.Calls, model, verdicts);
        table << "  " << DiskModelName(model) << ": " << program.Tried
              << " states tried, lost or corrupted: " << program.Lost << "\n";
        EXPECT_EQ(program.Lost, 0u) << DiskModelName(model) << ": " << program.FirstLoss;
        for (const auto& [site, calls] : withouts) {
            const TRow without = Simulate(link, calls, model, verdicts);
            table << "    without the " << site << ": " << without.Lost << " of " << without.Tried
                  << "\n";
            lostBySite[site] += without.Lost;
        }
    }
    std::cout << table.str() << std::flush;
}

} // namespace

TEST(PowerLoss, NoCutLosesATransferAndEverySyncIsNeeded) {
    std::map<std::string, std::size_t> lostBySite;
    Simulate("the sample", SampleLink(), lostBySite);
    Simulate("3000 generated records", GeneratedLink(), lostBySite);
    Simulate("a transfer imported before", ConsumedLink(), lostBySite);
    Simulate("the sample from an account list", AccountListLink(), lostBySite);
    for (const auto& [site, lost] : lostBySite) {
        EXPECT_GT(lost, 0u) << "no state lost anything without the " << site;
    }
}
