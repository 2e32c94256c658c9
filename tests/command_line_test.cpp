// The command line of every program comes from one table: the usage each program shows, and
// what each one accepts.

#include "app/command_line.h"
#include "app/console_front_end.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The usage as each program has shown it, kept beside the test: a change to an option's text
// shows here first.
TEST(CommandLine, EachProgramShowsItsUsage) {
    const struct {
        TConsoleProgram Program;
        const char* File;
    } programs[] = {{TConsoleProgram::Console, "ferrox-console.txt"},
                    {TConsoleProgram::Desktop, "ferrox.txt"},
                    {TConsoleProgram::WindowsDesktop, "ferrox-windows.txt"}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.File);
        EXPECT_EQ(UsageText(p.Program),
                  ReadWholeFile(std::string(FERROX_SOURCE_DIR) + "/tests/usage/" + p.File));
    }
}

struct TParseCase {
    TConsoleProgram Program;
    std::vector<std::string> Args;
    std::string Problem;
    bool Check = false;
    bool Console = false;
    const char* Chart = nullptr;
};

TEST(CommandLine, EachProgramTakesItsOptions) {
    using enum TConsoleProgram;
    const TParseCase cases[] = {
        {Console, {"--check", "CHART.IIF"}, "", true, false, "CHART.IIF"},
        {Console, {"--console", "CHART.IIF"}, "", false, true, "CHART.IIF"},
        {Desktop, {"--console", "--check", "-"}, "", true, true, "-"},
        {Console, {"--", "--check"}, "", false, false, "--check"},
        {Console, {"a", "b"}, "only one chart file can be given", false, false, "a"},
        {Console, {"--verbose"}, "unknown option --verbose"},
        {WindowsDesktop, {"--check"}, "unknown option --check"},
        {WindowsDesktop, {"--console"}, "unknown option --console"},
        {WindowsDesktop, {"-h", "C:\\Books"}, "", false, false, "C:\\Books"},
    };
    for (const TParseCase& c : cases) {
        const TCommandLine parsed = ParseCommandLine(c.Args, c.Program);
        EXPECT_EQ(parsed.Problem, c.Problem) << c.Args.front();
        EXPECT_EQ(parsed.Check, c.Check) << c.Args.front();
        EXPECT_EQ(parsed.Console, c.Console) << c.Args.front();
        EXPECT_EQ(parsed.ChartPath.value_or(""), c.Chart != nullptr ? c.Chart : "")
            << c.Args.front();
    }
}

} // namespace
