#include "jobs/account_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <utility>

std::unique_ptr<TAccountIndex> AccountIndex;

namespace {

// Account numbers are short, and every record of a transfer hashes its number three times (two
// look-ahead hints, one look-up): a byte-wise multiply hash without a library call, its bits
// mixed at the end so that the low ones that pick the table's place depend on every byte.
std::uint32_t HashOf(std::string_view number) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : number) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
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

void TAccountIndex::Add(TAccountKey key) {
    Keys.push_back(std::move(key));
    Prepared = false;
}

const std::vector<const TAccountKey*>& TAccountIndex::Ordered() {
    Prepare();
    return Walk;
}

const TAccountKey* TAccountIndex::Find(std::string_view number) {
    Prepare();
    const TSlot* slot = Probe(LookupNumberOf(number));
    return slot != nullptr ? &Keys[slot->Position - 1] : nullptr;
}

std::vector<std::string_view> TAccountIndex::NamesOf(std::string_view number) const {
    const std::string_view wanted = LookupNumberOf(number);
    std::vector<std::string_view> names;
    for (const TAccountKey& key : Keys) {
        if (LookupNumberOf(key.NumberPart()) == wanted &&
            std::find(names.begin(), names.end(), key.NamePart()) == names.end()) {
            names.push_back(key.NamePart());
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
    if (slot->Ambiguous) {
        return {TAccountLookup::Ambiguous, {}};
    }
    const TEntryHead head = HeadAt(slot->Entry);
    return {TAccountLookup::Found,
            std::string_view(Names.data() + slot->Entry + sizeof head + head.NumberLength,
                             head.NameLength)};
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

void TAccountIndex::PrefetchEntry(std::string_view number) const {
    if (!Prepared || Table.empty()) {
        return;
    }
    const std::uint32_t hash = HashOf(LookupNumberOf(number));
    const std::size_t mask = Table.size() - 1;
    for (std::size_t at = hash & mask; Table[at].Position != 0; at = (at + 1) & mask) {
        if (Table[at].Hash == hash) {
            __builtin_prefetch(Names.data() + Table[at].Entry);
            return;
        }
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
        if (slot.Position == 0) {
            return nullptr;
        }
        if (slot.Hash != hash) {
            continue;
        }
        const TEntryHead head = HeadAt(slot.Entry);
        if (head.NumberLength == number.size() &&
            std::equal(number.begin(), number.end(), Names.data() + slot.Entry + sizeof head)) {
            return &slot;
        }
    }
}

// The keys stay where they were added, in chart order, and are walked in account order through
// pointers: moving them into account order would cost a pass over all of them, and would free
// their texts at the end in an order unrelated to the one they were made in, all over memory.
// The table is built walking the keys in chart order: the first of several equal numbers in
// chart order takes the place, a later one with another name marks it ambiguous, and the texts
// are read in the order they were made.
void TAccountIndex::Prepare() {
    if (Prepared) {
        return;
    }
    Walk.clear();
    Walk.reserve(Keys.size());
    for (const std::size_t position : SortedOrder()) {
        Walk.push_back(&Keys[position]);
    }
    BuildTable();
    Prepared = true;
}

// The keys' chart positions in account order. Keys that order alike keep chart order: small
// (value, position) pairs are sorted, never the keys themselves.
std::vector<std::size_t> TAccountIndex::SortedOrder() const {
    std::vector<std::pair<long long, std::size_t>> pairs;
    pairs.reserve(Keys.size());
    bool sorted = true;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        pairs.emplace_back(Keys[i].Value(), i);
        sorted = sorted && (i == 0 || Keys[i - 1].Value() <= Keys[i].Value());
    }
    if (!sorted) {
        std::sort(pairs.begin(), pairs.end());
    }
    std::vector<std::size_t> order;
    order.reserve(pairs.size());
    for (const auto& pair : pairs) {
        order.push_back(pair.second);
    }
    return order;
}

void TAccountIndex::BuildTable() {
    Table.assign(Keys.empty() ? 0 : std::bit_ceil(2 * Keys.size()), TSlot{});
    std::size_t room = 0;
    for (const TAccountKey& key : Keys) {
        room += sizeof(TEntryHead) + key.KeyText().size(); // at most: numbers lose their zeros
    }
    Names.clear();
    Names.reserve(room);
    constexpr std::size_t PlacesAhead = 8; // fetched early: the table's places are random
    const std::size_t mask = Table.size() - 1;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        if (i + PlacesAhead < Keys.size()) {
            __builtin_prefetch(
                &Table[HashOf(LookupNumberOf(Keys[i + PlacesAhead].NumberPart())) & mask]);
        }
        const std::string_view number = LookupNumberOf(Keys[i].NumberPart());
        const std::uint32_t hash = HashOf(number);
        if (TSlot* found = const_cast<TSlot*>(Probe(number, hash)); found != nullptr) {
            found->Ambiguous =
                found->Ambiguous || Keys[found->Position - 1].NamePart() != Keys[i].NamePart();
        } else {
            TSlot& slot = FreePlace(hash);
            slot = TSlot{hash, static_cast<std::uint32_t>(i + 1), false, AddEntry(Keys[i])};
        }
    }
}

TAccountIndex::TSlot& TAccountIndex::FreePlace(std::uint32_t hash) {
    const std::size_t mask = Table.size() - 1;
    std::size_t at = hash & mask;
    while (Table[at].Position != 0) {
        at = (at + 1) & mask;
    }
    return Table[at];
}

std::size_t TAccountIndex::AddEntry(const TAccountKey& key) {
    const std::string_view number = LookupNumberOf(key.NumberPart());
    const std::string_view name = key.NamePart();
    const TEntryHead head{number.size(), name.size()};
    const std::size_t entry = Names.size();
    Names.resize(entry + sizeof head + number.size() + name.size());
    char* at = Names.data() + entry;
    std::memcpy(at, &head, sizeof head);
    std::copy(number.begin(), number.end(), at + sizeof head);
    std::copy(name.begin(), name.end(), at + sizeof head + number.size());
    return entry;
}

TAccountIndex::TEntryHead TAccountIndex::HeadAt(std::size_t entry) const {
    TEntryHead head;
    std::memcpy(&head, Names.data() + entry, sizeof head);
    return head;
}
