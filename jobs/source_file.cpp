#include "jobs/source_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BlockSize = 1 << 20;
constexpr char EndOfText = 0x1A; // Ctrl-Z

// Reads until the count is complete, the file ends or an error other than an interruption.
ssize_t ReadFully(int fd, char* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, into + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

TSourceFile::~TSourceFile() {
    Close();
}

int TSourceFile::Open(const char* path, const char* mode) {
    Close();
    const bool update = std::strchr(mode, '+') != nullptr;
    // Opened without waiting: a FIFO in the file's place would otherwise wait for a writer
    // forever before it could be refused.
    const int fd = ::open(path, (update ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    Fd = fd;
    OpenedDevice = info.st_dev;
    OpenedInode = info.st_ino;
    OpenedSize = info.st_size;
    ReadError = false;
    TextEnded = false;
    Begin = End = 0;
    return 0;
}

// Makes room behind the unread bytes and reads the next block; false when nothing more came.
bool TSourceFile::Fill() {
    if (TextEnded || Fd < 0) {
        return false;
    }
    if (Begin > 0) {
        std::memmove(Buffer.data(), Buffer.data() + Begin, End - Begin);
        End -= Begin;
        Begin = 0;
    }
    if (Buffer.size() - End < BlockSize) {
        Buffer.resize(End + BlockSize);
    }
    const ssize_t got = ReadFully(Fd, Buffer.data() + End, BlockSize);
    if (got < 0) {
        ReadError = true;
        TextEnded = true;
        return false;
    }
    if (got == 0) {
        TextEnded = true;
        return false;
    }
    const std::size_t fresh = static_cast<std::size_t>(got);
    const void* stop = std::memchr(Buffer.data() + End, EndOfText, fresh);
    if (stop != nullptr) {
        End = static_cast<std::size_t>(static_cast<const char*>(stop) - Buffer.data());
        TextEnded = true;
        return true;
    }
    End += fresh;
    return true;
}

void TSourceFile::Prefill(std::size_t count) {
    while (End - Begin < count && Fill()) {
    }
}

bool TSourceFile::ReadLine(std::string_view& line) {
    std::size_t searched = Begin;
    for (;;) {
        // An empty buffer has no storage yet, and memchr must not be handed a null pointer.
        const void* found =
            End > searched ? std::memchr(Buffer.data() + searched, '\n', End - searched) : nullptr;
        if (found != nullptr) {
            const std::size_t lineEnd =
                static_cast<std::size_t>(static_cast<const char*>(found) - Buffer.data());
            std::size_t length = lineEnd - Begin;
            if (length > 0 && Buffer[lineEnd - 1] == '\r') {
                --length;
            }
            line = std::string_view(Buffer.data() + Begin, length);
            Begin = lineEnd + 1;
            return true;
        }
        const std::size_t unread = End - Begin;
        if (!Fill()) {
            break;
        }
        searched = Begin + unread;
    }
    if (ReadError || Begin == End) {
        return false;
    }
    // The last line of the text has no line end.
    std::size_t length = End - Begin;
    if (Buffer[End - 1] == '\r') {
        --length;
    }
    line = std::string_view(Buffer.data() + Begin, length);
    Begin = End;
    return true;
}

int TSourceFile::Rewind() {
    if (Fd < 0 || ::lseek(Fd, 0, SEEK_SET) != 0) {
        return -1;
    }
    ReadError = false;
    TextEnded = false;
    Begin = End = 0;
    return 0;
}

int TSourceFile::WriteAt(off_t offset, std::string_view bytes) {
    if (Fd < 0) {
        errno = EBADF;
        return -1;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(Fd, bytes.data() + done, bytes.size() - done,
                                     offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return -1;
        }
        done += static_cast<std::size_t>(put);
    }
    return ::fsync(Fd) == 0 ? 0 : -1;
}

int TSourceFile::Close() {
    if (Fd < 0) {
        return 0;
    }
    const int fd = Fd;
    Fd = -1;
    Buffer.clear();
    Buffer.shrink_to_fit();
    Begin = End = 0;
    return ::close(fd) == 0 ? 0 : -1;
}
