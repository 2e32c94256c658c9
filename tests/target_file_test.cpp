/*
 * Checks that a TTargetFile leaves the named file as it was until Commit puts the new content in
 * its place, and that a discarded or refused write keeps the earlier file and leaves no temporary.
 * Each test works in a TTempDir of its own, then compares the folder's listing or the target's
 * content. Permission bits and symbolic links are tested on POSIX, a file held by another program
 * on Windows.
 */
#include "jobs/target_file.h"
#include "tests/support/held_file.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// The read-only attribute binds every user alike.
bool IsSuperuser() {
    return false;
}
#else
bool IsSuperuser() {
    // The superuser may write whatever the permission bits say, so a read-only target is refused
    // only to other users.
    return ::geteuid() == 0;
}
#endif

} // namespace

TEST(TargetFile, ReplacesTheTargetOnlyAtCommit) {
    TTempDir dir;
    dir.Write("OUT.DAT", "old");
    TTargetFile out;
    ASSERT_EQ(out.Open(dir.File("OUT.DAT")), 0);
    EXPECT_EQ(out.Write("placeholder-"), 0);
    EXPECT_EQ(out.Write("body"), 0);
    // These eleven bytes cover the first eleven of "placeholder-"; the hyphen and the body behind
    // it stay where they are.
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
        // The block ends this object without a Commit, so the checks after it rest on what its
        // destructor does.
        TTargetFile out;
        ASSERT_EQ(out.Open(dir.File("OUT.DAT")), 0);
        EXPECT_EQ(out.Write(std::string(3 << 20, 'x')), 0);
        EXPECT_NE(dir.Listing(), "OUT.DAT");
    }
    EXPECT_EQ(dir.Read("OUT.DAT"), "old");
    EXPECT_EQ(dir.Listing(), "OUT.DAT");
}

// Windows has no permission bits to keep, and makes symbolic links only for the privileged.
#ifndef _WIN32
TEST(TargetFile, KeepsTheEarlierPermissionBits) {
    TTempDir dir;
    const std::string path = dir.Write("OUT.DAT", "old");
    // Set outright, so that the umask of the test run has no part in the expected bits.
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
#endif

TEST(TargetFile, RefusesTargetsThatCannotBeWritten) {
    TTempDir dir;
    std::filesystem::create_directory(dir.File("ADIR"));
    TTargetFile out;
    // One object takes all the refusals in turn, so a failed Open must leave it fit for the next.
    EXPECT_EQ(out.Open(dir.File("ADIR")), -1);
    EXPECT_EQ(out.Open(dir.File("no-such-dir/OUT.DAT")), -1);
    if (!IsSuperuser()) {
        const std::string locked = dir.Write("LOCKED.DAT", "old");
        std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
        EXPECT_EQ(out.Open(locked), -1);
        EXPECT_FALSE(out.InUse());
        // Windows does not delete a file with the read-only attribute, so write permission comes
        // back before the folder ends.
        std::filesystem::permissions(locked, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    EXPECT_EQ(dir.Listing(), IsSuperuser() ? "ADIR" : "ADIR LOCKED.DAT");
}

#ifdef _WIN32
// Held by another program, the target is reported in use, whether the hold came before the
// target was opened or only before it was put in place; either way it stays as it was.
TEST(TargetFile, ATargetHeldElsewhereIsInUseAndKept) {
    for (const bool heldFirst : {true, false}) {
        SCOPED_TRACE(heldFirst);
        TTempDir dir;
        const std::string path = dir.Write("OUT.DAT", "old");
        TTargetFile out;
        std::shared_ptr<void> held = heldFirst ? HoldWithoutSharing(path) : nullptr;
        if (heldFirst) {
            EXPECT_EQ(out.Open(path), -1);
        } else {
            ASSERT_EQ(out.Open(path), 0);
            ASSERT_EQ(out.Write("new"), 0);
            held = HoldWithoutSharing(path);
            EXPECT_EQ(out.Commit(), -1);
        }
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(out.InUse());
        // The hold keeps the test's own reading out too, so it ends before the target is read.
        held.reset();
        EXPECT_EQ(dir.Read("OUT.DAT"), "old");
        EXPECT_EQ(dir.Listing(), "OUT.DAT");
    }
}
#endif
