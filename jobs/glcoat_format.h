#pragma once
// GLCOAT.DAT, the chart as the billing program reads it: a header line, then one line per
// account in account order. Every line is exactly 64 bytes and ends in CR LF.

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

inline constexpr std::size_t GlcoatLineLength = 64;

// The header line: "GLCOAT.DAT  ", the date as MM/DD/YY, the account count in 6 columns,
// "Intuit QuickBooks   ", the number width in 2 columns, "YY", 12 spaces, CR LF. It is 64 bytes
// for a count up to 999999 and a width up to 99.
std::string FormatGlcoatHeader(long long itemCount, long long numberWidth, const std::tm& date);

// Appends the 64-byte line of one account: the number right-aligned in numberWidth columns with
// every leading space turned into '0', the name from column 15 (or right behind a wider number
// field), at most 35 characters of it, and never past column 50, so that bytes 50 to 61 stay
// spaces and CR LF stays at 62 and 63 whatever the width.
void AppendGlcoatLine(std::string& out, std::string_view number, std::string_view name,
                      std::size_t numberWidth);
