#pragma once
// One link run at a time in a directory: an advisory lock on a lock file of ours there, one that
// Linux and Windows runs on one folder both see (TSystem::TryLock). The kernel drops the lock
// when the holding process ends, however it ends, so a killed run never
// blocks the next one. A run that ends normally removes the lock file again, where the system
// lets an open file be removed; elsewhere (Windows) the hidden lock file stays for the next run.

#include "system/system.h"

#include <string>

class TJobProgress;

enum class TLockResult {
    Held,       // this run has the directory
    Busy,       // another run holds it
    InUse,      // another program (a backup, say) holds the lock file open, sharing too little
    Unavailable // no lock file can be made there (a directory that cannot be written)
};

class TLinkLock {
public:
    // Hidden, and never a name that the billing or accounting program reads.
    static constexpr const char* FileName = ".ferrox.lock";

    TLinkLock() = default;
    TLinkLock(const TLinkLock&) = delete;
    TLinkLock& operator=(const TLinkLock&) = delete;
    ~TLinkLock(); // releases a held lock

    // Never waits for another run; waits a while for another program that holds the lock file
    // (jobs/in_use_wait.h), the meter saying so. directory ends with a separator, or is empty
    // for the working directory.
    TLockResult Acquire(const std::string& directory, TJobProgress* waits = nullptr);
    // Removes the lock file while still holding it (where the system allows that), then lets go.
    void Release();

private:
    TFileHandle File;
    std::string Path;
};
