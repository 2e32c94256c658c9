#pragma once
// A file system in memory, served to the kernel through FUSE, that keeps only what was made
// durable and can lose the rest at a power cut: the real program runs on it as on any disk, and
// the test then "reboots" the disk into what a cut may have left of it.
//
// What it keeps, in either mode:
// - A file's bytes, size and mode are durable as they were at its last fsync. At a cut, each
//   4 KiB page that changed since then reaches the disk or not, and the size is the durable one
//   or the one at the cut; a page under that size that did not reach the disk holds its durable
//   bytes, zeros where the durable file was shorter.
// - Names (creating, removing, renaming, linking, making and removing folders) are metadata,
//   durable only once committed:
//   TCutMode::FolderSync commits a folder's names at that folder's fsync and nothing else, as a
//     file system without a journal does (exFAT, FAT); at a cut, each folder keeps a prefix of
//     its uncommitted changes, folders independently of each other.
//   TCutMode::Journal commits every name change of every folder with any fsync, as ext4's
//     journal does; at a cut, a prefix of the uncommitted changes is kept, in the order made.
// - A rename within one folder is one change; across folders it changes both.
// - A file or folder that no kept name leads to is gone after the cut.
//
// Without hard links, link() fails with EPERM, as on exFAT.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

enum class TCutMode { FolderSync, Journal };

const char* CutModeName(TCutMode mode);

struct TCutNode {
    bool Directory = false;
    std::uint32_t Mode = 0644;
    std::string Data{};                             // a file's bytes
    std::map<std::string, std::uint64_t> Entries{}; // a folder's names
    std::timespec Modified{};
};

// The files and folders by inode number; the root folder is number 1.
struct TCutImage {
    static constexpr std::uint64_t Root = 1;
    std::map<std::uint64_t, TCutNode> Nodes{{Root, TCutNode{.Directory = true, .Mode = 0755}}};
    std::uint64_t NextNode = Root + 1;

    // Puts a file at a path of folders from the root ("a/b/NAME"), making the folders.
    void Put(const std::string& path, const std::string& bytes);
    // The node a path leads to; nothing when none does.
    std::optional<std::uint64_t> Find(const std::string& path) const;
    std::optional<std::string> Read(const std::string& path) const;
    // Drops what no name leads to.
    void Settle();
};

// A change of one name in one folder, part of a change made by one request.
struct TNameChange {
    std::uint64_t Change = 0; // the request's change, in the order they were made
    std::uint64_t Folder = 0;
    std::string Name;
    std::uint64_t Node = 0; // 0: the name is removed
};

// What the disk held at the moment of a cut.
struct TCutState {
    TCutImage Live;    // as the programs saw it
    TCutImage Durable; // what was made durable; every node of Live is in it, if only empty
    std::vector<TNameChange> Uncommitted;
    std::size_t Requests = 0;        // served before the cut
    std::vector<std::string> Served; // the requests in words ("write 64 bytes at 0 to /A")
};

// What a cut keeps of the names not committed and of the pages (with sizes and modes) not made
// durable, each apart: none, all, or a random part (a random prefix of the names, a random
// subset of the pages).
enum class TKept { None, All, Random };
struct TKeep {
    TKept Names = TKept::None;
    TKept Pages = TKept::None;
};

TCutImage AfterCut(const TCutState& cut, TCutMode mode, TKeep keep, std::mt19937_64& random);

struct TCutOptions {
    TCutMode Mode = TCutMode::FolderSync;
    bool HardLinks = true;
};

// The file system's state, shared by the thread that serves the kernel and the test.
class TCutFs {
public:
    TCutFs(TCutImage durable, TCutOptions options);

    // The cut comes right after the request with this number (from 1) has been served.
    void CutAfter(std::size_t request);
    // The cut comes now, between two requests.
    void CutNow();
    // The program that the cut kills, at once, before it is answered again; Forget before it
    // is waited for, so that its process id is never used again here.
    void Watch(pid_t child);
    void Forget();
    std::optional<TCutState> Cut() const;
    bool CutTaken() const;
    std::size_t Requests() const;
    TCutImage Live() const;

    // For the requests of the kernel (cut_fs.cpp).
    struct TServe;

private:
    void TakeCut();

    mutable std::mutex Lock;
    std::condition_variable Watched;
    pid_t Child = 0;
    TCutOptions Options;
    TCutState State;
    std::uint64_t Changes = 0;
    std::size_t CutAt = 0;
    std::optional<TCutState> Taken;
};

// The file system mounted on an empty folder and served on a thread of its own, until the
// object goes, which unmounts it whatever the test did.
class TCutMount {
public:
    TCutMount(TCutFs& fs, const std::string& mountPoint);
    ~TCutMount();
    TCutMount(const TCutMount&) = delete;
    TCutMount& operator=(const TCutMount&) = delete;

    // Why it could not be mounted; "" when it is.
    const std::string& Error() const { return Failure; }

private:
    void Serve();

    TCutFs& Fs;
    std::string Failure;
    struct fuse_session* Session = nullptr;
    int Stop[2] = {-1, -1};
    std::thread Loop;
};

// Why no FUSE file system can be mounted here; "" when one may be.
std::string WhyNoFuse();
