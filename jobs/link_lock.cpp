#include "jobs/link_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file removed by its holder may still be open in a run that lost the race for it; a
// lock on such a file guards nothing, so it only counts while the name still leads to it.
bool IsStillNamed(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

constexpr int MaxTries = 100;

} // namespace

TLinkLock::~TLinkLock() {
    Release();
}

TLockResult TLinkLock::Acquire(const std::string& directory) {
    Release();
    const std::string path = directory + FileName;
    for (int attempt = 0; attempt < MaxTries; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EACCES) {
            // Left by another user's killed run: a lock needs no writing, only network file
            // systems want it for an exclusive one.
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            return TLockResult::Unavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? TLockResult::Busy : TLockResult::Unavailable;
        }
        if (IsStillNamed(fd, path)) {
            Fd = fd;
            Path = path;
            return TLockResult::Held;
        }
        ::close(fd);
    }
    return TLockResult::Unavailable;
}

void TLinkLock::Release() {
    if (Fd < 0) {
        return;
    }
    ::unlink(Path.c_str());
    ::close(Fd);
    Fd = -1;
    Path.clear();
}
