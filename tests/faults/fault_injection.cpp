// The fault library: counts the file calls of the program it is loaded into and, as the
// environment asks (see faults.h), makes one of them fail, or stops or kills the process just
// before it. Calls pass on to the next definition (the C library's) through RTLD_NEXT.

#include "tests/faults/fault_settings.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Plain data only: calls still arrive while the process ends, after static destructors ran.
struct TSettings {
    // Kind stays -1 unless the environment names a known kind. No call has kind -1, so calls are
    // then counted and passed on, and logged if a log is asked for.
    TFaultSettings Fault;
    // Stays -1 when no log is asked for or it cannot be opened; Log then returns without writing.
    int LogFd = -1;
};

// The symbol's bits are copied because ISO C++ does not guarantee a cast from an object pointer to
// a function pointer. The result is null when no later library defines the name.
template <typename F> F Next(const char* name) {
    void* symbol = ::dlsym(RTLD_NEXT, name);
    F function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using CreatFn = int (*)(const char*, mode_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using SyncFn = int (*)(int);
using RenameFn = int (*)(const char*, const char*);
using RenameAtFn = int (*)(int, const char*, int, const char*);
using RenameAt2Fn = int (*)(int, const char*, int, const char*, unsigned);
using CloseFn = int (*)(int);
using MkdirFn = int (*)(const char*, mode_t);
using MkdirAtFn = int (*)(int, const char*, mode_t);
using LinkFn = int (*)(const char*, const char*);
using LinkAtFn = int (*)(int, const char*, int, const char*, int);

// Reads the environment on the first counted call rather than in a global constructor, so a call
// that arrives during early start-up already finds the settings. Later calls share the one result.
TSettings& Settings() {
    static TSettings settings = [] {
        TSettings read{ReadFaultSettings()};
        if (const char* log = std::getenv(FaultLogVariable)) {
            // This library's own open would reach Intercept, which calls Settings again while this
            // static is still being initialised.
            static const OpenFn realOpen = Next<OpenFn>("open");
            // O_APPEND puts each line at the end of what the log already holds, and O_CLOEXEC
            // keeps the descriptor out of a program started by exec.
            read.LogFd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        }
        return read;
    }();
    return settings;
}

// One counter for each kind, not for each function: an open followed by a creat are open 1 and
// open 2. Atomic, so that calls from several threads get distinct numbers.
std::atomic<long> Counts[FaultKindCount];

// Finds the name by reading the descriptor's link under /proc, so it needs a descriptor that is
// still open; otherwise the result is the word "fd".
std::string FileOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "fd";
}

// Gives the log a path that can be matched whatever call was used: with dirFd open on /tmp/a, the
// name b becomes /tmp/a/b. Absolute paths and those relative to the working directory stay as
// passed, and a null path becomes "-" to keep its column filled.
std::string PathAt(int dirFd, const char* path) {
    if (path == nullptr) {
        return "-";
    }
    if (path[0] == '/' || dirFd == AT_FDCWD) {
        return path;
    }
    return FileOf(dirFd) + "/" + path;
}

// Writes one line of words parted by spaces, such as "rename 2 rename old new"; the last word is
// left out for calls with a single path.
void Log(int kind, long nth, const char* function, const std::string& file,
         const std::string& second) {
    const int fd = Settings().LogFd;
    if (fd < 0) {
        return;
    }
    std::string line = std::string(FaultKindNames[kind]) + " " + std::to_string(nth) + " " +
                       function + " " + file + (second.empty() ? "" : " " + second) + "\n";
    // Going through this library's write would count the log's own lines and call Log again
    // without end.
    static const WriteFn realWrite = Next<WriteFn>("write");
    realWrite(fd, line.data(), line.size());
}

// Makes the marker of the stop with the C library's own open, unseen by the counts.
void Stop() {
    static const OpenFn realOpen = Next<OpenFn>("open");
    static const CloseFn realClose = Next<CloseFn>("close");
    const char* marker = std::getenv(FaultStoppedVariable);
    // The marker's appearance tells the test that the process has stopped. Without a name for it,
    // or when it cannot be made, the process goes on without waiting.
    const int fd = marker != nullptr ? realOpen(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
        realClose(fd);
        WaitWhileStopped();
    }
}

// Counts the call; true when it is to fail, with errno set.
bool Intercept(int kind, const char* function, const std::string& file,
               const std::string& second = {}, bool creates = false) {
    const TFaultSettings& settings = Settings().Fault;
    // Counting starts at 1, so "write:1" means the first write.
    const long nth = ++Counts[kind];
    // Logged before the fault is applied, so the call that fails, stops or kills the process is in
    // the log too.
    Log(kind, nth, function, file, second);
    // Only the exact number matches: after write 3 has failed, write 4 goes through, which lets
    // the program's clean-up run normally.
    if (settings.Kind != kind || settings.Nth != nth) {
        return false;
    }
    switch (settings.Action) {
    case TFaultAction::Stop:
        Stop();
        return false;
    case TFaultAction::Kill:
        ::raise(SIGKILL);
        return false;
    case TFaultAction::Fail:
        // Set last, because the log's write may itself change errno.
        errno = FaultError(settings, kind, creates);
        return true;
    case TFaultAction::Throw: // the fault program's only: a C library call cannot throw
    case TFaultAction::None:
        break;
    }
    return false;
}

// O_TMPFILE shares bits with O_DIRECTORY, so all its bits must be compared; a plain non-zero test
// would also match the opening of a directory.
bool TakesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The name serves only the log. The variants share the open counter and pass on to the same next
// open.
int OpenThrough(const char* name, const char* path, int flags, mode_t mode) {
    static const OpenFn real = Next<OpenFn>("open");
    if (Intercept(FaultOpen, name, PathAt(AT_FDCWD, path), {}, (flags & O_CREAT) != 0)) {
        return -1;
    }
    return real(path, flags, mode);
}

int OpenAtThrough(const char* name, int dirFd, const char* path, int flags, mode_t mode) {
    static const OpenAtFn real = Next<OpenAtFn>("openat");
    if (Intercept(FaultOpen, name, PathAt(dirFd, path), {}, (flags & O_CREAT) != 0)) {
        return -1;
    }
    return real(dirFd, path, flags, mode);
}

// The mode is read only when the flags say the caller passed one, as reading an absent variadic
// argument is undefined.
mode_t ModeArgument(int flags, va_list& args) {
    return TakesMode(flags) ? static_cast<mode_t>(va_arg(args, unsigned)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenThrough("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenThrough("open64", path, flags, mode);
}

// The fortified headers of glibc call this form when open is given no mode, so without it such
// opens would go uncounted.
int __open_2(const char* path, int flags) {
    return OpenThrough("__open_2", path, flags, 0);
}

int __open64_2(const char* path, int flags) {
    return OpenThrough("__open64_2", path, flags, 0);
}

int openat(int dirFd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAtThrough("openat", dirFd, path, flags, mode);
}

int openat64(int dirFd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAtThrough("openat64", dirFd, path, flags, mode);
}

int __openat_2(int dirFd, const char* path, int flags) {
    return OpenAtThrough("__openat_2", dirFd, path, flags, 0);
}

int __openat64_2(int dirFd, const char* path, int flags) {
    return OpenAtThrough("__openat64_2", dirFd, path, flags, 0);
}

int creat(const char* path, mode_t mode) {
    return OpenThrough("creat", path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode) {
    return OpenThrough("creat64", path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

// A failed write passes no bytes on: the fault is a whole write refused, not a short one.
ssize_t write(int fd, const void* bytes, size_t count) {
    static const WriteFn real = Next<WriteFn>("write");
    if (Intercept(FaultWrite, "write", FileOf(fd))) {
        return -1;
    }
    return real(fd, bytes, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    static const PwriteFn real = Next<PwriteFn>("pwrite");
    if (Intercept(FaultWrite, "pwrite", FileOf(fd))) {
        return -1;
    }
    return real(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) {
    static const PwriteFn real = Next<PwriteFn>("pwrite64");
    if (Intercept(FaultWrite, "pwrite64", FileOf(fd))) {
        return -1;
    }
    return real(fd, bytes, count, offset);
}

int fsync(int fd) {
    static const SyncFn real = Next<SyncFn>("fsync");
    if (Intercept(FaultFsync, "fsync", FileOf(fd))) {
        return -1;
    }
    return real(fd);
}

// Shares the fsync counter, so "fsync:2" can hit either function.
int fdatasync(int fd) {
    static const SyncFn real = Next<SyncFn>("fdatasync");
    if (Intercept(FaultFsync, "fdatasync", FileOf(fd))) {
        return -1;
    }
    return real(fd);
}

// A failure returns before the real call, leaving both names as they were.
int rename(const char* from, const char* to) noexcept {
    static const RenameFn real = Next<RenameFn>("rename");
    if (Intercept(FaultRename, "rename", PathAt(AT_FDCWD, from), PathAt(AT_FDCWD, to))) {
        return -1;
    }
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static const RenameAtFn real = Next<RenameAtFn>("renameat");
    if (Intercept(FaultRename, "renameat", PathAt(fromDir, from), PathAt(toDir, to))) {
        return -1;
    }
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    static const RenameAt2Fn real = Next<RenameAt2Fn>("renameat2");
    if (Intercept(FaultRename, "renameat2", PathAt(fromDir, from), PathAt(toDir, to))) {
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

int mkdir(const char* path, mode_t mode) noexcept {
    static const MkdirFn real = Next<MkdirFn>("mkdir");
    if (Intercept(FaultMkdir, "mkdir", PathAt(AT_FDCWD, path))) {
        return -1;
    }
    return real(path, mode);
}

int mkdirat(int dirFd, const char* path, mode_t mode) noexcept {
    static const MkdirAtFn real = Next<MkdirAtFn>("mkdirat");
    if (Intercept(FaultMkdir, "mkdirat", PathAt(dirFd, path))) {
        return -1;
    }
    return real(dirFd, path, mode);
}

int link(const char* from, const char* to) noexcept {
    static const LinkFn real = Next<LinkFn>("link");
    if (Intercept(FaultLink, "link", PathAt(AT_FDCWD, from), PathAt(AT_FDCWD, to))) {
        return -1;
    }
    return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    static const LinkAtFn real = Next<LinkAtFn>("linkat");
    if (Intercept(FaultLink, "linkat", PathAt(fromDir, from), PathAt(toDir, to))) {
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

int close(int fd) {
    static const CloseFn real = Next<CloseFn>("close");
    // The file's name is looked up here, before the real close, since afterwards the descriptor no
    // longer leads to it.
    if (Intercept(FaultClose, "close", FileOf(fd))) {
        // Linux frees the descriptor even when close reports an error.
        real(fd);
        // The real close may have changed the errno that Intercept set, so it is set once more.
        errno = FaultError(Settings().Fault, FaultClose, false);
        return -1;
    }
    return real(fd);
}

} // extern "C"
