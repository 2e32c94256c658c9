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

void TAccountIndex::Add(TAccountKey key) {
    Keys.push_back(std::move(key));
    Prepared = false;
}

const std::vector<TAccountKey>& TAccountIndex::Ordered() {
    Prepare();
    return Keys;
}

const TAccountKey* TAccountIndex::Find(std::string_view number) {
    Prepare();
    const TSlot* slot = Probe(number);
    return slot != nullptr ? &Keys[slot->Position - 1] : nullptr;
}

std::optional<std::string_view> TAccountIndex::FindName(std::string_view number) {
    Prepare();
    const TSlot* slot = Probe(number);
    if (slot == nullptr) {
        return std::nullopt;
    }
    const TEntryHead head = HeadAt(slot->Entry);
    return std::string_view(Names.data() + slot->Entry + sizeof head + head.NumberLength,
                            head.NameLength);
}

void TAccountIndex::PrefetchPlace(std::string_view number) {
    if (Prepared && !Table.empty()) {
        __builtin_prefetch(&Table[HashOf(number) & (Table.size() - 1)]);
    }
}

void TAccountIndex::PrefetchEntry(std::string_view number) {
    if (!Prepared || Table.empty()) {
        return;
    }
    const std::uint32_t hash = HashOf(number);
    const std::size_t mask = Table.size() - 1;
    for (std::size_t at = hash & mask; Table[at].Position != 0; at = (at + 1) & mask) {
        if (Table[at].Hash == hash) {
            __builtin_prefetch(Names.data() + Table[at].Entry);
            return;
        }
    }
}

const TAccountIndex::TSlot* TAccountIndex::Probe(std::string_view number) const {
    if (Table.empty()) {
        return nullptr;
    }
    const std::uint32_t hash = HashOf(number);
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

// The table's views point into the keys, so it is made after the sort.
void TAccountIndex::Prepare() {
    if (Prepared) {
        return;
    }
    Sort();
    BuildTable();
    Prepared = true;
}

// Keys that order alike stay in chart order: the sort is by value, then by chart position. Small
// (value, position) pairs are sorted, and each key is moved only once, to its place.
void TAccountIndex::Sort() {
    std::vector<std::pair<long long, std::size_t>> order;
    order.reserve(Keys.size());
    bool sorted = true;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        order.emplace_back(Keys[i].Value(), i);
        sorted = sorted && (i == 0 || Keys[i - 1].Value() <= Keys[i].Value());
    }
    if (sorted) {
        return;
    }
    std::sort(order.begin(), order.end());
    std::vector<TAccountKey> ordered;
    ordered.reserve(Keys.size());
    for (const auto& entry : order) {
        ordered.push_back(std::move(Keys[entry.second]));
    }
    Keys = std::move(ordered);
}

// Walking the keys in order, the first of several equal numbers in chart order takes the place:
// keys with equal numbers have equal values, so the sort kept their chart order.
void TAccountIndex::BuildTable() {
    Table.assign(Keys.empty() ? 0 : std::bit_ceil(2 * Keys.size()), TSlot{});
    std::size_t room = 0;
    for (const TAccountKey& key : Keys) {
        room += sizeof(TEntryHead) + key.KeyText().size();
    }
    Names.clear();
    Names.reserve(room);
    const std::size_t mask = Table.size() - 1;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        const std::string_view number = Keys[i].NumberPart();
        const std::uint32_t hash = HashOf(number);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            TSlot& slot = Table[at];
            if (slot.Position == 0) {
                slot = TSlot{hash, static_cast<std::uint32_t>(i + 1), AddEntry(Keys[i])};
                break;
            }
            if (slot.Hash == hash && Keys[slot.Position - 1].NumberPart() == number) {
                break;
            }
        }
    }
}

std::size_t TAccountIndex::AddEntry(const TAccountKey& key) {
    const std::string_view number = key.NumberPart();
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
