/*
 * Runs the link, the check or the reopening from a terminal and reduces each result to an exit
 * status. RunConsole parses the words, settles usage errors, help and version first, then resolves
 * the chart; --check and --reopen return from there, while a plain link goes on to install a
 * console backend and run a TLinkWindow on it. ConsoleMain wraps that in RunGuarded for the
 * terminal program. Text written here passes through Print, which adapts it to its stream. The
 * installed backend is shared state: it is set before the window exists and put back after the
 * window is gone.
 */
#include "app/console_front_end.h"

#include "ferrox_version.h"

#include "app/console_reopen.h"
#include "app/interruption.h"
#include "app/link_texts.h"
#include "app/link_window.h"
#include "app/unexpected_error.h"
#include "jobs/link_check.h"
#include "platform/backend.h"
#include "platform/console/console_backend.h"
#include "resources/program_resources.h"
#include "system/system.h"

#include <cstdlib>
#include <optional>

namespace {

// A path the system cannot resolve is used as given, so the checks that follow still have
// something to name in their message.
std::string Absolute(const std::string& path) {
    const TPathResult full = System().AbsolutePath(path);
    return full.Error == 0 ? full.Path : path;
}

// Texts go to the terminal as its own characters, to a pipe or a file as UTF-8.
void Print(std::FILE* to, const std::string& text) {
    System().WriteText(to, TerminalText(text));
}

int TerminalColumns(std::FILE* stream) {
    const int width = System().TerminalWidth(stream);
    return width > 0 ? width : 80;
}

// The switch lists every outcome and has no default, so a compiler can warn when a new one is
// added. For a stopped run the value from here does not last: RunConsole replaces it with the
// signal's status.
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
    const std::string name = ProgramName(program);
    Print(err, name + ": " + problem + "\nTry '" + name + " --help' for more information.\n");
    return ExitUsage;
}

// Every problem on its own line, then the summary; nothing is written, locked or marked.
int RunCheck(const std::string& chartPath, std::FILE* out) {
    const TLinkPaths paths = DeriveLinkPaths(chartPath);
    const TCheckResult result = CheckLink(paths.Chart, paths.Transfer);
    for (const TCheckProblem& problem : result.Problems) {
        Print(out, FormatProblem(problem) + "\n");
    }
    Print(out, FormatCheckSummary(result) + "\n");
    std::fflush(out);
    // The order ranks the findings: an error gives 1 even when there is also nothing to import,
    // nothing to import gives 3 even with warnings, and 4 is left for warnings alone.
    if (result.HasErrors()) {
        return ExitJobFailed;
    }
    if (result.NothingToImport) {
        return ExitNothingToImport;
    }
    return result.HasWarnings() ? ExitWarningsOnly : ExitCompleted;
}

// Requires parsed.ChartPath to be set. Only the directory has to exist; a missing chart file
// passes here and is left to the check, reopening or link that follows. On failure problem is
// filled and nullopt returned.
std::optional<std::string> ChosenChart(const TCommandLine& parsed, std::string& problem) {
    const std::string path = Absolute(*parsed.ChartPath);
    const std::string directory = System().ParentDirectory(path);
    // Through the system, as every other look at the files of the link.
    const TFileStatus status = System().PathStatus(directory, TLinks::Follow);
    if (status.Error != 0 || status.Type != TFileType::Directory) {
        problem = "no such directory: " + directory;
        return std::nullopt;
    }
    return path;
}

// A directory named as the chart is refused before the run, which would otherwise start on it
// and fail to read it; the name is the user's mistake, told as such.
bool IsDirectory(const std::string& path) {
    // A path that cannot be looked up does not count as a directory, so a missing file gets past
    // this test, while a symbolic link to a directory is caught.
    const TFileStatus status = System().PathStatus(path, TLinks::Follow);
    return status.Error == 0 && status.Type == TFileType::Directory;
}

int NotAChart(std::FILE* err, TConsoleProgram program, const std::string& path) {
    Print(err, std::string(ProgramName(program)) + ": " + path +
                   " is a directory, not a chart of accounts file\n");
    return ExitJobFailed;
}

void ReportStopped(std::FILE* err, TLinkOutcome outcome, const std::string& chart,
                   TChartKind kind) {
    Print(err, StoppedText(outcome, chart, kind) + "\n");
    std::fflush(err);
}

} // namespace

std::string UsageText(TConsoleProgram program) {
    // Also true for the Windows program, but that one returns before the last paragraph, which
    // therefore reaches only the Desktop usage.
    const bool desktop = program != TConsoleProgram::Console;
    std::string text = "Usage: ";
    switch (program) {
    case TConsoleProgram::Console:
        text += "ferrox-console [--check | --reopen [--yes]] [CHART.IIF]";
        break;
    case TConsoleProgram::Desktop:
        text += "ferrox [--console [--check | --reopen [--yes]]] [CHART.IIF]";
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
    text += OptionLines(program);
    if (program == TConsoleProgram::WindowsDesktop) {
        // The Windows program has no terminal run: its options only tell about it.
        text += "\n"
                "A desktop run ends with 0 whatever its outcome, 2 for wrong usage, or 5 when\n"
                "an unexpected error ended it.\n";
        return text;
    }
    text += "\n"
            "Exit status: 0 the link completed (or no file was chosen), 1 a step failed,\n"
            "2 wrong usage, 3 the transfer file held nothing to import, 5 an unexpected\n"
            "error ended the run (its last line says what the run left).\n"
            "With --check: 0 nothing found, 1 an error, 3 nothing to import, 4 warnings\n"
            "only, 2 wrong usage, 5 an unexpected error.\n"
            "With --reopen: 0 reopened, or the answer was no and nothing was changed;\n"
            "1 refused (nothing was changed) or failed; 2 wrong usage.\n";
    if (desktop) {
        text += "A desktop run ends with 0 whatever its outcome, 2 when no display can be\n"
                "opened, or 5 when an unexpected error ended it.\n";
    }
    return text;
}

int UnreadableArgument(std::FILE* err, TConsoleProgram program, const std::string& shown) {
    Print(err, std::string(ProgramName(program)) + ": " + UnreadableArgumentText(shown) + "\n");
    return ExitUsage;
}

// The three escaped bytes are U+FFFD, the replacement character, in UTF-8.
std::string UnreadableArgumentText(const std::string& shown) {
    return "the name " + shown +
           " is no valid Unicode text: it holds a lone surrogate (shown as \xEF\xBF\xBD); rename "
           "it, then run the link again";
}

void TellOnStandardError(const std::string& line) {
    Print(stderr, line + "\n");
    std::fflush(stderr);
}

int ConsoleMain(int argc, char** argv) {
    return RunGuarded(
        [argc, argv] {
            // Reading the arguments happens inside the guarded function, so an exception thrown
            // there also ends in the one-line message. An unreadable argument stops the run before
            // any word is parsed.
            const TProgramArguments args = System().ProgramArguments(argc, argv);
            if (!args.Unreadable.empty()) {
                return UnreadableArgument(stderr, TConsoleProgram::Console, args.Unreadable);
            }
            return RunConsole(args.Words);
        },
        TellOnStandardError);
}

void PrintUsage(std::FILE* to, TConsoleProgram program) {
    Print(to, UsageText(program));
}

int RunConsole(const std::vector<std::string>& args, TConsoleStreams streams,
               TConsoleProgram program) {
    const TCommandLine parsed = ParseCommandLine(args, program);
    // A parse problem outranks everything else, so "--help --bogus" is a usage error and prints no
    // help.
    if (!parsed.Problem.empty()) {
        return UsageError(streams.Err, program, parsed.Problem);
    }
    // Help and version are answered before the combination rules below, so "--check --help"
    // without a chart still prints the usage.
    if (parsed.Help) {
        PrintUsage(streams.Out, program);
        return ExitCompleted;
    }
    if (parsed.Version) {
        Print(streams.Out, std::string(ProgramName(program)) + " " + FERROX_VERSION + "\n");
        return ExitCompleted;
    }
    if (parsed.Check && !parsed.ChartPath) {
        return UsageError(streams.Err, program, "--check needs a chart file");
    }
    // Without this rule --check would win silently, since it is tested first once the chart is
    // known.
    if (parsed.Check && parsed.Reopen) {
        return UsageError(streams.Err, program, "--check and --reopen cannot be given together");
    }
    if (parsed.Reopen && !parsed.ChartPath) {
        return UsageError(streams.Err, program, "--reopen needs a chart file");
    }
    if (parsed.Yes && !parsed.Reopen) {
        return UsageError(streams.Err, program, "--yes goes with --reopen only");
    }

    TConsoleOptions options;
    options.In = streams.In;
    options.Out = streams.Out;
    options.Err = streams.Err;
    // Decided by Err alone, so sending Out to a file or a pipe does not turn the live line off.
    options.LiveProgress = System().IsTerminal(streams.Err);
    // Asked at each redraw, so the live line follows a terminal that is made narrower.
    options.ColumnsNow = [err = streams.Err] { return TerminalColumns(err); };
    if (parsed.ChartPath) {
        std::string problem;
        const std::optional<std::string> path = ChosenChart(parsed, problem);
        if (!path) {
            return UsageError(streams.Err, program, problem);
        }
        if (IsDirectory(*path)) {
            return NotAChart(streams.Err, program, *path);
        }
        // Check and reopen return from here, before the resources are registered, interruptions
        // are caught or a backend is installed.
        if (parsed.Check) {
            return RunCheck(*path, streams.Out);
        }
        if (parsed.Reopen) {
            return RunReopen(*path, parsed.Yes, streams, ProgramName(program));
        }
        options.ChosenPath = *path;
    } else {
        // With no chart the run has to prompt, so input from a pipe or a file is refused before
        // anything starts.
        if (!System().IsTerminal(streams.In)) {
            return UsageError(streams.Err, program,
                              "no chart file given, and no terminal to ask for one");
        }
    }

    RegisterProgramResources();
    // Has to precede RunLink, since the status of a stopped run is built from the signal noted
    // while it ran.
    System().CatchInterruptions();
    TConsoleBackend backend(options);
    // The backend is a local object and only its address is installed, so the previous one has to
    // be put back before this function returns.
    TBackend* previous = SetBackend(&backend);
    int status = ExitJobFailed;
    {
        // The inner block destroys the window while its backend is still installed; at function
        // scope it would outlive the SetBackend(previous) below.
        TLinkWindow window(nullptr, ApplicationTitle());
        window.RunLink();
        status = ExitStatusOf(window.Outcome);
        // History warnings do not change the status: a completed link still ends with 0.
        for (const std::string& warning : window.HistoryWarnings) {
            Print(streams.Err, "warning: " + warning + "\n");
        }
        // A stop overrides the status chosen above: signal 2 gives 128 + 2 = 130 instead of 1.
        if (IsStopped(window.Outcome)) {
            ReportStopped(streams.Err, window.Outcome, window.FileName, window.ChartKind);
            status = StoppedStatus(System().Interruption());
        }
    }
    SetBackend(previous);
    std::fflush(streams.Out);
    return status;
}
