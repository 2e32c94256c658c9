#pragma once
// What a disk may hold after a power cut, computed from the memory system's call log: the file
// system as it was before the first call (all of it durable), the calls, and a model of what the
// file system keeps of what was not yet made durable.
//
// TDiskModel::Ordered is ext4 with its defaults (data=ordered, delayed allocation,
// auto_da_alloc). What it assumes:
// - Names, modes and sizes are metadata, kept by the journal in the order of the calls: after a
//   cut, the metadata is that of some prefix of the metadata calls, never less than what a
//   forced commit took.
// - A Sync or SyncDirectory of a file with changes not yet committed (a name of it or in it, its
//   mode, or a write, whose time of change is metadata too) commits the whole running
//   transaction, every metadata call before it. A sync of a file without such changes commits
//   nothing.
// - A Sync makes the file's bytes durable; nothing else does, but for auto_da_alloc: a Replace
//   over an existing name allocates the moved file's delayed blocks, so once that Replace is in
//   the committed prefix, the bytes the file had at the Replace are on the disk. A Replace onto
//   a free name does not (ext4 does this only when a file is replaced).
// - Bytes written since a file was last made durable reach the disk or not, 512-byte sector by
//   sector, in any combination and independent of the journal's prefix (an overwrite in place
//   is not ordered against the journal at all); where a file grew, its size on the disk is the
//   durable size or the size at the cut, and a sector under that size that did not reach the
//   disk reads as zeros. A sector holds either its durable bytes or its bytes at the cut, not
//   those of a write in between that a later one overwrote.
// - Sizes are not tied to the journal's prefix: the model may show a file's grown size with
//   metadata of a prefix that a real journal would have had to commit first. That only adds
//   states.
//
// TDiskModel::SyncedOnly keeps nothing unsynced: a directory holds the names it had at its last
// SyncDirectory, a file the bytes and mode it had at its last Sync (files and directories made
// during the calls start empty). One state per cut.
//
// Both: a sync that reported an error, or that SkipSyncs made a no-op, makes nothing durable; a
// call that failed changed nothing; the cut falls between two calls.

#include "system/memory_system.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

enum class TDiskModel { Ordered, SyncedOnly };

const char* DiskModelName(TDiskModel model);

class TPowerLossModel {
public:
    TPowerLossModel(TMemoryImage before, std::vector<TSystemCall> calls);
    ~TPowerLossModel();
    TPowerLossModel(const TPowerLossModel&) = delete;
    TPowerLossModel& operator=(const TPowerLossModel&) = delete;

    std::size_t Calls() const { return Log.size(); }
    // Whether cutting after the call can leave another state than cutting before it.
    static bool Changes(const TSystemCall& call);

    // How many states the cut may leave under the model, up to cap.
    std::size_t CountStates(TDiskModel model, std::size_t cut, std::size_t cap) const;
    // Visits the states that a cut after the first cut calls may leave under the model: all of
    // them when there are at most limit, else limit of them, the extremes (nothing unsynced kept,
    // everything kept) among them, the rest drawn with random. Returns how many were visited.
    // The visitor may take the image it is given.
    std::size_t VisitStates(TDiskModel model, std::size_t cut, std::size_t limit,
                            std::mt19937_64& random,
                            const std::function<void(TMemoryImage&)>& visit) const;

private:
    struct TReplay;
    struct TFileChoice;
    // The calls replayed up to the cut: carried on from the last cut asked for when it came
    // before, since the cuts are mostly asked for in order.
    const TReplay& ReplayTo(std::size_t cut) const;
    TMemoryImage SyncedOnly(const TReplay& replay) const;
    TMemoryImage Prefix(const TReplay& replay, std::size_t metadataCalls) const;
    std::vector<TFileChoice> Choices(const TReplay& replay, const TMemoryImage& prefix,
                                     std::size_t metadataCalls) const;

    TMemoryImage Before;
    std::vector<TSystemCall> Log;
    mutable std::unique_ptr<TReplay> Replayed;
};
