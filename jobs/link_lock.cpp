#include "jobs/link_lock.h"

#include "jobs/in_use_wait.h"

#include <cerrno>

namespace {

// A lock file removed by its holder may still be open in a run that lost the race for it; a
// lock on such a file guards nothing, so it only counts while the name still leads to it.
bool IsStillNamed(TFileHandle file, const std::string& path) {
    const TFileStatus opened = System().Status(file);
    if (opened.Error != 0) {
        return false;
    }
    const TFileStatus named = System().PathStatus(path, TLinks::Stay);
    return named.Error == 0 && opened.Identity == named.Identity;
}

constexpr int MaxTries = 100;

} // namespace

TLinkLock::~TLinkLock() {
    Release();
}

TLockResult TLinkLock::Acquire(const std::string& directory, TJobProgress* waits) {
    Release();
    const std::string path = directory + FileName;
    for (int attempt = 0; attempt < MaxTries; ++attempt) {
        TOpenResult opened;
        WhileInUse(path, waits, [&] {
            opened = System().Open(path, TOpenMode::Lock);
            return opened.Error;
        });
        if (opened.Error != 0) {
            return opened.Error == EBUSY ? TLockResult::InUse : TLockResult::Unavailable;
        }
        const int locked = System().TryLock(opened.File);
        if (locked != 0) {
            System().Close(opened.File);
            return locked == EWOULDBLOCK ? TLockResult::Busy : TLockResult::Unavailable;
        }
        if (IsStillNamed(opened.File, path)) {
            File = opened.File;
            Path = path;
            return TLockResult::Held;
        }
        System().Close(opened.File);
    }
    return TLockResult::Unavailable;
}

// The name goes while the lock is still held, so no other run can lock the file and then lose it.
// Where an open file cannot be removed at once, the file stays for the next run to take over.
void TLinkLock::Release() {
    if (!File.IsOpen()) {
        return;
    }
    if (System().RemovesOpenFiles()) {
        System().Remove(Path);
    }
    System().Unlock(File);
    System().Close(File);
    File = TFileHandle();
    Path.clear();
}
