#pragma once
// The chart of accounts while the link runs: filled by the chart export, walked in account order
// to write GLCOAT.DAT, and asked by the transfer import for the account of each record.
//
// Entries that order alike keep chart order in the walk. A look-up compares numbers without
// their leading zeros, as a transfer record gives them: "0100" and "100" are one number there. A
// number that accounts of different names share is ambiguous: a record for it could mean any of
// them, so it is never posted to one by guess.

#include "jobs/account_key.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

enum class TAccountLookup { Found, Missing, Ambiguous };

struct TAccountMatch {
    TAccountLookup Kind = TAccountLookup::Missing;
    std::string_view Name; // of the one account found
};

// A number as the look-up compares it: without its leading zeros.
std::string_view LookupNumberOf(std::string_view number);

class TAccountIndex {
public:
    // The index owns the key; a key equal to one already present is kept as well.
    void Add(TAccountKey key);
    std::size_t Count() const { return Keys.size(); }
    // The key added last, valid until the next Add.
    const TAccountKey& Last() const { return Keys.back(); }

    // The entries in ascending account order, valid until the next Add.
    const std::vector<const TAccountKey*>& Ordered();
    // The first entry in chart order whose number, without its leading zeros, is this number
    // without its leading zeros; nullptr when the chart lacks it.
    const TAccountKey* Find(std::string_view number);
    const TAccountKey* Find(const TAccountKey& searchKey) { return Find(searchKey.NumberPart()); }
    // The names of the accounts that Find's number could mean, each once, in chart order.
    std::vector<std::string_view> NamesOf(std::string_view number) const;
    // Makes the walk in account order and the look-up table; the first look-up or walk does it
    // otherwise. Once prepared, and until the next Add, the index answers the const look-ups
    // below from several threads at once.
    void Prepare();
    // What a record's number finds, from a copy kept beside the look-up table: the transfer
    // import asks once per record, and one memory access then gives number and name. Missing
    // when the index is not prepared.
    TAccountMatch FindPrepared(std::string_view number) const;
    // The name when the number names exactly one account; nothing otherwise.
    std::optional<std::string_view> FindPreparedName(std::string_view number) const;
    // Hints for a look-up coming soon, so that the memory it needs is fetched while other work
    // goes on: first the table's place for the number, then (once that is near) its entry.
    // Neither changes anything; both cost a hash.
    void PrefetchPlace(std::string_view number) const;
    void PrefetchEntry(std::string_view number) const;

private:
    // One place of the look-up table: the number's hash beside the key's position, so that a
    // probe compares the text only when the hashes agree. Position 0 marks a free place.
    struct TSlot {
        std::uint32_t Hash = 0;
        std::uint32_t Position = 0; // index into Keys plus one
        bool Ambiguous = false;     // accounts of different names share the number
        std::size_t Entry = 0;      // where Names holds the number and the name
    };
    // What Names holds at an entry, followed by the number's bytes and the name's.
    struct TEntryHead {
        std::size_t NumberLength;
        std::size_t NameLength;
    };

    std::vector<std::size_t> SortedOrder() const;
    void BuildTable();
    TSlot& FreePlace(std::uint32_t hash);
    const TSlot* Probe(std::string_view number) const;
    const TSlot* Probe(std::string_view number, std::uint32_t hash) const; // table not empty
    std::size_t AddEntry(const TAccountKey& key);
    TEntryHead HeadAt(std::size_t entry) const;

    std::vector<TAccountKey> Keys;        // in chart order
    std::vector<const TAccountKey*> Walk; // the same keys in account order
    std::vector<TSlot> Table; // open addressing, a power of two at most half full, once prepared
    std::vector<char> Names;  // one entry per distinct look-up number, in chart order
    bool Prepared = true;
};

// The one program-wide index: made by the chart export's construction, ended by the transfer
// import's destruction.
extern std::unique_ptr<TAccountIndex> AccountIndex;
