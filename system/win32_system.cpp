// The system on Windows: the program's UTF-8 paths become UTF-16 at every call
// (system/win32_utf16.h, refusing a name that is no text), handles are Win32 file handles, and
// Win32 errors are turned into the errno codes that the jobs decide on.
//
// Another program may hold a file open without sharing it (the accounting program reading
// GLXFER.IIF, the billing program writing GLXFER.DAT, a virus scanner looking at a new file). An
// open or a replace that meets such a hold gives EBUSY at once; the jobs wait for it to let go,
// saying so (jobs/in_use_wait.h).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include "system/system.h"
#include "system/win32_names.h"
#include "system/win32_utf16.h"
#include "system/windows_path.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <io.h>
#include <limits>
#include <thread>

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// FILETIME counts 100 ns from 1601-01-01; TInstant seconds from 1970-01-01.
constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t EpochTicks = 116'444'736'000'000'000;

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NO_UNICODE_TRANSLATION:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return ENOTSUP;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    default:
        return EIO;
    }
}

int LastErrno() {
    return ErrnoOf(GetLastError());
}

int Result(BOOL succeeded) {
    return succeeded ? 0 : LastErrno();
}

HANDLE HandleOf(TFileHandle file) {
    return reinterpret_cast<HANDLE>(file.Raw());
}

TFileHandle FileOf(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? TFileHandle()
                                          : TFileHandle(reinterpret_cast<std::intptr_t>(handle));
}

// A name the system gave; none for one with a lone surrogate, which no UTF-8 can hold.
std::optional<std::string> Utf8Name(std::wstring_view name) {
    return Utf8Of(name, TInvalidText::Refuse);
}

// The path as the system resolves a name for a call: against the working directory (of its
// drive), "." and ".." gone, the separators its own, the blanks and dots at the end of a name
// trimmed as the system trims them. Only the text is looked at. 0 or the Win32 error.
DWORD FullPathOf(const std::wstring& name, std::wstring& full) {
    DWORD room = MAX_PATH;
    for (;;) {
        full.assign(room, L'\0');
        const DWORD length = GetFullPathNameW(name.c_str(), room, full.data(), nullptr);
        if (length == 0) {
            const DWORD error = GetLastError();
            return error != ERROR_SUCCESS ? error : ERROR_INVALID_NAME;
        }
        if (length < room) {
            full.resize(length);
            return ERROR_SUCCESS;
        }
        room = length; // too small: the room it needs, its NUL included
    }
}

// Every call below takes its names from here (win32_names.h).
std::optional<std::wstring> NameOf(std::string_view path) {
    return SystemNameOf(path);
}

// The call on the path's UTF-16 name; EILSEQ for a path that has none.
template <typename Call> int WithName(const std::string& path, Call call) {
    const std::optional<std::wstring> name = NameOf(path);
    return name ? call(*name) : EILSEQ;
}

bool IsBusy(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

TOpenResult Create(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
    if (path.empty()) {
        return {TFileHandle(), ENOENT};
    }
    HANDLE made = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    return made != INVALID_HANDLE_VALUE ? TOpenResult{FileOf(made), 0}
                                        : TOpenResult{TFileHandle(), LastErrno()};
}

bool IsReadOnly(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Readers share with readers only: while the link reads a file, nobody writes it under its
// feet, and a reader of its own does not keep another one out. A read-only file is refused for
// update whoever asks, as NTFS refuses it to administrators too (Wine would let root write it).
TOpenResult OpenExisting(const std::wstring& path, bool update) {
    if (update && IsReadOnly(path)) {
        return {TFileHandle(), EACCES};
    }
    const DWORD access = update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    return Create(path, access, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

// Everyone may open the lock file, or no second run could find out that it is held.
TOpenResult OpenLockFile(const std::wstring& path) {
    constexpr DWORD flags = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT;
    TOpenResult opened = Create(path, GENERIC_READ | GENERIC_WRITE, ShareAll, OPEN_ALWAYS, flags);
    if (opened.Error == EACCES) {
        // Left read-only by another user's run: a lock needs no writing.
        opened = Create(path, GENERIC_READ, ShareAll, OPEN_EXISTING, flags);
    }
    return opened;
}

TInstant InstantOf(const FILETIME& time) {
    const auto ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    const std::int64_t since = ticks - EpochTicks;
    std::int64_t seconds = since / TicksPerSecond;
    std::int64_t rest = since % TicksPerSecond;
    if (rest < 0) {
        --seconds;
        rest += TicksPerSecond;
    }
    return {seconds, static_cast<std::int32_t>(rest * 100)};
}

TFileStatus FailedStatus(int error) {
    TFileStatus status;
    status.Error = error;
    return status;
}

TFileType TypeOf(DWORD attributes, bool linkItself) {
    if (linkItself && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return TFileType::Other;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TFileType::Directory : TFileType::Regular;
}

// What Unix would say of the file: writable by all unless it is read-only.
std::uint32_t ModeOf(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0666u;
}

TFileStatus StatusOfHandle(HANDLE handle, bool linkItself) {
    TFileStatus status;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        status.Error = LastErrno();
        return status;
    }
    status.Type = TypeOf(info.dwFileAttributes, linkItself);
    if (status.Type == TFileType::Regular && GetFileType(handle) != FILE_TYPE_DISK) {
        status.Type = TFileType::Other;
    }
    status.Mode = ModeOf(info.dwFileAttributes);
    status.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                            info.nFileSizeLow);
    status.Identity = {info.dwVolumeSerialNumber,
                       (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                           info.nFileIndexLow};
    status.Modified = InstantOf(info.ftLastWriteTime);
    return status;
}

// For a file that cannot even be opened to ask: what the directory says of it, without an
// identity.
TFileStatus StatusOfName(const std::wstring& path, bool linkItself) {
    TFileStatus status;
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) {
        status.Error = LastErrno();
        return status;
    }
    status.Type = TypeOf(info.dwFileAttributes, linkItself);
    status.Mode = ModeOf(info.dwFileAttributes);
    status.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                            info.nFileSizeLow);
    status.Modified = InstantOf(info.ftLastWriteTime);
    return status;
}

// A name that a file held by another program would give "access denied" for in a replace: a
// plain file that may be written.
bool IsPlainWritableFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    constexpr DWORD ruledOut = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & ruledOut) == 0;
}

// WriteFile takes at most a DWORD's worth at a time.
DWORD Chunk(std::size_t count) {
    constexpr std::size_t most = 1u << 30;
    return static_cast<DWORD>(count < most ? count : most);
}

int WriteAll(HANDLE handle, std::string_view bytes, std::int64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        OVERLAPPED at{};
        if (offset >= 0) {
            const auto position = static_cast<std::uint64_t>(offset) + done;
            at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
            at.OffsetHigh = static_cast<DWORD>(position >> 32);
        }
        if (!WriteFile(handle, bytes.data() + done, Chunk(bytes.size() - done), &put,
                       offset >= 0 ? &at : nullptr)) {
            return LastErrno();
        }
        if (put == 0) {
            return EIO;
        }
        done += put;
    }
    return 0;
}

// Made whole before it becomes a name, so that a long one is made verbatim with its "*".
std::optional<std::wstring> ListPattern(const std::string& directory) {
    if (directory.empty()) {
        return L"*";
    }
    const TWindowsRoot root = WindowsRootOf(directory);
    const char last = directory.back();
    const bool separated =
        IsWindowsSeparator(root.Kind, last) ||
        (root.Kind == TWindowsRootKind::Drive && directory.size() == root.Length);
    return NameOf(directory + (separated ? "*" : "\\*"));
}

std::optional<std::string> Environment(const wchar_t* name) {
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0) {
        return std::nullopt;
    }
    std::wstring value(length, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, value.data(), length);
    value.resize(got);
    return Utf8Name(value);
}

// Whether stop requests are only noted (CatchInterruptions), and the first one noted, as the
// POSIX signal number that stands for it.
std::atomic<bool> CatchingInterruptions{false};
std::atomic<int> CaughtSignal{0};
// The thread that waits in ReadConsoleW for the prompt's line, while it waits; null otherwise.
std::atomic<HANDLE> ConsoleReader{nullptr};

constexpr int SignalHangUp = 1;
constexpr int SignalInterrupt = 2;
constexpr int SignalTerminate = 15;

int SignalOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return SignalInterrupt;
    case CTRL_CLOSE_EVENT:
        return SignalHangUp;
    default:
        return SignalTerminate;
    }
}

// The one console control handler of the program, on a thread of its own. While stop requests
// are caught it notes them; for Ctrl+C and Ctrl+Break the program goes on. For a closed console,
// a logoff or a shutdown the system ends the process once the handler returns, so the handler
// waits instead, and the process ends when the run has wound down and main returns. Otherwise
// the default handler ends the program without unwinding: the console keeps its code page and
// its modes, which the program never changes.
BOOL WINAPI ConsoleControl(DWORD event) {
    if (!CatchingInterruptions.load()) {
        return FALSE;
    }
    int none = 0;
    CaughtSignal.compare_exchange_strong(none, SignalOf(event));
    // Windows cuts a waiting console read short on Ctrl+C itself, Wine does not: the wait is
    // cancelled here, so the prompt ends at once either way.
    if (const HANDLE reader = ConsoleReader.load()) {
        CancelSynchronousIo(reader);
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    Sleep(INFINITE);
    return TRUE;
}

void InstallConsoleControl() {
    static const bool installed = SetConsoleCtrlHandler(ConsoleControl, TRUE) != 0;
    (void)installed;
}

HANDLE StreamHandle(std::FILE* stream) {
    const int fd = _fileno(stream);
    return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
}

// The console behind a standard stream; null for a pipe, a file or the NUL device.
HANDLE ConsoleOf(std::FILE* stream) {
    const HANDLE handle = StreamHandle(stream);
    DWORD mode = 0;
    const bool console = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
                         GetConsoleMode(handle, &mode);
    return console ? handle : nullptr;
}

// In pieces, as older consoles refuse one long write, and never between the two halves of a
// surrogate pair.
int WriteConsoleText(HANDLE console, std::wstring_view text) {
    constexpr std::size_t piece = 4096;
    while (!text.empty()) {
        std::size_t count = std::min(text.size(), piece);
        if (count < text.size() && IS_HIGH_SURROGATE(text[count - 1])) {
            --count;
        }
        DWORD put = 0;
        if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(count), &put, nullptr)) {
            return LastErrno();
        }
        if (put == 0) {
            return EIO;
        }
        text.remove_prefix(put);
    }
    return 0;
}

// Ctrl+C at the console cuts the read short before the control handler, on its own thread, has
// noted it: a short wait tells a stop request from a read that was only cut short.
bool StopRequestedMeanwhile() {
    for (int tries = 0; tries < 20 && CaughtSignal.load() == 0; ++tries) {
        Sleep(10);
    }
    return CaughtSignal.load() != 0;
}

// This thread, for a stop request to cancel its wait; made once for each thread that reads,
// and kept, so that the control handler never meets a handle that was closed meanwhile.
HANDLE ThisThread() {
    thread_local HANDLE self = [] {
        HANDLE made = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &made, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
        return made;
    }();
    return self;
}

// One wait for what the console hands over; a stop request cancels it.
BOOL ReadConsolePiece(HANDLE console, wchar_t* buffer, DWORD room, DWORD* got) {
    ConsoleReader = ThisThread();
    const BOOL read =
        CaughtSignal.load() == 0 && ReadConsoleW(console, buffer, room, got, nullptr) != FALSE;
    ConsoleReader = nullptr;
    return read;
}

// The console hands over the line once Enter is pressed, ending in CR LF, in as many reads as
// it takes. A line that starts with Ctrl+Z is the end of the input, as the console's own
// programs read it. What was typed is the user's text: a lone surrogate in it shows as U+FFFD.
std::optional<std::string> ReadConsoleLine(HANDLE console) {
    std::wstring line;
    for (;;) {
        wchar_t buffer[512];
        DWORD got = 0;
        SetLastError(ERROR_SUCCESS);
        const BOOL read = ReadConsolePiece(console, buffer, 512, &got);
        if (CaughtSignal.load() != 0) {
            return std::nullopt;
        }
        if (GetLastError() == ERROR_OPERATION_ABORTED) {
            if (StopRequestedMeanwhile()) {
                return std::nullopt;
            }
            continue;
        }
        if (!read || got == 0) {
            break;
        }
        line.append(buffer, got);
        if (line.back() == L'\n') {
            line.pop_back();
            break;
        }
    }
    if (line.empty() || line.front() == L'\x1A') {
        return std::nullopt;
    }
    return ShownUtf8(line);
}

class TWin32System final : public TSystem {
public:
    TOpenResult Open(const std::string& path, TOpenMode mode) override {
        const std::optional<std::wstring> wide = NameOf(path);
        if (!wide) {
            return {TFileHandle(), EILSEQ};
        }
        const std::wstring& name = *wide;
        switch (mode) {
        case TOpenMode::Read:
        case TOpenMode::Update:
            return OpenExisting(name, mode == TOpenMode::Update);
        case TOpenMode::CreateNew:
            // Nobody else needs the temporary file before it is in place.
            return Create(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
        case TOpenMode::Lock:
            return OpenLockFile(name);
        case TOpenMode::Append:
            // Append access alone puts every write at the end, whatever else writes there.
            return Create(name, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
        }
        return {TFileHandle(), EINVAL};
    }

    TReadResult Read(TFileHandle file, char* into, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            DWORD got = 0;
            if (!ReadFile(HandleOf(file), into + done, Chunk(count - done), &got, nullptr)) {
                const DWORD error = GetLastError();
                if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
                    break;
                }
                return {done, ErrnoOf(error)};
            }
            if (got == 0) {
                break;
            }
            done += got;
        }
        return {done, 0};
    }

    int Write(TFileHandle file, std::string_view bytes) override {
        return WriteAll(HandleOf(file), bytes, -1);
    }

    // A write at an offset moves the file's position on Windows; it is put back, as a write
    // at an offset leaves it elsewhere.
    int WriteAt(TFileHandle file, std::int64_t offset, std::string_view bytes) override {
        if (offset < 0) {
            return EINVAL;
        }
        LARGE_INTEGER position{};
        if (!SetFilePointerEx(HandleOf(file), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
            return LastErrno();
        }
        const int written = WriteAll(HandleOf(file), bytes, offset);
        const int restored =
            Result(SetFilePointerEx(HandleOf(file), position, nullptr, FILE_BEGIN));
        return written != 0 ? written : restored;
    }

    int Rewind(TFileHandle file) override {
        return Result(SetFilePointerEx(HandleOf(file), LARGE_INTEGER{}, nullptr, FILE_BEGIN));
    }

    // Windows keeps one permission of the kind: the read-only attribute.
    int SetMode(TFileHandle file, std::uint32_t mode) override {
        FILE_BASIC_INFO info{};
        if (!GetFileInformationByHandleEx(HandleOf(file), FileBasicInfo, &info, sizeof info)) {
            return LastErrno();
        }
        const DWORD readOnly = (mode & 0222u) == 0 ? FILE_ATTRIBUTE_READONLY : 0;
        const DWORD wanted = (info.FileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) | readOnly;
        if (wanted == info.FileAttributes) {
            return 0;
        }
        info.FileAttributes = wanted;
        return Result(
            SetFileInformationByHandle(HandleOf(file), FileBasicInfo, &info, sizeof info));
    }

    // Windows has no call that starts writing a range without waiting for it; the cache
    // manager's own lazy writer does the same work.
    void StartWriteback(TFileHandle, std::int64_t, std::int64_t) override {}

    int Sync(TFileHandle file) override { return Result(FlushFileBuffers(HandleOf(file))); }

    int Close(TFileHandle file) override { return Result(CloseHandle(HandleOf(file))); }

    TFileStatus Status(TFileHandle file) override { return StatusOfHandle(HandleOf(file), false); }

    int TryLock(TFileHandle file) override {
        OVERLAPPED at{};
        if (LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &at)) {
            return 0;
        }
        const DWORD error = GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                          : ErrnoOf(error);
    }

    int Unlock(TFileHandle file) override {
        OVERLAPPED at{};
        return Result(UnlockFileEx(HandleOf(file), 0, 1, 0, &at));
    }

    // Opened for update, a file shares reading only: no other program writes it meanwhile.
    int KeepWritersOut(TFileHandle) override { return 0; }

    // Whether a file open elsewhere can be deleted, and whether its name is then free at once,
    // depends on the Windows version and the file system.
    bool RemovesOpenFiles() override { return false; }

    // Opened for its attributes only, which no other program's sharing rules out.
    TFileStatus PathStatus(const std::string& path, TLinks links) override {
        const std::optional<std::wstring> wide = NameOf(path.empty() ? std::string(".") : path);
        if (!wide) {
            return FailedStatus(EILSEQ);
        }
        const std::wstring& name = *wide;
        const bool linkItself = links == TLinks::Stay;
        const DWORD flags =
            FILE_FLAG_BACKUP_SEMANTICS | (linkItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
        HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return IsBusy(GetLastError()) ? StatusOfName(name, linkItself)
                                          : FailedStatus(LastErrno());
        }
        const TFileStatus status = StatusOfHandle(handle, linkItself);
        CloseHandle(handle);
        return status;
    }

    // Asked by opening the file for writing and for deletion, which a replace needs, so that the
    // read-only attribute, the file's access rights and another program's hold on it all count:
    // one that shares no writing or no deletion rules the replace out. Nothing is written.
    int CheckWritable(const std::string& path) override {
        return WithName(path, [](const std::wstring& name) {
            if (IsReadOnly(name)) {
                return EACCES;
            }
            // Sharing nothing: a file open anywhere else, even by a reader that shares its
            // deletion (a virus scanner, an indexer), cannot be replaced by a move.
            const TOpenResult opened =
                Create(name, GENERIC_WRITE | DELETE, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
            if (opened.Error != 0) {
                return opened.Error;
            }
            CloseHandle(HandleOf(opened.File));
            return 0;
        });
    }

    // MOVEFILE_WRITE_THROUGH returns once the move is on the disk, which is what syncing the
    // directory does elsewhere. A target open elsewhere, even sharing its deletion, refuses with
    // "access denied"; only a read-only target or a directory is really one that may not be
    // replaced.
    int Replace(const std::string& from, const std::string& to) override {
        const std::optional<std::wstring> source = NameOf(from);
        const std::optional<std::wstring> target = NameOf(to);
        if (!source || !target) {
            return EILSEQ;
        }
        if (MoveFileExW(source->c_str(), target->c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return 0;
        }
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED && IsPlainWritableFile(*target) ? EBUSY
                                                                            : ErrnoOf(error);
    }

    int Remove(const std::string& path) override {
        return WithName(path,
                        [](const std::wstring& name) { return Result(DeleteFileW(name.c_str())); });
    }

    int MakeDirectory(const std::string& path) override {
        return WithName(path, [](const std::wstring& name) {
            return Result(CreateDirectoryW(name.c_str(), nullptr));
        });
    }

    int RemoveEmptyDirectory(const std::string& path) override {
        return WithName(
            path, [](const std::wstring& name) { return Result(RemoveDirectoryW(name.c_str())); });
    }

    // FAT and exFAT keep one name per file: ENOTSUP, and the caller copies.
    int HardLink(const std::string& existing, const std::string& newPath) override {
        const std::optional<std::wstring> from = NameOf(existing);
        const std::optional<std::wstring> to = NameOf(newPath);
        return from && to ? Result(CreateHardLinkW(to->c_str(), from->c_str(), nullptr)) : EILSEQ;
    }

    // NTFS keeps a directory's names with the files: MOVEFILE_WRITE_THROUGH has made the move
    // durable already.
    int SyncDirectory(const std::string&) override { return 0; }

    // A name with a lone surrogate is left out: it is no name of the link's, and no call here
    // could be given it again.
    TListing ListDirectory(const std::string& directory) override {
        const std::optional<std::wstring> pattern = ListPattern(directory);
        if (!pattern) {
            return TListing{EILSEQ, {}};
        }
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            return TListing{LastErrno(), {}};
        }
        TListing listing;
        do {
            const std::wstring_view name = found.cFileName;
            const std::optional<std::string> utf8 = Utf8Name(name);
            if (name != L"." && name != L".." && utf8) {
                listing.Names.push_back(*utf8);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return listing;
    }

    // A relative name as the system resolves it for a call (GetFullPathNameW): the working
    // directory of its drive put before it, "." and ".." gone, the separators the system's. An
    // absolute one stays as it was given, a share's and a verbatim one too, so that messages
    // name it as the user typed it.
    TPathResult AbsolutePath(const std::string& path) override {
        const std::optional<std::wstring> name = Utf16Of(path, TInvalidText::Refuse);
        if (!name) {
            return {EILSEQ, {}};
        }
        if (path.empty()) {
            return {EINVAL, {}};
        }
        if (IsWindowsAbsolute(path)) {
            return {0, path};
        }
        std::wstring full;
        if (const DWORD error = FullPathOf(*name, full)) {
            return {ErrnoOf(error), {}};
        }
        const std::optional<std::string> utf8 = Utf8Name(full);
        return utf8 ? TPathResult{0, *utf8} : TPathResult{EILSEQ, {}};
    }

    // The separators are ASCII, which UTF-8 never holds inside a character: a name that is no
    // text splits as any other.
    std::string ParentDirectory(const std::string& path) override {
        return WindowsParentDirectory(path);
    }

    long long ProcessId() override { return static_cast<long long>(GetCurrentProcessId()); }

    // The processors of the process's affinity mask (a start /affinity, a job object's share).
    unsigned UsableProcessors() override {
        DWORD_PTR process = 0;
        DWORD_PTR system = 0;
        if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
            return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
        }
        return std::max(std::thread::hardware_concurrency(), 1u);
    }

    // The coarse system clock, as files are stamped with it: a precise moment could lie after
    // the stamp of a file written just after it.
    TInstant Now() override {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        return InstantOf(now);
    }

    std::tm LocalDateTimeNow() override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_s(&local, &now);
        return local;
    }

    // A stop request is noted meanwhile (by the console control handler) and asked after.
    void Pause(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }

    // A console only: the C library calls the NUL device a terminal too.
    bool IsTerminal(std::FILE* stream) override { return ConsoleOf(stream) != nullptr; }

    int TerminalWidth(std::FILE* stream) override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        const HANDLE handle = StreamHandle(stream);
        if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) {
            return 0;
        }
        return info.srWindow.Right - info.srWindow.Left + 1;
    }

    std::optional<std::string> HomeDirectory() override { return Environment(L"USERPROFILE"); }

    std::optional<std::string> StateDirectory() override { return Environment(L"LOCALAPPDATA"); }

    // main's argv is in the ANSI code page, which cannot hold every name: the command line is
    // read again as UTF-16.
    TProgramArguments ProgramArguments(int, char**) override {
        int count = 0;
        wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
        TProgramArguments args;
        if (wide == nullptr) {
            return args;
        }
        for (int i = 1; i < count; ++i) {
            if (const std::optional<std::string> word = Utf8Name(wide[i])) {
                args.Words.push_back(*word);
            } else if (args.Unreadable.empty()) {
                args.Unreadable = ShownUtf8(wide[i]);
            }
        }
        LocalFree(wide);
        return args;
    }

    int WriteText(std::FILE* stream, std::string_view text) override {
        const HANDLE console = ConsoleOf(stream);
        if (console == nullptr) {
            // A pipe or a file gets UTF-8: a chart's name in another code page comes out with
            // U+FFFD in place of what is not text, as the console shows it.
            std::string replaced;
            if (!Utf16Of(text, TInvalidText::Refuse)) {
                replaced = ShownUtf8(ShownUtf16(text));
                text = replaced;
            }
            return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : EIO;
        }
        // What the stream holds back comes first.
        std::fflush(stream);
        return WriteConsoleText(console, ShownUtf16(text));
    }

    std::optional<std::string> ReadLine(std::FILE* stream) override {
        const HANDLE console = ConsoleOf(stream);
        if (console == nullptr) {
            return ReadByteLine(stream);
        }
        return ReadConsoleLine(console);
    }

    // The console's control handler runs on a thread of its own: nothing to keep off here.
    void KeepInterruptionsOffThisThread() override {}

    void CatchInterruptions() override {
        CatchingInterruptions = true;
        InstallConsoleControl();
    }

    int Interruption() override { return CaughtSignal.load(std::memory_order_relaxed); }

    void NoteInterruption(int signal) override {
        int none = 0;
        CaughtSignal.compare_exchange_strong(none, signal);
    }
};

} // namespace

// A name for the system's calls; none for text that is no UTF-8, which no call may guess at.
// A long one goes in its verbatim form, resolved first as the system would resolve it, so that
// it leads to the same file as a short one would: a chart folder near MAX_PATH still takes its
// temporary files, 21 characters longer, and its history folders. Verbatim and device paths go
// as they were given.
std::optional<std::wstring> SystemNameOf(std::string_view path) {
    std::optional<std::wstring> name = Utf16Of(path, TInvalidText::Refuse);
    const TWindowsRootKind root = WindowsRootOf(path).Kind;
    if (!name || name->size() < WindowsVerbatimFrom || root == TWindowsRootKind::Verbatim ||
        root == TWindowsRootKind::Device) {
        return name;
    }
    std::wstring full;
    if (FullPathOf(*name, full) != ERROR_SUCCESS) {
        return name; // the call answers for a name that the system refuses
    }
    const std::optional<std::string> resolved = Utf8Name(full);
    return resolved ? Utf16Of(WindowsVerbatimPath(*resolved), TInvalidText::Refuse) : name;
}

// Never destroyed: a lock released while the program ends still finds its system.
TSystem& NativeSystem() {
    static TWin32System* const native = new TWin32System;
    return *native;
}
