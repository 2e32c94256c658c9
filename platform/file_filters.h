#pragma once
// The filter list of an open-file request, as the window system writes it: descriptions and
// patterns one after the other, each ended by a zero, the list by a second zero
// ("Chart of Accts (*.iif)\0*.iif\0All Files (*.*)\0*.*\0\0"). Each backend shows it its own way;
// this splits it once for all of them.

#include <string_view>
#include <vector>

struct TFileFilter {
    std::string_view Description;
    std::string_view Patterns; // separated by ';'
};

// The pairs of the list, in order, as views into it; a description without its patterns at the
// end is left out.
std::vector<TFileFilter> FileFiltersOf(std::string_view list);
