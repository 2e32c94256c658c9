// The link folders a killed run leaves, repaired by the next run over the file system in
// memory: killed before each call of a link, with hard links and with copies, the next run
// leaves every link folder complete and says so in the log; a leftover whose files in place have
// changed since keeps what it holds of value, and only what holds nothing goes.

#include "app/console_front_end.h"
#include "jobs/file_paths.h"
#include "jobs/history_repair.h"
#include "jobs/link_history.h"
#include "system/memory_system.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/quiet_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string Books = "/books/";
const std::string History = Books + HistoryFolderName + "/";
const std::string Log = History + HistoryLogName;

// The two kinds of link: a chart of accounts gives GLXFER.IIF, an account list GLXFER.CSV.
struct TKind {
    const char* Chart;
    const char* Import;
};
const TKind Iif{"CHART.IIF", "GLXFER.IIF"};
const TKind Csv{"ACCOUNTS.CSV", "GLXFER.CSV"};

int LinkOn(TSystem& system, const TKind& kind = Iif) {
    return LinkOn(system, Books + kind.Chart);
}

// A run after another starts on a later clock, which dates the files it writes.
void Later(TMemorySystem& memory) {
    memory.SetNow({memory.Now().Seconds + 60, 0});
}

std::string WaitingTransfer() {
    return TransferFile(CountField(2), BalancedTransaction());
}

// Both charts, the one of each kind, and a waiting transfer.
void LayLink(TMemorySystem& memory) {
    memory.PutFile(Books + "CHART.IIF", ChartFile({{"4000", "Sales"}, {"1000", "Cash"}}));
    memory.PutFile(Books + "ACCOUNTS.CSV", "Account #,Account\r\n4000,Sales\r\n1000,Cash\r\n");
    memory.PutFile(Books + "GLXFER.DAT", WaitingTransfer());
}

// The memory system as a kill before each call that changes a file would leave it: nothing of
// the run's handles or locks, all it had done.
class TKillStates : public TForwardingSystem {
public:
    explicit TKillStates(TMemorySystem& memory) : TForwardingSystem(memory), Memory(memory) {}

    std::vector<TMemoryImage> States;

    TOpenResult Open(const std::string& path, TOpenMode mode) override {
        Note();
        return TForwardingSystem::Open(path, mode);
    }
    int Write(TFileHandle file, std::string_view bytes) override {
        Note();
        return TForwardingSystem::Write(file, bytes);
    }
    int WriteAt(TFileHandle file, std::int64_t offset, std::string_view bytes) override {
        Note();
        return TForwardingSystem::WriteAt(file, offset, bytes);
    }
    int Replace(const std::string& from, const std::string& to) override {
        Note();
        return TForwardingSystem::Replace(from, to);
    }
    int Remove(const std::string& path) override {
        Note();
        return TForwardingSystem::Remove(path);
    }
    int MakeDirectory(const std::string& path) override {
        Note();
        return TForwardingSystem::MakeDirectory(path);
    }
    int RemoveEmptyDirectory(const std::string& path) override {
        Note();
        return TForwardingSystem::RemoveEmptyDirectory(path);
    }
    int HardLink(const std::string& existing, const std::string& newPath) override {
        Note();
        return TForwardingSystem::HardLink(existing, newPath);
    }

private:
    void Note() { States.push_back(Memory.Image()); }
    TMemorySystem& Memory;
};

std::vector<std::string> LinkFolders(TMemorySystem& memory) {
    std::vector<std::string> folders;
    for (const std::string& name : memory.ListDirectory(History).Names) {
        if (IsLinkFolderName(name)) {
            folders.push_back(History + name + "/");
        }
    }
    return folders;
}

std::vector<std::string> Names(TMemorySystem& memory, const std::string& folder) {
    std::vector<std::string> names = memory.ListDirectory(folder).Names;
    std::sort(names.begin(), names.end());
    return names;
}

// The names of a complete link folder, sorted.
std::vector<std::string> Complete(const TKind& kind = Iif) {
    return {"GLCOAT.DAT", kind.Import};
}

// What a killed run left in its link folders, as the tally names it; empty for none.
std::string LeftoverKind(TMemorySystem& memory, const TKind& kind) {
    for (const std::string& folder : LinkFolders(memory)) {
        const std::vector<std::string> names = Names(memory, folder);
        if (names == Complete(kind)) {
            continue;
        }
        if (names.empty()) {
            return "an empty folder";
        }
        const bool copying = std::any_of(names.begin(), names.end(),
                                         [](const std::string& n) { return n.ends_with(".copy"); });
        return copying ? "a partial copy" : "the import alone";
    }
    return {};
}

std::vector<std::string> RepairLines(const TMemorySystem& memory) {
    std::vector<std::string> lines;
    const std::string log = memory.FileBytes(Log).value_or("");
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        if (line.find("\tHistory: ") != std::string::npos) {
            lines.push_back(line);
        }
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

// Killed before each change of a link, then linked again: every link folder ends complete,
// holding the files in place, no GLXFER.IIF of a folder is lost, and the log tells each repair.
void KillEverywhereAndLinkAgain(bool hardLinks, const TKind& kind) {
    TMemorySystem memory;
    memory.SetHardLinks(hardLinks);
    LayLink(memory);
    TKillStates kills(memory);
    ASSERT_EQ(LinkOn(kills, kind), ExitCompleted);
    std::map<std::string, int> tally;
    for (TMemoryImage& state : kills.States) {
        TMemorySystem next(std::move(state));
        next.SetHardLinks(hardLinks);
        Later(next);
        const std::string left = LeftoverKind(next, kind);
        std::map<std::string, std::string> imports;
        for (const std::string& folder : LinkFolders(next)) {
            if (const auto bytes = next.FileBytes(folder + kind.Import); bytes && !bytes->empty()) {
                imports[folder] = *bytes;
            }
        }
        const bool marked = next.FileBytes(Books + "GLXFER.DAT") != WaitingTransfer();
        SCOPED_TRACE("killed with " + (left.empty() ? std::string("no leftover") : left));
        ++tally[left];

        EXPECT_EQ(LinkOn(next, kind), marked ? ExitNothingToImport : ExitCompleted);
        for (const std::string& folder : LinkFolders(next)) {
            EXPECT_EQ(Names(next, folder), Complete(kind)) << folder;
            for (const std::string& name : Complete(kind)) {
                EXPECT_EQ(next.FileBytes(folder + name), next.FileBytes(Books + name))
                    << folder << name;
            }
        }
        for (const auto& [folder, bytes] : imports) {
            EXPECT_EQ(next.FileBytes(folder + kind.Import), bytes) << folder << " lost";
        }
        EXPECT_EQ(RepairLines(next).size(), left.empty() ? 0u : 1u);
    }
    std::cout << kind.Chart << (hardLinks ? " with hard links" : " with copies")
              << ", kills before each of " << kills.States.size() << " changes:";
    for (const auto& [left, count] : tally) {
        std::cout << " " << count << " " << (left.empty() ? "with no leftover" : left) << ";";
    }
    std::cout << "\n";
    EXPECT_GT(tally["an empty folder"], 0);
    EXPECT_GT(tally["the import alone"], 0);
    EXPECT_EQ(tally["a partial copy"] > 0, !hardLinks);
}

} // namespace

TEST(HistoryRepair, AKillAtAnyMomentLeavesNoIncompleteFolderBehindTheNextRun) {
    for (const TKind& kind : {Iif, Csv}) {
        for (const bool hardLinks : {true, false}) {
            SCOPED_TRACE(std::string(kind.Chart) + (hardLinks ? ", hard links" : ", copies"));
            KillEverywhereAndLinkAgain(hardLinks, kind);
        }
    }
}

namespace {

// A leftover folder, made by hand beside a complete link whose files are in place.
struct TLeftover {
    const char* What;
    const TKind* Kind; // of the complete link beside it
    // Puts the leftover into the folder and may change the files in place afterwards.
    void (*Make)(TMemorySystem& memory, const std::string& folder);
    std::vector<std::string> Left; // what the folder holds after the next run; none: it went
    bool Gone;
    const char* Logged; // what the log says of it, behind the folder's path; "" for nothing
};

void Link(TMemorySystem& memory, const std::string& name, const std::string& folder) {
    ASSERT_EQ(memory.HardLink(Books + name, folder + name), 0);
}

const TLeftover Leftovers[] = {
    {"an empty folder",
     &Iif,
     [](TMemorySystem&, const std::string&) {},
     {},
     true,
     " was left incomplete by a run that stopped: the folder, which held nothing else, removed."},
    {"GLXFER.IIF alone", &Iif,
     [](TMemorySystem& m, const std::string& f) { Link(m, "GLXFER.IIF", f); }, Complete(), false,
     " was left incomplete by a run that stopped: GLCOAT.DAT added from the file in place."},
    {"a copy of GLXFER.IIF and a partial copy of GLCOAT.DAT", &Iif,
     [](TMemorySystem& m, const std::string& f) {
         m.PutFile(f + "GLXFER.IIF", m.FileBytes(Books + "GLXFER.IIF").value_or(""));
         m.PutFile(f + ".GLCOAT.DAT.copy", "GLCOAT.DAT  ");
     },
     Complete(), false,
     " was left incomplete by a run that stopped: the partial copy of GLCOAT.DAT removed; "
     "GLCOAT.DAT added from the file in place."},
    {"an empty GLXFER.IIF and GLCOAT.DAT, as a power cut left an older copy",
     &Iif,
     [](TMemorySystem& m, const std::string& f) {
         m.PutFile(f + "GLXFER.IIF", "");
         m.PutFile(f + "GLCOAT.DAT", "");
     },
     {},
     true,
     " was left incomplete by a run that stopped: the empty GLCOAT.DAT removed; the empty "
     "GLXFER.IIF removed; the folder, which held nothing else, removed."},
    {"GLXFER.IIF in place with an empty GLCOAT.DAT", &Iif,
     [](TMemorySystem& m, const std::string& f) {
         Link(m, "GLXFER.IIF", f);
         m.PutFile(f + "GLCOAT.DAT", "");
     },
     Complete(), false,
     " was left incomplete by a run that stopped: the empty GLCOAT.DAT removed; GLCOAT.DAT "
     "added from the file in place."},
    {"a GLXFER.IIF that is no longer in place, and a partial copy",
     &Iif,
     [](TMemorySystem& m, const std::string& f) {
         m.PutFile(f + "GLXFER.IIF", "GLXFER.IIF of an earlier link\r\n");
         m.PutFile(f + ".GLCOAT.DAT.copy", "");
     },
     {"GLXFER.IIF"},
     false,
     " was left incomplete by a run that stopped: the partial copy of GLCOAT.DAT removed; the "
     "rest kept as it is, as the files in place are no longer those it was made from."},
    {"GLXFER.IIF in place, but GLCOAT.DAT written again since",
     &Iif,
     [](TMemorySystem& m, const std::string& f) {
         Link(m, "GLXFER.IIF", f);
         m.SetNow({m.Now().Seconds + 60, 0});
         m.PutFile(Books + "GLCOAT.DAT", "GLCOAT.DAT of another program\r\n");
     },
     {"GLXFER.IIF"},
     false,
     ""},
    {"GLXFER.IIF in place, and GLCOAT.DAT gone",
     &Iif,
     [](TMemorySystem& m, const std::string& f) {
         Link(m, "GLXFER.IIF", f);
         m.Remove(Books + "GLCOAT.DAT");
     },
     {"GLXFER.IIF"},
     false,
     ""},
    {"an empty GLXFER.IIF beside a file of the user's",
     &Iif,
     [](TMemorySystem& m, const std::string& f) {
         m.PutFile(f + "GLXFER.IIF", "");
         m.PutFile(f + "notes.txt", "imported on Monday");
     },
     {"notes.txt"},
     false,
     " was left incomplete by a run that stopped: the empty GLXFER.IIF removed; what else it "
     "holds kept, as no run of the link put it there."},
    {"a complete folder", &Iif,
     [](TMemorySystem& m, const std::string& f) {
         Link(m, "GLXFER.IIF", f);
         Link(m, "GLCOAT.DAT", f);
     },
     Complete(), false, ""},
    {"GLXFER.CSV alone, of an account list's link", &Csv,
     [](TMemorySystem& m, const std::string& f) { Link(m, "GLXFER.CSV", f); }, Complete(Csv), false,
     " was left incomplete by a run that stopped: GLCOAT.DAT added from the file in place."},
    {"GLXFER.IIF and GLXFER.CSV, which no one link writes",
     &Iif,
     [](TMemorySystem& m, const std::string& f) {
         Link(m, "GLXFER.IIF", f);
         m.PutFile(f + "GLXFER.CSV", "JournalNo,JournalDate\r\n");
     },
     {"GLXFER.CSV", "GLXFER.IIF"},
     false,
     ""},
};

} // namespace

TEST(HistoryRepair, ALeftoverIsCompletedOnlyFromItsOwnFilesAndRemovedOnlyWhenItHoldsNothing) {
    for (const TLeftover& leftover : Leftovers) {
        SCOPED_TRACE(leftover.What);
        TMemorySystem memory;
        LayLink(memory);
        ASSERT_EQ(LinkOn(memory, *leftover.Kind), ExitCompleted);
        const std::string folder = History + "2026-12-21_09-30-00/";
        memory.MakeDirectory(folder);
        leftover.Make(memory, folder);

        // The transfer was marked by the complete link: nothing to import, but the run still
        // repairs before it exports the chart.
        Later(memory);
        EXPECT_EQ(LinkOn(memory, *leftover.Kind), ExitNothingToImport);
        const TListing left = memory.ListDirectory(folder);
        if (leftover.Gone) {
            EXPECT_NE(left.Error, 0) << "the folder went";
        } else {
            EXPECT_EQ(Names(memory, folder), leftover.Left);
        }
        const std::vector<std::string> lines = RepairLines(memory);
        // As the run names it, joined with the system's separator.
        const std::string path = Books + HistoryFolderName + PathSeparator + "2026-12-21_09-30-00";
        if (*leftover.Logged == '\0') {
            EXPECT_EQ(lines, std::vector<std::string>{});
        } else {
            ASSERT_EQ(lines.size(), 1u);
            // A line of its own: no link folder, the chart, the repair as its outcome.
            EXPECT_TRUE(lines[0].ends_with("\tfolder none\t" + Books + leftover.Kind->Chart +
                                           "\tHistory: " + path + leftover.Logged))
                << lines[0];
        }
        if (leftover.Left == Complete(*leftover.Kind)) {
            for (const std::string& name : leftover.Left) {
                EXPECT_EQ(memory.FileBytes(folder + name), memory.FileBytes(Books + name)) << name;
            }
        }
        // Nothing is left to do for the run after.
        Later(memory);
        ASSERT_EQ(LinkOn(memory, *leftover.Kind), ExitNothingToImport);
        EXPECT_EQ(RepairLines(memory).size(), lines.size());
    }
}
