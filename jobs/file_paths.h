#pragma once
// Paths are plain byte strings of any length, with the platform's separators.

#include <string>
#include <string_view>

// What ends a path's directory part: on Windows a backslash, a slash or the colon of a drive
// ("A:CHART.IIF" is CHART.IIF in drive A's working directory).
#ifdef _WIN32
inline constexpr std::string_view PathSeparators = "\\/:";
#else
inline constexpr std::string_view PathSeparators = "/";
#endif
// What joins a directory and a name in a path the program makes itself, as the system writes it.
#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

// The path cut after its last separator: the directory with its trailing separator
// ("/srv/books/" for "/srv/books/CHART.IIF", "/" for "/CHART.IIF"; on Windows "A:\" for
// "A:\CHART.IIF", "A:" for "A:CHART.IIF", "\\server\share\" for "\\server\share\CHART.IIF",
// the root of a path never cut, system/windows_path.h); empty without a separator.
std::string DirectoryOf(std::string_view path);
// What follows the directory: the file's own name.
std::string NameOf(std::string_view path);
