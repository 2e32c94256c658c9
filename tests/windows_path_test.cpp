// How Windows reads a path, on every system: every form a Windows user types splits into the
// folder the system would use, never inside a share's or a verbatim root, and a long full path
// takes the verbatim form that leads to the same file.

#include "system/windows_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using K = TWindowsRootKind;

struct TForm {
    const char* Path;
    TWindowsRootKind Root;
    const char* Folder;    // what DirectoryOf keeps: up to the name, its separator included
    const char* Directory; // what ParentDirectory gives
    bool Absolute;
};

const TForm Forms[] = {
    {"CHART.IIF", K::None, "", "", false},
    {"books\\CHART.IIF", K::None, "books\\", "books", false},
    {"C:CHART.IIF", K::Drive, "C:", "C:", false},
    {"C:books\\CHART.IIF", K::Drive, "C:books\\", "C:books", false},
    {"\\books\\CHART.IIF", K::Rooted, "\\books\\", "\\books", false},
    {"C:\\CHART.IIF", K::DriveRoot, "C:\\", "C:\\", true},
    {"C:\\Books\\CHART.IIF", K::DriveRoot, "C:\\Books\\", "C:\\Books", true},
    {"C:\\Books\\", K::DriveRoot, "C:\\Books\\", "C:\\Books", true},
    {"C:\\Books\\\\CHART.IIF", K::DriveRoot, "C:\\Books\\\\", "C:\\Books", true},
    {"c:/Books/CHART.IIF", K::DriveRoot, "c:/Books/", "c:/Books", true},
    {"C:\\B\xc3\xbc"
     "cher 2026\\CHART.IIF",
     K::DriveRoot,
     "C:\\B\xc3\xbc"
     "cher 2026\\",
     "C:\\B\xc3\xbc"
     "cher 2026",
     true},
    // Blanks and dots at a name's end are the system's to trim: the split leaves them.
    {"C:\\Books.\\CHART.IIF ", K::DriveRoot, "C:\\Books.\\", "C:\\Books.", true},
    {"\\\\server\\share\\CHART.IIF", K::Share, "\\\\server\\share\\", "\\\\server\\share\\", true},
    {"\\\\server\\share\\2026\\CHART.IIF", K::Share, "\\\\server\\share\\2026\\",
     "\\\\server\\share\\2026", true},
    {"//server/share/CHART.IIF", K::Share, "//server/share/", "//server/share/", true},
    {"\\\\server\\share", K::Share, "\\\\server\\share", "\\\\server\\share", true},
    {"\\\\?\\Z:\\books\\CHART.IIF", K::Verbatim, "\\\\?\\Z:\\books\\", "\\\\?\\Z:\\books", true},
    {"\\\\?\\Z:\\CHART.IIF", K::Verbatim, "\\\\?\\Z:\\", "\\\\?\\Z:\\", true},
    // In a verbatim path a slash is part of a name, which the file system then refuses.
    {"\\\\?\\Z:\\books/CHART.IIF", K::Verbatim, "\\\\?\\Z:\\", "\\\\?\\Z:\\", true},
    {"\\\\?\\UNC\\server\\share\\CHART.IIF", K::Verbatim, "\\\\?\\UNC\\server\\share\\",
     "\\\\?\\UNC\\server\\share\\", true},
    {"\\\\?\\unc\\server\\share\\2026\\CHART.IIF", K::Verbatim, "\\\\?\\unc\\server\\share\\2026\\",
     "\\\\?\\unc\\server\\share\\2026", true},
    {"\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}\\CHART.IIF", K::Verbatim,
     "\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}\\",
     "\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}\\", true},
    {"\\\\.\\C:\\books\\CHART.IIF", K::Device, "\\\\.\\C:\\books\\", "\\\\.\\C:\\books", true},
    {"//?/C:/books/CHART.IIF", K::Device, "//?/C:/books/", "//?/C:/books", true},
};

TEST(WindowsPath, EveryFormSplitsWhereTheSystemSplitsIt) {
    for (const TForm& form : Forms) {
        SCOPED_TRACE(form.Path);
        const std::string path = form.Path;
        EXPECT_EQ(WindowsRootOf(path).Kind, form.Root);
        EXPECT_EQ(path.substr(0, WindowsNameStart(path)), form.Folder);
        EXPECT_EQ(WindowsParentDirectory(path), form.Directory);
        EXPECT_EQ(IsWindowsAbsolute(path), form.Absolute);
    }
}

TEST(WindowsPath, AFullPathTakesTheVerbatimFormOfTheSameFile) {
    const struct {
        const char* Full;
        const char* Verbatim;
    } cases[] = {
        {"C:\\Books\\CHART.IIF", "\\\\?\\C:\\Books\\CHART.IIF"},
        {"\\\\server\\share\\CHART.IIF", "\\\\?\\UNC\\server\\share\\CHART.IIF"},
        {"\\\\?\\C:\\Books\\CHART.IIF", "\\\\?\\C:\\Books\\CHART.IIF"},
        {"\\\\?\\UNC\\server\\share\\CHART.IIF", "\\\\?\\UNC\\server\\share\\CHART.IIF"},
        {"\\\\.\\C:\\Books\\CHART.IIF", "\\\\.\\C:\\Books\\CHART.IIF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowsVerbatimPath(c.Full), c.Verbatim) << c.Full;
    }
}

} // namespace
