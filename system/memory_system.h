#pragma once
// A file system and a process in memory behind the seam (system/system.h), for tests and fuzzers:
// whole links run over it without touching a real file, thousands of times a second. Every file
// call answers as posix_system.cpp does on Linux, errors as the same errno codes; the clock, the
// terminal, the arguments and the processors give fixed answers that a test may set.
//
// What it models: files and directories by identity (an inode number, never reused while the
// system lives), any number of names per file, open handles with their position and mode, the
// advisory lock (one holder, released with the handle that took it; a file kept from other
// writers is held the same way), and the owner's write bit
// as a user who is not root sees it. There are no links to follow and no devices; Status of a
// file the test made with MakeOther answers TFileType::Other.
//
// When asked (Record), it keeps a log of every call with what it acted on: the power-loss model
// (power_loss_model.h) computes from it what a disk would keep after a cut. A sync can be turned
// into a no-op that still reports success (SkipSyncs), and any file call can be made to fail
// (FailCalls).
//
// Calls come from one thread at a time, except Interruption and KeepInterruptionsOffThisThread,
// which helper threads may call while a job runs.

#include "system/system.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What open(2) and mkdir(2) give under the usual umask 022; the power-loss model makes what
// the memory system made with the same.
inline constexpr std::uint32_t NewFileMode = 0644;
inline constexpr std::uint32_t NewDirectoryMode = 0755;

// A file or directory as the memory system keeps it; also what the disk holds in the power-loss
// model.
struct TMemoryNode {
    bool Live = false; // false once its last name and handle are gone, and for slot 0
    TFileType Type = TFileType::Regular;
    std::uint32_t Mode = NewFileMode;
    std::string Data;                             // a regular file's bytes
    std::map<std::string, std::uint64_t> Entries; // a directory's names, sorted
    std::uint64_t Parent = 0;                     // a directory's, for ".."
    std::uint32_t Links = 0;                      // names that lead to it
    TInstant Modified;
};

// A whole file system: Nodes[i] is the file of identity i; Nodes[RootNode] is "/".
struct TMemoryImage {
    static constexpr std::uint64_t RootNode = 1;
    std::vector<TMemoryNode> Nodes;
};

enum class TCallKind {
    Open,
    Read,
    Write,
    WriteAt,
    Rewind,
    SetMode,
    StartWriteback,
    Sync,
    Close,
    Status,
    TryLock,
    Unlock,
    KeepWritersOut,
    PathStatus,
    CheckWritable,
    Replace,
    Remove,
    SyncDirectory,
    ListDirectory,
    MakeDirectory,
    RemoveEmptyDirectory,
    HardLink
};

// One call as the log keeps it. Names are resolved to the directory that holds them and the name
// in it, so the log tells what changed even after later renames.
struct TSystemCall {
    TCallKind Kind = TCallKind::Open;
    std::string Path;      // as given; for a call on a handle, the path it was opened by
    std::string OtherPath; // Replace's target, HardLink's new name
    std::intptr_t Handle = TFileHandle::Closed;
    TOpenMode Mode = TOpenMode::Read;
    std::uint64_t File = 0;      // the file acted on (0 when none)
    std::uint64_t Directory = 0; // the directory that holds Name
    std::string Name;
    std::uint64_t OtherDirectory = 0; // the directory that holds OtherName
    std::string OtherName;
    // The file that Replace or Remove took a name from, 0 for none; Replace's own file when both
    // names led to it, and it did nothing.
    std::uint64_t Replaced = 0;
    bool Created = false;      // Open or MakeDirectory made the file
    std::int64_t Offset = -1;  // where Write or WriteAt put Bytes
    std::string Bytes;         // what was written
    std::int64_t Size = 0;     // bytes read; the file's size after a write
    std::uint32_t NewMode = 0; // SetMode's bits
    int Error = 0;             // what the call answered
    bool Skipped = false;      // a sync made a no-op by SkipSyncs
};

class TMemorySystem final : public TSystem {
public:
    TMemorySystem();
    explicit TMemorySystem(TMemoryImage image);

    // Back to an empty root directory, no handles, no log, default answers; keeps the settings
    // of Record, SkipSyncs and FailCalls.
    void Reset();
    // Starts again from a file system (a power cut's survivor): no handles, no locks, no log.
    void Restore(TMemoryImage image);
    const TMemoryImage& Image() const { return Disk; }

    // Test helpers that go around the log: make the directories of a path, a whole file, a file
    // of another type; read a whole file back (nullopt when there is none).
    void MakeDirectories(const std::string& path);
    void PutFile(const std::string& path, std::string_view bytes, std::uint32_t mode = NewFileMode);
    void MakeOther(const std::string& path);
    std::optional<std::string> FileBytes(const std::string& path) const;
    // Relative paths start here; "/" until set. The directory must exist.
    int SetWorkingDirectory(const std::string& path);

    void Record(bool on) { Recording = on; }
    const std::vector<TSystemCall>& Log() const { return Calls; }
    void ClearLog() { Calls.clear(); }
    // A sync (Sync, SyncDirectory) for which skip answers true does nothing and reports success.
    void SkipSyncs(std::function<bool(const TSystemCall&)> skip) { SkipSync = std::move(skip); }
    // Before every file call: a non-zero answer makes the call fail with that errno code and
    // change nothing. The call as passed holds Kind, Path, OtherPath and Handle.
    void FailCalls(std::function<int(const TSystemCall&)> fail) { Fault = std::move(fail); }

    void SetNow(TInstant now) { Clock = now; }
    void SetLocalDateTime(const std::tm& local) { LocalTime = local; }
    void SetProcessId(long long id) { Pid = id; }
    void SetUsableProcessors(unsigned processors) { Processors = processors; }
    void SetTerminal(bool terminal, int width) { Terminal = terminal, Width = width; }
    void SetHomeDirectory(std::optional<std::string> home) { Home = std::move(home); }
    void SetStateDirectory(std::optional<std::string> state) { State = std::move(state); }
    void SetHardLinks(bool supported) { HardLinks = supported; }
    // What a link call answers where the file system keeps one name per file: EPERM on Linux's
    // FAT and exFAT, EACCES from Windows' on the same disks, EXDEV, EMLINK or ENOTSUP elsewhere.
    void SetHardLinkRefusal(int error) { HardLinkRefusal = error; }
    void SetRemovesOpenFiles(bool removes) { RemovesOpen = removes; }
    // As if a stop request had been caught.
    void SetInterruption(int signal) { Caught.store(signal); }

    TOpenResult Open(const std::string& path, TOpenMode mode) override;
    TReadResult Read(TFileHandle file, char* into, std::size_t count) override;
    int Write(TFileHandle file, std::string_view bytes) override;
    int WriteAt(TFileHandle file, std::int64_t offset, std::string_view bytes) override;
    int Rewind(TFileHandle file) override;
    int SetMode(TFileHandle file, std::uint32_t mode) override;
    void StartWriteback(TFileHandle file, std::int64_t offset, std::int64_t length) override;
    int Sync(TFileHandle file) override;
    int Close(TFileHandle file) override;
    TFileStatus Status(TFileHandle file) override;
    int TryLock(TFileHandle file) override;
    int Unlock(TFileHandle file) override;
    int KeepWritersOut(TFileHandle file) override;
    bool RemovesOpenFiles() override { return RemovesOpen; }

    TFileStatus PathStatus(const std::string& path, TLinks links) override;
    int CheckWritable(const std::string& path) override;
    int Replace(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;
    int SyncDirectory(const std::string& directory) override;
    TListing ListDirectory(const std::string& directory) override;
    int MakeDirectory(const std::string& path) override;
    int RemoveEmptyDirectory(const std::string& path) override;
    int HardLink(const std::string& existing, const std::string& newPath) override;
    // The working directory is the root.
    TPathResult AbsolutePath(const std::string& path) override;
    std::string ParentDirectory(const std::string& path) override;

    long long ProcessId() override { return Pid; }
    unsigned UsableProcessors() override { return Processors; }
    TInstant Now() override { return Clock; }
    // Passes at once, the clock moved on by the pause.
    void Pause(int milliseconds) override;
    std::tm LocalDateTimeNow() override { return LocalTime; }

    bool IsTerminal(std::FILE*) override { return Terminal; }
    int TerminalWidth(std::FILE*) override { return Terminal ? Width : 0; }
    std::optional<std::string> HomeDirectory() override { return Home; }
    std::optional<std::string> StateDirectory() override { return State; }
    TProgramArguments ProgramArguments(int argc, char** argv) override;
    // The streams are the process's own: bytes as they are.
    int WriteText(std::FILE* stream, std::string_view text) override;
    std::optional<std::string> ReadLine(std::FILE* stream) override;
    void CatchInterruptions() override {}
    int Interruption() override { return Caught.load(std::memory_order_relaxed); }
    void NoteInterruption(int signal) override;
    void KeepInterruptionsOffThisThread() override {}

    // Where a path leads: the directory that holds its last name, the name, and the file, or
    // an error. Public for the power-loss model and tests.
    struct TResolved {
        int Error = 0;
        std::uint64_t Directory = 0; // 0 when the path names a directory without a name ("/")
        std::string Name;
        std::uint64_t File = 0; // 0 when the name leads to nothing
        bool Trailing = false;  // the path ends with a separator
    };
    TResolved Resolve(const std::string& path) const;

private:
    struct THandle {
        bool Open = false;
        std::uint64_t File = 0;
        std::int64_t Position = 0;
        bool Reads = false;
        bool Writes = false;
        bool Appends = false;
        std::string Path;
    };

    THandle* HandleOf(TFileHandle file);
    // The handle of a call on an open file; a fault set for the call, or EBADF for a handle
    // that is not open, is left in call.Error.
    THandle* OpenHandle(TSystemCall& call, TFileHandle file);
    TSystemCall Call(TCallKind kind, const std::string& path, TFileHandle file = {}) const;
    // A call on a name, and on two names (the second is where the first goes or is linked).
    TSystemCall NameCall(TCallKind kind, const std::string& path, const TResolved& where) const;
    TSystemCall NamesCall(TCallKind kind, const std::string& from, const TResolved& source,
                          const std::string& to, const TResolved& target) const;
    int Failed(const TSystemCall& call) const;
    int RemoveName(TCallKind kind, const std::string& path,
                   const std::function<int(const TResolved&)>& refusal);
    // Where a path that must lead to something (a directory) leads; a fault set for the call,
    // or why the path leads nowhere else, is left in call.Error.
    TResolved Existing(TSystemCall& call, const std::string& path) const;
    TResolved ExistingDirectory(TSystemCall& call, const std::string& path) const;
    void Note(TSystemCall&& call);
    bool Writable(std::uint64_t file) const;
    std::uint64_t NewNode(TFileType type, std::uint32_t mode);
    void AddName(std::uint64_t directory, const std::string& name, std::uint64_t file);
    void DropName(std::uint64_t directory, const std::string& name);
    void Release(std::uint64_t file);
    bool IsOpenAnywhere(std::uint64_t file) const;
    bool IsWithin(std::uint64_t directory, std::uint64_t ancestor) const;
    TOpenResult Opened(TSystemCall& call, std::uint64_t file, bool reads, bool writes,
                       bool appends);
    TOpenResult Create(TSystemCall& call, const TResolved& where, bool appends);
    int TakeLock(TCallKind kind, TFileHandle file, int busy);
    int WriteBytes(TCallKind kind, TFileHandle file, std::int64_t offset, std::string_view bytes);
    TFileStatus StatusOf(std::uint64_t file) const;
    void SetDefaults();

    TMemoryImage Disk;
    std::vector<THandle> Handles;
    std::map<std::uint64_t, std::intptr_t> LockHolders;
    std::uint64_t WorkingDirectory = TMemoryImage::RootNode;

    bool Recording = false;
    std::vector<TSystemCall> Calls;
    std::function<bool(const TSystemCall&)> SkipSync;
    std::function<int(const TSystemCall&)> Fault;

    TInstant Clock;
    std::tm LocalTime{};
    long long Pid = 4242;
    unsigned Processors = 1;
    bool Terminal = false;
    int Width = 0;
    std::optional<std::string> Home;
    std::optional<std::string> State;
    bool HardLinks = true;
    int HardLinkRefusal = EPERM;
    bool RemovesOpen = true;
    std::atomic<int> Caught{0};
};
