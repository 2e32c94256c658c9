#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

TTempDir::TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "ferrox-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a test directory");
    }
    Dir = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    // Tests may take write permission away; give it back so that everything can go.
    for (auto it = fs::recursive_directory_iterator(Dir, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(Dir, ignored);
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
    return fs::exists(fs::symlink_status(File(name), ignored));
}

std::string TTempDir::Listing() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(Dir, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names) {
        listing += listing.empty() ? name : " " + name;
    }
    return listing;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
