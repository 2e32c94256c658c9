#include "fuzz/fuzz_workspace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

void RemoveWorkspace() {
    std::error_code ignored;
    fs::remove_all(TFuzzWorkspace::Get().Path(), ignored);
}

} // namespace

void FuzzFailure(const char* what) {
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

// Never destroyed, so that the removal at exit still finds its path.
TFuzzWorkspace& TFuzzWorkspace::Get() {
    static TFuzzWorkspace* const workspace = new TFuzzWorkspace;
    return *workspace;
}

namespace {

#ifdef _WIN32
// Windows has no mkdtemp: a random name, made only when nobody has it yet.
std::string MakeWorkspace() {
    std::mt19937_64 random{std::random_device{}()};
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path dir = base / ("ferrox-fuzz-" + std::to_string(random()));
        if (fs::create_directory(dir, error)) {
            return dir.string();
        }
    }
    FuzzFailure("cannot make the workspace directory");
}
#else
// A memory file system when there is one: every input syncs its files.
std::string MakeWorkspace() {
    std::error_code error;
    const fs::path base =
        fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path(error);
    std::string pattern = (base / "ferrox-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        FuzzFailure("cannot make the workspace directory");
    }
    return pattern;
}
#endif

} // namespace

TFuzzWorkspace::TFuzzWorkspace() : Dir(MakeWorkspace()) {
    std::atexit(RemoveWorkspace);
}

std::string TFuzzWorkspace::File(std::string_view name) const {
    return Dir + "/" + std::string(name);
}

void TFuzzWorkspace::Put(std::string_view name, std::string_view bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        FuzzFailure("cannot write an input file");
    }
}

bool TFuzzWorkspace::Read(std::string_view name, std::string& bytes) const {
    std::ifstream in(File(name), std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void TFuzzWorkspace::Clear() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(Dir, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
}

std::string TFuzzWorkspace::Listing() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(Dir, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) {
        listing += (listing.empty() ? "" : " ") + name;
    }
    return listing;
}
