#pragma once
// A fresh directory for one test, removed with everything in it when the test ends, and small
// helpers to put fixture files into it and read them back byte for byte.

#include <cstdio>
#include <string>
#include <string_view>

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The directory's full path, without a trailing separator.
    const std::string& Path() const { return Dir; }
    // The full path of a file in the directory.
    std::string File(std::string_view name) const;
    // Writes the bytes as the whole file; returns its full path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    // The file's bytes; empty when it cannot be read.
    std::string Read(std::string_view name) const;
    bool Exists(std::string_view name) const;
    // The names of the files in the directory, sorted.
    std::string Listing() const;

private:
    std::string Dir;
};

// A directory's Listing() after a link run that took its lock, given what else it holds: on
// Windows the hidden lock file stays for the next run.
std::string ListingAfterRun(const std::string& listing);

// A stream in a temporary file of its own, removed when it is closed. std::tmpfile of Windows
// names its files with a counter of the process in the drive's root, where parallel test
// processes take each other's names.
std::FILE* TemporaryStream();

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, std::string_view bytes);
