#include "jobs/history_repair.h"

#include "jobs/file_paths.h"
#include "jobs/kept_file.h"
#include "jobs/message_format.h"
#include "system/system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

constexpr std::size_t Block = 1 << 20;

// Whether two open files hold the same bytes, read block by block.
bool SameBytes(TFileHandle a, TFileHandle b) {
    std::vector<char> left(Block);
    std::vector<char> right(Block);
    for (;;) {
        const TReadResult one = System().Read(a, left.data(), left.size());
        const TReadResult other = System().Read(b, right.data(), right.size());
        if (one.Error != 0 || other.Error != 0 || one.Bytes != other.Bytes ||
            std::memcmp(left.data(), right.data(), one.Bytes) != 0) {
            return false;
        }
        if (one.Bytes == 0) {
            return true;
        }
    }
}

// The same file under both names, or a copy of the same bytes.
bool SameFile(const std::string& a, const TFileStatus& aStatus, const std::string& b,
              const TFileStatus& bStatus) {
    if (aStatus.Identity == bStatus.Identity && aStatus.Identity != TFileIdentity{}) {
        return true;
    }
    if (aStatus.Size != bStatus.Size) {
        return false;
    }
    const TOpenResult one = System().Open(a, TOpenMode::Read);
    const TOpenResult other = System().Open(b, TOpenMode::Read);
    const bool same = one.Error == 0 && other.Error == 0 && SameBytes(one.File, other.File);
    for (const TOpenResult& opened : {one, other}) {
        if (opened.Error == 0) {
            System().Close(opened.File);
        }
    }
    return same;
}

// What a link folder holds, by the names a run gives it.
struct TFolder {
    std::string Path;
    std::vector<std::string> Temporaries; // ".NAME.copy": a copy that never got its name
    std::vector<std::string> Empty;       // kept files of 0 bytes, which no run writes
    std::vector<std::string> Whole;       // kept files with their bytes
    bool Foreign = false;                 // a name no run gives: the folder is not all ours
};

using TKind = std::vector<std::string>;

bool Holds(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The kept name that a temporary copy is for; empty for a name that is none.
std::string CopiedName(std::string_view name, const TKeptFiles& kept) {
    for (const TKind& kind : kept) {
        for (const std::string& file : kind) {
            if (name == CopyTemporaryName(file)) {
                return file;
            }
        }
    }
    return {};
}

bool IsKept(std::string_view name, const TKeptFiles& kept) {
    return std::any_of(kept.begin(), kept.end(),
                       [name](const TKind& kind) { return Holds(kind, name); });
}

TFolder Survey(const std::string& path, const std::vector<std::string>& names,
               const TKeptFiles& kept) {
    TFolder folder{path, {}, {}, {}, false};
    for (const std::string& name : names) {
        if (!CopiedName(name, kept).empty()) {
            folder.Temporaries.push_back(name);
            continue;
        }
        const TFileStatus status = System().PathStatus(path + PathSeparator + name, TLinks::Stay);
        if (!IsKept(name, kept) || status.Error != 0 || status.Type != TFileType::Regular) {
            folder.Foreign = true;
        } else if (status.Size == 0) {
            folder.Empty.push_back(name);
        } else {
            folder.Whole.push_back(name);
        }
    }
    return folder;
}

// The kinds of link whose files take in every kept name the folder has, being copied included.
std::vector<const TKind*> KindsOf(const TFolder& folder, const TKeptFiles& kept) {
    std::vector<const TKind*> kinds;
    for (const TKind& kind : kept) {
        const auto inKind = [&kind](const std::string& name) { return Holds(kind, name); };
        const auto copiedInKind = [&](const std::string& temporary) {
            return Holds(kind, CopiedName(temporary, kept));
        };
        if (std::all_of(folder.Whole.begin(), folder.Whole.end(), inKind) &&
            std::all_of(folder.Empty.begin(), folder.Empty.end(), inKind) &&
            std::all_of(folder.Temporaries.begin(), folder.Temporaries.end(), copiedInKind)) {
            kinds.push_back(&kind);
        }
    }
    return kinds;
}

// The files of the kind that the folder does not hold whole.
std::vector<std::string> MissingOf(const TFolder& folder, const TKind& kind) {
    std::vector<std::string> missing;
    for (const std::string& name : kind) {
        if (!Holds(folder.Whole, name)) {
            missing.push_back(name);
        }
    }
    return missing;
}

bool IsComplete(const TFolder& folder, const TKeptFiles& kept) {
    const std::vector<const TKind*> kinds = KindsOf(folder, kept);
    return folder.Temporaries.empty() && folder.Empty.empty() &&
           std::any_of(kinds.begin(), kinds.end(),
                       [&folder](const TKind* kind) { return MissingOf(folder, *kind).empty(); });
}

// Whether the folder was made from the files of the kind in place, which have stayed as they
// were since: it keeps some of them whole, each of those is the file in place, and the files in
// place were last written in the order a run writes them. A later run, which would have replaced
// the first of them, or another program that replaced one, would break the one or the other.
bool MadeFromThoseInPlace(const TFolder& folder, const std::string& directory, const TKind& kind) {
    if (folder.Whole.empty()) {
        return false;
    }
    std::optional<TInstant> previous;
    for (const std::string& name : kind) {
        const std::string inPlace = directory + name;
        const TFileStatus status = System().PathStatus(inPlace, TLinks::Follow);
        if (status.Error != 0 || status.Type != TFileType::Regular ||
            (previous && status.Modified < *previous)) {
            return false;
        }
        previous = status.Modified;
        const std::string inFolder = folder.Path + PathSeparator + name;
        if (Holds(folder.Whole, name) &&
            !SameFile(inFolder, System().PathStatus(inFolder, TLinks::Follow), inPlace, status)) {
            return false;
        }
    }
    return true;
}

// The one kind whose files in place the folder was made from; none when it is not all ours, or
// when no kind or more than one could be it.
const TKind* KindMadeFrom(const TFolder& folder, const std::string& directory,
                          const TKeptFiles& kept) {
    if (folder.Foreign) {
        return nullptr;
    }
    const TKind* found = nullptr;
    for (const TKind* kind : KindsOf(folder, kept)) {
        if (MadeFromThoseInPlace(folder, directory, *kind)) {
            if (found != nullptr) {
                return nullptr;
            }
            found = kind;
        }
    }
    return found;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// Removes a name from the folder; says that it went, or why it could not.
void RemoveName(const TFolder& folder, const std::string& name, const std::string& what,
                std::vector<std::string>& done) {
    const int error = System().Remove(folder.Path + PathSeparator + name);
    done.push_back(what + (error == 0 ? " removed" : " could not be removed: " + ErrorText(error)));
}

// Completes the folder from the files in place; says what was added, and what could not be.
void Complete(const TFolder& folder, const std::string& directory, const TKind& kind,
              std::vector<std::string>& done) {
    std::vector<std::string> added;
    for (const std::string& name : MissingOf(folder, kind)) {
        if (const int error = KeepFileIn(directory + name, folder.Path)) {
            done.push_back(name +
                           " could not be added from the file in place: " + ErrorText(error));
        } else {
            added.push_back(name);
        }
    }
    if (!added.empty()) {
        done.push_back(Joined(added) + " added from the file in place");
    }
}

// What was done to the folder, as one text; empty when nothing needed doing.
std::string RepairFolder(const TFolder& folder, const std::string& directory,
                         const TKeptFiles& kept) {
    // Asked before anything goes: what the folder kept tells what it was made from.
    const TKind* kind = KindMadeFrom(folder, directory, kept);
    std::vector<std::string> done;
    for (const std::string& temporary : folder.Temporaries) {
        RemoveName(folder, temporary, "the partial copy of " + CopiedName(temporary, kept), done);
    }
    for (const std::string& name : folder.Empty) {
        RemoveName(folder, name, "the empty " + name, done);
    }
    if (kind != nullptr) {
        Complete(folder, directory, *kind, done);
        // The log says it is complete only once that is on the disk.
        System().SyncDirectory(folder.Path);
    } else if (folder.Whole.empty() && !folder.Foreign) {
        const int error = System().RemoveEmptyDirectory(folder.Path);
        System().SyncDirectory(DirectoryOf(folder.Path));
        done.push_back(error == 0 ? "the folder, which held nothing else, removed"
                                  : "the folder could not be removed: " + ErrorText(error));
    } else if (!done.empty()) {
        System().SyncDirectory(folder.Path);
        done.push_back(folder.Whole.empty() || folder.Foreign
                           ? "what else it holds kept, as no run of the link put it there"
                           : "the rest kept as it is, as the files in place are no longer those "
                             "it was made from");
    }
    if (done.empty()) {
        return {};
    }
    std::string text = "History: " + folder.Path + " was left incomplete by a run that stopped: ";
    for (std::size_t i = 0; i < done.size(); ++i) {
        text += (i == 0 ? "" : "; ") + done[i];
    }
    return text + ".";
}

} // namespace

std::vector<std::string> RepairLinkFolders(const std::string& directory, const TKeptFiles& kept) {
    const std::string history = directory + HistoryFolderName;
    std::vector<std::string> repaired;
    for (const std::string& name : System().ListDirectory(history).Names) {
        if (!IsLinkFolderName(name)) {
            continue;
        }
        const std::string path = history + PathSeparator + name;
        const TListing listing = System().ListDirectory(path);
        if (listing.Error != 0) {
            continue; // not a folder, or none we can look into: nothing to repair there
        }
        const TFolder folder = Survey(path, listing.Names, kept);
        if (IsComplete(folder, kept)) {
            continue;
        }
        std::string text = RepairFolder(folder, directory, kept);
        if (!text.empty()) {
            repaired.push_back(std::move(text));
        }
    }
    return repaired;
}

void RepairHistory(TLinkHistory& history, const std::string& chart, const TKeptFiles& kept) {
    for (const std::string& text : RepairLinkFolders(DirectoryOf(chart), kept)) {
        history.Log(TLinkRecord{chart, text, 0, {}, {}}, "");
    }
}
