#include "jobs/iif_chart.h"

#include <algorithm>

namespace {

constexpr std::string_view SectionTag = "!ACCNT";
constexpr std::string_view NameColumn = "NAME";
constexpr std::string_view NumberColumn = "ACCNUM";

// The field with this index, counted from 0; empty when the line has fewer fields.
std::string_view Field(std::string_view line, std::size_t index) {
    std::size_t begin = 0;
    for (; index > 0; --index) {
        const std::size_t tab = line.find('\t', begin);
        if (tab == std::string_view::npos) {
            return {};
        }
        begin = tab + 1;
    }
    const std::size_t end = std::min(line.find('\t', begin), line.size());
    return line.substr(begin, end - begin);
}

} // namespace

bool StartsAccountSection(std::string_view line) {
    return line.starts_with(SectionTag);
}

bool EndsAccountSection(std::string_view line) {
    return line.starts_with('!');
}

TChartColumns ReadChartColumns(std::string_view headerLine) {
    TChartColumns columns;
    bool nameNamed = false;
    bool numberNamed = false;
    std::size_t index = 0;
    for (std::size_t begin = 0; begin <= headerLine.size(); ++index) {
        const std::size_t end = std::min(headerLine.find('\t', begin), headerLine.size());
        const std::string_view name = headerLine.substr(begin, end - begin);
        // The first column of a name counts, as a reader of the header would take it.
        if (!nameNamed && name == NameColumn) {
            columns.Name = index;
            nameNamed = true;
        } else if (!numberNamed && name == NumberColumn) {
            columns.Number = index;
            numberNamed = true;
        }
        begin = end + 1;
    }
    return columns;
}

TAccountLine SplitAccountLine(std::string_view line, const TChartColumns& columns) {
    if (line.empty()) {
        return {};
    }
    if (line.find('\t') >= RowTagLimit) {
        return {TAccountLineKind::EndOfSection, {}, {}};
    }
    return {TAccountLineKind::Account, Field(line, columns.Name),
            Field(line, columns.Number).substr(0, AccountNumberLimit)};
}
