/*
 * Cuts the list at its zeros into texts, up to an empty text or the end, then pairs them as
 * description and patterns.
 */
#include "platform/file_filters.h"

std::vector<TFileFilter> FileFiltersOf(std::string_view list) {
    std::vector<std::string_view> texts;
    while (!list.empty() && list.front() != '\0') {
        const std::size_t end = list.find('\0');
        texts.push_back(list.substr(0, end));
        // The last text may lack its zero.
        if (end == std::string_view::npos) {
            break;
        }
        list.remove_prefix(end + 1);
    }
    std::vector<TFileFilter> filters;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        filters.push_back({texts[i], texts[i + 1]});
    }
    return filters;
}
