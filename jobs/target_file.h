#pragma once
// A job's target file, written so that it is never seen half-written: the bytes go to a new
// temporary file in the target's directory, and only Commit, once everything is written and
// synced, renames it over the target and syncs the directory. Until then the earlier target
// stays exactly as it was; a target that is never committed leaves no temporary file behind.
//
// Temporary files are named ".<target name>.ferrox-<pid>-<n>.tmp": hidden, and never a name that
// the billing or accounting program reads.

#include "system/system.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TJobProgress;

class TTargetFile {
public:
    TTargetFile() = default;
    TTargetFile(const TTargetFile&) = delete;
    TTargetFile& operator=(const TTargetFile&) = delete;
    ~TTargetFile(); // discards an uncommitted file

    // Refuses a target that is a directory or that the user may not write; makes the temporary
    // file exclusively, never following a link. A target held by another program is waited for
    // (jobs/in_use_wait.h), the meter saying so. 0 or -1.
    int Open(const std::string& targetPath, TJobProgress* waits = nullptr);
    bool IsOpen() const { return File.IsOpen(); }
    // Whether an Open ever made the temporary file, committed or discarded since: a job that
    // got that far had begun to write, and its run is one to keep a record of.
    bool WasOpened() const { return Opened; }
    explicit operator bool() const { return IsOpen(); }
    // The last Open or Commit failed because another program holds the target (EBUSY): it
    // could not be written or put in place, and is as it was.
    bool InUse() const { return Busy; }
    // The last Open failed because the target is read-only to this user.
    bool ReadOnly() const { return ReadOnlyTarget; }

    // Buffered; a failure is remembered and reported by Flush or Commit as well. 0 or -1.
    int Write(std::string_view bytes);
    // Writes over bytes already written, at an offset from the start. 0 or -1.
    int WriteAt(std::int64_t offset, std::string_view bytes);
    // Writes out the buffer. 0 or -1.
    int Flush();
    // Flush, sync, give the earlier target's permission bits, close, rename over the target,
    // sync the directory. 0 or -1 (on -1 before the rename, the temporary file is removed). A
    // rename that another program's hold rules out is tried again for a while, the meter saying
    // so.
    int Commit(TJobProgress* waits = nullptr);
    // Closes and removes the temporary file; the target is left alone.
    void Discard();

private:
    void StartWriteback();

    TFileHandle File;
    std::int64_t Appended = 0; // bytes handed to the system, in order from the start
    std::int64_t Started = 0;  // of which the system was asked to start writing so many
    bool WriteError = false;
    bool Busy = false;
    bool ReadOnlyTarget = false;
    bool Opened = false;
    std::string Target;
    std::string TempPath;
    std::uint32_t KeepMode = 0;
    bool HadTarget = false;
    std::vector<char> Buffer;
};
