/*
 * Runs tables of texts through two decimal readers, one giving a long long and one telling whether
 * an amount differs from zero. Reading stops at the first character that does not fit, a text
 * without digits counts as zero, and integers out of range clamp to the nearest limit.
 */
#include "jobs/decimal.h"

#include <climits>
#include <clocale>
#include <gtest/gtest.h>
#include <string_view>

TEST(ReadDecimalInteger, ReadsAsAStandardDecimalReading) {
    const struct {
        std::string_view text;
        long long value;
    } cases[] = {
        {"4000", 4000},
        {"  \t42abc", 42},
        {"+17", 17},
        {"-25536", -25536},
        {"0100", 100},
        {"40000", 40000},
        {"65536", 65536},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {" - 5", 0},
        {"9223372036854775807", LLONG_MAX},
        {"9223372036854775808", LLONG_MAX},
        {"99999999999999999999999", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"-99999999999999999999999", LLONG_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDecimalInteger(c.text), c.value) << '"' << c.text << '"';
    }
}

// A double would turn 1e-400 into zero, yet it must count as non-zero, while 0e99 stays zero
// whatever its exponent.
TEST(IsNonZeroAmount, TellsZeroFromEveryOtherNumber) {
    const struct {
        std::string_view text;
        bool nonZero;
    } cases[] = {
        {"125.00", true}, {"0.00", false}, {"", false},        {"abc", false},
        {"-12.50", true}, {"+0.01", true}, {"-0", false},      {".5", true},
        {"0.", false},    {"1e3", true},   {"0e99", false},    {"1e-400", true},
        {"1e999", true},  {"00012", true}, {"0.00abc", false}, {"  7", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNonZeroAmount(c.text), c.nonZero) << '"' << c.text << '"';
    }
}

// A desktop session's locale must never change how an amount reads.
TEST(IsNonZeroAmount, IgnoresTheSessionLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (previous == nullptr) {
        GTEST_SKIP() << "no German locale on this machine";
    }
    EXPECT_TRUE(IsNonZeroAmount("0.50"));
    // With a German decimal comma this would read as one half; here reading must stop at the
    // comma, leaving 0.
    EXPECT_FALSE(IsNonZeroAmount("0,50"));
    std::setlocale(LC_NUMERIC, "C");
}
