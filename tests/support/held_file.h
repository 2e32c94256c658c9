#pragma once
// A file held the way another program may hold it, so that the link meets the hold until it is
// released: on Windows an open with a sharing mode (opening, replacing or deleting the file then
// meets a sharing violation), on POSIX a lock on the whole file.

#include <memory>
#include <string>

enum class THold {
    // Windows: read, sharing reading only, as a viewer or the billing program reading does.
    ReadSharingRead,
    // Windows: read and written, sharing nothing, as the billing program writing or a backup
    // does.
    ReadWriteSharingNothing,
    // Windows: read, sharing reading, writing and deletion, as a virus scanner or an indexer
    // does.
    ReadSharingAll,
    // POSIX: a write lock of the holding process (F_SETLK), as Wine and Samba take one for a
    // Windows program's byte-range lock. Any close of the file in that process drops it.
    ProcessLock,
    // POSIX: a write lock of the holder's own open of the file (F_OFD_SETLK), which nothing else
    // in the process drops: for a hold in the process that runs the link itself.
    OpenFileLock
};

// Held while the result lives; an empty result when the file could not be held.
std::shared_ptr<void> Hold(const std::string& path, THold how);

// Windows: read, sharing nothing.
std::shared_ptr<void> HoldWithoutSharing(const std::string& path);
