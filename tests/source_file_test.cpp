#include "jobs/byte_search.h"
#include "jobs/checksum.h"
#include "jobs/source_file.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const TTempDir& dir, const std::string& bytes) {
    TSourceFile file;
    EXPECT_EQ(file.Open(dir.Write("in.txt", bytes).c_str(), "r"), 0);
    std::vector<std::string> lines;
    std::string_view line;
    while (file.ReadLine(line)) {
        lines.emplace_back(line);
    }
    EXPECT_FALSE(file.Failed());
    return lines;
}

} // namespace

TEST(SourceFile, SplitsLinesAtLfAndCrLf) {
    TTempDir dir;
    using Lines = std::vector<std::string>;
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb\r\n", {"a\rb"}},
        {"last\r", {"last"}},
        {"a\r\nb\x1A"
         "after\r\n",
         {"a", "b"}},
        {"\x1A"
         "x\n",
         {}},
        {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinesOf(dir, c.bytes), c.lines) << testing::PrintToString(c.bytes);
    }
}

TEST(SourceFile, ReturnsLinesLongerThanItsBlockWhole) {
    TTempDir dir;
    const std::string longLine(3'000'000, 'x');
    const auto lines = LinesOf(dir, "short\n" + longLine + "\r\nend");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], longLine);
    EXPECT_EQ(lines[2], "end");
}

// The sum is of the file's bytes behind the first line, whatever was read line by line before
// it is asked for: a Ctrl-Z ends the text, not the sum.
TEST(SourceFile, SumsEveryByteBehindTheFirstLine) {
    TTempDir dir;
    const std::string body(3'000'000, 'r');
    const struct {
        const char* Name;
        std::string Rest; // behind "head\r\n"
        int LinesRead;    // behind the first line, before the sum is asked for
    } cases[] = {
        {"nothing behind", "", 0},
        {"a short file, read to its end", "a\nb\n", 5},
        {"a short file, not read on", "a\nb\n", 0},
        {"a Ctrl-Z in the first block", "a\n\x1A" + body, 5},
        {"a Ctrl-Z blocks behind", body + "\n\x1A" + body, 5},
        {"blocks, read a line in", body + "\n" + body, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSourceFile file;
        ASSERT_EQ(file.Open(dir.Write("in.txt", "head\r\n" + c.Rest).c_str(), "r"), 0);
        std::string_view line;
        ASSERT_TRUE(file.ReadLine(line));
        file.StartSum();
        for (int n = 0; n < c.LinesRead && file.ReadLine(line); ++n) {
            // Takes summed by the caller, as the batches of an import are, and some put back.
            file.Prefill(1000);
            const std::string taken(file.Buffered().substr(0, 999));
            file.HandOver(taken.size());
            const std::string_view summed = std::string_view(taken).substr(0, 500);
            file.JoinSum(Crc32(summed), summed.size());
            file.PutBack(std::string_view(taken).substr(summed.size()));
        }
        EXPECT_EQ(file.SumToEnd(), Crc32(c.Rest));
    }
    TSourceFile unsummed;
    ASSERT_EQ(unsummed.Open(dir.Write("in.txt", "a\n").c_str(), "r"), 0);
    EXPECT_EQ(unsummed.SumToEnd(), std::nullopt);
}

TEST(SourceFile, RefusesWhatIsNoRegularFile) {
    TTempDir dir;
    TSourceFile file;
    EXPECT_EQ(file.Open(dir.Path().c_str(), "r"), -1);
    EXPECT_EQ(file.Open(dir.File("missing").c_str(), "r"), -1);
    EXPECT_FALSE(file.IsOpen());
}

TEST(SourceFile, RewritesBytesInPlace) {
    TTempDir dir;
    const std::string path = dir.Write("f", "GLXFER.DAT  12/31/99000003K-W\r\n");
    TSourceFile file;
    ASSERT_EQ(file.Open(path.c_str(), "r+b"), 0);
    EXPECT_EQ(file.WriteAt(20, "000000"), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadWholeFile(path), "GLXFER.DAT  12/31/99000000K-W\r\n");
}

// A short file is read in a block of about its size: what was appended after the open still
// arrives, in lines that cross many such blocks.
TEST(SourceFile, ReadsAFileThatGrewSinceItWasOpenedToItsEnd) {
    TTempDir dir;
    const std::string path = dir.Write("grows.txt", "first\n");
    TSourceFile file;
    ASSERT_EQ(file.Open(path.c_str(), "r"), 0);
    const std::string longLine(20'000, 'y');
    std::string appended;
    for (int i = 0; i < 2'000; ++i) {
        appended += "line " + std::to_string(i) + "\r\n";
    }
    appended += longLine + "\nlast";
    std::ofstream grower(path, std::ios::binary | std::ios::app);
#ifdef _WIN32
    if (!grower) {
        GTEST_SKIP() << "Windows lets no program write a file the link is reading, so it cannot "
                        "grow under its reader";
    }
#endif
    ASSERT_TRUE(grower);
    grower << appended;
    grower.close();
    std::vector<std::string> lines;
    std::string_view line;
    while (file.ReadLine(line)) {
        lines.emplace_back(line);
    }
    EXPECT_FALSE(file.Failed());
    ASSERT_EQ(lines.size(), 2'003u);
    EXPECT_EQ(lines[1], "line 0");
    EXPECT_EQ(lines[2'000], "line 1999");
    EXPECT_EQ(lines[2'001], longLine);
    EXPECT_EQ(lines[2'002], "last");
}

// The line-end search finds the first byte wanted wherever it lies, in every length, whichever
// way the system searches, and never looks past the bytes it is given.
TEST(ByteSearch, FindsTheFirstByteInEveryPlaceAndLength) {
    for (std::size_t length = 0; length <= 40; ++length) {
        // One byte more than the length, holding the byte wanted, which must not be found.
        std::string bytes(length + 1, 'x');
        bytes[length] = '\n';
        EXPECT_EQ(FindByte(bytes.data(), length, '\n'), nullptr) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string text(length, 'x');
            text[at] = '\n';
            if (at + 1 < length) {
                text[length - 1] = '\n'; // a later one is not the first
            }
            EXPECT_EQ(FindByte(text.data(), length, '\n'), text.data() + at) << length << " " << at;
        }
    }
    EXPECT_EQ(FindByte(nullptr, 0, '\n'), nullptr);
    const std::string ctrlZ = std::string(20, 'a') + "\x1a" + "\x1a";
    EXPECT_EQ(FindByte(ctrlZ.data(), ctrlZ.size(), '\x1a'), ctrlZ.data() + 20);
}
