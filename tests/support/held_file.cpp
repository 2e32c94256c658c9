/*
 * Opens the file in the asked manner and ties the hold to a shared pointer whose deleter closes
 * it, so the hold ends with the last copy. Hold picks the arguments for the platform's helper; a
 * value meant for the other platform gives an empty pointer, just as a failed open or lock does.
 */
#include "tests/support/held_file.h"

#include "tests/support/utf8_path.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
std::shared_ptr<void> HoldOpen(const std::string& path, DWORD access, DWORD share) {
    HANDLE held = CreateFileW(PathOfUtf8(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Failure is INVALID_HANDLE_VALUE, which is not null, so without this test a failed open would
    // pass for a hold.
    if (held == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::shared_ptr<void>(held, [](void* handle) { CloseHandle(handle); });
}
#else
std::shared_ptr<void> HoldLocked(const std::string& path, int command) {
    // A write lock needs a descriptor open for writing.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // Zeroed, so l_start and l_len are 0 and the lock runs from the start to wherever the file
    // ends; F_OFD_SETLK also needs l_pid to be 0.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // Neither command waits: a conflicting lock makes the call fail at once.
    if (::fcntl(fd, command, &whole) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Closing the descriptor lets go of the lock.
    return std::shared_ptr<void>(new int(fd), [](void* held) {
        ::close(*static_cast<int*>(held));
        delete static_cast<int*>(held);
    });
}
#endif

} // namespace

std::shared_ptr<void> Hold(const std::string& path, THold how) {
#ifdef _WIN32
    switch (how) {
    case THold::ReadSharingRead:
        return HoldOpen(path, GENERIC_READ, FILE_SHARE_READ);
    case THold::ReadWriteSharingNothing:
        return HoldOpen(path, GENERIC_READ | GENERIC_WRITE, 0);
    case THold::ReadSharingAll:
        return HoldOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    default:
        return nullptr;
    }
#else
    switch (how) {
    case THold::ProcessLock:
        return HoldLocked(path, F_SETLK);
    case THold::OpenFileLock:
        return HoldLocked(path, F_OFD_SETLK);
    default:
        return nullptr;
    }
#endif
}

std::shared_ptr<void> HoldWithoutSharing(const std::string& path) {
#ifdef _WIN32
    return HoldOpen(path, GENERIC_READ, 0);
#else
    (void)path;
    return nullptr;
#endif
}
