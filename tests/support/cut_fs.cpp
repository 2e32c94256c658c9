// Serves a file system from memory through FUSE and works out what a sudden cut could leave of it.
// TServe answers the kernel's requests under one lock: changes reach the live image at once, while
// syncs carry contents and names over to the durable one. Served counts requests before their
// replies and, at the chosen one, copies the whole state and kills the watched program. AfterCut
// builds one possible image from such a copy, keeping unsynced pages and names as asked. TCutMount
// mounts the file system and runs its request loop on a thread of its own.
#define FUSE_USE_VERSION 35

#include "tests/support/cut_fs.h"

#include <fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The unit in which unsynced data survives a cut or is lost; also the block size reported to
// programs.
constexpr std::size_t Page = 4096;
// The kernel may keep names and attributes this long: every change goes through it, so what it
// keeps is never stale, and fewer requests make a shorter test.
constexpr double CacheSeconds = 1.0;

std::timespec Now() {
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// Empty parts are dropped, so "/a//b/" gives a and b, and "/" gives no parts at all, which stands
// for the root.
std::vector<std::string> PartsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::istringstream in(path);
    for (std::string part; std::getline(in, part, '/');) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// A file's bytes after a cut: its durable size or the one at the cut, and each changed page the
// durable one or the one at the cut.
std::string BytesAfterCut(const std::string& durable, const std::string& live,
                          const std::function<bool()>& coin) {
    // A file without unsynced data draws nothing from the random source.
    if (durable == live) {
        return durable;
    }
    // The size is chosen apart from the pages, so a file may have grown without its new data. With
    // 5000 durable and 9000 live bytes, keeping the live size but no page leaves 4000 zeros at the
    // end.
    const std::size_t size = coin() ? live.size() : durable.size();
    std::string bytes = durable;
    bytes.resize(size, '\0');
    for (std::size_t from = 0; from < size; from += Page) {
        const std::size_t to = std::min(size, from + Page);
        bool changed = false;
        for (std::size_t at = from; at < to && !changed; ++at) {
            const char was = at < durable.size() ? durable[at] : '\0';
            const char is = at < live.size() ? live[at] : '\0';
            // A byte that only one of the two versions has counts as changed even when it is zero,
            // so growth by zeros is a change as well.
            changed = was != is || (at >= durable.size()) != (at >= live.size());
        }
        if (changed && coin()) {
            for (std::size_t at = from; at < to; ++at) {
                // Where the durable size was kept and the live file is shorter, the bytes past the
                // live end become zeros.
                bytes[at] = at < live.size() ? live[at] : '\0';
            }
        }
    }
    return bytes;
}

// Node 0 in a change means that the name is removed. Otherwise the name is set, replacing whatever
// node it had before.
void Apply(TCutImage& image, const TNameChange& change) {
    auto& entries = image.Nodes[change.Folder].Entries;
    if (change.Node == 0) {
        entries.erase(change.Name);
    } else {
        entries[change.Name] = change.Node;
    }
}

// The uncommitted name changes that a cut keeps: per folder or all together, a prefix of them.
std::vector<const TNameChange*> KeptChanges(const TCutState& cut, TCutMode mode, TKept names,
                                            std::mt19937_64& random) {
    // The remainder is taken by count + 1 so that keeping none and keeping all are both possible:
    // three changes give 0, 1, 2 or 3.
    const auto prefix = [names, &random](std::size_t count) -> std::size_t {
        return names == TKept::All    ? count
               : names == TKept::None ? 0
                                      : static_cast<std::size_t>(random() % (count + 1));
    };
    // Per folder (or 0 for all): the changes in order, and how many of them are kept.
    std::map<std::uint64_t, std::vector<std::uint64_t>> changes;
    for (const TNameChange& change : cut.Uncommitted) {
        // In journal mode all folders share list 0, so a single prefix is chosen for the whole
        // file system; otherwise each folder gets its own.
        auto& list = changes[mode == TCutMode::Journal ? 0 : change.Folder];
        // The two halves of a rename carry the same number and stand next to each other, so within
        // one list they count once and are kept or lost together.
        if (list.empty() || list.back() != change.Change) {
            list.push_back(change.Change);
        }
    }
    std::map<std::uint64_t, std::uint64_t> keptBelow; // the first change not kept, or none
    for (const auto& [folder, list] : changes) {
        const std::size_t kept = prefix(list.size());
        // For the changes 4, 6 and 9 with two kept, the bound is 9, and 4 and 6 lie below it. When
        // all are kept the bound is the highest number there is.
        keptBelow[folder] = kept < list.size() ? list[kept] : UINT64_MAX;
    }
    std::vector<const TNameChange*> kept;
    // A second pass over the original list, so that the kept changes stay in the order in which
    // they were made, across folders too.
    for (const TNameChange& change : cut.Uncommitted) {
        if (change.Change < keptBelow[mode == TCutMode::Journal ? 0 : change.Folder]) {
            kept.push_back(&change);
        }
    }
    return kept;
}

} // namespace

const char* CutModeName(TCutMode mode) {
    return mode == TCutMode::Journal ? "journal" : "folder sync";
}

// Missing folders on the way are made. A file already there under this name is not written over
// but replaced by a new node. The path must have at least one part, since the last one names the
// file.
void TCutImage::Put(const std::string& path, const std::string& bytes) {
    const std::vector<std::string> parts = PartsOf(path);
    std::uint64_t folder = Root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto& entries = Nodes[folder].Entries;
        const auto found = entries.find(parts[i]);
        if (found != entries.end()) {
            folder = found->second;
            continue;
        }
        const std::uint64_t made = NextNode++;
        Nodes[made] = TCutNode{.Directory = true, .Mode = 0755, .Modified = Now()};
        Nodes[folder].Entries[parts[i]] = made;
        folder = made;
    }
    const std::uint64_t file = NextNode++;
    Nodes[file] = TCutNode{.Data = bytes, .Modified = Now()};
    Nodes[folder].Entries[parts.back()] = file;
}

// A path without parts finds the root itself.
std::optional<std::uint64_t> TCutImage::Find(const std::string& path) const {
    std::uint64_t node = Root;
    for (const std::string& part : PartsOf(path)) {
        const auto& entries = Nodes.at(node).Entries;
        const auto found = entries.find(part);
        if (found == entries.end()) {
            return std::nullopt;
        }
        node = found->second;
    }
    return node;
}

// Nothing for a missing path or a folder; an empty file gives an empty string, so the two can be
// told apart.
std::optional<std::string> TCutImage::Read(const std::string& path) const {
    const std::optional<std::uint64_t> node = Find(path);
    if (!node || Nodes.at(*node).Directory) {
        return std::nullopt;
    }
    return Nodes.at(*node).Data;
}

// Drops the nodes that no name leads to, by walking from the root. Files made or unlinked before a
// cut may end up without a name, and on a real disk nobody could find them again.
void TCutImage::Settle() {
    std::set<std::uint64_t> reached{Root};
    std::vector<std::uint64_t> pending{Root};
    while (!pending.empty()) {
        const std::uint64_t folder = pending.back();
        pending.pop_back();
        for (const auto& [name, node] : Nodes[folder].Entries) {
            // A file with several names is reached more than once; insert reports only the first
            // time.
            if (reached.insert(node).second && Nodes[node].Directory) {
                pending.push_back(node);
            }
        }
    }
    std::erase_if(Nodes, [&reached](const auto& node) { return reached.count(node.first) == 0; });
}

// Builds one outcome of the cut from the durable image: first the names that were kept, then each
// file's size, pages and mode. The same state and the same random sequence give the same image, so
// a failing case can be repeated.
TCutImage AfterCut(const TCutState& cut, TCutMode mode, TKeep keep, std::mt19937_64& random) {
    // All and None decide without drawing from the random source; Random keeps about every second
    // item.
    const std::function<bool()> coin = [pages = keep.Pages, &random] {
        return pages == TKept::All || (pages == TKept::Random && random() % 2 == 0);
    };
    TCutImage image = cut.Durable;
    // Taken from the live image so that nodes made later in the result get numbers not handed out
    // before the cut.
    image.NextNode = cut.Live.NextNode;
    for (const TNameChange* change : KeptChanges(cut, mode, keep.Names, random)) {
        Apply(image, *change);
    }
    for (const auto& [number, live] : cut.Live.Nodes) {
        TCutNode& node = image.Nodes[number];
        // What a folder holds is its names, and those were settled above.
        if (live.Directory) {
            continue;
        }
        const std::string bytes = BytesAfterCut(node.Data, live.Data, coin);
        // The live time comes along only if some of the live data did.
        if (bytes != node.Data) {
            node.Modified = live.Modified;
        }
        node.Data = bytes;
        // An unsynced change of mode is kept or lost on its own, whatever happened to the data.
        if (live.Mode != node.Mode && coin()) {
            node.Mode = live.Mode;
        }
    }
    // Must come last: only now is it settled which nodes still have a name.
    image.Settle();
    return image;
}

// Both images start out equal, as if everything in them had been synced. The copy has to be made
// before the move empties the argument.
TCutFs::TCutFs(TCutImage durable, TCutOptions options) : Options(options) {
    State.Live = durable;
    State.Durable = std::move(durable);
}

// The number counts from the start of this file system, not from this call. The cut comes only
// when the count is exactly this, so a number already passed never triggers; zero means no cut.
void TCutFs::CutAfter(std::size_t request) {
    const std::lock_guard hold(Lock);
    CutAt = request;
}

void TCutFs::CutNow() {
    const std::lock_guard hold(Lock);
    // The first cut stands; later ones do not replace it.
    if (!Taken) {
        TakeCut();
    }
}

// Wakes a request that reached the cut before the program's process id was known.
void TCutFs::Watch(pid_t child) {
    const std::lock_guard hold(Lock);
    Child = child;
    Watched.notify_all();
}

// Clearing CutAt as well lets a request waiting in Served go on without a program. With no process
// id left, a later cut kills nobody, not even a new process that was given the same number.
void TCutFs::Forget() {
    const std::lock_guard hold(Lock);
    Child = 0;
    CutAt = 0;
    Watched.notify_all();
}

// Returns a copy, so the caller can work on it without the lock while requests go on.
std::optional<TCutState> TCutFs::Cut() const {
    const std::lock_guard hold(Lock);
    return Taken;
}

bool TCutFs::CutTaken() const {
    const std::lock_guard hold(Lock);
    return Taken.has_value();
}

std::size_t TCutFs::Requests() const {
    const std::lock_guard hold(Lock);
    return State.Requests;
}

TCutImage TCutFs::Live() const {
    const std::lock_guard hold(Lock);
    return State.Live;
}

// The program is ended at the cut, before the request is answered, so that nothing it does
// after the cut can be taken for something it did before.
void TCutFs::TakeCut() {
    // The callers hold the lock, so no other request can change the state while it is copied.
    Taken = State;
    if (Child > 0) {
        ::kill(Child, SIGKILL);
    }
}

// The handlers of the requests. Most follow one pattern: take the lock, put the request into
// words, check it, change the live image, call Served and only then reply. The words come first
// because a removal or a move would change the path they name.
struct TCutFs::TServe {
    using TGuard = std::unique_lock<std::mutex>;

    // The pointer is the one TCutMount passes to fuse_session_new, so the file system must outlive
    // the mount.
    static TCutFs& Fs(fuse_req_t req) { return *static_cast<TCutFs*>(fuse_req_userdata(req)); }

    // Counts the request, and takes the cut when it is the one. A cut after a request that is
    // made before the program is watched waits for it, or the program would go on past it.
    static void Served(TCutFs& fs, TGuard& hold, const std::string& what) {
        // Counted before the cut is taken, so the copied state includes this request and its
        // effect.
        ++fs.State.Requests;
        fs.State.Served.push_back(what);
        if (fs.CutAt != 0 && fs.State.Requests == fs.CutAt && !fs.Taken) {
            // Waiting releases the lock, without which Watch and Forget could never set what is
            // waited for.
            fs.Watched.wait(hold, [&fs] { return fs.Child != 0 || fs.CutAt == 0; });
            fs.TakeCut();
        }
    }

    static TCutNode* Node(TCutFs& fs, fuse_ino_t number) {
        const auto found = fs.State.Live.Nodes.find(number);
        return found == fs.State.Live.Nodes.end() ? nullptr : &found->second;
    }

    // Nothing for an unknown parent, a parent that is a file and a name not there alike. Callers
    // that need to tell these apart look at the folder first.
    static std::optional<std::uint64_t> Named(TCutFs& fs, fuse_ino_t folder, const char* name) {
        const TCutNode* node = Node(fs, folder);
        if (node == nullptr || !node->Directory) {
            return std::nullopt;
        }
        const auto found = node->Entries.find(name);
        return found == node->Entries.end() ? std::nullopt
                                            : std::optional<std::uint64_t>(found->second);
    }

    // A name of the node from the root, for the requests in words; "#n" when it has none.
    static std::string PathOf(TCutFs& fs, std::uint64_t number) {
        if (number == TCutImage::Root) {
            return "/";
        }
        // A depth-first walk over the live names. A file with several names is given the first one
        // met, and one already unlinked but still open has none, as in "#7".
        std::vector<std::pair<std::uint64_t, std::string>> pending{{TCutImage::Root, ""}};
        while (!pending.empty()) {
            const auto [folder, path] = pending.back();
            pending.pop_back();
            const auto found = fs.State.Live.Nodes.find(folder);
            if (found == fs.State.Live.Nodes.end()) {
                continue;
            }
            for (const auto& [name, entry] : found->second.Entries) {
                if (entry == number) {
                    return path + "/" + name;
                }
                pending.emplace_back(entry, path + "/" + name);
            }
        }
        return "#" + std::to_string(number);
    }

    static std::string PathOf(TCutFs& fs, std::uint64_t folder, const char* name) {
        const std::string path = PathOf(fs, folder);
        // The root's path already ends in a slash; without this case its entries would begin with
        // two.
        return (path == "/" ? "" : path) + "/" + name;
    }

    // The node must exist, so handlers check the number first or pass one they have just found or
    // made.
    static struct stat Attributes(TCutFs& fs, std::uint64_t number) {
        const TCutNode& node = fs.State.Live.Nodes.at(number);
        // Links are counted afresh from the names each time, so there is no counter to keep in
        // step. A file has one for each name. A folder has two, for its own name and its ".", and
        // one more for the ".." of each subfolder: with three subfolders it has five.
        nlink_t links = node.Directory ? 2 : 0;
        for (const auto& [other, folder] : fs.State.Live.Nodes) {
            for (const auto& [name, entry] : folder.Entries) {
                const bool subfolder = node.Directory && fs.State.Live.Nodes.at(entry).Directory;
                links += (entry == number && !node.Directory) || (other == number && subfolder);
            }
        }
        struct stat attributes {};
        attributes.st_ino = number;
        attributes.st_mode = (node.Directory ? S_IFDIR : S_IFREG) | node.Mode;
        attributes.st_nlink = links;
        attributes.st_uid = ::getuid();
        attributes.st_gid = ::getgid();
        attributes.st_size = node.Directory ? 4096 : static_cast<off_t>(node.Data.size());
        attributes.st_blksize = Page;
        // Counted in units of 512 bytes, rounded up: 1000 bytes make 2 blocks.
        attributes.st_blocks = (attributes.st_size + 511) / 512;
        attributes.st_atim = attributes.st_mtim = attributes.st_ctim = node.Modified;
        return attributes;
    }

    static fuse_entry_param Entry(TCutFs& fs, std::uint64_t number) {
        fuse_entry_param entry{};
        entry.ino = number;
        // Can stay the same for every node, because numbers only go up and none is used twice
        // during a mount.
        entry.generation = 1;
        entry.attr = Attributes(fs, number);
        entry.attr_timeout = CacheSeconds;
        entry.entry_timeout = CacheSeconds;
        return entry;
    }

    // Refused requests are counted like the others, so a cut can fall on one of them too.
    static void Fail(fuse_req_t req, TCutFs& fs, TGuard& hold, const std::string& what, int error) {
        Served(fs, hold, what + ": " + std::strerror(error));
        fuse_reply_err(req, error);
    }

    // A change of names by one request, in one folder or two.
    static void Rename(TCutFs& fs, std::vector<TNameChange> changes) {
        // One number for everything the request changes ties the parts together when a cut chooses
        // what to keep.
        const std::uint64_t change = ++fs.Changes;
        for (TNameChange& name : changes) {
            name.Change = change;
            // Programs see the new name at once; the durable image learns of it only when Commit
            // applies the stored change.
            Apply(fs.State.Live, name);
            fs.State.Uncommitted.push_back(std::move(name));
        }
    }

    static std::uint64_t Make(TCutFs& fs, bool directory, mode_t mode) {
        const std::uint64_t number = fs.State.Live.NextNode++;
        const TCutNode made{.Directory = directory,
                            .Mode = static_cast<std::uint32_t>(mode & 07777),
                            .Modified = Now()};
        fs.State.Live.Nodes[number] = made;
        // The durable image knows the node from the start, but empty and without a name. If a cut
        // keeps the name and none of the data, an empty file remains, as on a real disk after a
        // create without fsync.
        fs.State.Durable.Nodes[number] = made;
        return number;
    }

    // Makes waiting name changes durable, oldest first: all of them in journal mode, otherwise
    // only those of the given folder. The rest keep their order, on which the prefixes chosen
    // after a cut depend.
    static void Commit(TCutFs& fs, std::uint64_t folder) {
        std::vector<TNameChange> left;
        for (TNameChange& change : fs.State.Uncommitted) {
            if (fs.Options.Mode == TCutMode::Journal || change.Folder == folder) {
                Apply(fs.State.Durable, change);
            } else {
                left.push_back(std::move(change));
            }
        }
        fs.State.Uncommitted = std::move(left);
    }

    // Also lengthens a file, filling it with zeros. Callers pass live nodes, so the durable data
    // stays until the next fsync.
    static void Truncate(TCutNode& node, std::size_t size) {
        node.Data.resize(size, '\0');
        node.Modified = Now();
    }

    static void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "lookup " + PathOf(fs, parent, name);
        const std::optional<std::uint64_t> found = Named(fs, parent, name);
        if (!found) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        // Filled in before Served, which may let go of the lock while it waits for the program;
        // the reply then still describes the state at this request.
        const fuse_entry_param entry = Entry(fs, *found);
        Served(fs, hold, what);
        fuse_reply_entry(req, &entry);
    }

    // Nothing is ever freed while mounted: a node outlives its names for as long as the kernel
    // may still ask about it.
    static void Forget(fuse_req_t req, fuse_ino_t, std::uint64_t) { fuse_reply_none(req); }
    static void ForgetMany(fuse_req_t req, std::size_t, fuse_forget_data*) { fuse_reply_none(req); }

    static void GetAttributes(fuse_req_t req, fuse_ino_t number, fuse_file_info*) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "getattr " + PathOf(fs, number);
        if (Node(fs, number) == nullptr) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        const struct stat attributes = Attributes(fs, number);
        Served(fs, hold, what);
        fuse_reply_attr(req, &attributes, CacheSeconds);
    }

    static void SetAttributes(fuse_req_t req, fuse_ino_t number, struct stat* to, int fields,
                              fuse_file_info*) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what =
            "setattr " + PathOf(fs, number) +
            ((fields & FUSE_SET_ATTR_SIZE) != 0 ? " size " + std::to_string(to->st_size) : "");
        TCutNode* node = Node(fs, number);
        if (node == nullptr) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        // Handled before the times, because truncating sets the time to now and a time sent in the
        // same request has to win.
        if ((fields & FUSE_SET_ATTR_SIZE) != 0) {
            if (node->Directory) {
                return Fail(req, fs, hold, what, EISDIR);
            }
            Truncate(*node, static_cast<std::size_t>(to->st_size));
        }
        if ((fields & FUSE_SET_ATTR_MODE) != 0) {
            node->Mode = to->st_mode & 07777;
        }
        // A time given by the program goes before the request for the current one.
        if ((fields & FUSE_SET_ATTR_MTIME) != 0) {
            node->Modified = to->st_mtim;
        } else if ((fields & FUSE_SET_ATTR_MTIME_NOW) != 0) {
            node->Modified = Now();
        }
        const struct stat attributes = Attributes(fs, number);
        Served(fs, hold, what);
        fuse_reply_attr(req, &attributes, CacheSeconds);
    }

    static void MakeDirectory(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "mkdir " + PathOf(fs, parent, name);
        const TCutNode* folder = Node(fs, parent);
        if (folder == nullptr || !folder->Directory) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        if (Named(fs, parent, name)) {
            return Fail(req, fs, hold, what, EEXIST);
        }
        // The node is made first since the name change needs its number, and the reply is built
        // last since the attributes count the names.
        const std::uint64_t made = Make(fs, true, mode);
        Rename(fs, {{.Folder = parent, .Name = name, .Node = made}});
        const fuse_entry_param entry = Entry(fs, made);
        Served(fs, hold, what);
        fuse_reply_entry(req, &entry);
    }

    // Serves both unlink and rmdir; the flag says which kind of node the caller expects, and the
    // other kind is refused with the matching error.
    static void Remove(fuse_req_t req, fuse_ino_t parent, const char* name, bool directory) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = (directory ? "rmdir " : "unlink ") + PathOf(fs, parent, name);
        const std::optional<std::uint64_t> found = Named(fs, parent, name);
        if (!found) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        const TCutNode& node = fs.State.Live.Nodes.at(*found);
        if (node.Directory != directory) {
            return Fail(req, fs, hold, what, directory ? ENOTDIR : EISDIR);
        }
        if (directory && !node.Entries.empty()) {
            return Fail(req, fs, hold, what, ENOTEMPTY);
        }
        // Only the name goes. The node stays among the live ones, so a program that still has the
        // file open can go on reading and writing it, and other hard links keep working.
        Rename(fs, {{.Folder = parent, .Name = name, .Node = 0}});
        Served(fs, hold, what);
        fuse_reply_err(req, 0);
    }

    static void Unlink(fuse_req_t req, fuse_ino_t parent, const char* name) {
        Remove(req, parent, name, false);
    }

    static void RemoveDirectory(fuse_req_t req, fuse_ino_t parent, const char* name) {
        Remove(req, parent, name, true);
    }

    static void Move(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newParent,
                     const char* newName, unsigned int flags) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what =
            "rename " + PathOf(fs, parent, name) + " to " + PathOf(fs, newParent, newName);
        const std::optional<std::uint64_t> from = Named(fs, parent, name);
        const TCutNode* target = Node(fs, newParent);
        // Swapping two names is not offered; a program that asks for it is told so instead of
        // getting a plain rename.
        if ((flags & RENAME_EXCHANGE) != 0) {
            return Fail(req, fs, hold, what, EINVAL);
        }
        if (!from || target == nullptr || !target->Directory) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        const std::optional<std::uint64_t> over = Named(fs, newParent, newName);
        if (over && (flags & RENAME_NOREPLACE) != 0) {
            return Fail(req, fs, hold, what, EEXIST);
        }
        // Both names already lead to the same file. POSIX has rename do nothing then and report
        // success, so both names stay.
        if (over && *over == *from) {
            Served(fs, hold, what);
            fuse_reply_err(req, 0);
            return;
        }
        // A file may replace only a file, and a folder only an empty folder.
        if (over) {
            const TCutNode& replaced = fs.State.Live.Nodes.at(*over);
            const bool directory = fs.State.Live.Nodes.at(*from).Directory;
            if (replaced.Directory != directory) {
                return Fail(req, fs, hold, what, directory ? ENOTDIR : EISDIR);
            }
            if (replaced.Directory && !replaced.Entries.empty()) {
                return Fail(req, fs, hold, what, ENOTEMPTY);
            }
        }
        // Both halves get one change number. Within one folder, or in journal mode, a cut keeps
        // both or neither. Between two folders without a journal each side has its own prefix, so
        // a cut may leave the file under both names or under none.
        Rename(fs, {{.Folder = newParent, .Name = newName, .Node = *from},
                    {.Folder = parent, .Name = name, .Node = 0}});
        Served(fs, hold, what);
        fuse_reply_err(req, 0);
    }

    static void Link(fuse_req_t req, fuse_ino_t number, fuse_ino_t newParent, const char* newName) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what =
            "link " + PathOf(fs, number) + " to " + PathOf(fs, newParent, newName);
        const TCutNode* node = Node(fs, number);
        const TCutNode* folder = Node(fs, newParent);
        // With hard links switched off the request fails with EPERM, as on file systems that have
        // none, so a program's other way of saving can be tested. Folders cannot be linked in
        // either case.
        if (!fs.Options.HardLinks || node == nullptr || node->Directory) {
            return Fail(req, fs, hold, what, EPERM);
        }
        if (folder == nullptr || !folder->Directory) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        if (Named(fs, newParent, newName)) {
            return Fail(req, fs, hold, what, EEXIST);
        }
        // The new name leads to the same node, so data written through one name is seen through
        // the other.
        Rename(fs, {{.Folder = newParent, .Name = newName, .Node = number}});
        const fuse_entry_param entry = Entry(fs, number);
        Served(fs, hold, what);
        fuse_reply_entry(req, &entry);
    }

    // The access mode is a field of two bits and not a flag, so it is masked out before it is
    // compared.
    static bool Writes(const fuse_file_info* info) { return (info->flags & O_ACCMODE) != O_RDONLY; }

    static void Open(fuse_req_t req, fuse_ino_t number, fuse_file_info* info) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "open " + PathOf(fs, number);
        TCutNode* node = Node(fs, number);
        if (node == nullptr) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        if (node->Directory) {
            return Fail(req, fs, hold, what, EISDIR);
        }
        if ((info->flags & O_TRUNC) != 0 && Writes(info)) {
            Truncate(*node, 0);
        }
        Served(fs, hold, what);
        fuse_reply_open(req, info);
    }

    static void Create(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode,
                       fuse_file_info* info) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "create " + PathOf(fs, parent, name);
        const TCutNode* folder = Node(fs, parent);
        if (folder == nullptr || !folder->Directory) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        std::optional<std::uint64_t> file = Named(fs, parent, name);
        // O_EXCL asks for a new file, so one already there is an error; without it the existing
        // file is opened.
        if (file && (info->flags & O_EXCL) != 0) {
            return Fail(req, fs, hold, what, EEXIST);
        }
        if (file && fs.State.Live.Nodes.at(*file).Directory) {
            return Fail(req, fs, hold, what, EISDIR);
        }
        if (file && (info->flags & O_TRUNC) != 0) {
            Truncate(fs.State.Live.Nodes.at(*file), 0);
        }
        // An existing file keeps its node and its mode; only a new one adds a name change that a
        // cut may lose.
        if (!file) {
            file = Make(fs, false, mode);
            Rename(fs, {{.Folder = parent, .Name = name, .Node = *file}});
        }
        const fuse_entry_param entry = Entry(fs, *file);
        Served(fs, hold, what);
        fuse_reply_create(req, &entry, info);
    }

    static void Read(fuse_req_t req, fuse_ino_t number, std::size_t size, off_t offset,
                     fuse_file_info*) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "read " + PathOf(fs, number);
        const TCutNode* node = Node(fs, number);
        if (node == nullptr) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        // An offset past the end is brought back to the end and gives an empty reply, which means
        // end of file. From a file of 10 bytes, 8 bytes at offset 6 give the last 4.
        const std::size_t from = std::min(node->Data.size(), static_cast<std::size_t>(offset));
        const std::size_t count = std::min(size, node->Data.size() - from);
        const std::string bytes = node->Data.substr(from, count);
        Served(fs, hold, what);
        fuse_reply_buf(req, bytes.data(), bytes.size());
    }

    static void Write(fuse_req_t req, fuse_ino_t number, const char* bytes, std::size_t size,
                      off_t offset, fuse_file_info*) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "write " + std::to_string(size) + " bytes at " +
                                 std::to_string(offset) + " to " + PathOf(fs, number);
        TCutNode* node = Node(fs, number);
        if (node == nullptr) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        const auto at = static_cast<std::size_t>(offset);
        // A write past the end fills the gap with zeros: 2 bytes at offset 5 of a 3-byte file make
        // it 7 long, with bytes 3 and 4 zero. A write inside the file leaves its size alone.
        if (node->Data.size() < at + size) {
            node->Data.resize(at + size, '\0');
        }
        std::copy_n(bytes, size, node->Data.begin() + offset);
        node->Modified = Now();
        Served(fs, hold, what);
        fuse_reply_write(req, size);
    }

    // For requests that change nothing but still count, so that a cut can fall on them.
    static void Done(fuse_req_t req, const char* call, fuse_ino_t number) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = call + PathOf(fs, number);
        Served(fs, hold, what);
        fuse_reply_err(req, 0);
    }
    // Sent when a descriptor is closed. Closing makes nothing durable here; only the sync requests
    // do.
    static void Flush(fuse_req_t req, fuse_ino_t number, fuse_file_info*) {
        Done(req, "flush ", number);
    }
    static void Release(fuse_req_t req, fuse_ino_t number, fuse_file_info*) {
        Done(req, "release ", number);
    }
    static void ReleaseDirectory(fuse_req_t req, fuse_ino_t number, fuse_file_info*) {
        Done(req, "releasedir ", number);
    }

    // The unnamed number tells fdatasync from fsync; both are served alike, with data, mode and
    // time made durable.
    static void Sync(fuse_req_t req, fuse_ino_t number, int, fuse_file_info*) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "fsync " + PathOf(fs, number);
        const TCutNode* node = Node(fs, number);
        if (node == nullptr) {
            return Fail(req, fs, hold, what, ENOENT);
        }
        TCutNode& durable = fs.State.Durable.Nodes[number];
        durable.Data = node->Data;
        durable.Mode = node->Mode;
        durable.Modified = node->Modified;
        // Syncing any file in journal mode commits all name changes made so far. Without a journal
        // a new file's name stays uncommitted until its folder is synced, even when its data is
        // durable.
        if (fs.Options.Mode == TCutMode::Journal) {
            Commit(fs, 0);
        }
        Served(fs, hold, what);
        fuse_reply_err(req, 0);
    }

    static void OpenDirectory(fuse_req_t req, fuse_ino_t number, fuse_file_info* info) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "opendir " + PathOf(fs, number);
        const TCutNode* node = Node(fs, number);
        if (node == nullptr || !node->Directory) {
            return Fail(req, fs, hold, what, ENOTDIR);
        }
        Served(fs, hold, what);
        fuse_reply_open(req, info);
    }

    static void ReadDirectory(fuse_req_t req, fuse_ino_t number, std::size_t size, off_t offset,
                              fuse_file_info*) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "readdir " + PathOf(fs, number);
        const TCutNode* node = Node(fs, number);
        if (node == nullptr || !node->Directory) {
            return Fail(req, fs, hold, what, ENOTDIR);
        }
        std::vector<char> listing(size);
        std::size_t used = 0;
        off_t position = 0;
        for (const auto& [name, entry] : node->Entries) {
            // An offset is the number of entries already handed out, and each entry carries the
            // offset after it. A call with offset 2 therefore skips two names and goes on with the
            // third.
            if (position++ < offset) {
                continue;
            }
            struct stat attributes {};
            attributes.st_ino = entry;
            attributes.st_mode = fs.State.Live.Nodes.at(entry).Directory ? S_IFDIR : S_IFREG;
            const std::size_t needed = fuse_add_direntry(req, listing.data() + used, size - used,
                                                         name.c_str(), &attributes, position);
            // fuse_add_direntry returns the size it needs even when the entry does not fit, and
            // then adds nothing. The kernel asks again from the last offset it got, and an empty
            // reply ends the listing.
            if (needed > size - used) {
                break;
            }
            used += needed;
        }
        Served(fs, hold, what);
        fuse_reply_buf(req, listing.data(), used);
    }

    static void SyncDirectory(fuse_req_t req, fuse_ino_t number, int, fuse_file_info*) {
        TCutFs& fs = Fs(req);
        TGuard hold(fs.Lock);
        const std::string what = "fsync folder " + PathOf(fs, number);
        const TCutNode* node = Node(fs, number);
        if (node == nullptr || !node->Directory) {
            return Fail(req, fs, hold, what, ENOTDIR);
        }
        // In journal mode this commits the changes of every folder, not just this one.
        Commit(fs, number);
        Served(fs, hold, what);
        fuse_reply_err(req, 0);
    }

    // The kernel truncates with a request of its own, so that each change is one request.
    static void Init(void*, fuse_conn_info* connection) {
        // Without this, opening with O_TRUNC would empty the file within the open request, and no
        // cut could fall between the two.
        connection->want &= ~static_cast<unsigned>(FUSE_CAP_ATOMIC_O_TRUNC);
    }

    static fuse_lowlevel_ops Operations() {
        fuse_lowlevel_ops operations{};
        operations.init = Init;
        operations.lookup = Lookup;
        operations.forget = Forget;
        operations.forget_multi = ForgetMany;
        operations.getattr = GetAttributes;
        operations.setattr = SetAttributes;
        operations.mkdir = MakeDirectory;
        operations.unlink = Unlink;
        operations.rmdir = RemoveDirectory;
        operations.rename = Move;
        operations.link = Link;
        operations.open = Open;
        operations.create = Create;
        operations.read = Read;
        operations.write = Write;
        operations.flush = Flush;
        operations.release = Release;
        operations.fsync = Sync;
        operations.opendir = OpenDirectory;
        operations.readdir = ReadDirectory;
        operations.releasedir = ReleaseDirectory;
        operations.fsyncdir = SyncDirectory;
        return operations;
    }
};

// An empty answer means only that no obstacle was found; the mount itself can still be refused,
// which TCutMount reports in Failure.
std::string WhyNoFuse() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return std::string("/dev/fuse cannot be opened here: ") + std::strerror(errno);
    }
    if (::geteuid() != 0 && ::access("/usr/bin/fusermount3", X_OK) != 0) {
        return "fusermount3 (Debian's fuse3) is not installed, and only root mounts without it";
    }
    return {};
}

TCutMount::TCutMount(TCutFs& fs, const std::string& mountPoint) : Fs(fs) {
    static const fuse_lowlevel_ops Operations = TCutFs::TServe::Operations();
    const char* argv[] = {"ferrox-cut-fs", "-o", "fsname=ferrox-cut,subtype=ferrox-cut"};
    fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
    // The file system goes along as user data, which is how the handlers find it again.
    Session = fuse_session_new(&args, &Operations, sizeof Operations, &fs);
    fuse_opt_free_args(&args);
    if (Session == nullptr) {
        Failure = "the FUSE session could not be made";
        return;
    }
    if (fuse_session_mount(Session, mountPoint.c_str()) != 0) {
        // Each failure undoes the steps done so far and clears Session, by which the destructor
        // knows that there is no thread to join and nothing to unmount.
        fuse_session_destroy(Session);
        Session = nullptr;
        Failure = "mounting a FUSE file system on " + mountPoint + " is not allowed here";
        return;
    }
    // A request that poll saw may be withdrawn before it is read, when its program is killed:
    // a read that waited for the next one would keep the loop from ever seeing Stop.
    const int device = fuse_session_fd(Session);
    if (::fcntl(device, F_SETFL, ::fcntl(device, F_GETFL) | O_NONBLOCK) != 0 ||
        ::pipe2(Stop, O_CLOEXEC) != 0) {
        // The message is made before the clean-up, whose calls may change errno.
        Failure = std::string("the FUSE session could not be served: ") + std::strerror(errno);
        fuse_session_unmount(Session);
        fuse_session_destroy(Session);
        Session = nullptr;
        return;
    }
    // Started last, when the session and the pipe it polls are both ready.
    Loop = std::thread([this] { Serve(); });
}

// The loop ends first, then the mount: unmounting closes the kernel's connection, which ends any
// request still waiting, so a run that is still inside the file system cannot hold it up.
TCutMount::~TCutMount() {
    if (Session == nullptr) {
        return;
    }
    // Must come before the join: a loop thread waiting in Served would never get back to poll and
    // see the stop byte.
    Fs.Forget(); // a cut still waiting for its program is taken now
    const char stop = 0;
    while (::write(Stop[1], &stop, 1) < 0 && errno == EINTR) {
    }
    Loop.join();
    ::close(Stop[0]);
    ::close(Stop[1]);
    fuse_session_unmount(Session);
    fuse_session_destroy(Session);
}

// Runs on the loop thread and handles one request after another, so a request held up in Served
// holds up all that follow.
void TCutMount::Serve() {
    fuse_buf buffer{};
    pollfd waits[2] = {{fuse_session_fd(Session), POLLIN, 0}, {Stop[0], POLLIN, 0}};
    while (!fuse_session_exited(Session)) {
        // Waits without a time limit; a request or the byte written by the destructor wakes it.
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // The stop is looked at before any waiting request, so a busy program cannot put it off.
        // An error or hang-up on the device means that the mount is gone.
        if (waits[1].revents != 0 || (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            break;
        }
        const int got = fuse_session_receive_buf(Session, &buffer);
        // The request was withdrawn or the read interrupted; the session is still good, so the
        // loop polls again.
        if (got == -EINTR || got == -EAGAIN || got == -ENOENT) {
            continue;
        }
        // Zero means that the session has ended, and other negative values are errors that trying
        // again would not mend.
        if (got <= 0) {
            break;
        }
        fuse_session_process_buf(Session, &buffer);
    }
    // libfuse allocates this memory at the first receive and uses it again for later ones; freeing
    // it is left to the caller.
    std::free(buffer.mem);
}
