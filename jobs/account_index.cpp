#include "jobs/account_index.h"

#include <algorithm>
#include <utility>

std::unique_ptr<TAccountIndex> AccountIndex;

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
    const auto found = ByNumber.find(number);
    return found == ByNumber.end() ? nullptr : &Keys[found->second];
}

// Sorting is stable, so keys that order alike stay in chart order, and emplace keeps the first
// of several equal numbers. The map's views point into the keys, so it is made after the sort.
void TAccountIndex::Prepare() {
    if (Prepared) {
        return;
    }
    std::stable_sort(Keys.begin(), Keys.end(),
                     [](const TAccountKey& a, const TAccountKey& b) { return a.IsLessThan(b); });
    ByNumber.clear();
    ByNumber.reserve(Keys.size());
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        ByNumber.emplace(Keys[i].NumberPart(), i);
    }
    Prepared = true;
}
