#include "jobs/chart_export.h"
#include "system/system.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#ifdef _WIN32
#include "system/win32_utf16.h"
#endif

namespace {

// Knows itself by its process id, so a test can tell which system answered.
class TNamedSystem : public TForwardingSystem {
public:
    explicit TNamedSystem(long long id) : Id(id) {}
    long long ProcessId() override { return Id; }

private:
    long long Id;
};

// A clock stopped at one moment of the local time.
class TStoppedClock : public TForwardingSystem {
public:
    explicit TStoppedClock(const std::tm& moment) : Moment(moment) {}
    std::tm LocalDateTimeNow() override { return Moment; }

private:
    std::tm Moment;
};

} // namespace

TEST(System, AnOverrideServesForItsLifetimeAndOverridesNest) {
    TNamedSystem outer(1);
    TNamedSystem inner(2);
    const long long native = NativeSystem().ProcessId();
    {
        const TSystemOverride first(outer);
        EXPECT_EQ(System().ProcessId(), 1);
        {
            const TSystemOverride second(inner);
            EXPECT_EQ(System().ProcessId(), 2);
        }
        EXPECT_EQ(System().ProcessId(), 1);
    }
    EXPECT_EQ(System().ProcessId(), native);
    EXPECT_EQ(&System(), &NativeSystem());
}

// The header's date comes through the system, so a test can pin it, whenever it runs.
TEST(System, TheChartIsDatedByTheSystemsLocalTime) {
    TTempDir dir;
    dir.Write("CHART.IIF", "!ACCNT\tNAME\tACCNUM\nACCNT\tChecking\t1000\n");
    std::tm moment{};
    moment.tm_year = 2031 - 1900;
    moment.tm_mon = 1;
    moment.tm_mday = 3;
    TStoppedClock clock(moment);
    const TSystemOverride pinned(clock);
    TChartExport job(dir.File("CHART.IIF"), dir.File("GLCOAT.DAT"));
    ASSERT_EQ(job.Run(nullptr), 0) << job.LastError().text;
    EXPECT_EQ(dir.Read("GLCOAT.DAT").substr(0, 20), "GLCOAT.DAT  02/03/31");
}

namespace {

// A file made through the native system, with these bytes.
std::string Made(const TTempDir& dir, const std::string& name, std::string_view bytes) {
    const std::string path = dir.File(name);
    const TOpenResult made = NativeSystem().Open(path, TOpenMode::CreateNew);
    EXPECT_EQ(made.Error, 0) << name;
    EXPECT_EQ(NativeSystem().Write(made.File, bytes), 0);
    EXPECT_EQ(NativeSystem().Close(made.File), 0);
    return path;
}

} // namespace

// The calls whose meaning each implementation must give in its own way.
TEST(NativeSystem, WritingAtAnOffsetLeavesThePositionWhereItWas) {
    TTempDir dir;
    const TOpenResult made = NativeSystem().Open(dir.File("OUT.DAT"), TOpenMode::CreateNew);
    ASSERT_EQ(made.Error, 0);
    EXPECT_EQ(NativeSystem().Write(made.File, "abc"), 0);
    EXPECT_EQ(NativeSystem().WriteAt(made.File, 0, "X"), 0);
    EXPECT_EQ(NativeSystem().Write(made.File, "def"), 0);
    EXPECT_EQ(NativeSystem().Close(made.File), 0);
    EXPECT_EQ(dir.Read("OUT.DAT"), "Xbcdef");
}

TEST(NativeSystem, NamesAreUtf8AndIdentitiesTellFilesApart) {
    TTempDir dir;
    const std::string name = "B\xc3\xbc"
                             "cher 2026 \xe2\x82\xac.DAT";
    const std::string path = Made(dir, name, "one");
    const std::string other = Made(dir, "OTHER.DAT", "two");
    EXPECT_EQ(NativeSystem().ListDirectory(dir.Path() + "/").Names.size(), 2u);
    EXPECT_EQ(dir.Listing(), name + " OTHER.DAT");
    const TOpenResult opened = NativeSystem().Open(path, TOpenMode::Read);
    ASSERT_EQ(opened.Error, 0);
    const TFileStatus byHandle = NativeSystem().Status(opened.File);
    const TFileStatus byName = NativeSystem().PathStatus(path, TLinks::Stay);
    EXPECT_EQ(byHandle.Type, TFileType::Regular);
    EXPECT_EQ(byHandle.Size, 3);
    EXPECT_EQ(byHandle.Identity, byName.Identity);
    EXPECT_FALSE(byHandle.Identity == NativeSystem().PathStatus(other, TLinks::Stay).Identity);
    EXPECT_EQ(NativeSystem().Close(opened.File), 0);
    EXPECT_EQ(NativeSystem().PathStatus(dir.Path(), TLinks::Follow).Type, TFileType::Directory);
    EXPECT_EQ(NativeSystem().PathStatus(dir.File("MISSING"), TLinks::Follow).Error, ENOENT);
    EXPECT_EQ(NativeSystem().Open(dir.File("MISSING"), TOpenMode::Read).Error, ENOENT);
    EXPECT_EQ(NativeSystem().Open(other, TOpenMode::CreateNew).Error, EEXIST);
}

// The hint that starts the writing is given beside the writing itself; a file is synced and
// closed only once it is, and a file opened next under the same number is written as asked.
TEST(NativeSystem, WritingGoesOnWhileTheDiskIsToldToStartAndAHintedFileCloses) {
    TTempDir dir;
    constexpr std::size_t Piece = 64 << 10;
    std::string written;
    const TOpenResult made = NativeSystem().Open(dir.File("GLXFER.IIF"), TOpenMode::CreateNew);
    ASSERT_EQ(made.Error, 0);
    for (char c = 'a'; c < 'i'; ++c) {
        const std::string piece(Piece, c);
        EXPECT_EQ(NativeSystem().Write(made.File, piece), 0);
        NativeSystem().StartWriteback(made.File, static_cast<std::int64_t>(written.size()),
                                      static_cast<std::int64_t>(Piece));
        written += piece;
    }
    EXPECT_EQ(NativeSystem().Sync(made.File), 0);
    EXPECT_EQ(NativeSystem().Close(made.File), 0);
    const TOpenResult next = NativeSystem().Open(dir.File("GLCOAT.DAT"), TOpenMode::CreateNew);
    ASSERT_EQ(next.Error, 0);
    EXPECT_EQ(NativeSystem().Write(next.File, "next"), 0);
    NativeSystem().StartWriteback(next.File, 0, 4);
    EXPECT_EQ(NativeSystem().Close(next.File), 0);
    EXPECT_EQ(dir.Read("GLXFER.IIF"), written);
    EXPECT_EQ(dir.Read("GLCOAT.DAT"), "next");
}

TEST(NativeSystem, ReplaceTakesThePlaceOfAnExistingFile) {
    TTempDir dir;
    const std::string target = Made(dir, "GLXFER.IIF", "earlier");
    const std::string fresh = Made(dir, ".GLXFER.IIF.ferrox-1-0.tmp", "new");
    EXPECT_EQ(NativeSystem().Replace(fresh, target), 0);
    EXPECT_EQ(dir.Listing(), "GLXFER.IIF");
    EXPECT_EQ(dir.Read("GLXFER.IIF"), "new");
}

TEST(NativeSystem, ALockHeldThroughOneHandleKeepsEveryOtherOut) {
    TTempDir dir;
    const std::string path = dir.File(".ferrox.lock");
    const TOpenResult first = NativeSystem().Open(path, TOpenMode::Lock);
    const TOpenResult second = NativeSystem().Open(path, TOpenMode::Lock);
    ASSERT_EQ(first.Error, 0);
    ASSERT_EQ(second.Error, 0);
    EXPECT_EQ(NativeSystem().TryLock(first.File), 0);
    EXPECT_EQ(NativeSystem().TryLock(second.File), EWOULDBLOCK);
    EXPECT_EQ(NativeSystem().Unlock(first.File), 0);
    EXPECT_EQ(NativeSystem().TryLock(second.File), 0);
    EXPECT_EQ(NativeSystem().Close(first.File), 0);
    EXPECT_EQ(NativeSystem().Close(second.File), 0);
}

// The null device is a character device, but no terminal to draw a progress line on.
TEST(NativeSystem, NeitherAFileNorTheNullDeviceIsATerminal) {
#ifdef _WIN32
    const char* nullDevice = "NUL";
#else
    const char* nullDevice = "/dev/null";
#endif
    std::FILE* null = std::fopen(nullDevice, "w");
    ASSERT_NE(null, nullptr);
    EXPECT_FALSE(NativeSystem().IsTerminal(null));
    std::fclose(null);
    std::FILE* file = TemporaryStream();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(NativeSystem().IsTerminal(file));
    EXPECT_EQ(NativeSystem().TerminalWidth(file), 0);
    std::fclose(file);
}

// Lexical, as the system splits names: a root keeps its separator, a bare name has no directory.
TEST(NativeSystem, SplitsOffTheDirectoryAsTheSystemDoes) {
    const struct {
        const char* Path;
        const char* Directory;
    } cases[] = {
#ifdef _WIN32
        {"C:\\Books\\CHART.IIF", "C:\\Books"},
        {"C:\\CHART.IIF", "C:\\"},
        {"C:\\B\xc3\xbc"
         "cher 2026\\",
         "C:\\B\xc3\xbc"
         "cher 2026"},
        {"\\\\server\\books\\CHART.IIF", "\\\\server\\books\\"},
        {"\\\\?\\Z:\\books\\CHART.IIF", "\\\\?\\Z:\\books"},
#else
        {"/srv/books/CHART.IIF", "/srv/books"},
        {"/CHART.IIF", "/"},
        {"/srv/B\xc3\xbc"
         "cher 2026/",
         "/srv/B\xc3\xbc"
         "cher 2026"},
#endif
        {"CHART.IIF", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeSystem().ParentDirectory(c.Path), c.Directory) << c.Path;
    }
}

// Only a relative name is resolved: on Windows the system puts the working directory before it
// and resolves "." and "..", on POSIX the working directory is only put before it. An absolute
// name stays as it was typed.
TEST(NativeSystem, MakesARelativePathAbsoluteAgainstTheWorkingDirectory) {
    const std::string here = std::filesystem::current_path().string();
#ifdef _WIN32
    const std::string separator = here.ends_with('\\') ? "" : "\\";
    EXPECT_EQ(NativeSystem().AbsolutePath("old\\..\\.\\CHART.IIF").Path,
              here + separator + "CHART.IIF");
    for (const char* typed :
         {"C:/Books/CHART.IIF", "\\\\server\\books\\CHART.IIF", "//server/books/CHART.IIF",
          "\\\\?\\Z:\\books\\CHART.IIF", "\\\\?\\UNC\\server\\books\\CHART.IIF"}) {
        EXPECT_EQ(NativeSystem().AbsolutePath(typed).Path, typed);
    }
#else
    EXPECT_EQ(NativeSystem().AbsolutePath("old/../CHART.IIF").Path, here + "/old/../CHART.IIF");
    EXPECT_EQ(NativeSystem().AbsolutePath("/srv/books/../CHART.IIF").Path,
              "/srv/books/../CHART.IIF");
#endif
    EXPECT_NE(NativeSystem().AbsolutePath("").Error, 0);
}

#ifdef _WIN32
// A name that is no text is refused at every call, never guessed at: another name could lead to
// another file. Texts for people are shown whatever they hold.
TEST(NativeSystem, RefusesANameThatIsNoText) {
    TTempDir dir;
    const std::string bad = dir.File("\xff.DAT");
    EXPECT_EQ(NativeSystem().Open(bad, TOpenMode::CreateNew).Error, EILSEQ);
    EXPECT_EQ(NativeSystem().PathStatus(bad, TLinks::Follow).Error, EILSEQ);
    EXPECT_EQ(NativeSystem().MakeDirectory(bad), EILSEQ);
    EXPECT_EQ(NativeSystem().Replace(bad, dir.File("GOOD.DAT")), EILSEQ);
    EXPECT_EQ(NativeSystem().AbsolutePath(bad).Error, EILSEQ);
    EXPECT_EQ(dir.Listing(), "");

    const std::wstring pair = L"Kasse \xD83D\xDCD2";
    EXPECT_EQ(Utf16Of("Kasse \xF0\x9F\x93\x92", TInvalidText::Refuse), pair);
    EXPECT_EQ(Utf8Of(pair, TInvalidText::Refuse), "Kasse \xF0\x9F\x93\x92");
    EXPECT_EQ(Utf16Of("B\xFF", TInvalidText::Refuse), std::nullopt);
    EXPECT_EQ(Utf8Of(L"Bad\xD800", TInvalidText::Refuse), std::nullopt);
    EXPECT_EQ(ShownUtf16("B\xFF"), L"B\xFFFD");
    EXPECT_EQ(ShownUtf8(L"Bad\xD800"), "Bad\xEF\xBF\xBD");
}
#endif

#ifndef _WIN32
// Where the prompt's history goes: XDG_STATE_HOME when it is absolute, as the XDG base
// directories want a relative one ignored; else the home folder's.
TEST(NativeSystem, TellsTheStateDirectoryAsTheXdgBaseDirectoriesDo) {
    const char* savedHome = std::getenv("HOME");
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    const std::optional<std::string> state =
        savedState != nullptr ? std::optional<std::string>(savedState) : std::nullopt;
    ::setenv("HOME", "/home/u", 1);
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"/srv/state", "/srv/state"},
        {"state", "/home/u/.local/state"},
        {std::nullopt, "/home/u/.local/state"},
    };
    for (const auto& [variable, directory] : cases) {
        if (variable) {
            ::setenv("XDG_STATE_HOME", variable->c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
        EXPECT_EQ(NativeSystem().StateDirectory(), directory) << variable.value_or("unset");
    }
    ::setenv("HOME", home.c_str(), 1);
    if (state) {
        ::setenv("XDG_STATE_HOME", state->c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}
#endif
