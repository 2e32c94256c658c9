/*
 * Reads Windows paths by first finding the root, its kind and its length, with WindowsRootOf;
 * splitting off the last name, testing for an absolute path and building the verbatim form all
 * start from that result. The kind also decides whether "/" separates names, so it travels with
 * the length through the scans. It works on the text alone and asks the system nothing.
 */
#include "system/windows_path.h"

namespace {

constexpr std::string_view VerbatimPrefix = "\\\\?\\";

bool IsSlash(char c) {
    return c == '\\' || c == '/';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsUncWord(std::string_view text) {
    return text.size() == 3 && (text[0] == 'U' || text[0] == 'u') &&
           (text[1] == 'N' || text[1] == 'n') && (text[2] == 'C' || text[2] == 'c');
}

// The end of the name that starts at `from`, with the separator behind it when there is one.
std::size_t PastName(std::string_view path, std::size_t from, TWindowsRootKind kind) {
    std::size_t at = from;
    while (at < path.size() && !IsWindowsSeparator(kind, path[at])) {
        ++at;
    }
    // Steps over one separator at most and stops at the end of the path, so calls can be chained
    // on a path that breaks off early.
    return at < path.size() ? at + 1 : at;
}

// After "\\?\" or "\\.\": "C:\", "UNC\server\share\", or a device's name ("Volume{...}\").
std::size_t DeviceRootEnd(std::string_view path, std::size_t from, TWindowsRootKind kind) {
    const std::size_t first = PastName(path, from, kind);
    const std::string_view word = path.substr(from, first - from);
    const bool separated = !word.empty() && IsWindowsSeparator(kind, word.back());
    // For "\\?\UNC\server\share\a" the word is "UNC\" and first is 8; the two further names end at
    // 15 and 21, so the root is 21 long. "UNC" with no separator behind it counts as a plain
    // device name.
    if (separated && IsUncWord(word.substr(0, word.size() - 1))) {
        return PastName(path, PastName(path, first, kind), kind);
    }
    return first;
}

} // namespace

bool IsWindowsSeparator(TWindowsRootKind root, char c) {
    return c == '\\' || (c == '/' && root != TWindowsRootKind::Verbatim);
}

TWindowsRoot WindowsRootOf(std::string_view path) {
    using K = TWindowsRootKind;
    // This must come before the device test below, which would match the same four characters.
    // "//?/" doesn't match here and so becomes a device, where "/" still separates.
    if (path.starts_with(VerbatimPrefix)) {
        return {K::Verbatim, DeviceRootEnd(path, VerbatimPrefix.size(), K::Verbatim)};
    }
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) {
        const bool device =
            path.size() >= 4 && (path[2] == '.' || path[2] == '?') && IsSlash(path[3]);
        if (device) {
            return {K::Device, DeviceRootEnd(path, 4, K::Device)};
        }
        return {K::Share, PastName(path, PastName(path, 2, K::Share), K::Share)};
    }
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
        return path.size() >= 3 && IsSlash(path[2]) ? TWindowsRoot{K::DriveRoot, 3}
                                                    : TWindowsRoot{K::Drive, 2};
    }
    if (!path.empty() && IsSlash(path[0])) {
        return {K::Rooted, 1};
    }
    return {K::None, 0};
}

std::size_t WindowsNameStart(std::string_view path) {
    const TWindowsRoot root = WindowsRootOf(path);
    std::size_t start = path.size();
    // The root's length is the floor: "C:CHART.IIF" has no separator, yet the scan stops at 2 and
    // the name excludes the drive.
    while (start > root.Length && !IsWindowsSeparator(root.Kind, path[start - 1])) {
        --start;
    }
    return start;
}

std::string WindowsParentDirectory(std::string_view path) {
    const TWindowsRoot root = WindowsRootOf(path);
    std::size_t end = WindowsNameStart(path);
    // Drops a whole run of separators, but none that belongs to the root: "C:\CHART.IIF" stops at
    // 3 and gives "C:\".
    while (end > root.Length && IsWindowsSeparator(root.Kind, path[end - 1])) {
        --end;
    }
    return std::string(path.substr(0, end));
}

bool IsWindowsAbsolute(std::string_view path) {
    switch (WindowsRootOf(path).Kind) {
    case TWindowsRootKind::DriveRoot:
    case TWindowsRootKind::Share:
    case TWindowsRootKind::Device:
    case TWindowsRootKind::Verbatim:
        return true;
    case TWindowsRootKind::None:
    case TWindowsRootKind::Drive:
    case TWindowsRootKind::Rooted:
        break;
    }
    return false;
}

std::string WindowsVerbatimPath(std::string_view fullPath) {
    switch (WindowsRootOf(fullPath).Kind) {
    case TWindowsRootKind::DriveRoot:
        return std::string(VerbatimPrefix) + std::string(fullPath);
    case TWindowsRootKind::Share:
        // "UNC\" takes the place of the two leading slashes. The other separators are copied as
        // they are, so they must already be "\": in a verbatim path "/" is part of a name.
        return std::string(VerbatimPrefix) + "UNC\\" + std::string(fullPath.substr(2));
    default:
        // Relative, drive-relative and rooted paths also come back unchanged, as they have no full
        // root to put the prefix before.
        return std::string(fullPath);
    }
}
