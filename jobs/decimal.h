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

// An amount as the transfer file must hold it, in exact cents: an optional leading minus, digits,
// and an optional point with one or two digits ("125", "-12.5", "1234.50"). Nothing for any other
// text: a readers' disagreement over "1,234.50", "50.00-" or "12.345" would post another amount.
std::optional<long long> ReadPlainAmount(std::string_view text);
// Cents as a plain decimal with two decimals ("-12.50").
std::string FormatCents(long long cents);
// Sums of amounts in cents. A transaction of many large amounts passes what 64 bits hold before
// its lines cancel out, and its balance must still be exact.
__extension__ typedef __int128 TWideCents;
__extension__ typedef unsigned __int128 TWideMagnitude;
// The same for a sum that may pass what 64 bits hold.
std::string FormatWideCents(TWideCents cents);
