// The link on a chart path in every form a user types: on Windows a drive path, forward slashes,
// a verbatim "\\?\" path, a share and a verbatim share, blanks and dots at a name's end as the
// system trims them; on every system a path longer than Windows' MAX_PATH. Each links completely,
// and the messages name the path as it was typed. The seam's own long names are checked as well:
// Wine takes a long path without the verbatim form, so only there does the form itself show.

#include "jobs/file_paths.h"
#include "jobs/link_history.h"
#include "system/system.h"
#include "tests/support/link_invariants.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"
#include "tests/support/utf8_path.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "system/win32_names.h"
#include "system/win32_utf16.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string Ferrox = FERROX_CONSOLE_BINARY;

#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

// Through the seam, which takes a name of any length on every system; the test's own calls
// would not on Windows.
void Put(const std::string& path, const std::string& bytes) {
    const TOpenResult made = NativeSystem().Open(path, TOpenMode::CreateNew);
    ASSERT_EQ(made.Error, 0) << path;
    EXPECT_EQ(NativeSystem().Write(made.File, bytes), 0);
    EXPECT_EQ(NativeSystem().Close(made.File), 0);
}

std::optional<std::string> Get(const std::string& path) {
    const TOpenResult opened = NativeSystem().Open(path, TOpenMode::Read);
    if (opened.Error != 0) {
        return std::nullopt;
    }
    std::string bytes(1 << 16, '\0');
    const TReadResult got = NativeSystem().Read(opened.File, bytes.data(), bytes.size());
    NativeSystem().Close(opened.File);
    bytes.resize(got.Bytes);
    return bytes;
}

std::string Transfer() {
    return TransferFile(CountField(2), BalancedTransaction());
}

// A chart and a waiting transfer in a folder, named as the user would type the folder: with its
// separator at the end.
void LayLink(const std::string& folder) {
    Put(folder + "CHART.IIF", ChartFile({{"4000", "Sales"}}));
    Put(folder + "GLXFER.DAT", Transfer());
}

std::string Notice(const std::string& typedFolder) {
    return "Use IMPORT to retrieve the data in " + typedFolder + "GLXFER.IIF.";
}

// What a completed link leaves, looked at through the folder as it was typed: GLXFER.IIF and
// GLCOAT.DAT, GLXFER.DAT marked, one link folder that keeps both, no temporary file.
void ExpectLinked(const std::string& folder) {
    EXPECT_EQ(Get(folder + "GLXFER.DAT"), ConsumedTransfer(Transfer()));
    const std::optional<std::string> import = Get(folder + "GLXFER.IIF");
    ASSERT_TRUE(import);
    EXPECT_NE(import->find("TRNS\t0\tINVOICE"), std::string::npos);
    EXPECT_TRUE(Get(folder + "GLCOAT.DAT"));
    const std::string history = folder + HistoryFolderName;
    std::vector<std::string> kept;
    for (const std::string& name : NativeSystem().ListDirectory(history).Names) {
        if (IsLinkFolderName(name)) {
            kept = NativeSystem().ListDirectory(history + Separator + name).Names;
        }
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"GLCOAT.DAT", "GLXFER.IIF"}));
    for (const std::string& name : NativeSystem().ListDirectory(folder).Names) {
        EXPECT_FALSE(IsTemporaryNameOf(name, "GLCOAT.DAT") || IsTemporaryNameOf(name, "GLXFER.IIF"))
            << name;
    }
}

TProgramResult Link(const std::string& chart) {
    return RunProgram({{Ferrox, chart}, {}, {}, {}});
}

// A folder of the given path length in the test's directory, made of names of at most 60
// characters, and its separator at the end.
std::string FolderOfLength(const TTempDir& dir, std::size_t length) {
    const std::size_t target = length - 1; // without the separator at the end
    std::string folder = dir.Path();
    while (folder.size() < target) {
        std::size_t name = target - folder.size() - 1;
        if (name > 60) {
            name = name - 60 < 2 ? 50 : 60; // never a rest too short for a name
        }
        folder += Separator + std::string(name, 'b');
        EXPECT_EQ(NativeSystem().MakeDirectory(folder), 0) << folder.size();
    }
    return folder + Separator;
}

} // namespace

// On either side of MAX_PATH and well past it: the chart opens, and so do the temporary files 21
// characters longer, the history folders and the lock.
TEST(PathForms, AChartPathOfAnyLengthLinksCompletely) {
    for (const std::size_t length : {240u, 259u, 300u}) {
        SCOPED_TRACE(length);
        const TTempDir dir;
        const std::string folder = FolderOfLength(dir, length - std::string("CHART.IIF").size());
        const std::string chart = folder + "CHART.IIF";
        ASSERT_EQ(chart.size(), length);
        LayLink(folder);
        const TProgramResult result = Link(chart);
        EXPECT_EQ(result.ExitStatus, 0) << result.Err;
        EXPECT_NE(result.Out.find(Notice(folder)), std::string::npos) << result.Out;
        ExpectLinked(folder);
    }
}

#ifdef _WIN32

namespace {

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string Slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A folder that a share of this machine leads to: under Wine one in the prefix's
// dosdevices\unc\localhost, which Wine serves as \\localhost\NAME; on Windows the drive's
// administrative share. Removed with what it holds.
class TShareFolder {
public:
    TShareFolder() {
        wchar_t config[1024];
        const DWORD length = GetEnvironmentVariableW(L"WINECONFIGDIR", config, 1024);
        if (length > 0 && length < 1024) {
            // "\??\Z:\...\wineprefix", the prefix as an NT path.
            std::string prefix = ShownUtf8(std::wstring_view(config, length));
            prefix = prefix.starts_with("\\??\\") ? prefix.substr(4) : prefix;
            const std::string name = "ferrox-" + std::to_string(GetCurrentProcessId());
            Local = prefix + "\\dosdevices\\unc\\localhost\\" + name;
            std::error_code failed;
            std::filesystem::create_directories(PathOfUtf8(Local), failed);
            Share = "\\\\localhost\\" + name;
        } else {
            const std::string local = Backslashed(Dir.Path());
            Share = "\\\\localhost\\" + local.substr(0, 1) + "$" + local.substr(2);
        }
        if (NativeSystem().PathStatus(Share + "\\", TLinks::Follow).Type != TFileType::Directory) {
            Share.clear();
        }
    }
    ~TShareFolder() {
        if (!Local.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(PathOfUtf8(Local), ignored);
        }
    }
    TShareFolder(const TShareFolder&) = delete;
    TShareFolder& operator=(const TShareFolder&) = delete;

    // "\\localhost\NAME", or empty where this machine serves no share.
    std::string Share;

private:
    TTempDir Dir;
    std::string Local;
};

// How a form writes a folder, given as the system writes it: "C:\...\books" or
// "\\localhost\share\books", without a separator at the end.
struct TForm {
    const char* What;
    bool OnShare;
    std::string (*Typed)(const std::string& folder);
};

const TForm Forms[] = {
    {"a drive path", false, [](const std::string& f) { return f + "\\"; }},
    {"forward slashes", false, [](const std::string& f) { return Slashed(f) + "/"; }},
    {"a verbatim path", false, [](const std::string& f) { return "\\\\?\\" + f + "\\"; }},
    {"a folder name with a dot at its end, which the system drops", false,
     [](const std::string& f) { return f + ".\\"; }},
    {"a share", true, [](const std::string& f) { return f + "\\"; }},
    {"a share with forward slashes", true, [](const std::string& f) { return Slashed(f) + "/"; }},
    {"a verbatim share", true,
     [](const std::string& f) { return "\\\\?\\UNC\\" + f.substr(2) + "\\"; }},
};

} // namespace

TEST(PathForms, EveryFormOfAWindowsPathLinksAndIsNamedAsTyped) {
    const TShareFolder share;
    for (const TForm& form : Forms) {
        SCOPED_TRACE(form.What);
        if (form.OnShare && share.Share.empty()) {
            std::cout << "no share of this machine to link on: " << form.What << " left out\n";
            continue;
        }
        const TTempDir dir;
        const std::string base = form.OnShare ? share.Share : Backslashed(dir.Path());
        const std::string books = base + "\\books-" + std::to_string(&form - Forms);
        ASSERT_EQ(NativeSystem().MakeDirectory(books), 0) << books;
        const std::string typed = form.Typed(books);
        LayLink(typed);

        const TProgramResult missing = Link(typed + "missing\\CHART.IIF");
        EXPECT_EQ(missing.ExitStatus, 2);
        EXPECT_EQ(missing.Err.substr(0, missing.Err.find('\n')),
                  "ferrox-console: no such directory: " + typed + "missing");

        const TProgramResult result = Link(typed + "CHART.IIF");
        EXPECT_EQ(result.ExitStatus, 0) << result.Err;
        EXPECT_NE(result.Out.find(Notice(typed)), std::string::npos) << result.Out;
        ExpectLinked(books + "\\");
        const std::string log =
            Get(books + "\\" + HistoryFolderName + "\\" + HistoryLogName).value_or("");
        EXPECT_NE(log.find("\t" + typed + "CHART.IIF\t"), std::string::npos) << log;
    }
}

// A blank or a dot at the end of the chart's name is trimmed by the system, as for any program.
TEST(PathForms, BlanksAndDotsAtTheChartNamesEndAreTheSystemsToTrim) {
    for (const char* end : {" ", ".", ". ."}) {
        const TTempDir dir;
        const std::string folder = Backslashed(dir.Path()) + "\\";
        LayLink(folder);
        const TProgramResult result = Link(folder + "CHART.IIF" + end);
        EXPECT_EQ(result.ExitStatus, 0) << result.Err;
        EXPECT_NE(result.Out.find(Notice(folder)), std::string::npos) << result.Out;
        ExpectLinked(folder);
    }
}

// From WindowsVerbatimFrom characters on, the name goes verbatim, resolved first as the system
// resolves a name (GetFullPathNameW), so that it leads where the short form would.
TEST(PathForms, TheSeamGivesALongNameInItsVerbatimForm) {
    const std::string longName(260, 'n');
    wchar_t here[1024];
    const DWORD length = GetCurrentDirectoryW(1024, here);
    const std::string cwd = ShownUtf8(std::wstring_view(here, length));
    const std::string cwdSeparated = cwd.ends_with('\\') ? cwd : cwd + "\\";
    const struct {
        std::string Path;
        std::string Name;
    } cases[] = {
        {"C:\\Books\\CHART.IIF", "C:\\Books\\CHART.IIF"},
        {"C:/Books/./CHART.IIF", "C:/Books/./CHART.IIF"},
        {"C:\\Books\\" + longName, "\\\\?\\C:\\Books\\" + longName},
        {"C:/Books/old/../2026./" + longName + " ", "\\\\?\\C:\\Books\\2026\\" + longName},
        {"\\\\server\\share\\" + longName, "\\\\?\\UNC\\server\\share\\" + longName},
        {"//server/share/" + longName, "\\\\?\\UNC\\server\\share\\" + longName},
        {longName, "\\\\?\\" + cwdSeparated + longName},
        {"\\\\?\\C:\\Books.\\" + longName + " ", "\\\\?\\C:\\Books.\\" + longName + " "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemNameOf(c.Path), ShownUtf16(c.Name)) << c.Path;
    }
    EXPECT_EQ(SystemNameOf("C:\\\xff" + longName), std::nullopt) << "no text, no name";
}

// Both programs declare that they take long paths, where the system would lift its limit for them.
TEST(PathForms, BothProgramsAreLongPathAware) {
    for (const std::string program : {FERROX_CONSOLE_BINARY, FERROX_WIN32_DESKTOP_BINARY}) {
        SCOPED_TRACE(program);
        HMODULE image = LoadLibraryExW(ShownUtf16(program).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(image, nullptr);
        HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(found, nullptr) << "a manifest";
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
        const std::string manifest(bytes, SizeofResource(image, found));
        EXPECT_NE(manifest.find("WindowsSettings\">true</longPathAware>"), std::string::npos)
            << manifest;
        FreeLibrary(image);
    }
}

#endif
