// The write floor of a link: what the disk and the system cost for the files a link reads and
// writes, with no conversion at all. It reads CHART.IIF and GLXFER.DAT of a directory whole,
// writes GLCOAT.DAT and GLXFER.IIF of the given sizes the way the link does (a temporary file,
// synced, renamed into place, the directory synced), keeps them in a history folder by hard
// links, zeroes the transfer's count in place and syncs it, and appends a log line.
//
//   ferrox_bench_write_floor DIRECTORY GLCOAT_BYTES GLXFER_IIF_BYTES
//
// A link that takes little more than this is as fast as the disk lets it be, whatever the disk.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool Fail(const std::string& what) {
    std::fprintf(stderr, "write floor: %s: %s\n", what.c_str(), std::strerror(errno));
    return false;
}

bool ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(path);
    }
    std::vector<char> buffer(1 << 20);
    ssize_t got = 0;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    }
    ::close(fd);
    return got == 0 || Fail(path);
}

bool SyncDirectory(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(path);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced || Fail(path);
}

// Written in blocks of a mebibyte, as the link hands its output to the system.
bool WriteInPlace(const std::string& dir, const std::string& name, std::size_t bytes) {
    const std::string temporary = dir + "/." + name + ".floor.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Fail(temporary);
    }
    const std::vector<char> block(1 << 20, 'x');
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t now = left < block.size() ? left : block.size();
        if (::write(fd, block.data(), now) != static_cast<ssize_t>(now)) {
            ::close(fd);
            return Fail(temporary);
        }
        left -= now;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        return Fail(temporary);
    }
    if (::rename(temporary.c_str(), (dir + "/" + name).c_str()) != 0) {
        return Fail(name);
    }
    return SyncDirectory(dir);
}

bool KeepInHistory(const std::string& dir) {
    const std::string history = dir + "/ferrox-history";
    const std::string folder = history + "/floor";
    if ((::mkdir(history.c_str(), 0777) != 0 && errno != EEXIST) || !SyncDirectory(dir) ||
        ::mkdir(folder.c_str(), 0777) != 0) {
        return Fail(history);
    }
    for (const char* name : {"GLXFER.IIF", "GLCOAT.DAT"}) {
        if (::link((dir + "/" + name).c_str(), (folder + "/" + name).c_str()) != 0) {
            return Fail(name);
        }
    }
    return SyncDirectory(folder) && SyncDirectory(history);
}

bool MarkAndLog(const std::string& dir) {
    const std::string transfer = dir + "/GLXFER.DAT";
    const int fd = ::open(transfer.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::pwrite(fd, "000000", 6, 20) != 6 || ::fsync(fd) != 0 || ::close(fd) != 0) {
        return Fail(transfer);
    }
    const std::string log = dir + "/ferrox-history/ferrox.log";
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    constexpr std::string_view Line = "a link's line in the log\n";
    if (out < 0 || ::write(out, Line.data(), Line.size()) != static_cast<ssize_t>(Line.size()) ||
        ::fsync(out) != 0 || ::close(out) != 0) {
        return Fail(log);
    }
    return SyncDirectory(dir + "/ferrox-history");
}

bool ReadSize(const char* text, std::size_t& value) {
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size();
}

} // namespace

int main(int argc, char** argv) {
    std::size_t chartBytes = 0;
    std::size_t importBytes = 0;
    if (argc != 4 || !ReadSize(argv[2], chartBytes) || !ReadSize(argv[3], importBytes)) {
        std::fprintf(stderr, "usage: ferrox_bench_write_floor DIRECTORY GLCOAT_BYTES "
                             "GLXFER_IIF_BYTES\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool done = ReadWhole(dir + "/CHART.IIF") && ReadWhole(dir + "/GLXFER.DAT") &&
                      WriteInPlace(dir, "GLCOAT.DAT", chartBytes) &&
                      WriteInPlace(dir, "GLXFER.IIF", importBytes) && KeepInHistory(dir) &&
                      MarkAndLog(dir);
    return done ? 0 : 1;
}
