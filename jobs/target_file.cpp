#include "jobs/target_file.h"

#include "jobs/file_paths.h"
#include "jobs/in_use_wait.h"

#include <atomic>
#include <cerrno>
#include <string>

namespace {

constexpr std::size_t BufferSize = 1 << 20;
constexpr std::size_t SmallBuffer = 64 << 10;
constexpr int MaxNameTries = 100;
constexpr std::int64_t WritebackStep = 8 << 20;

std::atomic<unsigned> TemporaryCounter{0};

std::string TemporaryName(const std::string& target) {
    return DirectoryOf(target) + "." + NameOf(target) + ".ferrox-" +
           std::to_string(System().ProcessId()) + "-" + std::to_string(TemporaryCounter++) + ".tmp";
}

} // namespace

TTargetFile::~TTargetFile() {
    Discard();
}

int TTargetFile::Open(const std::string& targetPath, TJobProgress* waits) {
    Discard();
    Target = targetPath;
    HadTarget = false;
    Busy = false;
    ReadOnlyTarget = false;
    const TFileStatus existing = System().PathStatus(targetPath, TLinks::Follow);
    if (existing.Error == 0) {
        if (existing.Type == TFileType::Directory) {
            return -1;
        }
        const int writable =
            WhileInUse(targetPath, waits, [&] { return System().CheckWritable(targetPath); });
        if (writable != 0) {
            Busy = writable == EBUSY;
            ReadOnlyTarget = MeansReadOnly(writable);
            return -1;
        }
        HadTarget = true;
        KeepMode = existing.Mode;
    }
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        std::string name = TemporaryName(targetPath);
        const TOpenResult created = System().Open(name, TOpenMode::CreateNew);
        if (created.Error == 0) {
            File = created.File;
            Opened = true;
            TempPath = std::move(name);
            WriteError = false;
            Appended = Started = 0;
            // The buffer grows with what is written, up to BufferSize, so that a small
            // target never takes the whole megabyte.
            Buffer.clear();
            return 0;
        }
        // Only a name taken by another file is worth another try.
        if (created.Error != EEXIST) {
            return -1;
        }
    }
    return -1;
}

int TTargetFile::Write(std::string_view bytes) {
    if (!File.IsOpen() || WriteError) {
        return -1;
    }
    // A piece as large as the buffer's first stretch is written as it stands, behind what the
    // buffer holds: a converted chunk or a block of chart lines is not copied once more.
    if ((Buffer.size() + bytes.size() > BufferSize || bytes.size() >= SmallBuffer) &&
        Flush() != 0) {
        return -1;
    }
    if (bytes.size() >= SmallBuffer) {
        if (System().Write(File, bytes) != 0) {
            WriteError = true;
            return -1;
        }
        Appended += static_cast<std::int64_t>(bytes.size());
        StartWriteback();
        return 0;
    }
    if (Buffer.size() + bytes.size() > Buffer.capacity() && Buffer.capacity() >= SmallBuffer) {
        // A target past its first small stretch is a large one: it takes the whole buffer at
        // once rather than doubling past it.
        Buffer.reserve(BufferSize);
    }
    Buffer.insert(Buffer.end(), bytes.begin(), bytes.end());
    return 0;
}

int TTargetFile::WriteAt(std::int64_t offset, std::string_view bytes) {
    if (Flush() != 0) {
        return -1;
    }
    if (System().WriteAt(File, offset, bytes) != 0) {
        WriteError = true;
        return -1;
    }
    return 0;
}

int TTargetFile::Flush() {
    if (!File.IsOpen() || WriteError) {
        return -1;
    }
    if (!Buffer.empty() &&
        System().Write(File, std::string_view(Buffer.data(), Buffer.size())) != 0) {
        WriteError = true;
        return -1;
    }
    Appended += static_cast<std::int64_t>(Buffer.size());
    Buffer.clear();
    StartWriteback();
    return 0;
}

// What is complete starts on its way to the disk while the job goes on producing the rest, so
// that the sync at the end finds little left to wait for (it measured a sixth of a large
// import's time). Only a hint: whether the bytes are durable is settled by that sync alone.
void TTargetFile::StartWriteback() {
    if (Appended - Started < WritebackStep) {
        return;
    }
    System().StartWriteback(File, Started, Appended - Started);
    Started = Appended;
}

int TTargetFile::Commit(TJobProgress* waits) {
    if (Flush() != 0) {
        Discard();
        return -1;
    }
    if ((HadTarget && System().SetMode(File, KeepMode) != 0) || System().Sync(File) != 0) {
        Discard();
        return -1;
    }
    const TFileHandle file = File;
    File = TFileHandle();
    const int closed = System().Close(file);
    const int replaced =
        closed == 0
            ? WhileInUse(Target, waits, [this] { return System().Replace(TempPath, Target); })
            : closed;
    if (replaced != 0) {
        Busy = replaced == EBUSY;
        System().Remove(TempPath);
        TempPath.clear();
        return -1;
    }
    TempPath.clear();
    // The rename is only durable once the directory that holds it is.
    return System().SyncDirectory(DirectoryOf(Target)) == 0 ? 0 : -1;
}

void TTargetFile::Discard() {
    if (File.IsOpen()) {
        System().Close(File);
        File = TFileHandle();
    }
    if (!TempPath.empty()) {
        System().Remove(TempPath);
        TempPath.clear();
    }
    Buffer.clear();
    WriteError = false;
}
