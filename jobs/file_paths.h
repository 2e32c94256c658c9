#pragma once
// Paths are plain byte strings of any length, with the platform's separator.

#include <string>
#include <string_view>

inline constexpr char PathSeparator = '/';

// The path cut after its last separator: the directory with its trailing separator
// ("/srv/books/" for "/srv/books/CHART.IIF", "/" for "/CHART.IIF"); empty without a separator.
std::string DirectoryOf(std::string_view path);
