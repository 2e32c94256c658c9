// A stand-in for the link that writes its files in an order a power cut can break, so that the
// power-cut test shows it catches such an order before it is trusted to pass the real one:
//   ferrox-unsafe-writer ORDER BOOKS COMPLETE
// writes GLCOAT.DAT and GLXFER.IIF into the folder BOOKS with the bytes of those in COMPLETE, then
// marks BOOKS/GLXFER.DAT consumed, as the link does. ORDER is one of
//   safe                a temporary file, synced, renamed over the target, the folder synced
//   in-place            the target itself truncated and written, then synced
//   rename-before-sync  the temporary file renamed before it is synced
//   no-folder-sync      no folder sync after the rename
// Exits 0 when all was written, 1 on a failed call, 2 on wrong arguments.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

enum class TOrder { Safe, InPlace, RenameBeforeSync, NoFolderSync };

bool OrderOf(std::string_view name, TOrder& order) {
    constexpr std::pair<std::string_view, TOrder> Orders[] = {
        {"safe", TOrder::Safe},
        {"in-place", TOrder::InPlace},
        {"rename-before-sync", TOrder::RenameBeforeSync},
        {"no-folder-sync", TOrder::NoFolderSync}};
    for (const auto& [known, value] : Orders) {
        if (name == known) {
            order = value;
            return true;
        }
    }
    return false;
}

bool Failed(const char* call, const std::string& path) {
    std::fprintf(stderr, "ferrox-unsafe-writer: %s %s: %s\n", call, path.c_str(),
                 std::strerror(errno));
    return false;
}

bool WriteAll(int fd, const std::string& bytes, const std::string& path) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            return Failed("write", path);
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        return Failed("fsync", folder);
    }
    return ::close(fd) == 0;
}

// One target written in the order given.
bool Put(TOrder order, const std::string& books, const std::string& name,
         const std::string& bytes) {
    const std::string target = books + "/" + name;
    if (order == TOrder::InPlace) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            return Failed("open", target);
        }
        if (!WriteAll(fd, bytes, target) || ::fsync(fd) != 0 || ::close(fd) != 0) {
            return Failed("fsync", target);
        }
        return SyncFolder(books);
    }
    // Named as the link names its temporary files, so that the link's next run clears it.
    const std::string temporary =
        books + "/." + name + ".ferrox-" + std::to_string(::getpid()) + "-0.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Failed("open", temporary);
    }
    if (!WriteAll(fd, bytes, temporary)) {
        return false;
    }
    if (order == TOrder::RenameBeforeSync && ::rename(temporary.c_str(), target.c_str()) != 0) {
        return Failed("rename", temporary);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        return Failed("fsync", temporary);
    }
    if (order != TOrder::RenameBeforeSync && ::rename(temporary.c_str(), target.c_str()) != 0) {
        return Failed("rename", temporary);
    }
    return order == TOrder::NoFolderSync || SyncFolder(books);
}

// The record count of the transfer's header zeroed in place, as the link marks it.
bool Mark(const std::string& books) {
    const std::string transfer = books + "/GLXFER.DAT";
    const int fd = ::open(transfer.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return Failed("open", transfer);
    }
    if (::pwrite(fd, "000000", 6, 20) != 6 || ::fsync(fd) != 0 || ::close(fd) != 0) {
        return Failed("pwrite", transfer);
    }
    return true;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

int main(int argc, char** argv) {
    TOrder order{};
    if (argc != 4 || !OrderOf(argv[1], order)) {
        std::fprintf(stderr, "usage: ferrox-unsafe-writer "
                             "safe|in-place|rename-before-sync|no-folder-sync BOOKS COMPLETE\n");
        return 2;
    }
    const std::string books = argv[2];
    const std::string complete = argv[3];
    for (const char* name : {"GLCOAT.DAT", "GLXFER.IIF"}) {
        if (!Put(order, books, name, ReadAll(complete + "/" + name))) {
            return 1;
        }
    }
    return Mark(books) ? 0 : 1;
}
