#include "jobs/target_file.h"

#include "jobs/file_paths.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BufferSize = 1 << 20;
constexpr int MaxNameTries = 100;

std::atomic<unsigned> TemporaryCounter{0};

std::string NameOf(const std::string& path) {
    const auto cut = path.rfind(PathSeparator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string TemporaryName(const std::string& target) {
    return DirectoryOf(target) + "." + NameOf(target) + ".ferrox-" + std::to_string(::getpid()) +
           "-" + std::to_string(TemporaryCounter++) + ".tmp";
}

int WriteAll(int fd, const char* bytes, std::size_t count, off_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = offset < 0 ? ::write(fd, bytes + done, count - done)
                                       : ::pwrite(fd, bytes + done, count - done,
                                                  offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = EIO;
            }
            return -1;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

int SyncDirectoryOf(const std::string& path) {
    std::string dir = DirectoryOf(path);
    if (dir.empty()) {
        dir = ".";
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const int synced = ::fsync(fd);
    const int closed = ::close(fd);
    return synced == 0 && closed == 0 ? 0 : -1;
}

} // namespace

TTargetFile::~TTargetFile() {
    Discard();
}

int TTargetFile::Open(const std::string& targetPath) {
    Discard();
    Target = targetPath;
    HadTarget = false;
    struct stat existing {};
    if (::stat(targetPath.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        if (::faccessat(AT_FDCWD, targetPath.c_str(), W_OK, AT_EACCESS) != 0) {
            return -1;
        }
        HadTarget = true;
        KeepMode = existing.st_mode & 07777;
    }
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        std::string name = TemporaryName(targetPath);
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            Fd = fd;
            TempPath = std::move(name);
            WriteError = false;
            Buffer.clear();
            Buffer.reserve(BufferSize);
            return 0;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

int TTargetFile::Write(std::string_view bytes) {
    if (Fd < 0 || WriteError) {
        return -1;
    }
    if (Buffer.size() + bytes.size() > BufferSize && Flush() != 0) {
        return -1;
    }
    if (bytes.size() >= BufferSize) {
        if (WriteAll(Fd, bytes.data(), bytes.size(), -1) != 0) {
            WriteError = true;
            return -1;
        }
        return 0;
    }
    Buffer.insert(Buffer.end(), bytes.begin(), bytes.end());
    return 0;
}

int TTargetFile::WriteAt(off_t offset, std::string_view bytes) {
    if (Flush() != 0) {
        return -1;
    }
    if (WriteAll(Fd, bytes.data(), bytes.size(), offset) != 0) {
        WriteError = true;
        return -1;
    }
    return 0;
}

int TTargetFile::Flush() {
    if (Fd < 0 || WriteError) {
        return -1;
    }
    if (!Buffer.empty() && WriteAll(Fd, Buffer.data(), Buffer.size(), -1) != 0) {
        WriteError = true;
        return -1;
    }
    Buffer.clear();
    return 0;
}

int TTargetFile::Commit() {
    if (Flush() != 0) {
        Discard();
        return -1;
    }
    if ((HadTarget && ::fchmod(Fd, KeepMode) != 0) || ::fsync(Fd) != 0) {
        Discard();
        return -1;
    }
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0 || ::rename(TempPath.c_str(), Target.c_str()) != 0) {
        ::unlink(TempPath.c_str());
        TempPath.clear();
        return -1;
    }
    TempPath.clear();
    // The rename is only durable once the directory that holds it is.
    return SyncDirectoryOf(Target);
}

void TTargetFile::Discard() {
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
    if (!TempPath.empty()) {
        ::unlink(TempPath.c_str());
        TempPath.clear();
    }
    Buffer.clear();
    WriteError = false;
}
