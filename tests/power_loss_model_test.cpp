// What the power-loss model lets a disk keep of a few calls, state by state: the cases where a
// model too kind would hide a fault (a rename onto a free name without a sync, a torn overwrite)
// and where one too harsh would report faults a disk cannot have (a sync commits the journal,
// a replace over a file writes its data first).

#include "system/memory_system.h"
#include "tests/support/power_loss_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>

namespace {

// A file's bytes as runs, "a500b24a500"; a zero byte shows as '~'.
std::string Runs(const std::string& bytes) {
    // Each pass takes one run, from at to the first byte that differs, and at then jumps to its
    // end, so the loop always advances. Empty input gives an empty string.
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] == bytes[at]) {
            ++end;
        }
        text += bytes[at] == '\0' ? '~' : bytes[at];
        // A run of one byte shows no count, so "old" stays "old" while three zero bytes become
        // "~3".
        if (end - at > 1) {
            text += std::to_string(end - at);
        }
        at = end;
    }
    return text;
}

// The files of /d and their bytes: "a=x b=y".
std::string Observed(const TMemoryImage& image) {
    TMemorySystem system(image);
    std::string text;
    for (const std::string& name : system.ListDirectory("/d").Names) {
        // A file without bytes still shows its name, as "a=", which keeps it apart from a state
        // where the name is gone. An empty directory gives "".
        text += (text.empty() ? "" : " ") + name + "=" +
                Runs(system.FileBytes("/d/" + name).value_or(""));
    }
    return text;
}

// Before sets up the disk that counts as already durable; only Calls is recorded and exposed to
// the cut. Ordered and SyncedOnly are the exact sets of Observed strings expected under each
// model, so a state too many fails as much as one missing.
struct TCase {
    const char* What;
    std::function<void(TMemorySystem&)> Before;
    std::function<void(TMemorySystem&)> Calls;
    std::set<std::string> Ordered;
    std::set<std::string> SyncedOnly;
};

void Nothing(TMemorySystem&) {}

// Syncs the file only, never its directory: a case that needs the name durable under SyncedOnly
// must call SyncDirectory itself.
void WriteNew(TMemorySystem& s, const char* name, std::string_view bytes, bool sync) {
    const TOpenResult made = s.Open(std::string("/d/") + name, TOpenMode::CreateNew);
    s.Write(made.File, bytes);
    if (sync) {
        s.Sync(made.File);
    }
    s.Close(made.File);
}

const TCase Cases[] = {
    {"a new file not synced may have its name, its size, its bytes or none",
     Nothing,
     [](TMemorySystem& s) { WriteNew(s, "a", "x", false); },
     {"", "a=", "a=x", "a=~"},
     {""}},
    {"a sync keeps the file; on ext4 its name too, which the journal commits with it",
     Nothing,
     [](TMemorySystem& s) { WriteNew(s, "a", "x", true); },
     {"a=x"},
     {""}},
    {"a directory sync keeps the names",
     Nothing,
     [](TMemorySystem& s) {
         WriteNew(s, "a", "x", true);
         s.SyncDirectory("/d");
     },
     {"a=x"},
     {"a=x"}},
    {"a sync made a no-op keeps nothing",
     Nothing,
     [](TMemorySystem& s) {
         // Set before the first call, and true for each sync, so the file sync and the directory
         // sync below are both dropped and the expected states equal those of a file never synced.
         s.SkipSyncs([](const TSystemCall&) { return true; });
         WriteNew(s, "a", "x", true);
         s.SyncDirectory("/d");
     },
     {"", "a=", "a=x", "a=~"},
     {""}},
    {"a replace over a file writes the moved file's data first (auto_da_alloc)",
     [](TMemorySystem& s) { s.PutFile("/d/t", "old"); },
     [](TMemorySystem& s) {
         // Not synced, so n may still be empty or zeros while t is old. Once t names the moved
         // file its data is there, hence no "t=" or "t=~3" among the states.
         WriteNew(s, "n", "new", false);
         s.Replace("/d/n", "/d/t");
     },
     {"t=old", "n= t=old", "n=new t=old", "n=~3 t=old", "t=new"},
     {"t=old"}},
    {"a replace onto a free name may leave the name without the data",
     Nothing,
     [](TMemorySystem& s) {
         WriteNew(s, "n", "new", false);
         s.Replace("/d/n", "/d/t");
     },
     {"", "n=", "n=new", "n=~3", "t=", "t=new", "t=~3"},
     {""}},
    {"an overwrite not synced is torn at sectors",
     [](TMemorySystem& s) { s.PutFile("/d/f", std::string(1024, 'a')); },
     [](TMemorySystem& s) {
         const TOpenResult opened = s.Open("/d/f", TOpenMode::Update);
         // Bytes 500 to 523 cross the sector boundary at 512, 12 on each side. Either half may
         // land without the other, which makes four states.
         s.WriteAt(opened.File, 500, std::string(24, 'b'));
         s.Close(opened.File);
     },
     {"f=a1024", "f=a500b12a512", "f=a512b12a500", "f=a500b24a500"},
     {"f=a1024"}},
    {"a sync of a file commits the names made before it",
     Nothing,
     [](TMemorySystem& s) {
         // The file a is empty and has no data to lose, so the only question is whether its name
         // survives through the sync of b.
         WriteNew(s, "a", "", false);
         WriteNew(s, "b", "y", true);
     },
     {"a= b=y"},
     {""}},
    {"a sync of a file without changes commits nothing",
     [](TMemorySystem& s) { s.PutFile("/d/f", "x"); },
     [](TMemorySystem& s) {
         // Opened for reading and never written, so its sync has nothing to commit and the name a
         // stays optional.
         const TOpenResult opened = s.Open("/d/f", TOpenMode::Read);
         WriteNew(s, "a", "", false);
         s.Sync(opened.File);
         s.Close(opened.File);
     },
     {"f=x", "a= f=x"},
     {"f=x"}},
    {"a removed name comes back unless the removal was made durable",
     [](TMemorySystem& s) { s.PutFile("/d/f", "x"); },
     [](TMemorySystem& s) { s.Remove("/d/f"); },
     {"f=x", ""},
     {"f=x"}},
};

// The image is taken after Before and ahead of Record, so the setup is the baseline and never part
// of the log that is cut. The set folds states that look alike into one.
std::set<std::string> States(const TCase& c, TDiskModel model) {
    TMemorySystem system;
    system.MakeDirectories("/d");
    c.Before(system);
    const TMemoryImage before = system.Image();
    system.Record(true);
    c.Calls(system);
    const TPowerLossModel disk(before, system.Log());
    std::mt19937_64 random(1);
    std::set<std::string> states;
    // Cuts after the last call. The limit of 1000 is far above the few states a case leaves, so
    // they are all tried and the result does not hang on the draw.
    disk.VisitStates(model, disk.Calls(), 1000, random,
                     [&states](TMemoryImage& image) { states.insert(Observed(image)); });
    return states;
}

} // namespace

TEST(PowerLossModel, KeepsWhatTheDiskMayKeep) {
    for (const TCase& c : Cases) {
        EXPECT_EQ(States(c, TDiskModel::Ordered), c.Ordered)
            << DiskModelName(TDiskModel::Ordered) << ": " << c.What;
        EXPECT_EQ(States(c, TDiskModel::SyncedOnly), c.SyncedOnly)
            << DiskModelName(TDiskModel::SyncedOnly) << ": " << c.What;
    }
}

// Every cut up to the last one: a cut before the calls leaves the disk as it was.
TEST(PowerLossModel, ACutBeforeTheCallsLeavesTheDiskAsItWas) {
    TMemorySystem system;
    system.PutFile("/d/f", "x");
    const TMemoryImage before = system.Image();
    system.Record(true);
    // Even a file and name fully synced must not show, since the cut at 0 comes before any
    // recorded call.
    WriteNew(system, "a", "y", true);
    system.SyncDirectory("/d");
    const TPowerLossModel disk(before, system.Log());
    std::mt19937_64 random(1);
    for (const TDiskModel model : {TDiskModel::Ordered, TDiskModel::SyncedOnly}) {
        std::set<std::string> first;
        disk.VisitStates(model, 0, 100, random,
                         [&first](TMemoryImage& image) { first.insert(Observed(image)); });
        EXPECT_EQ(first, std::set<std::string>{"f=x"}) << DiskModelName(model);
    }
}
