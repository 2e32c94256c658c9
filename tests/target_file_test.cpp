#include "jobs/target_file.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TEST(TargetFile, ReplacesTheTargetOnlyAtCommit) {
    TTempDir dir;
    dir.Write("OUT.DAT", "old");
    TTargetFile out;
    ASSERT_EQ(out.Open(dir.File("OUT.DAT")), 0);
    EXPECT_EQ(out.Write("placeholder-"), 0);
    EXPECT_EQ(out.Write("body"), 0);
    EXPECT_EQ(out.WriteAt(0, "PLACEHOLDER"), 0);
    EXPECT_EQ(dir.Read("OUT.DAT"), "old");
    EXPECT_EQ(out.Commit(), 0);
    EXPECT_EQ(dir.Read("OUT.DAT"), "PLACEHOLDER-body");
    EXPECT_EQ(dir.Listing(), "OUT.DAT");
}

TEST(TargetFile, DiscardLeavesTheEarlierTargetAndNoTemporary) {
    TTempDir dir;
    dir.Write("OUT.DAT", "old");
    {
        TTargetFile out;
        ASSERT_EQ(out.Open(dir.File("OUT.DAT")), 0);
        EXPECT_EQ(out.Write(std::string(3 << 20, 'x')), 0);
        EXPECT_NE(dir.Listing(), "OUT.DAT");
    }
    EXPECT_EQ(dir.Read("OUT.DAT"), "old");
    EXPECT_EQ(dir.Listing(), "OUT.DAT");
}

TEST(TargetFile, KeepsTheEarlierPermissionBits) {
    TTempDir dir;
    const std::string path = dir.Write("OUT.DAT", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    TTargetFile out;
    ASSERT_EQ(out.Open(path), 0);
    ASSERT_EQ(out.Commit(), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(TargetFile, ReplacesALinkInsteadOfWritingThroughIt) {
    TTempDir dir;
    const std::string elsewhere = dir.Write("elsewhere", "keep me");
    std::filesystem::create_symlink(elsewhere, dir.File("OUT.DAT"));
    TTargetFile out;
    ASSERT_EQ(out.Open(dir.File("OUT.DAT")), 0);
    EXPECT_EQ(out.Write("new"), 0);
    ASSERT_EQ(out.Commit(), 0);
    EXPECT_EQ(dir.Read("elsewhere"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("OUT.DAT")));
    EXPECT_EQ(dir.Read("OUT.DAT"), "new");
}

TEST(TargetFile, RefusesTargetsThatCannotBeWritten) {
    TTempDir dir;
    std::filesystem::create_directory(dir.File("ADIR"));
    TTargetFile out;
    EXPECT_EQ(out.Open(dir.File("ADIR")), -1);
    EXPECT_EQ(out.Open(dir.File("no-such-dir/OUT.DAT")), -1);
    if (::geteuid() != 0) {
        const std::string locked = dir.Write("LOCKED.DAT", "old");
        ::chmod(locked.c_str(), 0444);
        EXPECT_EQ(out.Open(locked), -1);
    }
    EXPECT_EQ(dir.Listing(), ::geteuid() == 0 ? "ADIR" : "ADIR LOCKED.DAT");
}
