/*
 * Makes a randomly named directory under the system's temporary directory and keeps its path in a
 * TTempDir, whose destructor deletes the whole tree. Write and Read join a name to that path
 * through File and hand the result to WriteWholeFile and ReadWholeFile, which take any path. The
 * stored text becomes a std::filesystem path through PathOfUtf8 just before it is used.
 */
#include "tests/support/temp_dir.h"

#include "tests/support/utf8_path.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
std::string RandomName(const char* prefix) {
    // Static, so that one seed serves the whole process and later calls go on in the same
    // sequence.
    static std::mt19937_64 random{std::random_device{}()};
    return prefix + std::to_string(random());
}

// Windows has no mkdtemp: a random name, made only when nobody has it yet.
std::string MakeTemporaryDirectory() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path dir = fs::temp_directory_path() / RandomName("ferrox-test-");
        std::error_code failed;
        // create_directory returns false, without an error, for a directory that is already there,
        // so a taken name leads to the next attempt just as a failure does.
        if (fs::create_directory(dir, failed)) {
            return Utf8OfPath(dir);
        }
    }
    throw std::runtime_error("cannot make a test directory");
}
#else
std::string MakeTemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "ferrox-test-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so pattern must be writable and holds the
    // finished path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a test directory");
    }
    return pattern;
}
#endif

} // namespace

TTempDir::TTempDir() : Dir(MakeTemporaryDirectory()) {}

TTempDir::~TTempDir() {
    // Errors land here because an exception that left the destructor would end the test program.
    std::error_code ignored;
    // Tests may take write permission away; give it back so that everything can go.
    for (auto it = fs::recursive_directory_iterator(PathOfUtf8(Dir), ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Done before the increment descends into the entry: a directory can be listed only once
        // its owner bits are back.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(PathOfUtf8(Dir), ignored);
}

std::string TTempDir::File(std::string_view name) const {
    return Dir + "/" + std::string(name);
}

std::string TTempDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    WriteWholeFile(path, bytes);
    return path;
}

std::string TTempDir::Read(std::string_view name) const {
    return ReadWholeFile(File(name));
}

bool TTempDir::Exists(std::string_view name) const {
    std::error_code ignored;
    // symlink_status does not follow a link, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(PathOfUtf8(File(name)), ignored));
}

std::string TTempDir::Listing() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(PathOfUtf8(Dir), ignored)) {
        names.push_back(Utf8OfPath(entry.path().filename()));
    }
    // A directory iterator promises no order; sorted, the files "b" and "a" give "a b" on every
    // system.
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names) {
        listing += listing.empty() ? name : " " + name;
    }
    return listing;
}

std::string ListingAfterRun(const std::string& listing) {
#ifdef _WIN32
    // The lock comes first because '.' sorts before digits and letters: "a.txt" becomes
    // ".ferrox.lock a.txt".
    return listing.empty() ? ".ferrox.lock" : ".ferrox.lock " + listing;
#else
    return listing;
#endif
}

#ifdef _WIN32
// "D": removed when closed.
std::FILE* TemporaryStream() {
    const fs::path path = fs::temp_directory_path() / RandomName("ferrox-stream-");
    return _wfopen(path.c_str(), L"w+bD");
}
#else
std::FILE* TemporaryStream() {
    return std::tmpfile();
}
#endif

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(PathOfUtf8(path), std::ios::binary);
    std::ostringstream bytes;
    // A file that is empty or did not open adds no characters, so both give an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    // Binary, because text mode on Windows would write each LF as CR LF.
    std::ofstream out(PathOfUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
