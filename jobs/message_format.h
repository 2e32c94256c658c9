#pragma once
// printf-style formatting into a std::string of whatever length the result needs. Only %s, %d,
// %lld and friends are used, which read the same in every locale.

#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A message's text without the line ends it closes with.
std::string WithoutLineEnds(std::string text);
// What an errno code means, in the words of the C library, the same on every system.
std::string ErrorText(int error);
