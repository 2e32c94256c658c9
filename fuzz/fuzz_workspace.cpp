#include "fuzz/fuzz_workspace.h"

#include "jobs/worker_pool.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace {

// Enough processors for the import's own batching to take helpers, as on the machines it runs
// on; the job's answers do not depend on it.
constexpr unsigned Processors = 4;

// GLCOAT.DAT's header is dated; a fixed date keeps every run of an input alike.
std::tm FixedDate() {
    std::tm date{};
    date.tm_year = 126;
    date.tm_mon = 11;
    date.tm_mday = 15;
    date.tm_hour = 9;
    return date;
}

} // namespace

void FuzzFailure(const char* what) {
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

// Never destroyed: the system stays in front until the process ends.
TFuzzWorkspace& TFuzzWorkspace::Get() {
    static TFuzzWorkspace* const workspace = new TFuzzWorkspace;
    return *workspace;
}

TFuzzWorkspace::TFuzzWorkspace() : Override(Memory) {
    Clear();
}

std::string TFuzzWorkspace::File(std::string_view name) const {
    return Dir + "/" + std::string(name);
}

void TFuzzWorkspace::Put(std::string_view name, std::string_view bytes) {
    Memory.PutFile(File(name), bytes);
}

bool TFuzzWorkspace::Read(std::string_view name, std::string& bytes) const {
    std::optional<std::string> found = Memory.FileBytes(File(name));
    if (!found) {
        return false;
    }
    bytes = std::move(*found);
    return true;
}

void TFuzzWorkspace::Clear() {
    Memory.Reset();
    Memory.SetUsableProcessors(Processors);
    Memory.SetLocalDateTime(FixedDate());
    Memory.MakeDirectories(Dir);
}

std::string TFuzzWorkspace::Listing() {
    std::string listing;
    for (const std::string& name : Memory.ListDirectory(Dir).Names) {
        listing += (listing.empty() ? "" : " ") + name;
    }
    return listing;
}

TWorkerPool& FuzzSessionPool(unsigned helpers) {
    TFuzzWorkspace::Get();
    static std::map<unsigned, TWorkerPool*> pools; // never ended: the session ends with them
    TWorkerPool*& pool = pools[helpers];
    if (pool == nullptr) {
        pool = new TWorkerPool(helpers);
    }
    return *pool;
}
