/*
 * Reads the account section of an IIF chart one line at a time. ReadChartColumns turns the header
 * into column positions, which SplitAccountLine then needs for every line after it. Nothing is
 * kept between calls: the caller holds the columns, and asks EndsAccountSection first, as
 * SplitAccountLine does not look for '!'. Split fields keep their quotes until Unquoted or
 * ChartNumberOf takes them off.
 */
#include "jobs/iif_chart.h"

#include "jobs/byte_search.h"

#include <algorithm>

namespace {

constexpr std::string_view SectionTag = "!ACCNT";
constexpr std::string_view NameColumn = "NAME";
constexpr std::string_view NumberColumn = "ACCNUM";
constexpr std::string_view HiddenColumn = "HIDDEN";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The name, number and hidden fields of an account line, found in one walk along its tabs, with
// the search that is fast on Windows too; a field the line lacks is empty.
struct TAccountFields {
    std::string_view Name;
    std::string_view Number;
    std::string_view Hidden;
};

TAccountFields FieldsOf(std::string_view line, const TChartColumns& columns) {
    const std::size_t hidden = columns.Hidden;
    // An absent HIDDEN column is npos, the largest index; counted as 0, it does not stretch the
    // walk to the end of the line.
    const std::size_t last =
        std::max({columns.Name, columns.Number, hidden == std::string_view::npos ? 0 : hidden});
    TAccountFields fields;
    std::size_t begin = 0;
    for (std::size_t index = 0; index <= last && begin <= line.size(); ++index) {
        const std::size_t end = FindByteFrom(line, begin, '\t');
        const std::string_view field = line.substr(begin, end - begin);
        fields.Name = index == columns.Name ? field : fields.Name;
        fields.Number = index == columns.Number ? field : fields.Number;
        fields.Hidden = index == hidden ? field : fields.Hidden;
        begin = end + 1;
    }
    return fields;
}

} // namespace

std::string_view WithoutByteOrderMark(std::string_view firstLine) {
    return firstLine.starts_with(ByteOrderMark) ? firstLine.substr(ByteOrderMark.size())
                                                : firstLine;
}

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
        // Without a further tab, find gives npos, and end + 1 would wrap to 0 and start the walk
        // again; cut to the size, it ends the loop. "!ACCNT", "NAME", "REFNUM", "ACCNUM" give Name
        // 1 and Number 3.
        const std::size_t end = std::min(headerLine.find('\t', begin), headerLine.size());
        const std::string_view name = headerLine.substr(begin, end - begin);
        // The first column of a name counts, as a reader of the header would take it.
        if (!nameNamed && name == NameColumn) {
            columns.Name = index;
            nameNamed = true;
        } else if (!numberNamed && name == NumberColumn) {
            columns.Number = index;
            numberNamed = true;
        } else if (columns.Hidden == std::string_view::npos && name == HiddenColumn) {
            columns.Hidden = index;
        }
        columns.Named = columns.Named || (index > 0 && !name.empty());
        begin = end + 1;
    }
    columns.NumberNamed = numberNamed;
    return columns;
}

TAccountLine SplitAccountLine(std::string_view line, const TChartColumns& columns) {
    if (line.empty()) {
        return {};
    }
    // Also true for a line without a tab, as npos is above the limit; a tab at index 63 is the
    // last one accepted.
    if (line.find('\t') >= RowTagLimit) {
        return {TAccountLineKind::EndOfSection, {}, {}, false, {}};
    }
    const TAccountFields fields = FieldsOf(line, columns);
    return {TAccountLineKind::Account, fields.Name, fields.Number, fields.Hidden == "Y", {}};
}

std::string_view Unquoted(std::string_view field, std::string& scratch) {
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') {
        return field;
    }
    const std::string_view inner = field.substr(1, field.size() - 2);
    if (inner.find("\"\"") == std::string_view::npos) {
        return inner;
    }
    // From here the result is a view into scratch, good only until scratch changes; a""b becomes
    // a"b.
    scratch.clear();
    for (std::size_t at = 0; at < inner.size(); ++at) {
        scratch.push_back(inner[at]);
        if (inner[at] == '"' && at + 1 < inner.size() && inner[at + 1] == '"') {
            ++at;
        }
    }
    return scratch;
}

std::string_view ChartNumberOf(const TAccountLine& account, std::string& scratch) {
    // Quotes go before the cut, so they don't use up any of the 25 characters.
    return Unquoted(account.Number, scratch).substr(0, AccountNumberLimit);
}
