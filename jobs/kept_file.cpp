#include "jobs/kept_file.h"

#include "jobs/file_paths.h"
#include "system/system.h"

#include <cerrno>
#include <vector>

namespace {

constexpr std::size_t Block = 1 << 20;

// Errors that say the file system keeps one name per file, where a copy does instead. Windows
// answers a link on FAT or exFAT with "access denied"; a folder we may not write fails the copy
// with the same error, which then stands.
bool WantsCopy(int error) {
    return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EXDEV || error == EMLINK || error == ENOSYS;
}

int CopyInto(TFileHandle from, TFileHandle to) {
    std::vector<char> block(Block);
    for (;;) {
        const TReadResult got = System().Read(from, block.data(), block.size());
        if (got.Error != 0) {
            return got.Error;
        }
        if (got.Bytes == 0) {
            return System().Sync(to);
        }
        if (const int error = System().Write(to, std::string_view(block.data(), got.Bytes))) {
            return error;
        }
    }
}

// The copy is made under a temporary name and gets its own only once its bytes are on disk, so
// that a power cut leaves the name with the whole file or without it, never with a part.
int CopyFile(const std::string& from, const std::string& folder, const std::string& name) {
    const std::string to = folder + PathSeparator + name;
    const std::string temporary = folder + PathSeparator + CopyTemporaryName(name);
    const TOpenResult source = System().Open(from, TOpenMode::Read);
    if (source.Error != 0) {
        return source.Error;
    }
    const TOpenResult target = System().Open(temporary, TOpenMode::CreateNew);
    if (target.Error != 0) {
        System().Close(source.File);
        return target.Error;
    }
    const int copied = CopyInto(source.File, target.File);
    System().Close(source.File);
    const int closed = System().Close(target.File);
    const int error = copied != 0 ? copied : closed != 0 ? closed : System().Replace(temporary, to);
    if (error != 0) {
        System().Remove(temporary);
    }
    return error;
}

} // namespace

std::string CopyTemporaryName(std::string_view name) {
    return "." + std::string(name) + ".copy";
}

int KeepFileIn(const std::string& file, const std::string& folder) {
    const std::string name = NameOf(file);
    const int linked = System().HardLink(file, folder + PathSeparator + name);
    return WantsCopy(linked) ? CopyFile(file, folder, name) : linked;
}
