/*
 * Clears out leftover files by name, type and age. Each listed name is first matched as text
 * against the targets, and only a match costs a status query; a regular file older than the given
 * moment is then removed. An entry that fails a step is passed over without an error.
 */
#include "jobs/stale_temporaries.h"

#include "system/system.h"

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

// A link is never followed: what it leads to is not ours to remove.
bool IsStale(const std::string& path, TInstant before) {
    const TFileStatus info = System().PathStatus(path, TLinks::Stay);
    // The comparison is strict: a file changed exactly at the given moment stays.
    return info.Error == 0 && info.Type == TFileType::Regular && info.Modified < before;
}

bool IsTemporaryOfAny(std::string_view name, std::initializer_list<std::string_view> targetNames) {
    for (const std::string_view target : targetNames) {
        if (IsTemporaryNameOf(name, target)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsTemporaryNameOf(std::string_view fileName, std::string_view targetName) {
    const std::size_t prefix = 1 + targetName.size() + Marker.size();
    // The length test must come first: substr throws when its start lies past the end, and marker
    // and suffix may not share characters. For target "a.iif" prefix is 1 + 5 + 8 = 14, so
    // ".a.iif.ferrox-12-0.tmp" leaves "12-0".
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
    // The first dash is enough: "12-3-4" leaves "3-4", which IsNumber rejects.
    return dash != std::string_view::npos && IsNumber(numbers.substr(0, dash)) &&
           IsNumber(numbers.substr(dash + 1));
}

int RemoveStaleTemporaries(const std::string& directory,
                           std::initializer_list<std::string_view> targetNames, TInstant before) {
    int removed = 0;
    for (const std::string& name : System().ListDirectory(directory).Names) {
        const std::string path = directory + name;
        if (IsTemporaryOfAny(name, targetNames) && IsStale(path, before) &&
            System().Remove(path) == 0) {
            ++removed;
        }
    }
    return removed;
}
