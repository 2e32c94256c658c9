#pragma once
// Every call that the jobs and the terminal front end make to the operating system, behind one
// interface, so that nothing else knows which system it runs on. The build picks the
// implementation (posix_system.cpp; a Win32 one on Windows), and a test can put one of its own
// in front for a while (TSystemOverride): a file system in memory, or one that fails on purpose.
//
// Paths are the program's byte strings, UTF-8 on every system; an implementation converts them at
// its calls. A name that the system cannot take or give as text (on Windows, UTF-8 that makes no
// UTF-16, or a name of the system's with a lone surrogate, which NTFS allows) is never guessed at:
// a call on it fails with EILSEQ, and a listing leaves it out, as no name of the link's is such a
// name. Texts for people (WriteText) are shown with U+FFFD in place of what is not text.
// Errors come back as values: 0, or an errno code (ENOENT, EACCES, EEXIST, EISDIR,
// EWOULDBLOCK, EIO, EILSEQ, ...) whatever the system, so the jobs decide and report the same
// everywhere. EBUSY says that another program has the file open in a way that rules this use out
// (a sharing violation on Windows), or holds a lock on it; it comes at once, and the caller
// decides whether to wait for the other program to let go (jobs/in_use_wait.h). Nothing here
// throws.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An open file. What the value means is the implementation's business: a descriptor, a Windows
// HANDLE, an index into files in memory.
class TFileHandle {
public:
    static constexpr std::intptr_t Closed = -1;

    TFileHandle() = default;
    explicit TFileHandle(std::intptr_t value) : Value(value) {}
    bool IsOpen() const { return Value != Closed; }
    std::intptr_t Raw() const { return Value; }

private:
    std::intptr_t Value = Closed;
};

enum class TOpenMode {
    Read,      // an existing file; never waits for a device or a pipe behind the name
    Update,    // the same, for reading and for writing in place
    CreateNew, // a new file for writing, never through a link; EEXIST when the name is taken
    Lock,      // the lock file, made when missing, never through a link; opened for reading only
               // when this user may not write it, which is all a lock needs
    Append     // a log: made when missing, never through a link; every write lands at its end
};

struct TOpenResult {
    TFileHandle File;
    int Error = 0;
};

struct TReadResult {
    std::size_t Bytes = 0;
    int Error = 0;
};

enum class TFileType { Regular, Directory, Other };

// A moment as seconds and nanoseconds since 1970-01-01 UTC, whatever the system counts from.
struct TInstant {
    std::int64_t Seconds = 0;
    std::int32_t Nanoseconds = 0;
    auto operator<=>(const TInstant&) const = default;
};

// Which file a name led to: equal for two names or handles of the same file while it exists.
struct TFileIdentity {
    std::uint64_t Volume = 0;
    std::uint64_t File = 0;
    bool operator==(const TFileIdentity&) const = default;
};

struct TFileStatus {
    int Error = 0; // when not 0, nothing else is known
    TFileType Type = TFileType::Other;
    std::uint32_t Mode = 0; // the permission bits, as SetMode gives them
    std::int64_t Size = 0;
    TFileIdentity Identity;
    TInstant Modified; // on the clock of Now
};

// Status of a link itself, or of what it leads to.
enum class TLinks { Follow, Stay };

struct TListing {
    int Error = 0;
    std::vector<std::string> Names; // without "." and ".."
};

struct TPathResult {
    int Error = 0; // when not 0, Path is empty
    std::string Path;
};

// The words behind the program's name, as UTF-8.
struct TProgramArguments {
    std::vector<std::string> Words;
    // The first argument that is no text the system can give (on Windows UTF-16 with a lone
    // surrogate), shown with U+FFFD in place of what is not text; empty when every one is.
    // Words then leaves it out: it names no file the program could open.
    std::string Unreadable;
};

class TSystem {
public:
    virtual ~TSystem() = default;

    virtual TOpenResult Open(const std::string& path, TOpenMode mode) = 0;
    // Reads until count bytes came, the file ended or reading failed; Bytes says how many came.
    virtual TReadResult Read(TFileHandle file, char* into, std::size_t count) = 0;
    // Writes all of the bytes, at the file's position or at an offset from its start.
    virtual int Write(TFileHandle file, std::string_view bytes) = 0;
    virtual int WriteAt(TFileHandle file, std::int64_t offset, std::string_view bytes) = 0;
    virtual int Rewind(TFileHandle file) = 0;
    virtual int SetMode(TFileHandle file, std::uint32_t mode) = 0;
    // Asks the system to start writing so many bytes from an offset to the disk, and returns at
    // once: a later Sync then finds little left to wait for. Only a hint, which may do nothing;
    // what is durable is still settled by Sync alone.
    virtual void StartWriteback(TFileHandle file, std::int64_t offset, std::int64_t length) = 0;
    // Returns once what was written is on the disk.
    virtual int Sync(TFileHandle file) = 0;
    // The handle is gone even when closing reports an error.
    virtual int Close(TFileHandle file) = 0;
    virtual TFileStatus Status(TFileHandle file) = 0;
    // Never waits: EWOULDBLOCK while another process holds the lock. The lock ends with the
    // process, however it ends. The lock of a Linux run and that of a Windows run (under Wine, or
    // through a Samba share that maps Windows locks onto POSIX ones) keep each other out.
    virtual int TryLock(TFileHandle file) = 0;
    // Lets go at once, where closing alone may leave the lock held a while.
    virtual int Unlock(TFileHandle file) = 0;
    // For a file opened for update: keeps every other program that locks what it reads or writes
    // from locking it for as long as it stays open, and gives EBUSY, at once, while one holds a
    // lock on it now (a Windows program through Wine or Samba, whose byte-range locks become
    // POSIX ones). 0 where the file system has no locks to tell, and on Windows, where the open's
    // own sharing keeps other writers out already.
    virtual int KeepWritersOut(TFileHandle file) = 0;
    // Whether a file may be removed while it is open and locked, and the name then leads to no
    // file at once. Where it may not, a lock file stays in place and the next holder takes it over.
    virtual bool RemovesOpenFiles() = 0;

    // Where a call takes a directory, "" is the working directory; any other may end with a
    // separator.
    virtual TFileStatus PathStatus(const std::string& path, TLinks links) = 0;
    // 0 when this user may write the file and put another one in its place (Replace): EACCES
    // when it is read-only to this user; on Windows EBUSY while another program holds it open
    // in a way that rules out writing or replacing it. Nothing is written.
    virtual int CheckWritable(const std::string& path) = 0;
    // Puts from in the place of to in one step: a reader sees the old file or the new one.
    virtual int Replace(const std::string& from, const std::string& to) = 0;
    virtual int Remove(const std::string& path) = 0;
    // Makes the names in the directory durable; where the system keeps them with the files
    // themselves there is nothing to do.
    virtual int SyncDirectory(const std::string& directory) = 0;
    virtual TListing ListDirectory(const std::string& directory) = 0;
    // EEXIST when the name is taken, by a directory or anything else.
    virtual int MakeDirectory(const std::string& path) = 0;
    // Only an empty directory goes.
    virtual int RemoveEmptyDirectory(const std::string& path) = 0;
    // A second name for an existing file, in the same volume. EPERM, ENOTSUP or EXDEV where the
    // file system keeps one name per file; the caller copies then.
    virtual int HardLink(const std::string& existing, const std::string& newPath) = 0;
    // The path made absolute against the working directory; the file need not exist, and no
    // link is followed. An absolute path comes back as it was given; a relative one on Windows as
    // the system resolves a name for a call, "." and ".." gone and the separators its own.
    virtual TPathResult AbsolutePath(const std::string& path) = 0;
    // The directory part of a path as the system splits it: without a trailing separator but for
    // a root ("/srv/books" for "/srv/books/CHART.IIF", "/" for "/CHART.IIF", "C:\" for
    // "C:\CHART.IIF" on Windows); empty for a bare name. Lexical: nothing is looked at.
    virtual std::string ParentDirectory(const std::string& path) = 0;

    virtual long long ProcessId() = 0;
    // The processors this process may run on (its affinity: taskset, a container's share), or
    // all the machine has when that cannot be told; at least 1.
    virtual unsigned UsableProcessors() = 0;
    // The time now on the clock that stamps files' modification times.
    virtual TInstant Now() = 0;
    // Returns after about so many milliseconds; a stop request may cut it short.
    virtual void Pause(int milliseconds) = 0;
    // The date and time now in the user's time zone, for dating what a job writes.
    virtual std::tm LocalDateTimeNow() = 0;

    virtual bool IsTerminal(std::FILE* stream) = 0;
    // Columns of the terminal behind the stream; 0 when it does not say.
    virtual int TerminalWidth(std::FILE* stream) = 0;
    // The user's home directory; none when the environment does not name one.
    virtual std::optional<std::string> HomeDirectory() = 0;
    // Where this user's programs keep what they remember between runs, which need not exist
    // yet: $XDG_STATE_HOME when it is an absolute path, else ~/.local/state; on Windows the local
    // application data folder. None when the environment names neither.
    virtual std::optional<std::string> StateDirectory() = 0;

    // The program's arguments behind its name; argc and argv are main's, which serve where they
    // already are the program's text.
    virtual TProgramArguments ProgramArguments(int argc, char** argv) = 0;
    // Writes UTF-8 text to a standard stream, after what was written to it before; 0 or an errno
    // code. To a console it goes as the console's own characters, whatever its code page (on
    // Windows through the console's wide call, the code page left as it is); to a pipe or a file
    // as the UTF-8 bytes themselves, which is what a script that reads the output gets (on
    // Windows with U+FFFD in place of what is not UTF-8, so that the output always reads as it).
    // POSIX passes every byte as it is, as programs there do.
    virtual int WriteText(std::FILE* stream, std::string_view text) = 0;
    // One line from a standard stream, as UTF-8 without its line feed; none at the end of the
    // input, or when a stop request came while a console waited for the line. A console's line
    // comes as the characters typed, whatever its code page; a pipe's or a file's as its bytes.
    virtual std::optional<std::string> ReadLine(std::FILE* stream) = 0;

    // From now on a request to stop (Ctrl+C, SIGTERM, a closed terminal) no longer ends the
    // process: it is only noted, for Interruption to tell, and the run stops itself at its next
    // safe point. Requests after the first are noted no further, so they cannot cut that short.
    virtual void CatchInterruptions() = 0;
    // The first request caught, as its POSIX signal number whatever the system (SIGINT 2 for
    // Ctrl+C and Ctrl+Break, SIGHUP 1 for a closed terminal, SIGTERM 15); 0 while none came.
    // Cheap enough to ask once per record.
    virtual int Interruption() = 0;
    // A request to stop that the program itself received (its main window closed, the session
    // ending), noted as a caught one is, unless one was noted before.
    virtual void NoteInterruption(int signal) = 0;
    // Called by a helper thread as it starts: requests to stop go to the job's own thread, the
    // one that asks Interruption between records.
    virtual void KeepInterruptionsOffThisThread() = 0;
};

// The system that every call goes to: the build's own, or the one a test put in front.
TSystem& System();

// The line of a pipe or a file as its bytes, without its line feed; none at the end of the input.
// What a system's ReadLine does where no console is behind the stream.
std::optional<std::string> ReadByteLine(std::FILE* stream);
// The build's own implementation, for a test's system to pass calls on to.
TSystem& NativeSystem();

// Puts another system in front for its lifetime, for tests; overrides nest. Swap systems only
// while no job runs.
class TSystemOverride {
public:
    explicit TSystemOverride(TSystem& replacement);
    TSystemOverride(const TSystemOverride&) = delete;
    TSystemOverride& operator=(const TSystemOverride&) = delete;
    ~TSystemOverride();

private:
    TSystem* Previous;
};
