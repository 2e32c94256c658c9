// The file system in memory answers every call as the build's own system does: one script of
// calls with the answers expected, played on the memory system and, on POSIX, on a real
// temporary directory too, so the two cannot drift apart.

#include "app/console_front_end.h"
#include "jobs/file_paths.h"
#include "jobs/link_history.h"
#include "system/memory_system.h"
#include "system/system.h"
#include "tests/support/iif_assertions.h"
#include "tests/support/quiet_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Turns the answers of a file system into short strings, so that one list of steps can be compared
// in the same way on either system. A TScript carries the system, its directory and the handles
// and identities the steps have named; Play runs the steps in order on a single TScript, so later
// steps build on files, handles and locks left by earlier ones. The tests after that address the
// memory system directly: permissions, the call log, injected failures and a restart from an
// image. The last ones run whole links on it and compare the files that result.
std::string Answer(int error) {
    // Names instead of numbers, because errno values differ between platforms. A number outside
    // the table is still told apart, as "errno" and its value.
    static const std::map<int, std::string> names = {
        {0, "0"},           {ENOENT, "ENOENT"},          {EEXIST, "EEXIST"},
        {EISDIR, "EISDIR"}, {ENOTDIR, "ENOTDIR"},        {ENOTEMPTY, "ENOTEMPTY"},
        {EBADF, "EBADF"},   {EINVAL, "EINVAL"},          {EPERM, "EPERM"},
        {EACCES, "EACCES"}, {EWOULDBLOCK, "EWOULDBLOCK"}};
    const auto name = names.find(error);
    return name != names.end() ? name->second : "errno " + std::to_string(error);
}

// The system under test, its directory and the handles the script opened, by name.
struct TScript {
    // Held by reference, so the system has to outlive the script.
    TSystem& System;
    std::string Directory; // without a trailing separator
    // An entry stays after its handle is closed. The script relies on that to show that a closed
    // handle answers EBADF.
    std::map<std::string, TFileHandle> Handles;
    // Filled by Remember and read by SameAs, so a file can be recognised after it was renamed.
    std::map<std::string, TFileIdentity> Identities;

    std::string Path(const std::string& name) const { return Directory + "/" + name; }

    // The handle is stored only when the open succeeds; a refused open leaves an earlier handle of
    // that name as it was.
    std::string Open(const std::string& handle, const std::string& name, TOpenMode mode) {
        const TOpenResult opened = System.Open(Path(name), mode);
        if (opened.Error == 0) {
            Handles[handle] = opened.File;
        }
        return Answer(opened.Error);
    }
    // The "read " prefix tells bytes from an error name and makes the end of the file visible: no
    // bytes and no error gives "read " alone. The buffer is cut to the bytes delivered, and NULs
    // among them are kept.
    std::string Read(const std::string& handle, std::size_t count) {
        std::string into(count, '\0');
        const TReadResult got = System.Read(Handles[handle], into.data(), count);
        return got.Error != 0 ? Answer(got.Error) : "read " + into.substr(0, got.Bytes);
    }
    std::string Close(const std::string& handle) { return Answer(System.Close(Handles[handle])); }
    // The size of the file behind a handle, or its error.
    std::string Size(const std::string& handle) {
        const TFileStatus status = System.Status(Handles[handle]);
        return status.Error != 0 ? Answer(status.Error) : "size " + std::to_string(status.Size);
    }
    // Asks about the name itself and does not follow a link. A regular file's answer includes its
    // size, as in "file 14", so steps can check content length and kind at once. The name is
    // passed on as written, which lets steps try "a/" and "d/../a".
    std::string Kind(const std::string& name) {
        const TFileStatus status = System.PathStatus(Path(name), TLinks::Stay);
        if (status.Error != 0) {
            return Answer(status.Error);
        }
        return status.Type == TFileType::Directory ? "directory"
               : status.Type == TFileType::Regular ? "file " + std::to_string(status.Size)
                                                   : "other";
    }
    // Remembers the identity the name leads to, under a label.
    std::string Remember(const std::string& label, const std::string& name) {
        // The identity is stored whatever the error, so a step that remembers a name should also
        // look at the answer.
        const TFileStatus status = System.PathStatus(Path(name), TLinks::Follow);
        Identities[label] = status.Identity;
        return Answer(status.Error);
    }
    // Compares the file behind an open handle with a remembered identity, so equal contents alone
    // do not count as the same file.
    std::string SameAs(const std::string& label, const std::string& handle) {
        const TFileStatus status = System.Status(Handles[handle]);
        return status.Identity == Identities[label] ? "same" : "another";
    }
    std::string Whole(const std::string& name) {
        // The prefix keeps this handle apart from the ones the script names itself, such as "a" or
        // "log".
        std::string handle = "whole " + name;
        const std::string opened = Open(handle, name, TOpenMode::Read);
        if (opened != "0") {
            return opened;
        }
        // A single read of up to 4096 bytes, which covers the few bytes the script puts in its
        // files. Something larger would come back cut.
        const std::string bytes = Read(handle, 4096);
        Close(handle);
        return bytes;
    }
    // An empty name means the script's own directory, passed without a trailing separator. An
    // empty directory answers with an empty string, which differs from any error name.
    std::string Listing(const std::string& name) {
        TListing listing = System.ListDirectory(name.empty() ? Directory : Path(name));
        if (listing.Error != 0) {
            return Answer(listing.Error);
        }
        // Directory order is not fixed on a real system, so the names are sorted before they are
        // joined.
        std::sort(listing.Names.begin(), listing.Names.end());
        std::string names;
        for (const std::string& entry : listing.Names) {
            names += (names.empty() ? "" : " ") + entry;
        }
        return names;
    }
};

struct TStep {
    // Shown when the step fails. Many labels continue the one before, so they read best in
    // sequence.
    const char* What;
    // Gets the shared script, so a step may use handles and files that earlier steps made.
    std::function<std::string(TScript&)> Do;
    std::string Expected;
};

using M = TOpenMode;

// The order is part of the test: moving, adding or dropping a step changes what later ones find.
// The final listing "b d g log", for example, holds only because a was renamed to b, and .lock and
// e were removed on the way.
const std::vector<TStep>& Steps() {
    // The first file shows how the sizes come about. "hello world" fills 11 bytes, "WORLD" at
    // offset 6 overwrites the last five, and "!" at offset 13 leaves zeros at 11 and 12, so the
    // size is 14. The text read back is 19 long, as the prefix "read " adds 5; its explicit length
    // is needed because of the zeros.
    static const std::vector<TStep> steps = {
        {"a missing file does not open", [](TScript& s) { return s.Open("x", "missing", M::Read); },
         "ENOENT"},
        {"a missing file cannot be updated",
         [](TScript& s) { return s.Open("x", "missing", M::Update); }, "ENOENT"},
        {"a new file is made", [](TScript& s) { return s.Open("a", "a", M::CreateNew); }, "0"},
        {"a taken name is refused", [](TScript& s) { return s.Open("x", "a", M::CreateNew); },
         "EEXIST"},
        {"writes land at the position",
         [](TScript& s) { return Answer(s.System.Write(s.Handles["a"], "hello world")); }, "0"},
        {"a write at an offset overwrites",
         [](TScript& s) { return Answer(s.System.WriteAt(s.Handles["a"], 6, "WORLD")); }, "0"},
        {"a write past the end leaves zeros",
         [](TScript& s) { return Answer(s.System.WriteAt(s.Handles["a"], 13, "!")); }, "0"},
        {"a negative offset is refused",
         [](TScript& s) { return Answer(s.System.WriteAt(s.Handles["a"], -1, "x")); }, "EINVAL"},
        {"a new file is write-only", [](TScript& s) { return s.Read("a", 4); }, "EBADF"},
        {"the size counts every byte", [](TScript& s) { return s.Size("a"); }, "size 14"},
        {"a sync of a file", [](TScript& s) { return Answer(s.System.Sync(s.Handles["a"])); }, "0"},
        {"the mode is set",
         [](TScript& s) { return Answer(s.System.SetMode(s.Handles["a"], 0600)); }, "0"},
        {"the mode is told",
         [](TScript& s) {
             // Both sides are printed in decimal, so octal 0600 appears as 384. They match only if
             // Mode holds the permission bits without the file type.
             return std::to_string(s.System.PathStatus(s.Path("a"), TLinks::Stay).Mode);
         },
         std::to_string(0600)},
        {"a file closes", [](TScript& s) { return s.Close("a"); }, "0"},
        {"a closed handle is refused", [](TScript& s) { return s.Close("a"); }, "EBADF"},
        {"a closed handle has no status", [](TScript& s) { return s.Size("a"); }, "EBADF"},
        {"the bytes read back", [](TScript& s) { return s.Whole("a"); },
         std::string("read hello WORLD\0\0!", 19)},
        {"a reader", [](TScript& s) { return s.Open("r", "a", M::Read); }, "0"},
        {"reads stop at the end",
         [](TScript& s) { return s.Read("r", 100).size() > 0 ? "some" : ""; }, "some"},
        {"at the end nothing comes", [](TScript& s) { return s.Read("r", 100); }, "read "},
        {"a rewind starts again",
         [](TScript& s) { return Answer(s.System.Rewind(s.Handles["r"])); }, "0"},
        {"from the start", [](TScript& s) { return s.Read("r", 5); }, "read hello"},
        {"a reader cannot write",
         [](TScript& s) { return Answer(s.System.Write(s.Handles["r"], "x")); }, "EBADF"},
        {"the reader closes", [](TScript& s) { return s.Close("r"); }, "0"},
        {"an update reads and writes", [](TScript& s) { return s.Open("u", "a", M::Update); }, "0"},
        {"update: write at an offset",
         [](TScript& s) { return Answer(s.System.WriteAt(s.Handles["u"], 0, "J")); }, "0"},
        {"update: read from the start", [](TScript& s) { return s.Read("u", 5); }, "read Jello"},
        {"update closes", [](TScript& s) { return s.Close("u"); }, "0"},

        {"a directory is made",
         [](TScript& s) { return Answer(s.System.MakeDirectory(s.Path("d"))); }, "0"},
        {"a directory's name is taken",
         [](TScript& s) { return Answer(s.System.MakeDirectory(s.Path("d"))); }, "EEXIST"},
        {"a file's name is taken too",
         [](TScript& s) { return Answer(s.System.MakeDirectory(s.Path("a"))); }, "EEXIST"},
        {"no directory in a missing one",
         [](TScript& s) { return Answer(s.System.MakeDirectory(s.Path("x/y"))); }, "ENOENT"},
        {"no directory in a file",
         [](TScript& s) { return Answer(s.System.MakeDirectory(s.Path("a/y"))); }, "ENOTDIR"},
        {"a directory opens for reading", [](TScript& s) { return s.Open("dr", "d", M::Read); },
         "0"},
        {"but does not read", [](TScript& s) { return s.Read("dr", 4); }, "EISDIR"},
        {"its status says directory",
         [](TScript& s) {
             // The handle can be asked for its status although reading from it answered EISDIR in
             // the step before.
             return s.System.Status(s.Handles["dr"]).Type == TFileType::Directory ? "directory"
                                                                                  : "?";
         },
         "directory"},
        {"the directory handle closes", [](TScript& s) { return s.Close("dr"); }, "0"},
        {"a directory is not updated", [](TScript& s) { return s.Open("x", "d", M::Update); },
         "EISDIR"},
        {"nor appended to", [](TScript& s) { return s.Open("x", "d", M::Append); }, "EISDIR"},
        {"nor a lock file", [](TScript& s) { return s.Open("x", "d", M::Lock); }, "EISDIR"},
        {"nor made anew", [](TScript& s) { return s.Open("x", "d", M::CreateNew); }, "EEXIST"},
        {"a file is no directory", [](TScript& s) { return s.Kind("a/"); }, "ENOTDIR"},
        {"nothing lies in a file", [](TScript& s) { return s.Kind("a/b"); }, "ENOTDIR"},
        {"nor in a missing directory", [](TScript& s) { return s.Kind("x/b"); }, "ENOENT"},
        {"a directory's status", [](TScript& s) { return s.Kind("d"); }, "directory"},
        {"a directory with a separator", [](TScript& s) { return s.Kind("d/"); }, "directory"},
        {"a file's status", [](TScript& s) { return s.Kind("a"); }, "file 14"},
        {"dots walk", [](TScript& s) { return s.Kind("d/../a"); }, "file 14"},

        {"a log is made", [](TScript& s) { return s.Open("l1", "log", M::Append); }, "0"},
        {"and opened again", [](TScript& s) { return s.Open("l2", "log", M::Append); }, "0"},
        {"appends interleave",
         [](TScript& s) {
             // Joining the error numbers by OR gives 0 only if all three writes succeeded. The
             // offset 0 of the WriteAt is there to show that an append handle does not honour it.
             return Answer(s.System.Write(s.Handles["l1"], "one ") |
                           s.System.Write(s.Handles["l2"], "two ") |
                           s.System.WriteAt(s.Handles["l1"], 0, "three"));
         },
         "0"},
        {"every write at the end",
         [](TScript& s) {
             // Both appenders are closed before the file is read through a handle of its own.
             // "three" stands at the end and not over "one ", in spite of its offset.
             s.Close("l1");
             s.Close("l2");
             return s.Whole("log");
         },
         "read one two three"},

        {"a lock file is made", [](TScript& s) { return s.Open("k1", ".lock", M::Lock); }, "0"},
        {"and locked", [](TScript& s) { return Answer(s.System.TryLock(s.Handles["k1"])); }, "0"},
        {"locked again by its holder",
         [](TScript& s) { return Answer(s.System.TryLock(s.Handles["k1"])); }, "0"},
        {"a second opening", [](TScript& s) { return s.Open("k2", ".lock", M::Lock); }, "0"},
        {"cannot take it", [](TScript& s) { return Answer(s.System.TryLock(s.Handles["k2"])); },
         "EWOULDBLOCK"},
        {"the holder lets go", [](TScript& s) { return Answer(s.System.Unlock(s.Handles["k1"])); },
         "0"},
        {"the second takes it",
         [](TScript& s) { return Answer(s.System.TryLock(s.Handles["k2"])); }, "0"},
        {"closing lets go as well",
         [](TScript& s) {
             // k1 was unlocked but never closed, so it can take the lock again once closing k2 has
             // released it. It then holds the lock while the next step removes the file's name.
             s.Close("k2");
             return Answer(s.System.TryLock(s.Handles["k1"]));
         },
         "0"},
        {"the lock file goes while held",
         [](TScript& s) { return Answer(s.System.Remove(s.Path(".lock"))); }, "0"},
        {"the handle outlives the name", [](TScript& s) { return s.Size("k1"); }, "size 0"},
        {"the lock's handle closes", [](TScript& s) { return s.Close("k1"); }, "0"},

        {"the file is known", [](TScript& s) { return s.Remember("a", "a"); }, "0"},
        {"a reader of the earlier b",
         [](TScript& s) {
             // Makes b with known bytes and leaves a reader open on it. After a has replaced b,
             // that reader must still deliver "earlier b".
             s.Open("b0", "b", M::CreateNew);
             s.System.Write(s.Handles["b0"], "earlier b");
             s.Close("b0");
             return s.Open("old", "b", M::Read);
         },
         "0"},
        {"a file replaces another",
         [](TScript& s) { return Answer(s.System.Replace(s.Path("a"), s.Path("b"))); }, "0"},
        {"its old name is gone", [](TScript& s) { return s.Kind("a"); }, "ENOENT"},
        {"the new name leads to it",
         [](TScript& s) {
             // The identity was remembered under the name a before the replace. Finding it under b
             // shows that the file itself moved and was not copied.
             s.Open("b", "b", M::Read);
             const std::string same = s.SameAs("a", "b");
             s.Close("b");
             return same;
         },
         "same"},
        {"the replaced file stays for its reader", [](TScript& s) { return s.Read("old", 100); },
         "read earlier b"},
        {"the reader closes", [](TScript& s) { return s.Close("old"); }, "0"},
        {"a replace onto itself",
         [](TScript& s) { return Answer(s.System.Replace(s.Path("b"), s.Path("b"))); }, "0"},
        {"no replace from a missing file",
         [](TScript& s) { return Answer(s.System.Replace(s.Path("a"), s.Path("c"))); }, "ENOENT"},
        {"no replace into a missing directory",
         [](TScript& s) { return Answer(s.System.Replace(s.Path("b"), s.Path("x/c"))); }, "ENOENT"},
        {"a file does not replace a directory",
         [](TScript& s) { return Answer(s.System.Replace(s.Path("b"), s.Path("d"))); }, "EISDIR"},
        {"a directory does not replace a file",
         [](TScript& s) { return Answer(s.System.Replace(s.Path("d"), s.Path("b"))); }, "ENOTDIR"},
        {"nor a directory that holds something",
         [](TScript& s) {
             // d is empty, so the refusal must come from the target e, which holds f. The file e/f
             // stays for the hard link steps that follow.
             s.System.MakeDirectory(s.Path("e"));
             s.Open("f", "e/f", M::CreateNew);
             s.Close("f");
             return Answer(s.System.Replace(s.Path("d"), s.Path("e")));
         },
         "ENOTEMPTY"},
        {"nor goes into itself",
         [](TScript& s) { return Answer(s.System.Replace(s.Path("d"), s.Path("d/in"))); },
         "EINVAL"},

        {"a second name",
         [](TScript& s) { return Answer(s.System.HardLink(s.Path("e/f"), s.Path("g"))); }, "0"},
        {"not over a taken one",
         [](TScript& s) { return Answer(s.System.HardLink(s.Path("e/f"), s.Path("b"))); },
         "EEXIST"},
        {"not of a missing file",
         [](TScript& s) { return Answer(s.System.HardLink(s.Path("a"), s.Path("h"))); }, "ENOENT"},
        {"not of a directory",
         [](TScript& s) { return Answer(s.System.HardLink(s.Path("d"), s.Path("h"))); }, "EPERM"},
        {"both names lead to one file",
         [](TScript& s) {
             // Compares the file behind e/f with the one opened as g. Later e/f is removed, and g
             // must still lead to the file.
             s.Remember("f", "e/f");
             s.Open("g", "g", M::Read);
             const std::string same = s.SameAs("f", "g");
             s.Close("g");
             return same;
         },
         "same"},
        {"only an empty directory goes",
         [](TScript& s) { return Answer(s.System.RemoveEmptyDirectory(s.Path("e"))); },
         "ENOTEMPTY"},
        {"a name goes", [](TScript& s) { return Answer(s.System.Remove(s.Path("e/f"))); }, "0"},
        {"the other stays", [](TScript& s) { return s.Kind("g"); }, "file 0"},
        {"a removed name is missing",
         [](TScript& s) { return Answer(s.System.Remove(s.Path("e/f"))); }, "ENOENT"},
        {"remove takes no directory",
         [](TScript& s) { return Answer(s.System.Remove(s.Path("d"))); }, "EISDIR"},
        {"the empty directory goes",
         [](TScript& s) { return Answer(s.System.RemoveEmptyDirectory(s.Path("e"))); }, "0"},
        {"a file is no directory to remove",
         [](TScript& s) { return Answer(s.System.RemoveEmptyDirectory(s.Path("g"))); }, "ENOTDIR"},
        {"nor a missing one",
         [](TScript& s) { return Answer(s.System.RemoveEmptyDirectory(s.Path("e"))); }, "ENOENT"},

        {"a directory syncs",
         [](TScript& s) { return Answer(s.System.SyncDirectory(s.Path("d"))); }, "0"},
        {"with a separator",
         [](TScript& s) { return Answer(s.System.SyncDirectory(s.Path("d") + "/")); }, "0"},
        {"a file is no directory to sync",
         [](TScript& s) { return Answer(s.System.SyncDirectory(s.Path("g"))); }, "ENOTDIR"},
        {"nor a missing one",
         [](TScript& s) { return Answer(s.System.SyncDirectory(s.Path("e"))); }, "ENOENT"},
        {"the names", [](TScript& s) { return s.Listing(""); }, "b d g log"},
        {"of an empty directory", [](TScript& s) { return s.Listing("d"); }, ""},
        {"a file lists nothing", [](TScript& s) { return s.Listing("g"); }, "ENOTDIR"},
        {"nor a missing directory", [](TScript& s) { return s.Listing("e"); }, "ENOENT"},
        {"a file may be written",
         [](TScript& s) { return Answer(s.System.CheckWritable(s.Path("g"))); }, "0"},
        {"a missing one is not",
         [](TScript& s) { return Answer(s.System.CheckWritable(s.Path("e"))); }, "ENOENT"},
    };
    return steps;
}

// Expects an existing, empty directory, since the script does not create it and the listing near
// the end names exactly what the steps leave.
void Play(TSystem& system, const std::string& directory) {
    TScript script{system, directory, {}, {}};
    for (const TStep& step : Steps()) {
        // EXPECT lets the script run on after a mismatch. As the steps build on one another, one
        // wrong answer can cause more, so the first failure is the one to look at.
        EXPECT_EQ(step.Do(script), step.Expected) << step.What;
    }
}

} // namespace

TEST(MemorySystem, AnswersTheScript) {
    TMemorySystem memory;
    // Made here because the steps begin by opening files in the directory.
    memory.MakeDirectories("/books");
    Play(memory, "/books");
}

#ifndef _WIN32
// The same script on a real directory: where the two differ, the memory system is wrong.
TEST(MemorySystem, TheBuildsOwnSystemAnswersTheScriptAlike) {
    const TTempDir dir;
    Play(NativeSystem(), dir.Path());
}
#endif

// The owner's write bit, as a user who is not root sees it (root may write whatever it likes, so
// the real system cannot take part here).
TEST(MemorySystem, TheWriteBitDecides) {
    TMemorySystem memory;
    // 0444 has no write bit for anyone, so updating and appending are both refused.
    memory.PutFile("/books/locked", "x", 0444);
    EXPECT_EQ(memory.CheckWritable("/books/locked"), EACCES);
    EXPECT_EQ(memory.Open("/books/locked", TOpenMode::Update).Error, EACCES);
    EXPECT_EQ(memory.Open("/books/locked", TOpenMode::Append).Error, EACCES);
    const TOpenResult lock = memory.Open("/books/locked", TOpenMode::Lock);
    ASSERT_EQ(lock.Error, 0) << "a lock file is opened for reading only";
    // EBADF and not EACCES: the refusal comes from how the handle was opened, no longer from the
    // file's mode.
    EXPECT_EQ(memory.Write(lock.File, "x"), EBADF);
    EXPECT_EQ(memory.TryLock(lock.File), 0);
    memory.Close(lock.File);

    memory.PutFile("/shut/file", "x");
    // SetMode takes a handle, so the directory is opened for reading to change its mode.
    const TOpenResult opened = memory.Open("/shut", TOpenMode::Read);
    // 0555 leaves reading and searching allowed but takes away the right to add or remove names.
    memory.SetMode(opened.File, 0555);
    memory.Close(opened.File);
    EXPECT_EQ(memory.Open("/shut/new", TOpenMode::CreateNew).Error, EACCES);
    // The missing lock file cannot be created here, and the answer is ENOENT, whereas CreateNew in
    // the same directory answers EACCES.
    EXPECT_EQ(memory.Open("/shut/.lock", TOpenMode::Lock).Error, ENOENT);
    // Removing a name depends on the directory's write bit, so the file's own mode does not help.
    EXPECT_EQ(memory.Remove("/shut/file"), EACCES);
    EXPECT_EQ(memory.MakeDirectory("/shut/d"), EACCES);
}

TEST(MemorySystem, RelativePathsStartAtTheWorkingDirectory) {
    TMemorySystem memory;
    memory.PutFile("/books/CHART.IIF", "chart");
    ASSERT_EQ(memory.SetWorkingDirectory("/books"), 0);
    // "chart" is 5 bytes long, so the relative name led to the file in /books.
    EXPECT_EQ(memory.PathStatus("CHART.IIF", TLinks::Follow).Size, 5);
    // An empty path stands for the working directory, in a listing and in a sync alike.
    EXPECT_EQ(memory.ListDirectory("").Names, std::vector<std::string>{"CHART.IIF"});
    EXPECT_EQ(memory.SyncDirectory(""), 0);
    EXPECT_EQ(memory.SetWorkingDirectory("/books/CHART.IIF"), ENOTDIR);
}

// The log says what every call acted on, by file and by name in its directory, for the
// power-loss model to replay.
TEST(MemorySystem, TheLogTellsWhatEachCallChanged) {
    TMemorySystem memory;
    memory.MakeDirectories("/books");
    memory.PutFile("/books/T", "earlier");
    // Switched on after the setup, so that the log's first entry is the open of the temporary
    // file.
    memory.Record(true);
    const TOpenResult made = memory.Open("/books/.T.tmp", TOpenMode::CreateNew);
    memory.Write(made.File, "new ");
    // "new " ends at offset 4, where "bytes" continues it.
    memory.WriteAt(made.File, 4, "bytes");
    memory.Sync(made.File);
    memory.Close(made.File);
    memory.Replace("/books/.T.tmp", "/books/T");
    memory.SyncDirectory("/books/");
    // Handle 99 was never opened. The call fails, yet it has to appear in the log with its error.
    memory.Read(TFileHandle(99), nullptr, 0);

    const std::vector<TSystemCall>& log = memory.Log();
    // One entry for each call since recording began: open, two writes, sync, close, replace,
    // directory sync and the failing read. The checks below index into the log, so a different
    // count stops the test.
    ASSERT_EQ(log.size(), 8u);
    const std::uint64_t books = memory.Resolve("/books").File;
    // Resolved after the replace, so T leads to the file created as .T.tmp. Its number must equal
    // the one logged at the open, because a file keeps its number when renamed.
    const std::uint64_t file = memory.Resolve("/books/T").File;
    EXPECT_EQ(log[0].Kind, TCallKind::Open);
    EXPECT_TRUE(log[0].Created);
    EXPECT_EQ(log[0].File, file);
    EXPECT_EQ(log[0].Directory, books);
    EXPECT_EQ(log[0].Name, ".T.tmp");
    EXPECT_EQ(log[1].Offset, 0);
    EXPECT_EQ(log[1].Bytes, "new ");
    EXPECT_EQ(log[2].Offset, 4);
    // The size after the write: 4 bytes already there plus 5 new ones.
    EXPECT_EQ(log[2].Size, 9);
    EXPECT_EQ(log[3].Kind, TCallKind::Sync);
    EXPECT_EQ(log[3].Path, "/books/.T.tmp") << "a call on a handle names the file it opened";
    EXPECT_EQ(log[3].File, file);
    EXPECT_EQ(log[5].Kind, TCallKind::Replace);
    // T existed before the replace, so the entry must name the file that lost its name.
    EXPECT_NE(log[5].Replaced, 0u);
    EXPECT_EQ(log[5].OtherName, "T");
    // The path was given with a trailing separator and still leads to the same directory.
    EXPECT_EQ(log[6].File, books);
    EXPECT_EQ(log[7].Error, EBADF);
    // The recorded calls also took effect: T now holds both writes in place of "earlier".
    EXPECT_EQ(memory.FileBytes("/books/T"), "new bytes");
}

TEST(MemorySystem, SyncsCanBeSkippedAndCallsFailed) {
    TMemorySystem memory;
    memory.MakeDirectories("/books");
    memory.Record(true);
    // The predicate picks the syncs to leave out. Such a call still answers 0, so the caller
    // cannot tell, and only the log marks it as skipped.
    memory.SkipSyncs([](const TSystemCall& call) { return call.Kind == TCallKind::SyncDirectory; });
    // The function returns the error a call is to fail with; 0 lets the call go through.
    memory.FailCalls(
        [](const TSystemCall& call) { return call.Kind == TCallKind::Replace ? ENOSPC : 0; });
    EXPECT_EQ(memory.SyncDirectory("/books"), 0);
    EXPECT_TRUE(memory.Log().back().Skipped);
    const TOpenResult made = memory.Open("/books/a", TOpenMode::CreateNew);
    EXPECT_EQ(memory.Sync(made.File), 0);
    // The predicate matches directory syncs only, so the sync of a file is carried out.
    EXPECT_FALSE(memory.Log().back().Skipped);
    EXPECT_EQ(memory.Replace("/books/a", "/books/b"), ENOSPC);
    EXPECT_EQ(memory.PathStatus("/books/a", TLinks::Stay).Error, 0)
        << "a failed call changes nothing";
}

// A power cut's survivor starts afresh: its files, no handles, no locks.
TEST(MemorySystem, RestoresAFileSystemWithoutItsHandles) {
    TMemorySystem memory;
    memory.PutFile("/books/GLXFER.DAT", "transfer");
    // Opening in Lock mode creates the missing .lock, so the image taken below contains that file.
    const TOpenResult lock = memory.Open("/books/.lock", TOpenMode::Lock);
    ASSERT_EQ(memory.TryLock(lock.File), 0);

    // The image is taken while the lock is held and the handle is open, the state in which a power
    // cut would find it.
    TMemorySystem rebooted(memory.Image());
    EXPECT_EQ(rebooted.FileBytes("/books/GLXFER.DAT"), "transfer");
    // The old handle's number means nothing to the new system.
    EXPECT_EQ(rebooted.Status(lock.File).Error, EBADF);
    const TOpenResult again = rebooted.Open("/books/.lock", TOpenMode::Lock);
    // Succeeds only if the lock was not carried over with the file.
    EXPECT_EQ(rebooted.TryLock(again.File), 0);

    // Reset acts on the first system alone and leaves it with an empty root; rebooted was built
    // from its own image.
    memory.Reset();
    EXPECT_EQ(memory.FileBytes("/books/GLXFER.DAT"), std::nullopt);
    EXPECT_EQ(memory.ListDirectory("/").Names, std::vector<std::string>{});
}

TEST(MemorySystem, TheProcessAnswersAreFixedAndSettable) {
    TMemorySystem memory;
    EXPECT_EQ(memory.UsableProcessors(), 1u);
    EXPECT_FALSE(memory.IsTerminal(stdin));
    EXPECT_EQ(memory.HomeDirectory(), std::nullopt);
    memory.SetNow({100, 5});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(memory.Now(), (TInstant{100, 5}));
    memory.PutFile("/f", "x");
    // The file was put after SetNow, so it carries the time that was set, not the machine's clock.
    EXPECT_EQ(memory.PathStatus("/f", TLinks::Stay).Modified, (TInstant{100, 5}));
    memory.SetHardLinks(false);
    // EPERM is the answer when links are switched off and no other refusal was chosen.
    EXPECT_EQ(memory.HardLink("/f", "/g"), EPERM);
    EXPECT_EQ(memory.Interruption(), 0);
    memory.NoteInterruption(15);
    memory.NoteInterruption(2);
    // The first interruption noted stays; the later 2 does not overwrite 15.
    EXPECT_EQ(memory.Interruption(), 15);
}

namespace {

// The path starts at the source directory and not at the working directory, so the test finds the
// examples wherever it is started.
std::string Sample(const char* name) {
    return ReadWholeFile(std::string(FERROX_SOURCE_DIR) + "/examples/" + name);
}

} // namespace

// A whole link over the memory system writes what it writes on a real disk, the date aside.
TEST(MemorySystem, ALinkWritesWhatItWritesOnDisk) {
    const TTempDir dir;
    dir.Write("CHART.IIF", Sample("CHART.IIF"));
    dir.Write("GLXFER.DAT", Sample("GLXFER.DAT"));
    // The real run comes first and leaves the files that the memory run is compared with.
    ASSERT_EQ(LinkOn(NativeSystem(), dir.File("CHART.IIF")), ExitCompleted);

    TMemorySystem memory;
    // The memory system gets the same full paths as the disk, so a path written into an output
    // cannot make the two differ.
    memory.PutFile(dir.File("CHART.IIF"), Sample("CHART.IIF"));
    memory.PutFile(dir.File("GLXFER.DAT"), Sample("GLXFER.DAT"));
    ASSERT_EQ(LinkOn(memory, dir.File("CHART.IIF")), ExitCompleted);
    EXPECT_EQ(memory.FileBytes(dir.File("GLXFER.IIF")), dir.Read("GLXFER.IIF"));
    EXPECT_TRUE(PostsAsWritten(dir.Read("GLXFER.IIF")));
    EXPECT_EQ(memory.FileBytes(dir.File("GLXFER.DAT")), dir.Read("GLXFER.DAT"));
    // The date lies within the first 20 characters, so both sides are compared from there on. If
    // the file is missing, value_or gives an empty string and substr(20) throws, which fails the
    // test.
    EXPECT_EQ(memory.FileBytes(dir.File("GLCOAT.DAT")).value_or("").substr(20),
              dir.Read("GLCOAT.DAT").substr(20));
    const std::string history = dir.File("ferrox-history");
    EXPECT_EQ(memory.ListDirectory(history).Names.size(), 2u) << "a link folder and the log";
}

// Where the disk keeps one name per file, whatever the system answers for it, the history holds
// copies, each made under a temporary name and put in place whole.
TEST(MemorySystem, ALinkOnADiskWithoutHardLinksKeepsWholeCopies) {
    // Each of these errors, answered to a hard link, must lead to the same result: the run
    // completes and keeps copies.
    for (const int refusal : {EPERM, EACCES, ENOTSUP, EXDEV, EMLINK}) {
        SCOPED_TRACE(refusal);
        TMemorySystem memory;
        memory.SetHardLinks(false);
        memory.SetHardLinkRefusal(refusal);
        memory.PutFile("/books/CHART.IIF", Sample("CHART.IIF"));
        memory.PutFile("/books/GLXFER.DAT", Sample("GLXFER.DAT"));
        // The contents alone would not show how a copy got its name, so the calls are logged for
        // the search at the end.
        memory.Record(true);
        ASSERT_EQ(LinkOn(memory, "/books/CHART.IIF"), ExitCompleted);
        std::vector<std::string> folders;
        std::string stamp;
        for (const std::string& name : memory.ListDirectory("/books/ferrox-history").Names) {
            // The history directory also holds the log, so link folders are picked out by the form
            // of their name.
            if (IsLinkFolderName(name)) {
                folders.push_back("/books/ferrox-history/" + name);
                // Kept to recognise calls that concern this folder in the log below.
                stamp = name;
            }
        }
        // The folder is used by index from here on, so there must be exactly one.
        ASSERT_EQ(folders.size(), 1u);
        const TListing kept = memory.ListDirectory(folders[0]);
        EXPECT_EQ(kept.Names.size(), 2u) << "no temporary copy is left";
        // Each kept copy must equal the file the run left beside the chart.
        for (const char* name : {"GLXFER.IIF", "GLCOAT.DAT"}) {
            EXPECT_EQ(memory.FileBytes(folders[0] + "/" + name),
                      memory.FileBytes(std::string("/books/") + name));
        }
        bool replacedWhole = false;
        // The run may also put GLXFER.IIF in place beside the chart by a replace. Only a target
        // path that contains the folder's name counts as the history's copy.
        for (const TSystemCall& call : memory.Log()) {
            // Whichever separator the system joins the names with.
            replacedWhole = replacedWhole || (call.Kind == TCallKind::Replace &&
                                              call.OtherPath.find(stamp) != std::string::npos &&
                                              call.OtherPath.ends_with("GLXFER.IIF"));
        }
        EXPECT_TRUE(replacedWhole) << "the copy got its name by a rename";
    }
}

// A power cut can leave NUL bytes where the log's last line was to go; the next run drops them.
TEST(MemorySystem, TheNextLogLineTrimsANulTail) {
    TMemorySystem memory;
    memory.PutFile("/books/CHART.IIF", Sample("CHART.IIF"));
    memory.PutFile("/books/GLXFER.DAT", Sample("GLXFER.DAT"));
    memory.MakeDirectory("/books/ferrox-history");
    // The line and its newline take 16 characters and the NULs 3, which makes 19. Without the
    // length the string would end at the first NUL and the tail would be lost.
    memory.PutFile("/books/ferrox-history/ferrox.log", std::string("an earlier line\n\0\0\0", 19));
    ASSERT_EQ(LinkOn(memory, "/books/CHART.IIF"), ExitCompleted);
    const std::string log = memory.FileBytes("/books/ferrox-history/ferrox.log").value_or("");
    // The new line must begin directly behind the earlier newline, so neither the NULs nor a gap
    // may remain between the two, and the earlier line itself is kept.
    EXPECT_TRUE(log.starts_with("an earlier line\n2")) << log;
    EXPECT_EQ(log.find('\0'), std::string::npos);
    // Trimming the log must not leave a helper file behind in the history directory.
    EXPECT_EQ(memory.ListDirectory("/books/ferrox-history").Names.size(), 2u)
        << "a link folder and the log, no temporary file";
}
