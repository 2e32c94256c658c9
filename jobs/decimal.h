#pragma once
// Numbers as the files write them, read the same in every locale.

#include <optional>
#include <string>
#include <string_view>

// A decimal string-to-integer reading: leading white space skipped, an optional '+' or '-', then
// decimal digits up to the first other character; no digits give 0. Saturates at the limits of
// long long.
long long ReadDecimalInteger(std::string_view text);

// Whether the number at the start of the text (white space, sign, digits with an optional point
// and exponent, as a decimal floating-point reading takes it) is other than zero. Text without a
// number is zero.
bool IsNonZeroAmount(std::string_view text);

// An amount in exact cents: an optional sign, digits (with commas between them, as exports group
// thousands), and at most two decimals behind a point. Nothing for any other text, or for more
// digits than a long long holds in cents.
std::optional<long long> ReadCents(std::string_view text);
// Cents as a plain decimal with two decimals ("-12.50").
std::string FormatCents(long long cents);
