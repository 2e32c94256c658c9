#pragma once
// A scratch directory for the harnesses that drive a job on real files: made once per process,
// reused for every input, removed when the process ends.

#include <string>
#include <string_view>

class TFuzzWorkspace {
public:
    // The process-wide workspace, made on first use; aborts when no directory can be made.
    static TFuzzWorkspace& Get();

    const std::string& Path() const { return Dir; }
    // The full path of a file in the workspace.
    std::string File(std::string_view name) const;
    // Writes the bytes as the whole file; aborts on failure, since the input would not be tested.
    void Put(std::string_view name, std::string_view bytes) const;
    // The file's bytes; nothing when it does not exist.
    bool Read(std::string_view name, std::string& bytes) const;
    // Removes every file of the workspace, so each input starts from the same state.
    void Clear() const;
    // The names of the files now in the workspace, sorted.
    std::string Listing() const;

private:
    TFuzzWorkspace();
    std::string Dir;
};

// Stops the process so that the fuzzer, or the replay, reports the input that broke a promise.
[[noreturn]] void FuzzFailure(const char* what);
