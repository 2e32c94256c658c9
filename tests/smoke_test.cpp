/*
 * Checks where DirectoryOf cuts a path.
 */
#include "jobs/file_paths.h"

#include <gtest/gtest.h>

// A bare name gives "", since "/" would mean the root.
TEST(FilePaths, DirectoryKeepsItsSeparator) {
    EXPECT_EQ(DirectoryOf("/srv/books/CHART.IIF"), "/srv/books/");
    EXPECT_EQ(DirectoryOf("/CHART.IIF"), "/");
    EXPECT_EQ(DirectoryOf("CHART.IIF"), "");
}
