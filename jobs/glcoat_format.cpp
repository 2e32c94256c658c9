#include "jobs/glcoat_format.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t NameColumn = 15;
constexpr std::size_t NameLimit = 35;
constexpr std::size_t TextEnd = 50; // number field and name never pass this column

} // namespace

std::string FormatGlcoatHeader(long long itemCount, long long numberWidth, const std::tm& date) {
    // Kept in 0..99 even for years before the common era, so the field keeps its two columns.
    const int year = ((date.tm_year + 1900) % 100 + 100) % 100;
    char text[128];
    const int length =
        std::snprintf(text, sizeof text,
                      "GLCOAT.DAT  %02d/%02d/%02d%6lldIntuit QuickBooks   %2lldYY            %c%c",
                      date.tm_mon + 1, date.tm_mday, year, itemCount, numberWidth, '\r', '\n');
    return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof text} - 1)));
}

void AppendGlcoatLine(std::string& out, std::string_view number, std::string_view name,
                      std::size_t numberWidth) {
    const std::size_t start = out.size();
    out.resize(start + GlcoatLineLength, ' ');
    char* line = out.data() + start;

    const std::size_t field = std::max(numberWidth, number.size());
    const std::size_t pad = field - number.size();
    // Leading blanks of the number itself are zero-filled like the padding in front of it.
    const std::size_t blanks = std::min(number.find_first_not_of(' '), number.size());
    const std::size_t zeros = std::min(pad + blanks, TextEnd);
    std::fill_n(line, zeros, '0');
    if (pad + blanks < TextEnd) {
        const std::string_view digits = number.substr(blanks);
        std::copy_n(digits.data(), std::min(digits.size(), TextEnd - zeros), line + zeros);
    }

    const std::size_t nameAt = std::max(field, NameColumn);
    if (nameAt < TextEnd) {
        std::copy_n(name.data(), std::min({name.size(), NameLimit, TextEnd - nameAt}),
                    line + nameAt);
    }
    line[GlcoatLineLength - 2] = '\r';
    line[GlcoatLineLength - 1] = '\n';
}
