#include "jobs/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Marker = ".ferrox-";
constexpr std::string_view Suffix = ".tmp";

bool IsNumber(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool IsBefore(const std::timespec& changed, const std::timespec& moment) {
    return changed.tv_sec < moment.tv_sec ||
           (changed.tv_sec == moment.tv_sec && changed.tv_nsec < moment.tv_nsec);
}

bool IsStale(int dirFd, const char* name, const std::timespec& before) {
    struct stat info {};
    return ::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           IsBefore(info.st_mtim, before);
}

} // namespace

bool IsTemporaryNameOf(std::string_view fileName, std::string_view targetName) {
    const std::size_t prefix = 1 + targetName.size() + Marker.size();
    if (fileName.size() < prefix + Suffix.size() || fileName[0] != '.' ||
        fileName.substr(1, targetName.size()) != targetName ||
        fileName.substr(1 + targetName.size(), Marker.size()) != Marker ||
        fileName.substr(fileName.size() - Suffix.size()) != Suffix) {
        return false;
    }
    // What is left is "<pid>-<n>".
    const std::string_view numbers =
        fileName.substr(prefix, fileName.size() - prefix - Suffix.size());
    const std::size_t dash = numbers.find('-');
    return dash != std::string_view::npos && IsNumber(numbers.substr(0, dash)) &&
           IsNumber(numbers.substr(dash + 1));
}

int RemoveStaleTemporaries(const std::string& directory,
                           std::initializer_list<std::string_view> targetNames,
                           const std::timespec& before) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) {
        return 0;
    }
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        bool ours = false;
        for (const std::string_view target : targetNames) {
            ours = ours || IsTemporaryNameOf(name, target);
        }
        if (ours && IsStale(dirFd, entry->d_name, before) &&
            ::unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}
