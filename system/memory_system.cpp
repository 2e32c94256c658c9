/*
 * Keeps a whole file system in memory and answers system calls from it, with real errno values.
 * Files and folders are nodes in Disk.Nodes, known by their index; folders map names to indices,
 * and index 0 means no file. A typical path call resolves its path, fills a call record, lets
 * Fault inject an error, makes its own checks, changes the nodes and hands the record to Note.
 * Calls on open files go through slots in Handles, and locks are kept by node in LockHolders. The
 * helpers that set up a disk skip faults, permissions and the log.
 */
#include "system/memory_system.h"

#include <algorithm>
#include <cerrno>

namespace {

#ifdef _WIN32
constexpr std::string_view Separators = "\\/";
#else
constexpr std::string_view Separators = "/";
#endif

bool IsSeparator(char c) {
    return Separators.find(c) != std::string_view::npos;
}

// The path without a drive ("C:"): the memory system has one volume.
std::string_view WithoutDrive(std::string_view path) {
#ifdef _WIN32
    // "C:\x" becomes "\x" and starts at the root, while "C:x" becomes "x" and starts at the
    // working directory.
    if (path.size() >= 2 && path[1] == ':') {
        return path.substr(2);
    }
#endif
    return path;
}

// Empty parts are dropped, so "a//b/" gives "a" and "b", and "/" gives none. The parts are views
// into the caller's text, which must outlive them.
std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) {
            ++end;
        }
        if (end > at) {
            parts.push_back(path.substr(at, end - at));
        }
        at = end + 1;
    }
    return parts;
}

// The one permission bit that is checked here. Group and other bits are stored and reported but
// decide nothing.
constexpr std::uint32_t OwnerWrite = 0200;
constexpr std::uint64_t Volume = 1;

// The error of a path that must lead to something.
int MissingError(const TMemorySystem::TResolved& where) {
    // An error from the walk goes first. A missing last name is no error to Resolve, so it becomes
    // ENOENT only here.
    return where.Error != 0 ? where.Error : where.File == 0 ? ENOENT : 0;
}

// The error of a path that is to be a new name: a name that is taken is EEXIST, also where
// the lookup stopped at a file on the way.
int NewNameError(const TMemorySystem::TResolved& where) {
    // For a regular file f, the path "f/" resolves with File set and ENOTDIR, so it counts as
    // taken. With "f/x" the walk ends before File is set, and ENOTDIR stands. Paths such as "/" or
    // ".." have no Directory and count as taken too.
    if (where.Error != 0) {
        return where.Error == ENOTDIR && where.File != 0 ? EEXIST : where.Error;
    }
    return where.File != 0 || where.Directory == 0 ? EEXIST : 0;
}

} // namespace

TMemorySystem::TMemorySystem() {
    Reset();
}

TMemorySystem::TMemorySystem(TMemoryImage image) {
    // Restore replaces the disk, handles, locks, log and working directory but not the clock,
    // process id or other settings, so these need their defaults first.
    SetDefaults();
    Restore(std::move(image));
}

// Fixed values make runs repeatable. LocalTime is set on its own, not derived from Clock, and
// tm_mon counts from 0, so 11 is December. Recording, Fault and SkipSync are not touched, so they
// outlast a Reset.
void TMemorySystem::SetDefaults() {
    Clock = TInstant{1798000000, 0};
    LocalTime = std::tm{};
    LocalTime.tm_year = 2026 - 1900;
    LocalTime.tm_mon = 11;
    LocalTime.tm_mday = 22;
    LocalTime.tm_hour = 10;
    Pid = 4242;
    Processors = 1;
    Terminal = false;
    Width = 0;
    Home.reset();
    State.reset();
    HardLinks = true;
    RemovesOpen = true;
    Caught.store(0);
}

void TMemorySystem::Reset() {
    SetDefaults();
    TMemoryImage empty;
    // Slot 0 stays a blank node, because index 0 stands for "no file" in lookups. The root needs
    // the other slot.
    empty.Nodes.resize(2);
    TMemoryNode& root = empty.Nodes[TMemoryImage::RootNode];
    root.Live = true;
    root.Type = TFileType::Directory;
    root.Mode = NewDirectoryMode;
    // The root is its own parent, so ".." at the top stays at the top.
    root.Parent = TMemoryImage::RootNode;
    // No entry names the root, yet it counts one link. Without it, closing a handle opened on "/"
    // would make Release blank the root.
    root.Links = 1;
    Restore(std::move(empty));
}

// Handles, lock holders and the working directory hold node indices of the old disk, so they must
// go together with it.
void TMemorySystem::Restore(TMemoryImage image) {
    Disk = std::move(image);
    Handles.clear();
    LockHolders.clear();
    Calls.clear();
    WorkingDirectory = TMemoryImage::RootNode;
}

// Walks to the folder that holds the last name, then looks that name up. For "/a/b" Directory is
// the node of "/a", Name is "b" and File is b's node, or 0 if there is none, which is not an error
// here. For "/a/.." every part is walked, File is the root and Directory stays 0, which tells
// callers there is no name to create or remove.
TMemorySystem::TResolved TMemorySystem::Resolve(const std::string& path) const {
    TResolved where;
    const std::string_view text = WithoutDrive(path);
    where.Trailing = !text.empty() && IsSeparator(text.back());
    std::uint64_t at =
        !text.empty() && IsSeparator(text.front()) ? TMemoryImage::RootNode : WorkingDirectory;
    std::vector<std::string_view> parts = Components(text);
    // A last "." or ".." names a directory without a name to create or remove.
    const bool named = !parts.empty() && parts.back() != "." && parts.back() != "..";
    const std::size_t walk = named ? parts.size() - 1 : parts.size();
    for (std::size_t i = 0; i < walk; ++i) {
        // The node is checked before each step, so "f/.." fails with ENOTDIR when f is a regular
        // file instead of climbing out of it.
        const TMemoryNode& directory = Disk.Nodes[at];
        if (directory.Type != TFileType::Directory) {
            where.Error = ENOTDIR;
            return where;
        }
        if (parts[i] == ".") {
            continue;
        }
        if (parts[i] == "..") {
            at = directory.Parent;
            continue;
        }
        const auto entry = directory.Entries.find(std::string(parts[i]));
        if (entry == directory.Entries.end()) {
            where.Error = ENOENT;
            return where;
        }
        at = entry->second;
    }
    // The loop tests a node only when another step follows, so the node it ended on is tested
    // here.
    if (Disk.Nodes[at].Type != TFileType::Directory) {
        where.Error = ENOTDIR;
        return where;
    }
    if (!named) {
        where.File = at;
        return where;
    }
    where.Directory = at;
    where.Name = std::string(parts.back());
    const auto entry = Disk.Nodes[at].Entries.find(where.Name);
    where.File = entry == Disk.Nodes[at].Entries.end() ? 0 : entry->second;
    // A trailing separator demands a folder. File stays set beside the error, and NewNameError
    // relies on that.
    if (where.File != 0 && where.Trailing && Disk.Nodes[where.File].Type != TFileType::Directory) {
        where.Error = ENOTDIR;
    }
    return where;
}

// A handle's number is its index in Handles. A closed slot gives null until Opened fills it again;
// from then on the old number reaches the new file.
TMemorySystem::THandle* TMemorySystem::HandleOf(TFileHandle file) {
    const std::intptr_t raw = file.Raw();
    if (raw < 0 || static_cast<std::size_t>(raw) >= Handles.size() ||
        !Handles[static_cast<std::size_t>(raw)].Open) {
        return nullptr;
    }
    return &Handles[static_cast<std::size_t>(raw)];
}

TSystemCall TMemorySystem::Call(TCallKind kind, const std::string& path, TFileHandle file) const {
    TSystemCall call;
    call.Kind = kind;
    call.Handle = file.Raw();
    const std::intptr_t raw = file.Raw();
    // Only the log, a fault or a sync filter looks at the name: a plain run copies no text.
    const bool looked = Recording || Fault || SkipSync;
    if (looked) {
        call.Path = path;
    }
    if (raw >= 0 && static_cast<std::size_t>(raw) < Handles.size()) {
        // Calls on a handle pass an empty path, so the record takes the path and node from the
        // handle. If the handle is closed or out of range, they stay unset and the caller reports
        // EBADF.
        const THandle& handle = Handles[static_cast<std::size_t>(raw)];
        if (handle.Open) {
            if (looked) {
                call.Path = handle.Path;
            }
            call.File = handle.File;
        }
    }
    return call;
}

TSystemCall TMemorySystem::NameCall(TCallKind kind, const std::string& path,
                                    const TResolved& where) const {
    TSystemCall call = Call(kind, path);
    call.Directory = where.Directory;
    call.Name = where.Name;
    return call;
}

TSystemCall TMemorySystem::NamesCall(TCallKind kind, const std::string& from,
                                     const TResolved& source, const std::string& to,
                                     const TResolved& target) const {
    TSystemCall call = NameCall(kind, from, source);
    call.OtherPath = to;
    call.OtherDirectory = target.Directory;
    call.OtherName = target.Name;
    return call;
}

// The fault is asked before the lookup, so an injected error wins over ENOENT. The result may then
// be empty or have File 0: callers must test call.Error before they use it.
TMemorySystem::TResolved TMemorySystem::Existing(TSystemCall& call, const std::string& path) const {
    call.Error = Failed(call);
    if (call.Error != 0) {
        return {};
    }
    TResolved where = Resolve(path);
    call.Error = MissingError(where);
    return where;
}

TMemorySystem::TResolved TMemorySystem::ExistingDirectory(TSystemCall& call,
                                                          const std::string& path) const {
    TResolved where = Existing(call, path);
    if (call.Error == 0 && Disk.Nodes[where.File].Type != TFileType::Directory) {
        call.Error = ENOTDIR;
    }
    return where;
}

// With an injected fault the pointer can be non-null although call.Error is set, so callers go by
// call.Error. When that is 0, the pointer is valid.
TMemorySystem::THandle* TMemorySystem::OpenHandle(TSystemCall& call, TFileHandle file) {
    call.Error = Failed(call);
    THandle* handle = HandleOf(file);
    if (call.Error == 0 && handle == nullptr) {
        call.Error = EBADF;
    }
    return handle;
}

// Zero lets the call go on. Operations that ask do so once per call, so a Fault that keeps count
// sees one call as one.
int TMemorySystem::Failed(const TSystemCall& call) const {
    return Fault ? Fault(call) : 0;
}

// Takes the record over when recording is on. Callers copy the error out first, because the record
// may be empty afterwards.
void TMemorySystem::Note(TSystemCall&& call) {
    if (Recording) {
        Calls.push_back(std::move(call));
    }
}

bool TMemorySystem::Writable(std::uint64_t file) const {
    return (Disk.Nodes[file].Mode & OwnerWrite) != 0;
}

// Adds a node at the end and returns its index. It starts with no links, so AddName has to follow.
// Blanked slots are not used again, so a removed file's number, which is also its identity in
// StatusOf, does not come back for a new file.
std::uint64_t TMemorySystem::NewNode(TFileType type, std::uint32_t mode) {
    TMemoryNode node;
    node.Live = true;
    node.Type = type;
    node.Mode = mode;
    node.Modified = Clock;
    Disk.Nodes.push_back(std::move(node));
    return Disk.Nodes.size() - 1;
}

// The name must be free: an entry already there would be overwritten without lowering the link
// count of its file. A folder also learns its parent, which ".." and IsWithin follow.
void TMemorySystem::AddName(std::uint64_t directory, const std::string& name, std::uint64_t file) {
    Disk.Nodes[directory].Entries[name] = file;
    ++Disk.Nodes[file].Links;
    if (Disk.Nodes[file].Type == TFileType::Directory) {
        Disk.Nodes[file].Parent = directory;
    }
}

// The name must exist, as the entry is used without a check. The file's number is read before the
// erase, which ends the life of the entry.
void TMemorySystem::DropName(std::uint64_t directory, const std::string& name) {
    TMemoryNode& holder = Disk.Nodes[directory];
    const auto entry = holder.Entries.find(name);
    const std::uint64_t file = entry->second;
    holder.Entries.erase(entry);
    --Disk.Nodes[file].Links;
    Release(file);
}

// A file without names lives on while a handle holds it, as on POSIX.
void TMemorySystem::Release(std::uint64_t file) {
    // Runs after a name is dropped and after a handle is closed, so whichever comes last blanks
    // the node and frees its bytes.
    TMemoryNode& node = Disk.Nodes[file];
    if (node.Links == 0 && !IsOpenAnywhere(file)) {
        node = TMemoryNode{};
    }
}

bool TMemorySystem::IsOpenAnywhere(std::uint64_t file) const {
    return std::any_of(Handles.begin(), Handles.end(),
                       [file](const THandle& h) { return h.Open && h.File == file; });
}

// Climbs the parents until it meets ancestor or the root, and a folder counts as within itself.
// Moving "/a" to "/a/b/c" asks about "/a/b": its parent is "/a", so the answer is true.
bool TMemorySystem::IsWithin(std::uint64_t directory, std::uint64_t ancestor) const {
    for (std::uint64_t at = directory;; at = Disk.Nodes[at].Parent) {
        if (at == ancestor) {
            return true;
        }
        if (at == TMemoryImage::RootNode) {
            return false;
        }
    }
}

// Takes the lowest closed slot, as POSIX does with descriptors: with 0, 1 and 2 in use, closing 1
// makes the next open return 1. The path is copied into the handle before Note takes the record.
TOpenResult TMemorySystem::Opened(TSystemCall& call, std::uint64_t file, bool reads, bool writes,
                                  bool appends) {
    THandle handle{true, file, 0, reads, writes, appends, call.Path};
    auto slot =
        std::find_if(Handles.begin(), Handles.end(), [](const THandle& h) { return !h.Open; });
    if (slot == Handles.end()) {
        Handles.push_back(std::move(handle));
        slot = Handles.end() - 1;
    } else {
        *slot = std::move(handle);
    }
    const TFileHandle opened(slot - Handles.begin());
    call.Handle = opened.Raw();
    call.File = file;
    Note(std::move(call));
    return {opened, 0};
}

// Expects a free name in an existing folder and a call without an error. A trailing separator is
// refused, since a regular file cannot bear it. The new handle is for writing only, so Read on it
// gives EBADF.
TOpenResult TMemorySystem::Create(TSystemCall& call, const TResolved& where, bool appends) {
    if (where.Trailing) {
        call.Error = EISDIR;
    } else if (!Writable(where.Directory)) {
        call.Error = EACCES;
    }
    if (call.Error != 0) {
        const int error = call.Error;
        Note(std::move(call));
        return {TFileHandle(), error};
    }
    const std::uint64_t file = NewNode(TFileType::Regular, NewFileMode);
    AddName(where.Directory, where.Name, file);
    call.Created = true;
    return Opened(call, file, false, true, appends);
}

TOpenResult TMemorySystem::Open(const std::string& path, TOpenMode mode) {
    TSystemCall call = Call(TCallKind::Open, path);
    call.Path = path; // the handle keeps it
    call.Mode = mode;
    // Logs the refusal and builds the result in one step. It gives the record away, so nothing may
    // use call afterwards.
    const auto refuse = [this, &call](int error) {
        call.Error = error;
        Note(std::move(call));
        return TOpenResult{TFileHandle(), error};
    };
    if (const int error = Failed(call)) {
        return refuse(error);
    }
    const TResolved where = Resolve(path);
    call.Directory = where.Directory;
    call.Name = where.Name;
    if (where.Error != 0) {
        return refuse(where.Error);
    }
    const bool exists = where.File != 0;
    const bool directory = exists && Disk.Nodes[where.File].Type == TFileType::Directory;
    switch (mode) {
    case TOpenMode::Read:
        // A folder may be opened for reading, which gives a handle for calls such as Status or
        // Sync; Read on it gives EISDIR.
        return exists ? Opened(call, where.File, true, false, false) : refuse(ENOENT);
    case TOpenMode::Update:
        if (!exists) {
            return refuse(ENOENT);
        }
        if (directory) {
            return refuse(EISDIR);
        }
        return Writable(where.File) ? Opened(call, where.File, true, true, false) : refuse(EACCES);
    case TOpenMode::CreateNew:
        if (exists || where.Directory == 0) {
            return refuse(EEXIST);
        }
        return Create(call, where, false);
    case TOpenMode::Lock:
        if (!exists && where.Directory != 0 && !where.Trailing && !Writable(where.Directory)) {
            return refuse(ENOENT); // neither made nor, for reading only, found
        }
        if (!exists) {
            return where.Directory == 0 ? refuse(EISDIR) : Create(call, where, false);
        }
        if (directory) {
            return refuse(EISDIR);
        }
        // Another user's lock file: read only, which is all a lock needs.
        return Opened(call, where.File, true, Writable(where.File), false);
    case TOpenMode::Append:
        if (!exists) {
            return where.Directory == 0 ? refuse(EISDIR) : Create(call, where, true);
        }
        if (directory) {
            return refuse(EISDIR);
        }
        return Writable(where.File) ? Opened(call, where.File, false, true, true) : refuse(EACCES);
    }
    return refuse(EINVAL);
}

// Copies at most what is left after the position. With 10 bytes, position 8 and count 4 it yields
// 2 and moves to 10; the next read yields 0 bytes with error 0, which is the end of the file.
TReadResult TMemorySystem::Read(TFileHandle file, char* into, std::size_t count) {
    TSystemCall call = Call(TCallKind::Read, {}, file);
    THandle* handle = HandleOf(file);
    int error = Failed(call);
    if (error == 0 && (handle == nullptr || !handle->Reads)) {
        error = EBADF;
    } else if (error == 0 && Disk.Nodes[handle->File].Type == TFileType::Directory) {
        error = EISDIR;
    }
    if (error != 0) {
        call.Error = error;
        Note(std::move(call));
        return {0, error};
    }
    const std::string& data = Disk.Nodes[handle->File].Data;
    const auto at = static_cast<std::size_t>(handle->Position);
    const std::size_t got = at >= data.size() ? 0 : std::min(count, data.size() - at);
    std::copy_n(data.data() + at, got, into);
    handle->Position += static_cast<std::int64_t>(got);
    call.Size = static_cast<std::int64_t>(got);
    Note(std::move(call));
    return {got, 0};
}

// Does the work of Write and WriteAt. All checks come before the first change, so a refused write
// leaves the file as it was. Write passes -1 as its offset, which is why a negative offset is
// refused for WriteAt only.
int TMemorySystem::WriteBytes(TCallKind kind, TFileHandle file, std::int64_t offset,
                              std::string_view bytes) {
    TSystemCall call = Call(kind, {}, file);
    THandle* handle = HandleOf(file);
    int error = Failed(call);
    if (error == 0 && kind == TCallKind::WriteAt && offset < 0) {
        error = EINVAL;
    } else if (error == 0 && (handle == nullptr || !handle->Writes)) {
        error = EBADF;
    }
    if (error != 0) {
        call.Error = error;
        Note(std::move(call));
        return error;
    }
    TMemoryNode& node = Disk.Nodes[handle->File];
    // On Linux a file opened for appending takes every write at its end, pwrite's too.
    const std::int64_t at = handle->Appends            ? static_cast<std::int64_t>(node.Data.size())
                            : kind == TCallKind::Write ? handle->Position
                                                       : offset;
    // Bytes past the old end are filled with zeros before the copy. For "abc", writing "xy" at
    // offset 5 gives end 7, with zeros at 3 and 4.
    const std::size_t end = static_cast<std::size_t>(at) + bytes.size();
    if (node.Data.size() < end) {
        node.Data.resize(end, '\0');
    }
    std::copy(bytes.begin(), bytes.end(), node.Data.begin() + at);
    node.Modified = Clock;
    // Only Write moves the position; WriteAt leaves it, as pwrite does.
    if (kind == TCallKind::Write) {
        handle->Position = static_cast<std::int64_t>(end);
    }
    // Offset is where the bytes really went, which for an appending handle differs from what was
    // asked. Size is the file's size after the write, while for Read it is the number of bytes
    // read.
    if (Recording) {
        call.Offset = at;
        call.Bytes.assign(bytes);
        call.Size = static_cast<std::int64_t>(node.Data.size());
    }
    Note(std::move(call));
    return 0;
}

int TMemorySystem::Write(TFileHandle file, std::string_view bytes) {
    return WriteBytes(TCallKind::Write, file, -1, bytes);
}

int TMemorySystem::WriteAt(TFileHandle file, std::int64_t offset, std::string_view bytes) {
    return WriteBytes(TCallKind::WriteAt, file, offset, bytes);
}

int TMemorySystem::Rewind(TFileHandle file) {
    TSystemCall call = Call(TCallKind::Rewind, {}, file);
    THandle* handle = OpenHandle(call, file);
    if (call.Error == 0) {
        handle->Position = 0;
    }
    const int error = call.Error;
    Note(std::move(call));
    return error;
}

int TMemorySystem::SetMode(TFileHandle file, std::uint32_t mode) {
    TSystemCall call = Call(TCallKind::SetMode, {}, file);
    // Keeps the permission bits with set-id and sticky and drops file type bits: 0100644 becomes
    // 0644. Handles already open keep the rights they were opened with.
    call.NewMode = mode & 07777;
    const THandle* handle = OpenHandle(call, file);
    if (call.Error == 0) {
        Disk.Nodes[handle->File].Mode = call.NewMode;
    }
    const int error = call.Error;
    Note(std::move(call));
    return error;
}

// Only leaves a record. It asks no fault and has no error to return, and the bytes are in the node
// already.
void TMemorySystem::StartWriteback(TFileHandle file, std::int64_t offset, std::int64_t length) {
    TSystemCall call = Call(TCallKind::StartWriteback, {}, file);
    call.Offset = offset;
    call.Size = length;
    Note(std::move(call));
}

int TMemorySystem::Sync(TFileHandle file) {
    TSystemCall call = Call(TCallKind::Sync, {}, file);
    OpenHandle(call, file);
    // SkipSync is asked only when the sync would succeed. The caller gets 0 either way; only the
    // record shows that the sync was skipped.
    call.Skipped = call.Error == 0 && SkipSync && SkipSync(call);
    const int error = call.Error;
    Note(std::move(call));
    return error;
}

int TMemorySystem::Close(TFileHandle file) {
    TSystemCall call = Call(TCallKind::Close, {}, file);
    THandle* handle = HandleOf(file);
    if (handle == nullptr) {
        call.Error = EBADF;
        Note(std::move(call));
        return EBADF;
    }
    // The handle is gone even when closing reports an error.
    call.Error = Failed(call);
    const std::uint64_t node = handle->File;
    // The slot must be closed before Release, which would otherwise find this handle still holding
    // the node and keep a nameless file.
    handle->Open = false;
    // A lock ends with the handle that took it. If it stayed, the next open that got the same
    // number would pass for the holder.
    const auto lock = LockHolders.find(node);
    if (lock != LockHolders.end() && lock->second == file.Raw()) {
        LockHolders.erase(lock);
    }
    Release(node);
    const int error = call.Error;
    Note(std::move(call));
    return error;
}

// A folder reports a fixed size of 4096. The identity is the node's index, so two hard links to
// one file compare as the same file.
TFileStatus TMemorySystem::StatusOf(std::uint64_t file) const {
    const TMemoryNode& node = Disk.Nodes[file];
    TFileStatus status;
    status.Type = node.Type;
    status.Mode = node.Mode;
    status.Size =
        static_cast<std::int64_t>(node.Type == TFileType::Directory ? 4096 : node.Data.size());
    status.Identity = {Volume, file};
    status.Modified = node.Modified;
    return status;
}

TFileStatus TMemorySystem::Status(TFileHandle file) {
    TSystemCall call = Call(TCallKind::Status, {}, file);
    const THandle* handle = OpenHandle(call, file);
    TFileStatus status;
    if (call.Error == 0) {
        status = StatusOf(handle->File);
    }
    status.Error = call.Error;
    Note(std::move(call));
    return status;
}

int TMemorySystem::TryLock(TFileHandle file) {
    return TakeLock(TCallKind::TryLock, file, EWOULDBLOCK);
}

// Shares the lock table with TryLock, so either kind of lock keeps other handles from both. Only
// the logged kind and the error for a taken lock differ.
int TMemorySystem::KeepWritersOut(TFileHandle file) {
    return TakeLock(TCallKind::KeepWritersOut, file, EBUSY);
}

// One lock a file, held by the handle that took it; another handle is refused with busy.
int TMemorySystem::TakeLock(TCallKind kind, TFileHandle file, int busy) {
    TSystemCall call = Call(kind, {}, file);
    const THandle* handle = OpenHandle(call, file);
    if (call.Error == 0) {
        // try_emplace leaves an existing holder in place. If handle 3 holds the file, handle 5
        // gets busy, while 3 may ask again and gets 0. The key is the node, so two paths to one
        // file meet in the same lock.
        const auto [holder, taken] = LockHolders.try_emplace(handle->File, file.Raw());
        if (!taken && holder->second != file.Raw()) {
            call.Error = busy;
        }
    }
    const int error = call.Error;
    Note(std::move(call));
    return error;
}

// Moves the clock without waiting and leaves no record. From 900,000,000 ns, a pause of 250 ms
// makes 1,150,000,000, which is carried as one second and 150,000,000 ns. The cast comes before
// the multiplication because 3000 ms in nanoseconds no longer fits in 32 bits. The pause must not
// be negative.
void TMemorySystem::Pause(int milliseconds) {
    constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
    const std::int64_t nanoseconds =
        Clock.Nanoseconds + static_cast<std::int64_t>(milliseconds) * 1'000'000;
    Clock.Seconds += nanoseconds / NanosecondsPerSecond;
    Clock.Nanoseconds = static_cast<std::int32_t>(nanoseconds % NanosecondsPerSecond);
}

int TMemorySystem::Unlock(TFileHandle file) {
    TSystemCall call = Call(TCallKind::Unlock, {}, file);
    const THandle* handle = OpenHandle(call, file);
    if (call.Error == 0) {
        const auto lock = LockHolders.find(handle->File);
        // Only the holder's own lock is taken away. A handle that holds none still gets 0, and
        // another handle's lock stays.
        if (lock != LockHolders.end() && lock->second == file.Raw()) {
            LockHolders.erase(lock);
        }
    }
    const int error = call.Error;
    Note(std::move(call));
    return error;
}

TFileStatus TMemorySystem::PathStatus(const std::string& path, TLinks) {
    TSystemCall call = Call(TCallKind::PathStatus, path);
    const TResolved where = Existing(call, path);
    TFileStatus status;
    if (call.Error == 0) {
        status = StatusOf(where.File);
        call.File = where.File;
    }
    status.Error = call.Error;
    Note(std::move(call));
    return status;
}

int TMemorySystem::CheckWritable(const std::string& path) {
    TSystemCall call = Call(TCallKind::CheckWritable, path);
    const TResolved where = Existing(call, path);
    if (call.Error == 0 && !Writable(where.File)) {
        call.Error = EACCES;
    }
    const int error = call.Error;
    Note(std::move(call));
    return error;
}

// Renames in the manner of POSIX. Both paths are resolved before the fault is asked, because the
// record shown to it carries both folders and names. The tests are chained on error, so the first
// that fails decides the result and nothing has been changed by then.
int TMemorySystem::Replace(const std::string& from, const std::string& to) {
    const TResolved source = Resolve(from);
    const TResolved target = Resolve(to);
    TSystemCall call = NamesCall(TCallKind::Replace, from, source, to, target);
    call.File = source.File;
    int error = Failed(call);
    if (error == 0) {
        error = MissingError(source);
    }
    if (error == 0) {
        error = target.Error;
    }
    // "/" and paths ending in "." or ".." have no entry that could be moved or replaced.
    if (error == 0 && (source.Directory == 0 || target.Directory == 0)) {
        error = EBUSY;
    }
    if (error == 0 && (!Writable(source.Directory) || !Writable(target.Directory))) {
        error = EACCES;
    }
    const bool movesDirectory = error == 0 && Disk.Nodes[source.File].Type == TFileType::Directory;
    // A folder may replace only an empty folder, and a file only something that is not a folder.
    if (error == 0 && target.File != 0 && target.File != source.File) {
        const TMemoryNode& replaced = Disk.Nodes[target.File];
        const bool intoDirectory = replaced.Type == TFileType::Directory;
        if (intoDirectory && !movesDirectory) {
            error = EISDIR;
        } else if (!intoDirectory && movesDirectory) {
            error = ENOTDIR;
        } else if (intoDirectory && !replaced.Entries.empty()) {
            error = ENOTEMPTY;
        }
    }
    // A folder moved below itself would be cut off from the root, and its parents would form a
    // ring.
    if (error == 0 && movesDirectory && IsWithin(target.Directory, source.File)) {
        error = EINVAL;
    }
    if (error == 0) {
        call.Replaced = target.File;
    }
    // When both names already lead to one file, the call succeeds and both names stay. Otherwise
    // the old entry is erased directly, not by DropName, which would take the last link and blank
    // the file being moved.
    if (error == 0 && target.File != source.File) {
        // The name moves: the file keeps its count of names, the one replaced loses one.
        Disk.Nodes[source.Directory].Entries.erase(source.Name);
        if (target.File != 0) {
            DropName(target.Directory, target.Name);
        }
        Disk.Nodes[target.Directory].Entries[target.Name] = source.File;
        if (movesDirectory) {
            Disk.Nodes[source.File].Parent = target.Directory;
        }
    }
    call.Error = error;
    Note(std::move(call));
    return error;
}

int TMemorySystem::Remove(const std::string& path) {
    return RemoveName(TCallKind::Remove, path, [this](const TResolved& where) {
        return where.Directory == 0 || Disk.Nodes[where.File].Type == TFileType::Directory ? EISDIR
                                                                                           : 0;
    });
}

// Takes a name away as a removal does: a fault set for the call, a missing name, then what the
// kind of removal refuses, then a folder that may not be written, in this order.
int TMemorySystem::RemoveName(TCallKind kind, const std::string& path,
                              const std::function<int(const TResolved&)>& refusal) {
    const TResolved where = Resolve(path);
    TSystemCall call = NameCall(kind, path, where);
    int error = Failed(call);
    if (error == 0) {
        error = MissingError(where);
    }
    if (error == 0) {
        // The refusal runs after the missing check, so it may look at the node of where.File. It
        // must also refuse a path without a Directory, since the next steps use that folder.
        error = refusal(where);
    }
    if (error == 0 && !Writable(where.Directory)) {
        error = EACCES;
    }
    if (error == 0) {
        call.File = call.Replaced = where.File;
        DropName(where.Directory, where.Name);
    }
    call.Error = error;
    Note(std::move(call));
    return error;
}

int TMemorySystem::SyncDirectory(const std::string& directory) {
    TSystemCall call = Call(TCallKind::SyncDirectory, directory);
    const TResolved where = ExistingDirectory(call, directory);
    // On ENOTDIR the lookup did find a node, but the record keeps 0 so that it does not name a
    // file as the synced folder.
    call.File = call.Error == 0 ? where.File : 0;
    call.Skipped = call.Error == 0 && SkipSync && SkipSync(call);
    const int error = call.Error;
    Note(std::move(call));
    return error;
}

TListing TMemorySystem::ListDirectory(const std::string& directory) {
    TSystemCall call = Call(TCallKind::ListDirectory, directory);
    const TResolved where = ExistingDirectory(call, directory);
    TListing listing{call.Error, {}};
    if (call.Error == 0) {
        call.File = where.File;
        // Gives bare names without the path. "." and ".." are not stored as entries, so they do
        // not appear.
        for (const auto& entry : Disk.Nodes[where.File].Entries) {
            listing.Names.push_back(entry.first);
        }
    }
    Note(std::move(call));
    return listing;
}

int TMemorySystem::MakeDirectory(const std::string& path) {
    const TResolved where = Resolve(path);
    TSystemCall call = NameCall(TCallKind::MakeDirectory, path, where);
    int error = Failed(call);
    if (error == 0) {
        // Besides refusing taken names, this makes sure that Directory is set before Writable and
        // AddName use it.
        error = NewNameError(where);
    }
    if (error == 0 && !Writable(where.Directory)) {
        error = EACCES;
    }
    if (error == 0) {
        const std::uint64_t made = NewNode(TFileType::Directory, NewDirectoryMode);
        AddName(where.Directory, where.Name, made);
        call.File = made;
        call.Created = true;
    }
    call.Error = error;
    Note(std::move(call));
    return error;
}

int TMemorySystem::RemoveEmptyDirectory(const std::string& path) {
    return RemoveName(TCallKind::RemoveEmptyDirectory, path, [this](const TResolved& where) {
        const TMemoryNode& node = Disk.Nodes[where.File];
        if (node.Type != TFileType::Directory) {
            return ENOTDIR;
        }
        // "/" and paths ending in "." or ".." reach a folder but not the entry that names it, so
        // there is nothing to drop.
        if (where.Directory == 0) {
            return EBUSY;
        }
        return node.Entries.empty() ? 0 : ENOTEMPTY;
    });
}

int TMemorySystem::HardLink(const std::string& existing, const std::string& newPath) {
    const TResolved source = Resolve(existing);
    const TResolved target = Resolve(newPath);
    TSystemCall call = NamesCall(TCallKind::HardLink, existing, source, newPath, target);
    int error = Failed(call);
    if (error == 0) {
        error = MissingError(source);
    }
    if (error == 0) {
        error = NewNameError(target);
    }
    // A node has a single Parent, so a folder with two names would have no clear "..".
    if (error == 0 && Disk.Nodes[source.File].Type == TFileType::Directory) {
        error = EPERM;
    }
    // Stands for a volume without hard links. A missing source or a taken name is reported before
    // it.
    if (error == 0 && !HardLinks) {
        error = HardLinkRefusal;
    }
    if (error == 0 && !Writable(target.Directory)) {
        error = EACCES;
    }
    if (error == 0) {
        call.File = source.File;
        // Both names now lead to one node: its count goes from 1 to 2, and removing either name
        // leaves the bytes in place.
        AddName(target.Directory, target.Name, source.File);
    }
    call.Error = error;
    Note(std::move(call));
    return error;
}

TPathResult TMemorySystem::AbsolutePath(const std::string& path) {
    const std::string_view text = WithoutDrive(path);
    if (path.empty()) {
        return {EINVAL, {}};
    }
    return {0, !text.empty() && IsSeparator(text.front()) ? path : "/" + path};
}

// Works on the text alone and looks nothing up. "/a/b" gives "/a", "a//b" gives "a", "/a" gives
// "/", and "b" gives an empty string. The drive is kept, so on Windows "C:\x" gives "C:\".
std::string TMemorySystem::ParentDirectory(const std::string& path) {
    const std::size_t drive = path.size() - WithoutDrive(path).size();
    const std::size_t cut = path.find_last_of(Separators);
    if (cut == std::string::npos || cut < drive) {
        return path.substr(0, drive);
    }
    const std::size_t end = path.find_last_not_of(Separators, cut);
    if (end == std::string::npos || end < drive) {
        return path.substr(0, drive + 1); // the root
    }
    return path.substr(0, end + 1);
}

TProgramArguments TMemorySystem::ProgramArguments(int argc, char** argv) {
    TProgramArguments args;
    // The program's own name in argv[0] is left out. An argc of 0 or 1 gives no words.
    if (argc > 1) {
        args.Words.assign(argv + 1, argv + argc);
    }
    return args;
}

int TMemorySystem::WriteText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : EIO;
}

std::optional<std::string> TMemorySystem::ReadLine(std::FILE* stream) {
    return ReadByteLine(stream);
}

void TMemorySystem::NoteInterruption(int signal) {
    int none = 0;
    // Only the first signal is kept: the exchange works while Caught is 0. A failed exchange
    // writes the current value into none, so it has to be a local variable.
    Caught.compare_exchange_strong(none, signal);
}

// Creates each missing folder from the top down: "/a/b" tries "/a/" and then "/a/b/". The trailing
// separator makes Resolve report an error where a regular file is in the way, and nothing is made
// from there on.
void TMemorySystem::MakeDirectories(const std::string& path) {
    const std::string_view text = WithoutDrive(path);
    std::string prefix = !text.empty() && IsSeparator(text.front()) ? "/" : "";
    for (const std::string_view part : Components(text)) {
        prefix.append(part).push_back('/');
        const TResolved where = Resolve(prefix);
        if (where.Error == 0 && where.File == 0) {
            AddName(where.Directory, where.Name, NewNode(TFileType::Directory, NewDirectoryMode));
        }
    }
}

// Creates missing parents, then sets bytes, mode and time. An existing file keeps its node, so its
// other names and open handles see the new bytes. A path that cannot be resolved is passed over
// without a word.
void TMemorySystem::PutFile(const std::string& path, std::string_view bytes, std::uint32_t mode) {
    const std::string_view text = WithoutDrive(path);
    const std::size_t cut = text.find_last_of(Separators);
    if (cut != std::string_view::npos) {
        MakeDirectories(std::string(text.substr(0, cut + 1)));
    }
    const TResolved where = Resolve(path);
    if (where.Error != 0 || where.Directory == 0) {
        return;
    }
    std::uint64_t file = where.File;
    if (file == 0) {
        file = NewNode(TFileType::Regular, mode);
        AddName(where.Directory, where.Name, file);
    }
    Disk.Nodes[file].Data.assign(bytes);
    Disk.Nodes[file].Mode = mode;
    Disk.Nodes[file].Modified = Clock;
}

void TMemorySystem::MakeOther(const std::string& path) {
    const TResolved where = Resolve(path);
    if (where.Error == 0 && where.File == 0 && where.Directory != 0) {
        AddName(where.Directory, where.Name, NewNode(TFileType::Other, NewFileMode));
    }
}

// Returns a copy. An empty file gives an empty string, while a missing path or anything but a
// regular file gives no value.
std::optional<std::string> TMemorySystem::FileBytes(const std::string& path) const {
    const TResolved where = Resolve(path);
    if (where.Error != 0 || where.File == 0 || Disk.Nodes[where.File].Type != TFileType::Regular) {
        return std::nullopt;
    }
    return Disk.Nodes[where.File].Data;
}

int TMemorySystem::SetWorkingDirectory(const std::string& path) {
    const TResolved where = Resolve(path);
    if (where.Error != 0 || where.File == 0) {
        return where.Error != 0 ? where.Error : ENOENT;
    }
    if (Disk.Nodes[where.File].Type != TFileType::Directory) {
        return ENOTDIR;
    }
    // The node's index is kept, not the path, so relative paths still work after the folder is
    // renamed. On an error the old folder stays.
    WorkingDirectory = where.File;
    return 0;
}
