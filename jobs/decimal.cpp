#include "jobs/decimal.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <system_error>

namespace {

// The white space of the C locale, whatever the session's locale says.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipSpace(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
    return at;
}

// The amounts of a transfer file are plain decimals ("125.00"): digits with at most one point
// and nothing behind them. Such a text is zero exactly when all its digits are, without a
// floating-point reading. Answers false when the text has another form.
bool IsPlainDecimal(std::string_view text, bool& nonZero) {
    if (text.empty() || !IsDigit(text.front())) {
        return false;
    }
    bool point = false;
    nonZero = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (IsDigit(c)) {
            nonZero = nonZero || c != '0';
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

long long ReadDecimalInteger(std::string_view text) {
    std::size_t at = SkipSpace(text);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Accumulated as a negative number, whose range is one larger, so LLONG_MIN reads exactly.
    long long value = 0;
    bool saturated = false;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        const int digit = text[at] - '0';
        if (value < (LLONG_MIN + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated) {
        return negative ? LLONG_MIN : LLONG_MAX;
    }
    if (!negative) {
        return value == LLONG_MIN ? LLONG_MAX : -value;
    }
    return value;
}

bool IsNonZeroAmount(std::string_view text) {
    std::size_t at = SkipSpace(text);
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    if (bool nonZero = false; IsPlainDecimal(text.substr(at), nonZero)) {
        return nonZero;
    }
    // from_chars takes no sign of its own but a minus; the sign does not change zero-ness.
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // A number too large or too small for a double is still a number other than zero.
        return true;
    }
    if (error != std::errc() || end == first) {
        return false;
    }
    return value != 0.0;
}

std::optional<long long> ReadPlainAmount(std::string_view text) {
    // Twelve columns hold the field; more digits would not fit the cents' 64 bits anyway.
    constexpr std::size_t MaxDigits = 15;
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view rest = text.substr(negative ? 1 : 0);
    const std::size_t point = rest.find('.');
    const std::string_view whole = rest.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), IsDigit);
    };
    if (whole.empty() || whole.size() > MaxDigits || !digits(whole) || !digits(decimals) ||
        (point != std::string_view::npos && (decimals.empty() || decimals.size() > 2))) {
        return std::nullopt;
    }
    long long cents = 0;
    for (const char c : whole) {
        cents = cents * 10 + (c - '0');
    }
    for (std::size_t d = 0; d < 2; ++d) {
        cents = cents * 10 + (d < decimals.size() ? decimals[d] - '0' : 0);
    }
    return negative ? -cents : cents;
}

std::string FormatWideCents(TWideCents cents) {
    if (cents >= LLONG_MIN && cents <= LLONG_MAX) {
        return FormatCents(static_cast<long long>(cents));
    }
    const bool negative = cents < 0;
    // Kept unsigned, so the most negative value has its magnitude too.
    TWideMagnitude magnitude = negative ? static_cast<TWideMagnitude>(-(cents + 1)) + 1
                                        : static_cast<TWideMagnitude>(cents);
    std::string digits;
    for (int place = 0; magnitude != 0 || place < 3; ++place) {
        if (place == 2) {
            digits.push_back('.');
        }
        digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    if (negative) {
        digits.push_back('-');
    }
    return std::string(digits.rbegin(), digits.rend());
}

std::string FormatCents(long long cents) {
    const bool negative = cents < 0;
    // Kept unsigned, so the most negative value has its magnitude too.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                                  : static_cast<unsigned long long>(cents);
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude / 100);
    std::string text = negative ? "-" : "";
    text.append(digits, end);
    const auto rest = static_cast<char>(magnitude % 100);
    text.push_back(static_cast<char>('0' + rest / 10));
    text.push_back(static_cast<char>('0' + rest % 10));
    text.insert(text.size() - 2, 1, '.');
    return text;
}
