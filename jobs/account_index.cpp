#include "jobs/account_index.h"

#include "jobs/checksum.h"
#include "jobs/decimal.h"
#include "jobs/worker_pool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

std::unique_ptr<TAccountIndex> AccountIndex;

namespace {

// Account numbers are short, and every record of a transfer hashes its number several times
// (look-ahead hints, one look-up): FNV-1a, inline, its bits mixed at the end so that the low
// ones that pick the table's place depend on every byte.
std::uint32_t HashOf(std::string_view number) {
    std::uint64_t hash = Fnv1a64(number);
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash);
}

} // namespace

std::string_view LookupNumberOf(std::string_view number) {
    const std::size_t start = number.find_first_not_of('0');
    return start == std::string_view::npos ? std::string_view() : number.substr(start);
}

std::string TAccountEntry::KeyText() const {
    std::string text(Number);
    text.append(1, '\t').append(Name);
    return text;
}

long long TAccountEntry::Value() const {
    return ReadDecimalInteger(Number);
}

std::size_t TAccountWalk::Count() const {
    return Index.Walk.size();
}

TAccountEntry TAccountWalk::operator[](std::size_t position) const {
    return Index.EntryAt(Index.Walk[position]);
}

// The entries lie in chart order and are walked in account order, all over memory: the entry a
// few further ahead is fetched first, so that its texts can be fetched by the time they are.
void TAccountWalk::FetchAhead(std::size_t position) const {
    constexpr std::size_t TextsAhead = 8;
    constexpr std::size_t EntriesAhead = 2 * TextsAhead;
    const std::vector<std::uint32_t>& walk = Index.Walk;
    if (position + EntriesAhead < walk.size()) {
        __builtin_prefetch(&Index.Entries[walk[position + EntriesAhead]]);
    }
    if (position + TextsAhead < walk.size()) {
        __builtin_prefetch(Index.Texts.data() + Index.Entries[walk[position + TextsAhead]].Offset);
    }
}

void TAccountIndex::Add(std::string_view number, std::string_view name) {
    Entries.push_back({Texts.size(), static_cast<std::uint32_t>(number.size()),
                       static_cast<std::uint32_t>(name.size())});
    Texts.insert(Texts.end(), number.begin(), number.end());
    Texts.insert(Texts.end(), name.begin(), name.end());
    Walked = Prepared = false;
}

// Room beyond the cap is left for the block to grow into as usual, so that a huge file does not
// ask the system for all of its size up front.
void TAccountIndex::ReserveTexts(std::size_t bytes) {
    constexpr std::size_t MostReserved = std::size_t{256} << 20;
    Texts.reserve(std::min(bytes, MostReserved));
}

TAccountEntry TAccountIndex::EntryAt(std::size_t entry) const {
    const TEntry& at = Entries[entry];
    const char* text = Texts.data() + at.Offset;
    return {std::string_view(text, at.NumberLength),
            std::string_view(text + at.NumberLength, at.NameLength)};
}

std::string_view TAccountIndex::LookupNumberAt(std::size_t entry) const {
    return LookupNumberOf(EntryAt(entry).NumberPart());
}

TAccountWalk TAccountIndex::Ordered() {
    PrepareWalk();
    return TAccountWalk(*this);
}

std::optional<TAccountEntry> TAccountIndex::Find(std::string_view number) {
    Prepare();
    const TSlot* slot = Probe(LookupNumberOf(number));
    if (slot == nullptr) {
        return std::nullopt;
    }
    return EntryAt(EntryOf(*slot));
}

std::vector<std::string_view> TAccountIndex::NamesOf(std::string_view number) const {
    const std::string_view wanted = LookupNumberOf(number);
    std::vector<std::string_view> names;
    for (std::size_t entry = 0; entry < Entries.size(); ++entry) {
        const TAccountEntry account = EntryAt(entry);
        if (LookupNumberOf(account.NumberPart()) == wanted &&
            std::find(names.begin(), names.end(), account.NamePart()) == names.end()) {
            names.push_back(account.NamePart());
        }
    }
    return names;
}

TAccountMatch TAccountIndex::FindPrepared(std::string_view number) const {
    if (!Prepared) {
        return {};
    }
    const TSlot* slot = Probe(LookupNumberOf(number));
    if (slot == nullptr) {
        return {};
    }
    if ((slot->Entry & AmbiguousBit) != 0) {
        return {TAccountLookup::Ambiguous, {}};
    }
    return {TAccountLookup::Found, EntryAt(EntryOf(*slot)).NamePart()};
}

std::optional<std::string_view> TAccountIndex::FindPreparedName(std::string_view number) const {
    const TAccountMatch match = FindPrepared(number);
    if (match.Kind != TAccountLookup::Found) {
        return std::nullopt;
    }
    return match.Name;
}

void TAccountIndex::PrefetchPlace(std::string_view number) const {
    if (Prepared && !Table.empty()) {
        __builtin_prefetch(&Table[HashOf(LookupNumberOf(number)) & (Table.size() - 1)]);
    }
}

// The slot of the number, when the table holds it; the place was fetched before.
const TAccountIndex::TSlot* TAccountIndex::SlotAhead(std::string_view number) const {
    if (!Prepared || Table.empty()) {
        return nullptr;
    }
    const std::uint32_t hash = HashOf(LookupNumberOf(number));
    const std::size_t mask = Table.size() - 1;
    for (std::size_t at = hash & mask; Table[at].Entry != 0; at = (at + 1) & mask) {
        if (Table[at].Hash == hash) {
            return &Table[at];
        }
    }
    return nullptr;
}

void TAccountIndex::PrefetchEntry(std::string_view number) const {
    if (const TSlot* slot = SlotAhead(number)) {
        __builtin_prefetch(&Entries[EntryOf(*slot)]);
    }
}

void TAccountIndex::PrefetchText(std::string_view number) const {
    if (const TSlot* slot = SlotAhead(number)) {
        __builtin_prefetch(Texts.data() + Entries[EntryOf(*slot)].Offset);
    }
}

const TAccountIndex::TSlot* TAccountIndex::Probe(std::string_view number) const {
    return Table.empty() ? nullptr : Probe(number, HashOf(number));
}

const TAccountIndex::TSlot* TAccountIndex::Probe(std::string_view number,
                                                 std::uint32_t hash) const {
    const std::size_t mask = Table.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const TSlot& slot = Table[at];
        if (slot.Entry == 0) {
            return nullptr;
        }
        if (slot.Hash == hash && LookupNumberAt(EntryOf(slot)) == number) {
            return &slot;
        }
    }
}

// The walk holds entry numbers in account order: the texts stay where they were added, in chart
// order, and only four bytes an account are sorted. Entries that order alike keep chart order.
void TAccountIndex::Prepare() {
    PrepareWalk();
    if (!Prepared) {
        BuildTable();
        Prepared = true;
    }
}

void TAccountIndex::PrepareWalk() {
    if (!Walked) {
        SortWalk();
        Walked = true;
    }
}

// The table is made from the entries alone and writes nothing that the walk reads, so it is made
// on a helper while this thread goes on with the walk; the sort's own memory is freed by then.
int TAccountIndex::PrepareBeside(const std::function<int()>& meanwhile) {
    // Below this, the table is made in less time than a helper takes to start.
    constexpr std::size_t EntriesWorthAHelper = 16384;
    PrepareWalk();
    if (Prepared || Entries.size() < EntriesWorthAHelper) {
        const int result = meanwhile();
        Prepare();
        return result;
    }
    TWorkerPool pool(TWorkerPool::HelpersFor(1));
    // The second part is this thread's own, left for it to take in Finish when no helper came.
    pool.Start(2, [this](std::size_t part) {
        if (part == 0) {
            BuildTable();
        }
    });
    int result = 0;
    try {
        result = meanwhile();
    } catch (...) {
        pool.Finish();
        throw;
    }
    pool.Finish();
    Prepared = true;
    return result;
}

// Each entry is sorted as one key, its number's value above its place in the chart, so equal
// numbers keep their chart order and the sort reads nothing but the keys. Values below 0 or too
// large to share a key with the place (a few, in real charts) are sorted apart, as pairs of value
// and place, which order the same way; the three ranges do not overlap, so they are walked one
// behind the other.
void TAccountIndex::SortWalk() {
    const unsigned placeBits = static_cast<unsigned>(std::bit_width(Entries.size()));
    const std::uint64_t placeMask = (std::uint64_t{1} << placeBits) - 1;
    const auto valueLimit = static_cast<long long>(std::uint64_t{1} << (63 - placeBits));
    std::vector<std::uint64_t> keys;
    std::vector<std::pair<long long, std::uint32_t>> below;
    std::vector<std::pair<long long, std::uint32_t>> above;
    keys.reserve(Entries.size());
    for (std::size_t entry = 0; entry < Entries.size(); ++entry) {
        const long long value = EntryAt(entry).Value();
        const auto place = static_cast<std::uint32_t>(entry);
        if (value < 0) {
            below.emplace_back(value, place);
        } else if (value >= valueLimit) {
            above.emplace_back(value, place);
        } else {
            keys.push_back((static_cast<std::uint64_t>(value) << placeBits) | entry);
        }
    }
    std::sort(below.begin(), below.end());
    std::sort(keys.begin(), keys.end());
    std::sort(above.begin(), above.end());
    Walk.clear();
    Walk.reserve(Entries.size());
    for (const auto& [value, place] : below) {
        Walk.push_back(place);
    }
    for (const std::uint64_t key : keys) {
        Walk.push_back(static_cast<std::uint32_t>(key & placeMask));
    }
    for (const auto& [value, place] : above) {
        Walk.push_back(place);
    }
}

// Built walking the entries in chart order: the first of several equal numbers takes the place,
// and a later one with another name marks it ambiguous.
void TAccountIndex::BuildTable() {
    Table.assign(Entries.empty() ? 0 : std::bit_ceil(2 * Entries.size()), TSlot{});
    constexpr std::size_t PlacesAhead = 8; // fetched early: the table's places are random
    const std::size_t mask = Table.size() - 1;
    for (std::size_t entry = 0; entry < Entries.size(); ++entry) {
        if (entry + PlacesAhead < Entries.size()) {
            __builtin_prefetch(&Table[HashOf(LookupNumberAt(entry + PlacesAhead)) & mask]);
        }
        const std::string_view number = LookupNumberAt(entry);
        const std::uint32_t hash = HashOf(number);
        std::size_t at = hash & mask;
        for (; Table[at].Entry != 0; at = (at + 1) & mask) {
            TSlot& slot = Table[at];
            if (slot.Hash == hash && LookupNumberAt(EntryOf(slot)) == number) {
                if (EntryAt(EntryOf(slot)).NamePart() != EntryAt(entry).NamePart()) {
                    slot.Entry |= AmbiguousBit;
                }
                break;
            }
        }
        if (Table[at].Entry == 0) {
            Table[at] = TSlot{hash, static_cast<std::uint32_t>(entry + 1)};
        }
    }
}
