#pragma once
// Numbers as the files write them, read the same in every locale.

#include <string_view>

// A decimal string-to-integer reading: leading white space skipped, an optional '+' or '-', then
// decimal digits up to the first other character; no digits give 0. Saturates at the limits of
// long long.
long long ReadDecimalInteger(std::string_view text);

// Whether the number at the start of the text (white space, sign, digits with an optional point
// and exponent, as a decimal floating-point reading takes it) is other than zero. Text without a
// number is zero.
bool IsNonZeroAmount(std::string_view text);
