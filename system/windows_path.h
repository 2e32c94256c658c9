#pragma once
// How Windows reads a path: where its root ends, which characters separate its names, and the
// form that lets a call take a path of any length. Only the rules, on the program's UTF-8 bytes
// (every character that matters here is ASCII, which UTF-8 never holds inside another): the
// Windows seam and the splitting of the link's paths share them, and they build and are tested
// on every system.
//
// The roots, with what follows them:
//   "CHART.IIF", "books\CHART.IIF"      none: against the working directory
//   "C:CHART.IIF"                       a drive: against that drive's working directory
//   "\books\CHART.IIF"                  the root of the working directory's drive
//   "C:\books\CHART.IIF"                a drive's root
//   "\\server\share\CHART.IIF"          a share's root (slashes serve as well)
//   "\\.\C:\books\CHART.IIF"            a device, and "//?/" written with slashes
//   "\\?\C:\books\CHART.IIF"            verbatim: the names go to the file system as they are,
//   "\\?\UNC\server\share\CHART.IIF"    only "\" separates them, and blanks and dots at their
//                                       ends stay
// A root keeps the separator that ends it: "C:\" is the root of drive C, where "C:" is its
// working directory, and "\\?\C:" would be the volume itself rather than its root folder.

#include <cstddef>
#include <string>
#include <string_view>

enum class TWindowsRootKind { None, Drive, DriveRoot, Rooted, Share, Device, Verbatim };

struct TWindowsRoot {
    TWindowsRootKind Kind = TWindowsRootKind::None;
    std::size_t Length = 0; // with the separator that ends it, where there is one
};

TWindowsRoot WindowsRootOf(std::string_view path);
// Whether the character separates names in a path with the root: "\" always, "/" but in a
// verbatim path.
bool IsWindowsSeparator(TWindowsRootKind root, char c);
// Where the last name begins: after the last separator, never inside the root.
std::size_t WindowsNameStart(std::string_view path);
// The directory part: without a trailing separator but for a root ("C:\Books" for
// "C:\Books\CHART.IIF", "\\server\share\" for "\\server\share\CHART.IIF", "C:" for
// "C:CHART.IIF"); empty for a bare name.
std::string WindowsParentDirectory(std::string_view path);
// Whether the path names the same file whatever the working directory and drive.
bool IsWindowsAbsolute(std::string_view path);

// From this length on (in UTF-16 units) a path goes to the system's calls in its verbatim form:
// without it a call fails past MAX_PATH (260 with its NUL), and making a directory already past
// MAX_PATH - 12, the room that call keeps for a short name.
inline constexpr std::size_t WindowsVerbatimFrom = 260 - 12;
// The verbatim form of a full path, as the system resolves one (GetFullPathNameW: separators
// its own, "." and ".." gone, trailing blanks and dots trimmed as it trims them):
// "\\?\C:\..." for "C:\...", "\\?\UNC\server\share\..." for "\\server\share\...". A verbatim or
// device path comes back as it is.
std::string WindowsVerbatimPath(std::string_view fullPath);
