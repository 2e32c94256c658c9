#pragma once
// The folder that the harnesses drive a job in: a file system in memory (TMemorySystem), put in
// front of the build's own for the whole process and emptied for every input, so that an input
// costs no system call and leaves nothing on the disk.

#include "system/memory_system.h"

#include <string>
#include <string_view>

class TWorkerPool;

class TFuzzWorkspace {
public:
    // The process-wide workspace, made on first use; from then on every call of the jobs goes
    // to its memory.
    static TFuzzWorkspace& Get();

    // The full path of a file in the workspace.
    std::string File(std::string_view name) const;
    // Writes the bytes as the whole file.
    void Put(std::string_view name, std::string_view bytes);
    // The file's bytes; nothing when it does not exist.
    bool Read(std::string_view name, std::string& bytes) const;
    // Back to an empty workspace with the same answers from the system, so each input starts
    // from the same state.
    void Clear();
    // The names of the files now in the workspace, sorted.
    std::string Listing();

private:
    TFuzzWorkspace();
    TMemorySystem Memory;
    TSystemOverride Override;
    std::string Dir = "/fuzz";
};

// Helper threads that stay for the whole session, one pool for each number of helpers: starting
// them for every input would take more time than most imports. They start under the workspace's
// system, which is put in front first.
TWorkerPool& FuzzSessionPool(unsigned helpers);

// Stops the process so that the fuzzer, or the replay, reports the input that broke a promise.
[[noreturn]] void FuzzFailure(const char* what);
