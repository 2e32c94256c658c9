// The run's box styles and the file request's filters as the system's dialogs take them.

#include "platform/win32/request_conversion.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

namespace {

struct TStyleCase {
    const char* Name;
    unsigned Ours;
    unsigned Systems;
};

void PrintTo(const TStyleCase& row, std::ostream* out) {
    *out << row.Name;
}

class BoxStyle : public testing::TestWithParam<TStyleCase> {};

// The styles the run gives (About, a job's error, a failed file request, the notice), with
// combinations and bits the run never uses, against the system's own constants.
INSTANTIATE_TEST_SUITE_P(
    Table, BoxStyle,
    testing::Values(TStyleCase{"Notice", 0x00, MB_OK}, TStyleCase{"JobError", 0x01, MB_OKCANCEL},
                    TStyleCase{"DialogFailure", 0x10, MB_ICONHAND},
                    TStyleCase{"About", 0x40, MB_ICONASTERISK},
                    TStyleCase{"ButtonsIconAndDefault", 0x01 | 0x30 | 0x100,
                               MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2},
                    TStyleCase{"UnknownButtonSet", 0x0F, MB_OK},
                    TStyleCase{"UnknownIcon", 0x70, MB_OK},
                    TStyleCase{"BitsBeyondTheBox", 0x1000 | 0x4000 | 0x40000, MB_OK}),
    [](const testing::TestParamInfo<TStyleCase>& row) { return std::string(row.param.Name); });

TEST_P(BoxStyle, IsTheSystemsStyle) {
    EXPECT_EQ(win32native::SystemBoxStyle(GetParam().Ours), GetParam().Systems);
}

using namespace std::string_literals;

TEST(FilterList, IsTheSameTextsInUtf16EndedByTwoZeros) {
    const std::string ours = "Chart of Accts (*.iif)\0*.iif\0All Files (*.*)\0*.*\0\0"s;
    EXPECT_EQ(win32native::SystemFilterList(ours),
              L"Chart of Accts (*.iif)\0*.iif\0All Files (*.*)\0*.*\0\0"s);
}

TEST(FilterList, CarriesTextsBeyondAscii) {
    EXPECT_EQ(win32native::SystemFilterList("B\xC3\xBC"
                                            "cher (*.iif)\0*.iif\0\0"s),
              L"B\u00FCcher (*.iif)\0*.iif\0\0"s);
}

TEST(FilterList, DropsADescriptionWithoutItsPatternAndEndsAnEmptyListWithTwoZeros) {
    EXPECT_EQ(win32native::SystemFilterList("Charts\0*.iif\0Orphan\0\0"s), L"Charts\0*.iif\0\0"s);
    EXPECT_EQ(win32native::SystemFilterList("Charts\0*.iif"s), L"Charts\0*.iif\0\0"s);
    EXPECT_EQ(win32native::SystemFilterList(""), L"\0\0"s);
}

} // namespace
