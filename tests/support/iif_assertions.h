#pragma once
// The check every test makes of a completed link's GLXFER.IIF: that the accounting program would
// post it as written (iif_reader.h), whatever else the test compares it with; and of GLXFER.CSV,
// that the online edition would import it (journal_reader.h).

#include "tests/support/iif_reader.h"
#include "tests/support/journal_reader.h"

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

inline testing::AssertionResult ImportsAsWritten(std::string_view csv) {
    const TJournalReadResult read = ReadJournalEntries(csv);
    if (read.Ok) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "GLXFER.CSV would not be imported as written: " << DescribeJournalRead(read);
}
