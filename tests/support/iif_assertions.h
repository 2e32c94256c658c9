#pragma once
// The check every test makes of a completed link's GLXFER.IIF: that the accounting program would
// post it as written (iif_reader.h), whatever else the test compares it with.

#include "tests/support/iif_reader.h"

#include <gtest/gtest.h>

#include <string_view>

inline testing::AssertionResult PostsAsWritten(std::string_view iif) {
    const TIifReadResult read = ReadIifTransactions(iif);
    if (read.Ok) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "GLXFER.IIF would not be posted as written: " << DescribeIifRead(read);
}
