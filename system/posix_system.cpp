// The system on POSIX: plain libc calls, one for each step, so that the fault library of the
// durability tests (tests/faults), which counts and fails them, sees every one of them.

#include "system/system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

int Fd(TFileHandle file) {
    return static_cast<int>(file.Raw());
}

int Result(int returned) {
    return returned == 0 ? 0 : errno;
}

TOpenResult Opened(int fd) {
    return fd < 0 ? TOpenResult{TFileHandle(), errno} : TOpenResult{TFileHandle(fd), 0};
}

// Opened without waiting: a FIFO in the file's place would otherwise wait for a writer forever
// before it could be refused. Reading then waits as usual.
TOpenResult OpenExisting(const char* path, bool update) {
    const int fd = ::open(path, (update ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return {TFileHandle(), errno};
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return {TFileHandle(), error};
    }
    return {TFileHandle(fd), 0};
}

TOpenResult OpenLockFile(const char* path) {
    int fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) {
        // Left by another user's killed run: it can still be locked for reading (TryLock).
        fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    return Opened(fd);
}

// An open-file-description lock over the whole file, however far it grows: it belongs to the
// open file (not to the process, as a POSIX record lock does, so that two opens in one process
// keep each other out too) and goes with its last descriptor. Unlike flock, Wine and Samba see
// it: they turn a Windows program's byte-range locks into POSIX record locks, which conflict with
// it. Another holder's lock gives EWOULDBLOCK.
int LockWholeFile(int fd, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) {
        return 0;
    }
    return errno == EACCES || errno == EAGAIN ? EWOULDBLOCK : errno;
}

bool OpenForWriting(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// A lock file that this user may only read can hold a shared lock only, which keeps out every run
// that can write the file and every Windows run; flock, which needs no writing, keeps two such
// runs from each other.
int LockForReadingOnly(int fd) {
    const int shared = LockWholeFile(fd, F_RDLCK);
    if (shared != 0) {
        return shared;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        LockWholeFile(fd, F_UNLCK);
        return error;
    }
    return 0;
}

TFileType TypeOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return TFileType::Regular;
    }
    return S_ISDIR(mode) ? TFileType::Directory : TFileType::Other;
}

TInstant InstantOf(const timespec& moment) {
    return {static_cast<std::int64_t>(moment.tv_sec), static_cast<std::int32_t>(moment.tv_nsec)};
}

TFileStatus StatusOf(int returned, const struct stat& info) {
    TFileStatus status;
    if (returned != 0) {
        status.Error = errno;
        return status;
    }
    status.Type = TypeOf(info.st_mode);
    status.Mode = static_cast<std::uint32_t>(info.st_mode & 07777);
    status.Size = static_cast<std::int64_t>(info.st_size);
    status.Identity = {static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
    status.Modified = InstantOf(info.st_mtim);
    return status;
}

// Writes with write, or with pwrite at an offset, until all is written; an interruption is tried
// again, and a write that takes nothing is an error, or it would be tried forever.
int WriteAll(int fd, std::string_view bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const std::size_t count = bytes.size() - done;
        const ssize_t put = offset < 0
                                ? ::write(fd, from, count)
                                : ::pwrite(fd, from, count, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return put == 0 ? EIO : errno;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

// The first stop request's signal; a handler may only touch a lock-free atomic.
std::atomic<int> CaughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteInterruption(int signal) {
    int none = 0;
    CaughtSignal.compare_exchange_strong(none, signal);
}

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSignalSet() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : StopSignals) {
        sigaddset(&stops, signal);
    }
    return stops;
}

// Without SA_RESTART: a prompt waiting for a key returns at once and sees the request. Every
// read and write of the jobs already tries an interrupted call again. The other stop signals
// wait while one is noted, so the first to arrive is the one noted.
void CatchSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = NoteInterruption;
    action.sa_mask = StopSignalSet();
    action.sa_flags = 0;
    ::sigaction(signal, &action, nullptr);
}

const char* DirectoryPath(const std::string& directory) {
    return directory.empty() ? "." : directory.c_str();
}

// The stop signals reach this thread no more: a thread of ours that is not the job's own blocks
// them, so that the job sees a stop where it looks for one.
void KeepStopsOffThisThread() {
    const sigset_t stops = StopSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

// Blocks of 128 KiB and more go back to the system as they are freed: glibc otherwise raises that
// size to the largest block freed so far, so that once a large chart's sort keys were freed, the
// transfer's buffers stayed in the heap (6 MB more at a million accounts, half a megabyte at a
// hundred thousand).
void ReturnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// sync_file_range does the work of starting the writing on the thread that calls it: mapping the
// blocks and handing them to the disk took a fifteenth of a large import's thread. A thread of its
// own makes those calls instead, so the job goes on writing meanwhile. A file is closed or synced
// only once what was asked for it is done, so a descriptor is never hinted after its number has
// gone to another file.
class TWritebackThread {
public:
    void Start(int fd, off_t offset, off_t length) {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            if (!Running && !Launch()) {
                // Without a thread the hint is given here, as it stands.
                ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
                return;
            }
            Pending.push_back({fd, offset, length});
        }
        Changed.notify_all();
    }

    // Returns once nothing asked for fd is waiting or being done.
    void Settle(int fd) {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [this, fd] {
            return Busy != fd && std::none_of(Pending.begin(), Pending.end(),
                                              [fd](const TRange& range) { return range.Fd == fd; });
        });
    }

private:
    struct TRange {
        int Fd;
        off_t Offset;
        off_t Length;
    };

    // Started with the first hint, which only a large target gives; it lives as long as the
    // process and holds nothing that must be given back at exit.
    bool Launch() {
        try {
            std::thread([this] { Serve(); }).detach();
            Running = true;
        } catch (const std::system_error&) {
            Running = false;
        }
        return Running;
    }

    [[noreturn]] void Serve() {
        KeepStopsOffThisThread(); // a stop is for the job's own thread to see
        std::unique_lock<std::mutex> lock(Lock);
        for (;;) {
            Changed.wait(lock, [this] { return !Pending.empty(); });
            const TRange range = Pending.front();
            Pending.pop_front();
            Busy = range.Fd;
            lock.unlock();
            ::sync_file_range(range.Fd, range.Offset, range.Length, SYNC_FILE_RANGE_WRITE);
            lock.lock();
            Busy = -1;
            Changed.notify_all();
        }
    }

    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TRange> Pending;
    int Busy = -1; // the descriptor being hinted
    bool Running = false;
};

class TPosixSystem final : public TSystem {
public:
    // Made before the program allocates much.
    TPosixSystem() { ReturnLargeBlocksWhenFreed(); }

    TOpenResult Open(const std::string& path, TOpenMode mode) override {
        switch (mode) {
        case TOpenMode::Read:
        case TOpenMode::Update:
            return OpenExisting(path.c_str(), mode == TOpenMode::Update);
        case TOpenMode::CreateNew:
            return Opened(
                ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        case TOpenMode::Lock:
            return OpenLockFile(path.c_str());
        case TOpenMode::Append:
            return Opened(
                ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644));
        }
        return {TFileHandle(), EINVAL};
    }

    TReadResult Read(TFileHandle file, char* into, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::read(Fd(file), into + done, count - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return {done, errno};
            }
            if (got == 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return {done, 0};
    }

    int Write(TFileHandle file, std::string_view bytes) override {
        return WriteAll(Fd(file), bytes, -1);
    }

    int WriteAt(TFileHandle file, std::int64_t offset, std::string_view bytes) override {
        return offset < 0 ? EINVAL : WriteAll(Fd(file), bytes, static_cast<off_t>(offset));
    }

    int Rewind(TFileHandle file) override {
        const off_t at = ::lseek(Fd(file), 0, SEEK_SET);
        return at == 0 ? 0 : (at < 0 ? errno : EIO);
    }

    int SetMode(TFileHandle file, std::uint32_t mode) override {
        return Result(::fchmod(Fd(file), static_cast<mode_t>(mode)));
    }

    void StartWriteback(TFileHandle file, std::int64_t offset, std::int64_t length) override {
        // Starts the writing without dropping the pages: the accounting program reads the
        // file next, from the cache.
        Writeback.Start(Fd(file), static_cast<off_t>(offset), static_cast<off_t>(length));
    }

    int Sync(TFileHandle file) override {
        Writeback.Settle(Fd(file));
        return Result(::fsync(Fd(file)));
    }

    int Close(TFileHandle file) override {
        Writeback.Settle(Fd(file));
        return Result(::close(Fd(file)));
    }

    TFileStatus Status(TFileHandle file) override {
        struct stat info {};
        const int returned = ::fstat(Fd(file), &info);
        return StatusOf(returned, info);
    }

    int TryLock(TFileHandle file) override {
        return OpenForWriting(Fd(file)) ? LockWholeFile(Fd(file), F_WRLCK)
                                        : LockForReadingOnly(Fd(file));
    }

    int Unlock(TFileHandle file) override {
        ::flock(Fd(file), LOCK_UN); // held only through a descriptor for reading
        return LockWholeFile(Fd(file), F_UNLCK);
    }

    // A file system without locks (ENOLCK, or a kernel without open-file-description locks) has
    // none of another program's to tell of either.
    int KeepWritersOut(TFileHandle file) override {
        const int locked = LockWholeFile(Fd(file), F_WRLCK);
        return locked == EWOULDBLOCK ? EBUSY : 0;
    }

    bool RemovesOpenFiles() override { return true; }

    TFileStatus PathStatus(const std::string& path, TLinks links) override {
        struct stat info {};
        const int returned =
            links == TLinks::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
        return StatusOf(returned, info);
    }

    // Asks as the effective user, the one that will open the file.
    int CheckWritable(const std::string& path) override {
        return Result(::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS));
    }

    int Replace(const std::string& from, const std::string& to) override {
        return Result(::rename(from.c_str(), to.c_str()));
    }

    int Remove(const std::string& path) override { return Result(::unlink(path.c_str())); }

    // A rename is only durable once the directory that holds it is.
    int SyncDirectory(const std::string& directory) override {
        const int fd = ::open(DirectoryPath(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        const int synced = Result(::fsync(fd));
        const int closed = Result(::close(fd));
        return synced != 0 ? synced : closed;
    }

    TListing ListDirectory(const std::string& directory) override {
        DIR* dir = ::opendir(DirectoryPath(directory));
        if (dir == nullptr) {
            return TListing{errno, {}};
        }
        TListing listing;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                listing.Names.emplace_back(name);
            }
        }
        ::closedir(dir);
        return listing;
    }

    int MakeDirectory(const std::string& path) override {
        return Result(::mkdir(path.c_str(), 0777));
    }

    int RemoveEmptyDirectory(const std::string& path) override {
        return Result(::rmdir(path.c_str()));
    }

    int HardLink(const std::string& existing, const std::string& newPath) override {
        return Result(::link(existing.c_str(), newPath.c_str()));
    }

    // A name's bytes are the system's own: absolute() only puts the working directory before a
    // relative one, and parent_path() only cuts, so neither can fail on a name.
    TPathResult AbsolutePath(const std::string& path) override {
        std::error_code failed;
        std::filesystem::path absolute = std::filesystem::absolute(path, failed);
        return failed ? TPathResult{failed.value(), {}} : TPathResult{0, absolute.native()};
    }

    std::string ParentDirectory(const std::string& path) override {
        return std::filesystem::path(path).parent_path().native();
    }

    long long ProcessId() override { return ::getpid(); }

    unsigned UsableProcessors() override {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
            return static_cast<unsigned>(CPU_COUNT(&allowed));
        }
        return std::max(std::thread::hardware_concurrency(), 1u);
    }

    TInstant Now() override {
        std::timespec now{};
        std::timespec_get(&now, TIME_UTC);
        return InstantOf(now);
    }

    std::tm LocalDateTimeNow() override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        return local;
    }

    // A caught stop signal ends the sleep early: its handler is installed without SA_RESTART.
    void Pause(int milliseconds) override {
        const std::timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
        ::nanosleep(&pause, nullptr);
    }

    bool IsTerminal(std::FILE* stream) override {
        const int fd = ::fileno(stream);
        return fd >= 0 && ::isatty(fd) == 1;
    }

    int TerminalWidth(std::FILE* stream) override {
        struct winsize size {};
        const int fd = ::fileno(stream);
        return fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    }

    std::optional<std::string> HomeDirectory() override {
        const char* home = std::getenv("HOME");
        return home != nullptr ? std::optional<std::string>(home) : std::nullopt;
    }

    // A relative XDG_STATE_HOME is to be ignored, as the XDG base directories say.
    std::optional<std::string> StateDirectory() override {
        const char* state = std::getenv("XDG_STATE_HOME");
        if (state != nullptr && state[0] == '/') {
            return std::string(state);
        }
        const std::optional<std::string> home = HomeDirectory();
        if (!home || home->empty()) {
            return std::nullopt;
        }
        return *home + "/.local/state";
    }

    // The bytes of the command line are the program's text already.
    TProgramArguments ProgramArguments(int argc, char** argv) override {
        TProgramArguments args;
        if (argc > 1) {
            args.Words.assign(argv + 1, argv + argc);
        }
        return args;
    }

    // A terminal here shows what the locale says; the program writes UTF-8 as it is.
    int WriteText(std::FILE* stream, std::string_view text) override {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : EIO;
    }

    std::optional<std::string> ReadLine(std::FILE* stream) override { return ReadByteLine(stream); }

    void KeepInterruptionsOffThisThread() override { KeepStopsOffThisThread(); }

    void CatchInterruptions() override {
        for (const int signal : StopSignals) {
            CatchSignal(signal);
        }
    }

    int Interruption() override { return CaughtSignal.load(std::memory_order_relaxed); }

    void NoteInterruption(int signal) override { ::NoteInterruption(signal); }

private:
    TWritebackThread Writeback;
};

} // namespace

// Never destroyed: a lock released while the program ends still finds its system.
TSystem& NativeSystem() {
    static TPosixSystem* const native = new TPosixSystem;
    return *native;
}
