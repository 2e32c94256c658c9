// Where the desktop's file dialog starts for a chart named on the command line, on each system
// with its own separator.

#include "app/starting_point.h"
#include "tests/support/temp_dir.h"
#include "tests/support/utf8_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr char Separator = static_cast<char>(std::filesystem::path::preferred_separator);

// The test's folder is the working directory while it runs, as a shell's would be.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : Before(std::filesystem::current_path()) {
        std::filesystem::current_path(PathOfUtf8(folder));
    }
    ~InFolder() { std::filesystem::current_path(Before); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path Before;
};

TEST(DialogStartingPoint, IsTheFullPathAndEndsAFolderWithASeparator) {
    TTempDir dir;
    dir.Write("CHART.IIF", "!ACCNT\n");
    std::filesystem::create_directory(PathOfUtf8(dir.File("Bücher 2026")));
    InFolder inside(dir.Path());
    const std::string here = Utf8OfPath(std::filesystem::current_path());
    const struct {
        std::string Chart;
        std::string Expected;
    } cases[] = {
        {"", ""},
        {"CHART.IIF", here + Separator + "CHART.IIF"},
        {"NEW.IIF", here + Separator + "NEW.IIF"}, // the dialog takes a name still to be made
        {"Bücher 2026", here + Separator + "Bücher 2026" + Separator},
        {"Bücher 2026/", here + Separator + "Bücher 2026" + Separator},
        {here, here + Separator},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DialogStartingPoint(c.Chart), c.Expected) << "chart: " << c.Chart;
    }
}

} // namespace
