#pragma once
// The chart of accounts while the link runs: filled by the chart export, walked in account order
// to write GLCOAT.DAT, and asked by the transfer import for the account of each record.
//
// Entries that order alike keep chart order in the walk. A look-up compares numbers without
// their leading zeros, as a transfer record gives them: "0100" and "100" are one number there. A
// number that accounts of different names share is ambiguous: a record for it could mean any of
// them, so it is never posted to one by guess.
//
// A chart of a million accounts must fit in little memory, so the index keeps no object per
// account: the numbers and names lie one behind the other in one block, each entry is where its
// texts begin and how long they are, and the look-up table and the walk hold entry numbers.

#include "jobs/account_key.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TAccountLookup { Found, Missing, Ambiguous };

struct TAccountMatch {
    TAccountLookup Kind = TAccountLookup::Missing;
    std::string_view Name; // of the one account found
};

// A number as the look-up compares it: without its leading zeros.
std::string_view LookupNumberOf(std::string_view number);

// One account of the index, as views into the index's texts: valid until the next Add.
class TAccountEntry {
public:
    TAccountEntry(std::string_view number, std::string_view name) : Number(number), Name(name) {}

    std::string_view NumberPart() const { return Number; }
    std::string_view NamePart() const { return Name; }
    // "number<TAB>name", as the account's key text reads.
    std::string KeyText() const;
    // The order of the number: its decimal value, letters and an empty number reading as 0.
    long long Value() const;
    bool IsLessThan(const TAccountEntry& other) const { return Value() < other.Value(); }

    // So that an entry reads like the key it was made from, whether it is held or pointed to.
    const TAccountEntry* operator->() const { return this; }

private:
    std::string_view Number;
    std::string_view Name;
};

class TAccountIndex;

// The entries in ascending account order, valid until the next Add.
class TAccountWalk {
public:
    explicit TAccountWalk(const TAccountIndex& index) : Index(index) {}
    std::size_t Count() const;
    TAccountEntry operator[](std::size_t position) const;
    // A hint that the entries from position on will be read next, in order.
    void FetchAhead(std::size_t position) const;

private:
    const TAccountIndex& Index;
};

class TAccountIndex {
public:
    // The index keeps a copy of the number and the name; an account whose number another one
    // has already is kept as well.
    void Add(std::string_view number, std::string_view name);
    void Add(const TAccountKey& key) { Add(key.NumberPart(), key.NamePart()); }
    // Room for this many bytes of numbers and names, so that a large chart's texts are not
    // copied each time their block grows: a chart's texts are never longer than its file.
    void ReserveTexts(std::size_t bytes);
    std::size_t Count() const { return Entries.size(); }
    // The account added last, valid until the next Add.
    TAccountEntry Last() const { return EntryAt(Entries.size() - 1); }

    // The entries in ascending account order, valid until the next Add.
    TAccountWalk Ordered();
    // The first entry in chart order whose number, without its leading zeros, is this number
    // without its leading zeros; nothing when the chart lacks it.
    std::optional<TAccountEntry> Find(std::string_view number);
    std::optional<TAccountEntry> Find(const TAccountKey& searchKey) {
        return Find(searchKey.NumberPart());
    }
    // The names of the accounts that Find's number could mean, each once, in chart order.
    std::vector<std::string_view> NamesOf(std::string_view number) const;
    // Makes the walk in account order and the look-up table; the first look-up or walk does it
    // otherwise. Once prepared, and until the next Add, the index answers the const look-ups
    // below from several threads at once.
    void Prepare();
    // The same, running meanwhile on this thread once the walk is made, while the look-up table
    // is made beside it (on one processor, after it): meanwhile may walk the entries, not look
    // them up. What meanwhile returns.
    int PrepareBeside(const std::function<int()>& meanwhile);
    // What a record's number finds: the transfer import asks once per record. Missing when the
    // index is not prepared.
    TAccountMatch FindPrepared(std::string_view number) const;
    // The name when the number names exactly one account; nothing otherwise.
    std::optional<std::string_view> FindPreparedName(std::string_view number) const;
    // Hints for a look-up coming soon, so that the memory it needs is fetched while other work
    // goes on, each once the one before has come near: the table's place for the number, its
    // entry, its texts. None changes anything; each costs a hash.
    void PrefetchPlace(std::string_view number) const;
    void PrefetchEntry(std::string_view number) const;
    void PrefetchText(std::string_view number) const;

private:
    friend class TAccountWalk;

    // Where an account's texts lie in Texts: its number, then its name right behind it.
    struct TEntry {
        std::uint64_t Offset = 0;
        std::uint32_t NumberLength = 0;
        std::uint32_t NameLength = 0;
    };
    // One place of the look-up table: the number's hash beside the entry of the first account
    // with that number plus one (0 marks a free place), the top bit telling that accounts of
    // different names share the number. A probe compares texts only when the hashes agree.
    struct TSlot {
        std::uint32_t Hash = 0;
        std::uint32_t Entry = 0;
    };
    static constexpr std::uint32_t AmbiguousBit = 0x80000000u;

    TAccountEntry EntryAt(std::size_t entry) const;
    std::string_view LookupNumberAt(std::size_t entry) const;
    void PrepareWalk();
    void SortWalk();
    void BuildTable();
    const TSlot* Probe(std::string_view number) const;
    const TSlot* SlotAhead(std::string_view number) const;
    const TSlot* Probe(std::string_view number, std::uint32_t hash) const; // table not empty
    static std::size_t EntryOf(const TSlot& slot) { return (slot.Entry & ~AmbiguousBit) - 1; }

    std::vector<char> Texts;         // every number and name, in chart order
    std::vector<TEntry> Entries;     // in chart order
    std::vector<std::uint32_t> Walk; // entry numbers in account order, once prepared
    std::vector<TSlot> Table; // open addressing, a power of two at most half full, once prepared
    bool Walked = true;       // the walk is made
    bool Prepared = true;     // the walk and the table are made
};

// The one program-wide index: made by the chart export's construction, ended by the transfer
// import's destruction.
extern std::unique_ptr<TAccountIndex> AccountIndex;
