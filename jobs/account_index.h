#pragma once
// The chart of accounts while the link runs: filled by the chart export, walked in account order
// to write GLCOAT.DAT, and asked by the transfer import for the account of each record.
//
// Entries that order alike keep chart order in the walk, and a look-up of a number that several
// entries hold answers the first of them in chart order.

#include "jobs/account_key.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TAccountIndex {
public:
    // The index owns the key; a key equal to one already present is kept as well.
    void Add(TAccountKey key);
    std::size_t Count() const { return Keys.size(); }

    // The entries in ascending account order.
    const std::vector<TAccountKey>& Ordered();
    // The entry whose number part is exactly this text; nullptr when the chart lacks it.
    const TAccountKey* Find(std::string_view number);
    const TAccountKey* Find(const TAccountKey& searchKey) { return Find(searchKey.NumberPart()); }

private:
    void Prepare();

    std::vector<TAccountKey> Keys;
    std::unordered_map<std::string_view, std::size_t> ByNumber; // into Keys, once prepared
    bool Prepared = true;
};

// The one program-wide index: made by the chart export's construction, ended by the transfer
// import's destruction.
extern std::unique_ptr<TAccountIndex> AccountIndex;
