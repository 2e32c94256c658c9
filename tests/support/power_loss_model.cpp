/*
 * Works out what a disk could hold if the power failed after a given number of logged file system
 * calls. The log is replayed onto the image from before it, noting along the way what syncs and
 * commits had made durable. The synced-only model builds one image from those notes. The ordered
 * model combines each possible prefix of the metadata calls with each choice of unsettled file
 * sizes and sectors. Counting and visiting use the same prefixes and choices, and both go through
 * one cached replay, which is cheapest when cuts are asked for in rising order.
 */
#include "tests/support/power_loss_model.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

// The unit in which written bytes reach the disk here: a sector is kept or lost as a whole, never
// torn.
constexpr std::size_t Sector = 512;

// Tells which calls change names, nodes or modes. An open counts only if it created the file, and
// a Replace whose target already is the same file changes nothing, as with rename on two links of
// one file.
bool IsMetadata(const TSystemCall& call) {
    if (call.Error != 0) {
        return false;
    }
    switch (call.Kind) {
    case TCallKind::Open:
    case TCallKind::MakeDirectory:
        return call.Created;
    case TCallKind::Replace:
        return call.Replaced != call.File;
    case TCallKind::Remove:
    case TCallKind::RemoveEmptyDirectory:
    case TCallKind::HardLink:
    case TCallKind::SetMode:
        return true;
    default:
        return false;
    }
}

bool IsWrite(const TSystemCall& call) {
    return call.Error == 0 && (call.Kind == TCallKind::Write || call.Kind == TCallKind::WriteAt);
}

// A sync marked Skipped, like a failed one, makes nothing durable.
bool IsEffectiveSync(const TSystemCall& call) {
    return call.Error == 0 && !call.Skipped &&
           (call.Kind == TCallKind::Sync || call.Kind == TCallKind::SyncDirectory);
}

// File numbers are indices into Nodes, so the table grows up to the number asked for. The growth
// may move the nodes: do not use a reference from here after another call.
TMemoryNode& NodeOf(TMemoryImage& image, std::uint64_t file) {
    if (image.Nodes.size() <= file) {
        image.Nodes.resize(file + 1);
    }
    return image.Nodes[file];
}

void ApplyMetadata(TMemoryImage& image, const TSystemCall& call) {
    switch (call.Kind) {
    case TCallKind::Open:
    case TCallKind::MakeDirectory: {
        TMemoryNode& made = NodeOf(image, call.File);
        // The node is filled in before the directory is fetched below, as that NodeOf call may
        // move the table.
        made = TMemoryNode{};
        made.Live = true;
        const bool directory = call.Kind == TCallKind::MakeDirectory;
        made.Type = directory ? TFileType::Directory : TFileType::Regular;
        made.Mode = directory ? NewDirectoryMode : NewFileMode;
        NodeOf(image, call.Directory).Entries[call.Name] = call.File;
        break;
    }
    case TCallKind::Replace:
        NodeOf(image, call.Directory).Entries.erase(call.Name);
        // Overwriting the entry takes the name from the file that had it. Its node stays until
        // SettleImage finds that no name leads to it.
        NodeOf(image, call.OtherDirectory).Entries[call.OtherName] = call.File;
        break;
    case TCallKind::Remove:
    case TCallKind::RemoveEmptyDirectory:
        // Only the name goes. The node keeps its bytes because a hard link may still lead to it.
        NodeOf(image, call.Directory).Entries.erase(call.Name);
        break;
    case TCallKind::HardLink:
        NodeOf(image, call.OtherDirectory).Entries[call.OtherName] = call.File;
        break;
    case TCallKind::SetMode:
        NodeOf(image, call.File).Mode = call.NewMode;
        break;
    default:
        break;
    }
}

void ApplyWrite(TMemoryImage& image, const TSystemCall& call) {
    std::string& data = NodeOf(image, call.File).Data;
    const auto at = static_cast<std::size_t>(call.Offset);
    // A write past the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte file make
    // it 24 long, with zeros at 10 to 19. A write inside the file leaves its size alone.
    if (data.size() < at + call.Bytes.size()) {
        data.resize(at + call.Bytes.size(), '\0');
    }
    std::copy(call.Bytes.begin(), call.Bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
}

const std::string* BytesBefore(const TMemoryImage& before, std::uint64_t file) {
    if (file < before.Nodes.size() && before.Nodes[file].Live) {
        return &before.Nodes[file].Data;
    }
    return nullptr;
}

// Makes an image whole again after its names were put together from parts: counts each file's
// names, sets each directory's parent, and drops files that no name leads to.
void SettleImage(TMemoryImage& image) {
    std::vector<bool> reached(image.Nodes.size(), false);
    for (TMemoryNode& node : image.Nodes) {
        node.Links = 0;
    }
    // Holds directories whose names are still to be walked. Each is pushed only when first
    // reached, so the walk ends.
    std::vector<std::uint64_t> pending{TMemoryImage::RootNode};
    reached[TMemoryImage::RootNode] = true;
    image.Nodes[TMemoryImage::RootNode].Parent = TMemoryImage::RootNode;
    // No entry names the root, so its one link is set by hand.
    image.Nodes[TMemoryImage::RootNode].Links = 1;
    while (!pending.empty()) {
        const std::uint64_t directory = pending.back();
        pending.pop_back();
        for (const auto& [name, file] : image.Nodes[directory].Entries) {
            TMemoryNode& node = image.Nodes[file];
            // Counted for every name, also when the file was reached before, so a file with two
            // hard links ends with 2.
            ++node.Links;
            if (node.Type == TFileType::Directory) {
                node.Parent = directory;
            }
            if (!reached[file]) {
                reached[file] = true;
                if (node.Type == TFileType::Directory) {
                    pending.push_back(file);
                }
            }
        }
    }
    for (std::size_t file = 0; file < image.Nodes.size(); ++file) {
        if (!reached[file]) {
            // The node is cleared in place, not erased, because erasing would shift the numbers of
            // the files behind it.
            image.Nodes[file] = TMemoryNode{};
        } else {
            image.Nodes[file].Live = true;
        }
    }
}

} // namespace

const char* DiskModelName(TDiskModel model) {
    return model == TDiskModel::Ordered ? "ext4 data=ordered" : "synced only";
}

// The calls up to a cut, and what each kind of durability had made of them by then.
struct TPowerLossModel::TReplay {
    std::size_t Done = 0; // calls replayed
    // The state as the running program saw it at the cut, with nothing lost.
    TMemoryImage Live;
    std::vector<std::size_t> Metadata; // the metadata calls, as indices into the log
    std::size_t Committed = 0;         // of which a forced commit took so many
    // Files and directories touched since the last forced commit; a sync of one of them forces the
    // next.
    std::set<std::uint64_t> Uncommitted;
    // Files written since their own last sync. A commit forced through another file does not clear
    // them, since it settles names and not these bytes.
    std::set<std::uint64_t> Unsynced;
    std::map<std::uint64_t, std::string> SyncedBytes;
    std::map<std::uint64_t, std::uint32_t> SyncedMode;
    std::map<std::uint64_t, std::size_t> SyncedAt; // metadata calls before the file's last sync
    std::map<std::uint64_t, std::map<std::string, std::uint64_t>> SyncedNames;
    // auto_da_alloc: the bytes a file had when a Replace over an existing name moved it.
    struct TAllocated {
        std::size_t Metadata; // the Replace's place among the metadata calls
        std::uint64_t File;
        std::string Bytes;
    };
    std::vector<TAllocated> Allocated;
};

// One file's bytes on the disk: the durable ones, and each unit that is not settled (its grown
// size, then each sector that differs) kept or lost.
struct TPowerLossModel::TFileChoice {
    std::uint64_t File = 0;
    std::string Durable;
    // Points into the replay's live image, so a choice is good only until the replay moves on.
    const std::string* Current = nullptr;
    bool Grows = false;
    std::vector<std::size_t> Sectors;

    std::size_t Units() const { return (Grows ? 1 : 0) + Sectors.size(); }

    // kept(i): whether unit i reached the disk.
    template <typename Kept> std::string Bytes(Kept kept) const {
        // Take 600 durable bytes and 1500 current ones. If the size is lost, the file stays 600
        // long and sector 2, from 1024, has no place in it. If the size is kept but sector 2 is
        // lost, bytes 1024 to 1499 read as zeros.
        const bool grown = Grows && kept(0);
        std::string bytes = Durable;
        bytes.resize(grown ? Current->size() : Durable.size(), '\0');
        const std::size_t first = Grows ? 1 : 0;
        for (std::size_t i = 0; i < Sectors.size(); ++i) {
            const std::size_t from = Sectors[i] * Sector;
            if (from >= bytes.size() || !kept(first + i)) {
                continue;
            }
            // The last sector may be cut short by either size. With the size of 600 kept, sector 1
            // copies only min(512, 88, 988) = 88 bytes.
            const std::size_t count =
                std::min({Sector, bytes.size() - from, Current->size() - from});
            std::copy_n(Current->data() + from, count, bytes.data() + from);
        }
        return bytes;
    }
};

TPowerLossModel::TPowerLossModel(TMemoryImage before, std::vector<TSystemCall> calls)
    : Before(std::move(before)), Log(std::move(calls)) {}

// Defined here, where TReplay is complete, as a unique_ptr to it needs for the destruction.
TPowerLossModel::~TPowerLossModel() = default;

// Tells whether a call can alter what a power loss leaves. ReplayTo passes over the others, so a
// cut just after one of them has the same states as the cut before it.
bool TPowerLossModel::Changes(const TSystemCall& call) {
    return IsMetadata(call) || IsWrite(call) || IsEffectiveSync(call);
}

const TPowerLossModel::TReplay& TPowerLossModel::ReplayTo(std::size_t cut) const {
    // A replay can go on but not back, so an earlier cut starts again from Before. The cut is
    // exclusive: cut 3 replays calls 0 to 2.
    if (Replayed == nullptr || Replayed->Done > cut) {
        Replayed = std::make_unique<TReplay>();
        Replayed->Live = Before;
    }
    TReplay& replay = *Replayed;
    for (std::size_t i = replay.Done; i < cut; ++i) {
        const TSystemCall& call = Log[i];
        if (IsMetadata(call)) {
            // The bytes are noted at the moment of the Replace, since later writes to the file are
            // not covered by it. The number noted is the Replace's own index, as it joins Metadata
            // only below.
            if (call.Kind == TCallKind::Replace && call.Replaced != 0 &&
                replay.Live.Nodes[call.File].Type == TFileType::Regular) {
                replay.Allocated.push_back(
                    {replay.Metadata.size(), call.File, replay.Live.Nodes[call.File].Data});
            }
            ApplyMetadata(replay.Live, call);
            replay.Metadata.push_back(i);
            for (const std::uint64_t touched :
                 {call.File, call.Directory, call.OtherDirectory, call.Replaced}) {
                // Zero stands for no file in these fields, so it must not enter the set.
                if (touched != 0) {
                    replay.Uncommitted.insert(touched);
                }
            }
        } else if (IsWrite(call)) {
            ApplyWrite(replay.Live, call);
            replay.Unsynced.insert(call.File);
            replay.Uncommitted.insert(call.File);
        } else if (IsEffectiveSync(call)) {
            const std::uint64_t file = call.File;
            // The journal is shared, so a forced commit takes all metadata calls so far: after
            // creating a and b, a sync of a alone settles both names. A sync with nothing pending
            // on its file forces no commit and leaves the others open.
            if (replay.Uncommitted.count(file) != 0 || replay.Unsynced.count(file) != 0) {
                replay.Committed = replay.Metadata.size();
                replay.Uncommitted.clear();
            }
            const TMemoryNode& node = replay.Live.Nodes[file];
            if (call.Kind == TCallKind::Sync) {
                replay.SyncedBytes[file] = node.Data;
                replay.SyncedMode[file] = node.Mode;
                // Compared in Choices with the place of a Replace. One at place 3 followed by a
                // sync gives 4 here, so the synced bytes win; a later Replace at place 4 wins over
                // them.
                replay.SyncedAt[file] = replay.Metadata.size();
                replay.Unsynced.erase(file);
            } else {
                replay.SyncedNames[file] = node.Entries;
            }
        }
    }
    replay.Done = cut;
    return replay;
}

TMemoryImage TPowerLossModel::SyncedOnly(const TReplay& replay) const {
    // Starts from the live image only to have a node for each file number. Names, bytes and file
    // modes are then set back to the last sync of that very file or directory, or to the state
    // before the log.
    TMemoryImage image = replay.Live;
    for (std::size_t file = 0; file < image.Nodes.size(); ++file) {
        TMemoryNode& node = image.Nodes[file];
        const bool existed = file < Before.Nodes.size() && Before.Nodes[file].Live;
        if (node.Type == TFileType::Directory) {
            const auto synced = replay.SyncedNames.find(file);
            node.Entries = synced != replay.SyncedNames.end() ? synced->second
                           : existed                          ? Before.Nodes[file].Entries
                                     : std::map<std::string, std::uint64_t>{};
        } else {
            const auto synced = replay.SyncedBytes.find(file);
            node.Data = synced != replay.SyncedBytes.end() ? synced->second
                        : existed                          ? Before.Nodes[file].Data
                                                           : std::string();
            const auto mode = replay.SyncedMode.find(file);
            node.Mode = mode != replay.SyncedMode.end() ? mode->second
                        : existed                       ? Before.Nodes[file].Mode
                                                        : NewFileMode;
        }
    }
    // A file that was synced while the directory holding its new name was not is reached by no
    // name, and is dropped here.
    SettleImage(image);
    return image;
}

// Metadata reaches the disk in log order, so the possible states are prefixes of the calls and not
// any subset. Written bytes are not applied here; VisitStates puts them in from the choices.
TMemoryImage TPowerLossModel::Prefix(const TReplay& replay, std::size_t metadataCalls) const {
    TMemoryImage image = Before;
    for (std::size_t i = 0; i < metadataCalls; ++i) {
        ApplyMetadata(image, Log[replay.Metadata[i]]);
    }
    SettleImage(image);
    return image;
}

// Compares each regular file of the prefix with its live bytes at the cut. The durable bytes come
// from the last sync, else from before the log, else are empty.
std::vector<TPowerLossModel::TFileChoice>
TPowerLossModel::Choices(const TReplay& replay, const TMemoryImage& prefix,
                         std::size_t metadataCalls) const {
    std::vector<TFileChoice> choices;
    for (std::size_t file = 0; file < prefix.Nodes.size(); ++file) {
        const TMemoryNode& node = prefix.Nodes[file];
        if (!node.Live || node.Type != TFileType::Regular || file >= replay.Live.Nodes.size()) {
            continue;
        }
        TFileChoice choice;
        choice.File = file;
        choice.Current = &replay.Live.Nodes[file].Data;
        const auto synced = replay.SyncedBytes.find(file);
        const std::string* before = BytesBefore(Before, file);
        choice.Durable = synced != replay.SyncedBytes.end() ? synced->second
                         : before != nullptr                ? *before
                                                            : std::string();
        const auto syncedAt = replay.SyncedAt.find(file);
        // A Replace over an existing name makes the moved bytes durable, but only if it is in this
        // prefix and no later sync took newer ones. The list is in log order, so the last that
        // fits wins.
        for (const TReplay::TAllocated& allocated : replay.Allocated) {
            const bool afterSync =
                syncedAt == replay.SyncedAt.end() || allocated.Metadata >= syncedAt->second;
            if (allocated.File == file && allocated.Metadata < metadataCalls && afterSync) {
                choice.Durable = allocated.Bytes;
            }
        }
        const std::string& current = *choice.Current;
        choice.Grows = current.size() > choice.Durable.size();
        // Rounded up, so 1500 bytes make 3 sectors, the last of them 476 bytes long.
        const std::size_t sectors = (current.size() + Sector - 1) / Sector;
        for (std::size_t s = 0; s < sectors; ++s) {
            const std::size_t from = s * Sector;
            const std::size_t to = std::min(current.size(), from + Sector);
            const bool beyond = to > choice.Durable.size();
            // A sector reaching past the durable size is unsettled without a comparison; testing
            // that first also keeps compare from starting beyond the end, which would throw.
            if (beyond || choice.Durable.compare(from, to - from, current, from, to - from) != 0) {
                choice.Sectors.push_back(s);
            }
        }
        choices.push_back(std::move(choice));
    }
    return choices;
}

std::size_t TPowerLossModel::CountStates(TDiskModel model, std::size_t cut, std::size_t cap) const {
    if (model == TDiskModel::SyncedOnly) {
        return 1;
    }
    const TReplay& replay = ReplayTo(cut);
    std::size_t total = 0;
    // Committed calls are in every state, while each later one may have been reached or not: with
    // 2 of 4 committed, the prefixes are 2, 3 and 4. Counting stops once the cap is passed.
    for (std::size_t p = replay.Committed; p <= replay.Metadata.size() && total <= cap; ++p) {
        const TMemoryImage prefix = Prefix(replay, p);
        std::size_t units = 0;
        for (const TFileChoice& choice : Choices(replay, prefix, p)) {
            units += choice.Units();
        }
        // Each unit is kept or lost, so 3 units give 8 combinations. They are counted as choices,
        // and two of them may give the same bytes. From 20 units on the prefix alone counts as
        // over the cap, which keeps the shift small.
        total += units >= 20 ? cap + 1 : std::size_t{1} << units;
    }
    return std::min(total, cap);
}

std::size_t TPowerLossModel::VisitStates(TDiskModel model, std::size_t cut, std::size_t limit,
                                         std::mt19937_64& random,
                                         const std::function<void(TMemoryImage&)>& visit) const {
    const TReplay& replay = ReplayTo(cut);
    if (model == TDiskModel::SyncedOnly) {
        TMemoryImage image = SyncedOnly(replay);
        visit(image);
        return 1;
    }
    // Per prefix, its image and the files it leaves unsettled.
    struct TPrefix {
        TMemoryImage Image;
        std::vector<TFileChoice> Choices;
        std::size_t Units = 0;
    };
    std::vector<TPrefix> prefixes;
    std::size_t total = 0;
    for (std::size_t p = replay.Committed; p <= replay.Metadata.size(); ++p) {
        TPrefix prefix{Prefix(replay, p), {}, 0};
        prefix.Choices = Choices(replay, prefix.Image, p);
        for (const TFileChoice& choice : prefix.Choices) {
            prefix.Units += choice.Units();
        }
        total += prefix.Units >= 20 ? limit + 1 : std::size_t{1} << prefix.Units;
        prefixes.push_back(std::move(prefix));
    }
    // Builds one state and hands it over as a copy, so visit may change it. The units are numbered
    // through all files of the prefix: if the first file has 3, the second starts at 3.
    const auto state = [&visit](const TPrefix& prefix, auto kept) {
        TMemoryImage image = prefix.Image;
        std::size_t unit = 0;
        for (const TFileChoice& choice : prefix.Choices) {
            image.Nodes[choice.File].Data =
                choice.Bytes([&kept, unit](std::size_t i) { return kept(unit + i); });
            unit += choice.Units();
        }
        visit(image);
    };
    std::size_t visited = 0;
    // A total within the limit means that no prefix reached 20 units, so counting through the bits
    // below stays short.
    if (total <= limit) {
        for (const TPrefix& prefix : prefixes) {
            for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << prefix.Units); ++bits) {
                // Bit i says whether unit i was kept: of 3 units, bits = 5 keeps 0 and 2 and loses
                // 1.
                state(prefix, [bits](std::size_t i) { return ((bits >> i) & 1) != 0; });
                ++visited;
            }
        }
        return visited;
    }
    // The extremes come first, so sampling cannot miss them: the fewest and the most metadata
    // calls, each with no unit and with every unit kept. There is at least one prefix, as
    // Committed is never above the number of metadata calls.
    for (const TPrefix* prefix : {&prefixes.front(), &prefixes.back()}) {
        state(*prefix, [](std::size_t) { return false; });
        state(*prefix, [](std::size_t) { return true; });
        visited += 2;
    }
    while (visited < limit) {
        // Draws are independent, so a state may be visited more than once, and each visit counts
        // towards the limit.
        const TPrefix& prefix = prefixes[random() % prefixes.size()];
        std::vector<bool> kept(prefix.Units);
        // Half the draws write back in order, up to a point; half in any order.
        if (random() % 2 == 0) {
            // Runs from 0 to Units inclusive, so nothing and everything can be drawn too. With 4
            // units and upTo = 2, units 0 and 1 are kept.
            const std::size_t upTo = prefix.Units == 0 ? 0 : random() % (prefix.Units + 1);
            for (std::size_t i = 0; i < prefix.Units; ++i) {
                kept[i] = i < upTo;
            }
        } else {
            for (std::size_t i = 0; i < prefix.Units; ++i) {
                kept[i] = random() % 2 == 0;
            }
        }
        state(prefix, [&kept](std::size_t i) { return kept[i]; });
        ++visited;
    }
    return visited;
}
