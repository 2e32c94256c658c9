#include "app/console_front_end.h"

#include "ferrox_version.h"

#include "app/interruption.h"
#include "app/link_texts.h"
#include "app/link_window.h"
#include "jobs/link_check.h"
#include "jobs/system.h"
#include "jobs/utf8_path.h"
#include "platform/backend.h"
#include "platform/console/console_backend.h"
#include "resources/program_resources.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

struct TConsoleArgs {
    bool Help = false;
    bool Version = false;
    bool Check = false;
    std::optional<std::string> ChartPath;
    std::string Problem; // a usage error
};

TConsoleArgs ParseArgs(const std::vector<std::string>& args) {
    TConsoleArgs parsed;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--console") {
            continue;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            parsed.Help = true;
        } else if (!optionsEnded && arg == "--version") {
            parsed.Version = true;
        } else if (!optionsEnded && arg == "--check") {
            parsed.Check = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            parsed.Problem = "unknown option " + arg;
        } else if (parsed.ChartPath) {
            parsed.Problem = "only one chart file can be given";
        } else {
            parsed.ChartPath = arg;
        }
    }
    return parsed;
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(PathOfUtf8(path), error);
    return error ? path : Utf8OfPath(absolute);
}

int TerminalColumns(std::FILE* stream) {
    const int width = System().TerminalWidth(stream);
    return width > 0 ? width : 80;
}

int ExitStatusOf(TLinkOutcome outcome) {
    switch (outcome) {
    case TLinkOutcome::Completed:
    case TLinkOutcome::Cancelled:
        return ExitCompleted;
    case TLinkOutcome::NothingToImport:
        return ExitNothingToImport;
    case TLinkOutcome::NotRun:
    case TLinkOutcome::DialogFailed:
    case TLinkOutcome::JobFailed:
    case TLinkOutcome::StoppedUnchanged:
    case TLinkOutcome::StoppedAfterChart:
    case TLinkOutcome::StoppedAfterLink:
        break;
    }
    return ExitJobFailed;
}

const char* ProgramName(TConsoleProgram program) {
    return program == TConsoleProgram::Console ? "ferrox-console" : "ferrox";
}

int UsageError(std::FILE* err, TConsoleProgram program, const std::string& problem) {
    const char* name = ProgramName(program);
    std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", name, problem.c_str(),
                 name);
    return ExitUsage;
}

// The run's texts, paths among them, are UTF-8; the terminal shows them so for the run only.
class TUtf8Terminal {
public:
    TUtf8Terminal() : Previous(System().BeginUtf8Terminal()) {}
    TUtf8Terminal(const TUtf8Terminal&) = delete;
    TUtf8Terminal& operator=(const TUtf8Terminal&) = delete;
    ~TUtf8Terminal() { System().EndUtf8Terminal(Previous); }

private:
    unsigned Previous;
};

// Every problem on its own line, then the summary; nothing is written, locked or marked.
int RunCheck(const std::string& chartPath, std::FILE* out) {
    const TLinkPaths paths = DeriveLinkPaths(chartPath);
    const TCheckResult result = CheckLink(paths.Chart, paths.Transfer);
    for (const TCheckProblem& problem : result.Problems) {
        std::fprintf(out, "%s\n", FormatProblem(problem).c_str());
    }
    std::fprintf(out, "%s\n", FormatCheckSummary(result).c_str());
    std::fflush(out);
    if (result.HasErrors()) {
        return ExitJobFailed;
    }
    if (result.NothingToImport) {
        return ExitNothingToImport;
    }
    return result.HasWarnings() ? ExitWarningsOnly : ExitCompleted;
}

std::optional<std::string> ChosenChart(const TConsoleArgs& parsed, std::string& problem) {
    const std::string path = Absolute(*parsed.ChartPath);
    const std::filesystem::path directory = PathOfUtf8(path).parent_path();
    // Through the system, as every other look at the files of the link.
    const TFileStatus status = System().PathStatus(Utf8OfPath(directory), TLinks::Follow);
    if (status.Error != 0 || status.Type != TFileType::Directory) {
        problem = "no such directory: " + Utf8OfPath(directory);
        return std::nullopt;
    }
    return path;
}

void ReportStopped(std::FILE* err, TLinkOutcome outcome, const std::string& chart,
                   TChartKind kind) {
    std::fputs((StoppedText(outcome, chart, kind) + "\n").c_str(), err);
    std::fflush(err);
}

} // namespace

std::string UsageText(TConsoleProgram program) {
    const bool desktop = program != TConsoleProgram::Console;
    std::string text = "Usage: ";
    switch (program) {
    case TConsoleProgram::Console:
        text += "ferrox-console [--check] [CHART.IIF]";
        break;
    case TConsoleProgram::Desktop:
        text += "ferrox [--console [--check]] [CHART.IIF]";
        break;
    case TConsoleProgram::WindowsDesktop:
        text += "ferrox [CHART.IIF]";
        break;
    }
    text += std::string("\n"
                        "Links the billing program with ") +
            AccountingProgramName +
            " in the directory of a chart of accounts.\n"
            "\n"
            "Reads the chart-of-accounts export CHART.IIF, writes GLCOAT.DAT beside it, then\n"
            "turns the waiting transfer file GLXFER.DAT there into GLXFER.IIF for import and\n"
            "marks GLXFER.DAT as consumed. A QuickBooks Online account list (CSV) as the\n"
            "chart gives GLXFER.CSV instead, journal entries to import there.\n"
            "\n"
            "Every link is kept in ferrox-history/ beside the chart: a folder per completed\n"
            "link with the GLXFER.IIF and GLCOAT.DAT it wrote (the newest 50), and the log\n"
            "ferrox.log with one line per run.\n"
            "\n";
    text += desktop ? "  CHART.IIF    the file dialog starts at this chart, for the user to open\n"
                    : "  CHART.IIF    the chart to link; without it, ask for it at a prompt\n";
    if (program == TConsoleProgram::WindowsDesktop) {
        // The Windows program has no terminal run: its options only tell about it.
        text += "  --help       show this help and exit\n"
                "  --version    show the version and exit\n"
                "\n"
                "A desktop run ends with 0 whatever its outcome, or with 2 for wrong usage.\n";
        return text;
    }
    if (desktop) {
        text += "  --console    run in the terminal on CHART.IIF; without it, ask for it at\n"
                "               a prompt\n";
    }
    text += "  --check      only check CHART.IIF and the GLXFER.DAT beside it, as the link\n"
            "               would read them, changing nothing: every problem is listed as\n"
            "               PATH:LINE: error: TEXT (the link would fail) or\n"
            "               PATH:LINE: warning: TEXT (it would not), then a summary line\n"
            "  --help       show this help and exit\n"
            "  --version    show the version and exit\n"
            "\n"
            "Exit status: 0 the link completed (or no file was chosen), 1 a step failed,\n"
            "2 wrong usage, 3 the transfer file held nothing to import.\n"
            "With --check: 0 nothing found, 1 an error, 3 nothing to import, 4 warnings\n"
            "only, 2 wrong usage.\n";
    if (desktop) {
        text += "A desktop run ends with 0 whatever its outcome, or with 2 when no display\n"
                "can be opened.\n";
    }
    return text;
}

void PrintUsage(std::FILE* to, TConsoleProgram program) {
    std::fputs(UsageText(program).c_str(), to);
}

int RunConsole(const std::vector<std::string>& args, TConsoleStreams streams,
               TConsoleProgram program) {
    const TUtf8Terminal terminal;
    const TConsoleArgs parsed = ParseArgs(args);
    if (!parsed.Problem.empty()) {
        return UsageError(streams.Err, program, parsed.Problem);
    }
    if (parsed.Help) {
        PrintUsage(streams.Out, program);
        return ExitCompleted;
    }
    if (parsed.Version) {
        std::fprintf(streams.Out, "%s %s\n", ProgramName(program), FERROX_VERSION);
        return ExitCompleted;
    }
    if (parsed.Check && !parsed.ChartPath) {
        return UsageError(streams.Err, program, "--check needs a chart file");
    }

    TConsoleOptions options;
    options.In = streams.In;
    options.Out = streams.Out;
    options.Err = streams.Err;
    options.LiveProgress = System().IsTerminal(streams.Err);
    // Asked at each redraw, so the live line follows a terminal that is made narrower.
    options.ColumnsNow = [err = streams.Err] { return TerminalColumns(err); };
    if (parsed.ChartPath) {
        std::string problem;
        const std::optional<std::string> path = ChosenChart(parsed, problem);
        if (!path) {
            return UsageError(streams.Err, program, problem);
        }
        if (parsed.Check) {
            return RunCheck(*path, streams.Out);
        }
        options.ChosenPath = *path;
    } else {
        if (!System().IsTerminal(streams.In)) {
            return UsageError(streams.Err, program,
                              "no chart file given, and no terminal to ask for one");
        }
    }

    RegisterProgramResources();
    System().CatchInterruptions();
    TConsoleBackend backend(options);
    TBackend* previous = SetBackend(&backend);
    int status = ExitJobFailed;
    {
        TLinkWindow window(nullptr, ApplicationTitle());
        window.RunLink();
        status = ExitStatusOf(window.Outcome);
        for (const std::string& warning : window.HistoryWarnings) {
            std::fprintf(streams.Err, "warning: %s\n", warning.c_str());
        }
        if (IsStopped(window.Outcome)) {
            ReportStopped(streams.Err, window.Outcome, window.FileName, window.ChartKind);
            status = StoppedStatus(System().Interruption());
        }
    }
    SetBackend(previous);
    std::fflush(streams.Out);
    return status;
}
