/*
 * Drives the console's dialog backend over streams held in temporary files and checks the text
 * left in them: message boxes as plain lines, the open-file prompt, and the progress line that is
 * redrawn in place behind a carriage return. The fixture keeps one set of options and one open
 * request; a test changes these first and then builds the backend from them. The progress tests
 * also install the backend, so that the meter dialog and the message box calls reach it, and put
 * the previous one back before it is destroyed. The path and history helpers are called directly,
 * some of them on an in-memory system that stands in for the real files while an override object
 * lives.
 */
#include "platform/console/console_backend.h"
#include "platform/console/file_prompt.h"
#include "platform/console/line_editor.h"
#include "platform/console/prompt_history.h"

#include "app/console_front_end.h"
#include "platform/windows_api.h"
#include "progress/meter_dialog.h"
#include "resources/meter_template.h"
#include "resources/program_resources.h"
#include "system/memory_system.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"
#include "tests/support/utf8_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

// A stream in a temporary file, read back whole.
class TStream {
public:
    // The input is written first and the stream rewound, so a reader starts at its first byte.
    // With no input the file stays empty, and the first read meets the end of the file, as when a
    // user closes the input.
    explicit TStream(std::string_view input = {}) : File(TemporaryStream()) {
        if (!input.empty()) {
            std::fwrite(input.data(), 1, input.size(), File);
        }
        std::rewind(File);
    }
    ~TStream() { std::fclose(File); }
    // The object owns the stream and closes it, so a copy would close the same stream twice.
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    std::FILE* Get() const { return File; }
    // The position after the last write is taken as the length, so this suits a stream that has
    // been written straight through. Reading the whole text back leaves the position at the end
    // again, which lets a second call return the same text.
    std::string Text() const {
        std::fflush(File);
        const long end = std::ftell(File);
        std::rewind(File);
        std::string text(static_cast<std::size_t>(end), '\0');
        const std::size_t got = std::fread(text.data(), 1, text.size(), File);
        // A short read cuts the string to the bytes that came, so no zero bytes trail the text in
        // a comparison.
        text.resize(got);
        return text;
    }

private:
    std::FILE* File;
};

// Builds the filter in the form the Windows dialog takes: label and pattern in turn, each closed
// by a zero byte, and one more zero byte to end the list.
std::string ChartFilter() {
    std::string filter;
    for (const char* text : {"Chart of Accts (*.iif)", "*.iif", "All Files (*.*)", "*.*"}) {
        filter += text;
        // The zero byte is added as a character; as a C string literal it would count as empty and
        // add nothing.
        filter += '\0';
    }
    return filter + '\0';
}

// Options holds bare stream pointers into Out, Err and In, so a backend built from it may be used
// only while those streams live.
class ConsoleBackendTest : public ::testing::Test {
protected:
    ConsoleBackendTest() {
        Options.Out = Out.Get();
        Options.Err = Err.Get();
        Options.In = In->Get();
        Request.lpstrFilter = ChartFilter();
        // The filter index counts from one, so this picks the "*.iif" pair, the pattern that the
        // expected prompt shows in brackets after the title.
        Request.nFilterIndex = 1;
        // The chosen name is delivered through this pointer, so a test reads the answer in
        // FileName.
        Request.lpstrFile = &FileName;
        Request.lpstrTitle = "Open Chart of Accounts";
        Request.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
        Request.lpstrDefExt = "*";
    }

    // Replaces the input with what a user would type. The old stream is closed by the assignment,
    // so Options.In must follow at once, and the backend must be built after this call.
    void Type(std::string_view input) {
        In = std::make_unique<TStream>(input);
        Options.In = In->Get();
    }

    TStream Out;
    TStream Err;
    std::unique_ptr<TStream> In = std::make_unique<TStream>();
    TConsoleOptions Options;
    std::string FileName;
    OPENFILENAME Request;
    TTempDir Dir;
};

} // namespace

// A box becomes "caption: text" with CR LF turned into LF and exactly one line feed at the end.
// With an empty caption, "Nothing to import.\r\n" prints as "Nothing to import.\n": no colon in
// front and no second line feed behind. The style picks the stream: the plain OK and information
// boxes go to Out, the stop box and those that offer Cancel go to Err.
TEST_F(ConsoleBackendTest, MessageBoxesBecomeOneLineOnTheirStream) {
    struct TCase {
        const char* Text;
        const char* Caption;
        unsigned Style;
        bool ToErr;
        const char* Printed;
    };
    const TCase cases[] = {
        {"ORB - QuickBooks Link\r\n\r\n(c) Maker", "About", MB_ICONINFORMATION, false,
         "About: ORB - QuickBooks Link\n\n(c) Maker\n"},
        {"ORB Link complete.\r\nPlease switch to QuickBooks.", "Important Notice", MB_OK, false,
         "Important Notice: ORB Link complete.\nPlease switch to QuickBooks.\n"},
        {"Failure on open transfer file /b/GLCOAT.DAT\n", "Error", MB_OKCANCEL, true,
         "Error: Failure on open transfer file /b/GLCOAT.DAT\n"},
        {"Nothing to import.\r\n", "", MB_OKCANCEL, true, "Nothing to import.\n"},
        {"GetOpenFileName returned Error #2", "WARNING", MB_ICONSTOP, true,
         "WARNING: GetOpenFileName returned Error #2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TStream out;
        TStream err;
        Options.Out = out.Get();
        Options.Err = err.Get();
        TConsoleBackend console(Options);
        // Nobody is asked anything: even a box that offers Cancel returns IDOK.
        EXPECT_EQ(console.ShowMessageBox(nullptr, c.Text, c.Caption, c.Style, TBoxLook::Bwcc),
                  IDOK);
        EXPECT_EQ((c.ToErr ? err : out).Text(), c.Printed);
        EXPECT_EQ((c.ToErr ? out : err).Text(), "");
    }
}

// What a file's bytes would do to the terminal is spelled out; text, line feeds and characters
// beyond ASCII stay.
TEST(TerminalText, SpellsOutControlCharacters) {
    // The bytes C2 9B encode a control character beyond ASCII that terminals may take as the start
    // of an escape sequence, so both are spelled out. C2 A0 has the same first byte but is a
    // no-break space and stays. The literals are split before "2J" because the 2 would otherwise
    // be read as part of the hex escape, and the zero byte needs an explicit length to be seen at
    // all.
    const struct {
        std::string_view Text;
        std::string_view Shown;
    } cases[] = {
        {"Record 2\n", "Record 2\n"},
        {"\x1B[1A\x1B[2K", "\\x1B[1A\\x1B[2K"},
        {"a\rb\tc\x7F", "a\\x0Db\\x09c\\x7F"},
        {std::string_view("\0", 1), "\\x00"},
        {"M\xC3\xBCller \xE2\x82\xAC", "M\xC3\xBCller \xE2\x82\xAC"},
        {"\xC2\x9B"
         "2J \xC2\xA0",
         "\\xC2\\x9B"
         "2J \xC2\xA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalText(c.Text), c.Shown) << c.Text;
    }
}

TEST_F(ConsoleBackendTest, PromptAsksUntilItNamesAFile) {
    // A bare name is put in the working directory with the system's own separator.
    const std::string inCwd = Utf8OfPath(std::filesystem::current_path() / "ferrox_prompt.iif");
    const std::string prompt = "Open Chart of Accounts (*.iif): ";
    const std::string missing = Dir.File("missing");
    const std::string folder = Dir.File("books");
    std::filesystem::create_directory(PathOfUtf8(folder));
    Dir.Write("CHART.IIF", "chart");
    Dir.Write("no line end.iif", "chart");
    // This file lies in the real working directory of the test process, outside Dir, because a
    // bare name must be resolved against that directory.
    WriteWholeFile(inCwd, "chart");
    struct TCase {
        std::string Input;
        std::optional<std::string> Chosen; // nothing: cancelled
        std::string Said;                  // on Err
    };
    // An empty line and the end of the input both cancel. After a bad answer the prompt is shown
    // again, so a missing directory followed by the end of the input leaves one complaint between
    // two prompts and then cancels. The last case makes two slips before the good name and
    // therefore shows three prompts.
    const TCase cases[] = {
        {"", std::nullopt, prompt},
        {"\n", std::nullopt, prompt},
        {"ferrox_prompt.iif\n", inCwd, prompt},
        {Dir.File("CHART.IIF") + "\r\n", Dir.File("CHART.IIF"), prompt},
        {Dir.File("no line end.iif"), Dir.File("no line end.iif"), prompt},
        {missing + "/CHART.IIF\n" + Dir.File("CHART.IIF") + "\n", Dir.File("CHART.IIF"),
         prompt + "The directory " + missing + " does not exist.\n" + prompt},
        {missing + "/CHART.IIF\n", std::nullopt,
         prompt + "The directory " + missing + " does not exist.\n" + prompt},
        // A directory, or a file that is not there, is a slip to type again, never an answer.
        {folder + "\n" + Dir.File("CHRT.IIF") + "\n" + Dir.File("CHART.IIF") + "\n",
         Dir.File("CHART.IIF"),
         prompt + folder + " is a directory, not a file.\n" + prompt + "The file " +
             Dir.File("CHRT.IIF") + " does not exist.\n" + prompt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        TStream err;
        Options.Err = err.Get();
        Type(c.Input);
        TConsoleBackend console(Options);
        // Both results start from values the prompt would not produce, so the checks can tell a
        // cancelled prompt that leaves the name alone from one that clears it, and an error that
        // was set to 0 from one that was not touched.
        FileName = "unchanged";
        std::uint32_t error = 99;
        EXPECT_EQ(console.AskOpenFileName(Request, &error), c.Chosen.has_value());
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(FileName, c.Chosen.value_or("unchanged"));
        EXPECT_EQ(err.Text(), c.Said);
    }
    // The checks in the loop do not end the test when they fail, so this line is still reached and
    // the file does not stay behind.
    std::filesystem::remove(PathOfUtf8(inCwd));
}

#ifdef _WIN32
constexpr const char* HomeVariable = "USERPROFILE";
void SetVariable(const char* name, const char* value) {
    _putenv_s(name, value);
}
void UnsetVariable(const char* name) {
    // On Windows an empty value removes the variable from the environment.
    _putenv_s(name, "");
}
#else
constexpr const char* HomeVariable = "HOME";
void SetVariable(const char* name, const char* value) {
    // The last argument makes the call replace a value that is already there.
    setenv(name, value, 1);
}
void UnsetVariable(const char* name) {
    unsetenv(name);
}
#endif

TEST_F(ConsoleBackendTest, PromptExpandsTheHomeDirectory) {
    const char* oldHome = std::getenv(HomeVariable);
    // The value is copied before the variable is changed, since the pointer from getenv may no
    // longer be valid afterwards. The optional keeps a variable that was not set apart from one
    // that was set to nothing.
    const std::optional<std::string> saved =
        oldHome != nullptr ? std::optional<std::string>(oldHome) : std::nullopt;
    SetVariable(HomeVariable, Dir.Path().c_str());
    Dir.Write("CHART.IIF", "chart");
    Type("~/CHART.IIF\n");
    TConsoleBackend console(Options);
    std::uint32_t error = 0;
    const bool chosen = console.AskOpenFileName(Request, &error);
    // The environment belongs to the whole process, so it is put back before the checks and later
    // tests see the old home directory.
    if (saved) {
        SetVariable(HomeVariable, saved->c_str());
    } else {
        UnsetVariable(HomeVariable);
    }
    EXPECT_TRUE(chosen);
    EXPECT_EQ(FileName, Dir.File("CHART.IIF"));
}

TEST(PathOfAnswer, TakesAPathAsItIsPasted) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/b/CHART.IIF", "/b/CHART.IIF"},
        {"  /b/CHART.IIF \t", "/b/CHART.IIF"},
        {"'/b/MY CHART.IIF'", "/b/MY CHART.IIF"},
        {" \"/b/MY CHART.IIF\" ", "/b/MY CHART.IIF"},
        {"'/b/CHART.IIF\"", "'/b/CHART.IIF\""}, // quotes that do not pair are the name's
        {"'", "'"},
        {"''", ""},
#ifndef _WIN32
        {"/b/MY\\ CHART.IIF", "/b/MY CHART.IIF"},
        {"/b/CHART\\", "/b/CHART\\"},
#else
        {"C:\\b\\CHART.IIF", "C:\\b\\CHART.IIF"},
#endif
        {"   ", ""},
    };
    for (const auto& [answer, path] : cases) {
        EXPECT_EQ(PathOfAnswer(answer), path) << answer;
    }
}

TEST_F(ConsoleBackendTest, AGivenPathIsAnsweredWhenItsDirectoryExists) {
    const std::string missing = Dir.File("missing") + "/CHART.IIF";
    struct TCase {
        std::string Path;
        std::uint32_t Flags;
        bool Chosen;
        std::uint32_t Error;
    };
    // CHART.IIF is not written in this test, yet its path is accepted: what OFN_PATHMUSTEXIST asks
    // for is the directory. Without that flag even the path in a missing directory is passed on.
    const TCase cases[] = {
        {Dir.File("CHART.IIF"), OFN_PATHMUSTEXIST, true, 0},
        {missing, OFN_PATHMUSTEXIST, false, FNERR_INVALIDFILENAME},
        {missing, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        Options.ChosenPath = c.Path;
        TConsoleBackend console(Options);
        // GetOpenFileName and CommDlgExtendedError go to the installed backend. The console is
        // local to this round, so the previous backend is put back before the round ends.
        TBackend* previous = SetBackend(&console);
        Request.Flags = c.Flags;
        FileName.clear();
        EXPECT_EQ(GetOpenFileName(&Request), c.Chosen);
        EXPECT_EQ(CommDlgExtendedError(), c.Error);
        EXPECT_EQ(FileName, c.Chosen ? c.Path : "");
        SetBackend(previous);
    }
    EXPECT_EQ(Err.Text(), "") << "a given path is never prompted for";
}

namespace {

// A console with the live line, installed for the test, and the METER dialog of a transfer.
class LiveLineTest : public ConsoleBackendTest {
protected:
    // The meter dialog is created from a named template, which must be registered before Install
    // asks for it.
    LiveLineTest() { RegisterProgramResources(); }
    ~LiveLineTest() override {
        // The meter goes first, while the console it draws on is still installed; the console
        // itself and the streams of the base class are destroyed after this body.
        Meter.reset();
        SetBackend(Previous);
    }

    // Set the streams and ColumnsNow in Options before calling this. To call it again in the same
    // test, first reset the meter and put Previous back; otherwise the old console would be
    // destroyed while installed and would then be remembered as the backend to restore. The
    // default of 200 columns has room for the longest line used here.
    void Install(bool live, std::chrono::milliseconds interval, int columns = 200) {
        Options.LiveProgress = live;
        Options.RedrawInterval = interval;
        Options.Columns = columns;
        Console = std::make_unique<TConsoleBackend>(Options);
        Previous = SetBackend(Console.get());
        Meter = std::make_unique<TMeterDialog>(nullptr, MeterResourceName);
    }

    // Leaves the dialog at 2 of 4, which is 50%, after passing through 1 of 4, which is 25%.
    // Whether the 25% is ever drawn depends on the redraw interval.
    void StartImport() {
        Meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Converting item ", PercentMode, true,
                     4, 0);
        Meter->Update(1);
        Meter->Update(2);
    }

    // An hour is longer than a test takes, so no redraw comes due by time and what is printed
    // after the first drawing was forced by an event.
    static constexpr std::chrono::hours Never{1};
    const std::string FirstDrawn = "\rImport ORB Data  [....................]";
    // Half of the work fills 10 of the 20 cells. The text is 89 characters long without its
    // carriage return.
    const std::string FinalDrawn = "\rImport ORB Data  Reading GLXFER.DAT  [##########..........]"
                                   "  Converting item 50% complete";

    std::unique_ptr<TConsoleBackend> Console;
    TBackend* Previous = nullptr;
    std::unique_ptr<TMeterDialog> Meter;
};

} // namespace

// The box forces out the state held back by the interval and ends the line before its own text.
// Destroying the dialog afterwards adds nothing, since that state has already been shown.
TEST_F(LiveLineTest, IsCompletedBeforeABoxAndNotRepeatedAfterIt) {
    Install(true, Never);
    StartImport();
    BWCCMessageBox(nullptr, "Import failure.", "Error", MB_OKCANCEL);
    Meter.reset();
    EXPECT_EQ(Err.Text(), FirstDrawn + FinalDrawn + "\nError: Import failure.\n");
    EXPECT_EQ(Out.Text(), "");
}

TEST_F(LiveLineTest, ShowsItsFinalStateWhenTheDialogGoes) {
    Install(true, Never);
    StartImport();
    Meter.reset();
    EXPECT_EQ(Err.Text(), FirstDrawn + FinalDrawn + "\n");
}

// Hiding completes the line at 50%. The update to 3 of 4 comes too late to be seen, so no 75%
// appears.
TEST_F(LiveLineTest, ShowsItsFinalStateWhenTheDialogIsHidden) {
    Install(true, Never);
    StartImport();
    ShowWindow(Meter->HWindow, SW_HIDE);
    Meter->Update(3);
    Meter.reset();
    EXPECT_EQ(Err.Text(), FirstDrawn + FinalDrawn + "\n");
}

TEST_F(LiveLineTest, RedrawsEveryChangeOnlyOutsideTheInterval) {
    // With an interval of 0 the passing 25% is drawn; with Never it is skipped. Both runs must
    // still end in the 50% drawing.
    for (const auto& [interval, intermediateShown] :
         {std::pair{std::chrono::milliseconds(0), true}, {Never, false}}) {
        SCOPED_TRACE(interval.count());
        TStream err;
        Options.Err = err.Get();
        Install(true, interval);
        StartImport();
        Meter.reset();
        SetBackend(Previous);
        const std::string printed = err.Text();
        EXPECT_EQ(printed.find("Converting item 25% complete") != std::string::npos,
                  intermediateShown);
        EXPECT_THAT(printed, ::testing::EndsWith(FinalDrawn + "\n"));
    }
}

// Each drawing of the line: the texts between a carriage return and the next one or the line end,
// without the cursor movements of a redrawing after a width change.
std::vector<std::string> Drawings(const std::string& printed) {
    std::vector<std::string> drawings;
    for (std::size_t start = printed.find('\r'); start != std::string::npos;
         start = printed.find('\r', start + 1)) {
        // When neither character follows, the end is npos and the count computed from it is still
        // huge, so substr takes the rest of the text. For "\rab\rc\n" the result is "ab" and "c".
        const std::size_t end = printed.find_first_of("\r\n", start + 1);
        std::string drawing = printed.substr(start + 1, end - start - 1);
        // The two sequences move the cursor up one row and erase from it to the end of the screen;
        // they take no columns, so they must not count towards the width.
        for (const char* sequence : {"\x1b[1A", "\x1b[J"}) {
            if (const std::size_t at = drawing.find(sequence); at != std::string::npos) {
                drawing.erase(at, std::string_view(sequence).size());
            }
        }
        drawings.push_back(drawing);
    }
    return drawings;
}

// The drawing, without the blanks that clear a longer one, ends in a percentage, whole.
bool EndsInAWholeFigure(std::string drawing) {
    // For a drawing of blanks alone the search gives npos, and adding one makes it 0, so the
    // string becomes empty.
    drawing.erase(drawing.find_last_not_of(' ') + 1);
    for (const char* figure : {"0%", "25%", "50%"}) {
        for (const std::string& counter :
             {std::string(figure), std::string(figure) + " complete"}) {
            // The counter must be the whole drawing or follow a space. A plain test of the ending
            // would accept "150%" as "50%". The three figures are the ones StartImport passes
            // through.
            const bool whole = drawing == counter || drawing.ends_with(" " + counter);
            if (whole) {
                return true;
            }
        }
    }
    return false;
}

// What gives way on a narrow terminal: the bar's cells, the bar, the title, the counter's label
// and words, the step's name, never the figure. Every drawing fits and ends in the counter's
// figure, whole.
TEST_F(LiveLineTest, FitsEveryWidthAndKeepsTheCounterWhole) {
    struct TCase {
        int Columns;
        std::string Final;
    };
    // The last column stays free, so the room is the width less one. The full line needs 89
    // characters; at 80 columns the bar shrinks to ten cells and the line is exactly 79. At 60 the
    // name and the counter take 48, and keeping the title would make it 65. At 40 the label goes
    // and leaves 32, at 30 the word "complete" goes and leaves 23, at 20 the counter alone takes
    // 12, and at 8 the bare figure takes 3.
    const TCase cases[] = {
        {200, FinalDrawn.substr(1)},
        {80, "Import ORB Data  Reading GLXFER.DAT  [#####.....]  Converting item 50% complete"},
        {60, "Reading GLXFER.DAT  Converting item 50% complete"},
        {40, "Reading GLXFER.DAT  50% complete"},
        {30, "Reading GLXFER.DAT  50%"},
        {20, "50% complete"},
        {8, "50%"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Columns);
        TStream err;
        Options.Err = err.Get();
        Install(true, std::chrono::milliseconds(0), c.Columns);
        StartImport();
        Meter.reset();
        SetBackend(Previous);
        const std::string printed = err.Text();
        EXPECT_THAT(printed, ::testing::EndsWith("\r" + c.Final + "\n"));
        for (const std::string& drawing : Drawings(printed)) {
            EXPECT_LE(drawing.size(), static_cast<std::size_t>(c.Columns - 1)) << drawing;
            // The first drawing comes before the counter has any text, so a drawing without a
            // percentage is checked for its width alone.
            if (drawing.find('%') != std::string::npos) {
                EXPECT_TRUE(EndsInAWholeFigure(drawing)) << drawing;
            }
        }
    }
}

// The counter's figure is what the dialog says it is, not the first digits found in its text: a
// label with a figure of its own stays the label.
TEST_F(LiveLineTest, TakesTheCounterAsTheDialogTellsIt) {
    // Of 16 columns 15 can be used. "Batch 7 item 50% complete" needs 25, so the label is dropped
    // and "50% complete" remains with its 12; taking the first digits in the text would have shown
    // the 7.
    Install(true, std::chrono::milliseconds(0), 16);
    Meter->Start("Import ORB Data", "Reading GLXFER.DAT", "Batch 7 item ", PercentMode, true, 4, 0);
    Meter->Update(2);
    Meter.reset();
    EXPECT_THAT(Err.Text(), ::testing::EndsWith("\r50% complete\n"));
}

// In this mode the counter is a plain number, set to the right in five places. With its label it
// takes 18 characters, which is just what 19 columns leave free.
TEST_F(LiveLineTest, CountsAloneBelowTwentyColumns) {
    Install(true, std::chrono::milliseconds(0), 19);
    Meter->Start("Export Chart of Account", "Scanning source file", "Reading item ", CountMode,
                 true, 0, 0);
    Meter->Update(12);
    Meter.reset();
    EXPECT_THAT(Err.Text(), ::testing::EndsWith("\rReading item    12\n"));
}

// A terminal made narrower has wrapped the line drawn before over two rows: the redrawing
// starts on the first of them and erases the rest, so no stale row stays.
TEST_F(LiveLineTest, RedrawsCleanlyAfterTheWidthChanged) {
    int columns = 80;
    // The width is asked for again while the line is being drawn, so changing the local variable
    // acts as the user's resizing of the window. It also takes the place of the 200 columns that
    // Install sets.
    Options.ColumnsNow = [&columns] { return columns; };
    Install(true, std::chrono::milliseconds(0));
    StartImport();
    columns = 40;
    Meter->Update(3);
    Meter.reset();
    // These 79 characters fill two rows of 40 columns, hence one step up before the erasing. The
    // state already shown is first redrawn in the new layout, still at 50%, and then the update
    // brings 75%.
    const std::string wide =
        "Import ORB Data  Reading GLXFER.DAT  [#####.....]  Converting item 50% complete";
    EXPECT_THAT(Err.Text(), ::testing::EndsWith("\r" + wide + "\r\x1b[1A\x1b[J" +
                                                "Reading GLXFER.DAT  50% complete\r" +
                                                "Reading GLXFER.DAT  75% complete\n"));
}

// The saving of a large file can take a while: the line says so, and ends as the dialog reads.
TEST_F(LiveLineTest, SaysWhileAFileIsSaved) {
    Install(true, Never);
    StartImport();
    Meter->Update(4);
    Meter->Saving("GLXFER.IIF");
    Meter.reset();
    const std::string bar = "[####################]  Converting item 100% complete";
    // The drawing before this one ends its step in " completed!", so "Reading GLXFER.DAT
    // completed!" has 29 characters and "Saving GLXFER.IIF" has 17. The 12 left over are covered
    // with blanks: the 11 of the suffix and one for the longer name.
    const std::string shorter(std::string_view(" completed!").size() + 1, ' ');
    EXPECT_THAT(Err.Text(), ::testing::EndsWith(
                                "\rImport ORB Data  Saving GLXFER.IIF  " + bar + shorter +
                                "\rImport ORB Data  Reading GLXFER.DAT completed!  " + bar + "\n"));
}

// A phase's last count is drawn before the next phase's texts replace it, however soon.
TEST_F(LiveLineTest, ShowsEachPhasesFinalStateBeforeTheNext) {
    Install(true, Never);
    Meter->Start("Export Chart of Account", "Scanning source file", "Reading item ", CountMode,
                 true, 0, 0);
    // Under Never this count is held back; the second Start has to draw it before it sets its own
    // texts, or 1234 would not be seen.
    Meter->Update(1234);
    Meter->Start("Export Chart of Account", "Writing GLCOAT.DAT", "Writing item ", PercentMode,
                 false, 10, 0);
    Meter.reset();
    EXPECT_THAT(Err.Text(), ::testing::HasSubstr("Scanning source file  [######..............]  "
                                                 "Reading item  1234\r"));
}

TEST_F(LiveLineTest, ClearsWhatALongerDrawingLeftWithSpaces) {
    Install(true, std::chrono::milliseconds(0));
    StartImport();
    Meter->Start("Import ORB Data", "Done", "", PercentMode, true, 4, 4);
    const std::string longer = FinalDrawn + "\r";
    const std::string shorter =
        "Import ORB Data  Done  [##########..........]  Converting item 50% complete";
    // "Done" is 14 characters shorter than "Reading GLXFER.DAT", so 14 blanks follow. The 1 taken
    // off is the carriage return at the front of FinalDrawn.
    const std::string padding(FinalDrawn.size() - 1 - shorter.size(), ' ');
    EXPECT_THAT(Err.Text(), ::testing::HasSubstr(longer + shorter + padding + "\r"));
    Meter.reset();
}

// With LiveProgress off the same dialog calls leave both streams empty, the line feed at the end
// included.
TEST_F(LiveLineTest, NothingIsPrintedForDialogsWithoutIt) {
    Install(false, std::chrono::milliseconds(0));
    StartImport();
    Meter->Update(4);
    Meter.reset();
    EXPECT_EQ(Err.Text(), "");
    EXPECT_EQ(Out.Text(), "");
}

namespace {

// A terminal run whose stop request comes just as a phase has read its source to the end: at its
// last safe point, when every item was counted and the gauge is full, but before its file is put
// in place.
class TStopAtTheLastSafePoint : public TForwardingSystem {
public:
    TStopAtTheLastSafePoint(std::string source, std::FILE* err)
        : Source(std::move(source)), Err(err) {}

    TOpenResult Open(const std::string& path, TOpenMode mode) override {
        const TOpenResult opened = TForwardingSystem::Open(path, mode);
        // The handle is noted only until the source has been read, so opening the same path again
        // later does not move it.
        if (path == Source && opened.Error == 0 && !ReadToEnd) {
            Handle = opened.File.Raw();
        }
        return opened;
    }
    // The source read to its end: the transfer stays open to its marking, the chart is closed.
    TReadResult Read(TFileHandle file, char* into, std::size_t count) override {
        const TReadResult got = TForwardingSystem::Read(file, into, count);
        // A read that succeeds with no bytes marks the end of the file. The flag is never taken
        // back once it is set.
        ReadToEnd = ReadToEnd || (file.Raw() == Handle && got.Error == 0 && got.Bytes == 0);
        return got;
    }
    int Close(TFileHandle file) override {
        ReadToEnd = ReadToEnd || file.Raw() == Handle;
        return TForwardingSystem::Close(file);
    }
    // The run learns of the stop by asking here, so no real signal is sent; before the source is
    // read the answer is 0, meaning no stop.
    int Interruption() override { return ReadToEnd ? SIGINT : 0; }
    void CatchInterruptions() override {}
    // Just the error stream passes for a terminal, which is what makes the live line appear on a
    // stream that is really a file.
    bool IsTerminal(std::FILE* stream) override { return stream == Err; }
    int TerminalWidth(std::FILE*) override { return 200; }

private:
    std::string Source;
    std::FILE* Err;
    std::intptr_t Handle = TFileHandle::Closed;
    bool ReadToEnd = false;
};

} // namespace

TEST(LiveLineOfARun, EndsAPhaseStoppedAtItsLastSafePointAsStopped) {
    const std::string full = "[####################]  ";
    const struct {
        const char* Source;
        std::string Drawn; // the live line's last state
        std::string Said;  // the line that follows it
    } cases[] = {
        {"CHART.IIF",
         "Export Chart of Account  Writing GLCOAT.DAT stopped  " + full +
             "Writing item 100% complete",
         "Interrupted: nothing was changed; GLXFER.DAT still waits to be linked."},
        {"GLXFER.DAT",
         "Import ORB Data  Reading GLXFER.DAT stopped  " + full + "Converting item 100% complete",
         "Interrupted after GLCOAT.DAT was written; GLXFER.DAT still waits to be linked."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        const TTempDir dir;
        dir.Write("CHART.IIF", ChartFile({{"4000", "Sales"}}));
        dir.Write("GLXFER.DAT", TransferFile("000002", BalancedTransaction()));
        const TStream out;
        const TStream err;
        TStopAtTheLastSafePoint system(dir.File(c.Source), err.Get());
        int status = -1;
        {
            // The override ends with this block, so the run alone goes through the stopping
            // system.
            const TSystemOverride over(system);
            status = RunConsole({dir.File("CHART.IIF")}, {stdin, out.Get(), err.Get()});
        }
        // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by it.
        EXPECT_EQ(status, 130);
        const std::string said = err.Text();
        EXPECT_THAT(said, ::testing::EndsWith("\r" + c.Drawn + "\n" + c.Said + "\n"));
        // From the last carriage return on there is the final drawing and the message. A full
        // gauge must not be called completed when the phase was stopped.
        const std::string last = said.substr(said.rfind('\r'));
        EXPECT_THAT(last, ::testing::Not(::testing::HasSubstr("completed")));
    }
}

TEST(LineEditor, SharesNoHalfCharacterAndNoHalfEscape) {
    const struct {
        std::vector<std::string> Texts;
        std::string Shared;
    } cases[] = {
        {{"~/bookkeeping/", "~/books/"}, "~/book"},
        {{"B\xc3\xbc"
          "cher/",
          "B\xc3\xbc"
          "ro/"},
         "B\xc3\xbc"},
        // \xc3\xa4 and \xc3\xb6 share their first byte, which is no character.
        {{"\xc3\xa4", "\xc3\xb6"}, ""},
        {{"my\\ books/", "my\\\"quoted\\\"/"}, "my"},
        {{"a\\\\b", "a\\\\c"}, "a\\\\"},
        {{"only/"}, "only/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SharedStart(c.Texts), c.Shared) << c.Shared;
    }
}

#ifndef _WIN32
// Tab's completions come through the system, as the prompt's every other look at the files.
TEST(PathCompletions, AreTheNamesThatContinueTheWord) {
    TMemorySystem memory;
    memory.MakeDirectories("/home/u/books");
    memory.MakeDirectories("/home/u/my books");
    memory.PutFile("/home/u/books/CHART.IIF", "chart");
    memory.PutFile("/home/u/.hidden", "");
    memory.SetHomeDirectory("/home/u");
    ASSERT_EQ(memory.SetWorkingDirectory("/home/u"), 0);
    const TSystemOverride over(memory);
    // A folder is completed with a slash behind it and a blank in a name with a backslash before
    // it, while the start of the word stays as typed, "~" included. The empty word lists the
    // working directory without the hidden file, which takes a dot to show.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"~/bo", {"~/books/"}},
        {"/home/u/my", {"/home/u/my\\ books/"}},
        {"/home/u/my\\ b", {"/home/u/my\\ books/"}},
        {"", {"books/", "my\\ books/"}},
        {".", {".hidden"}},
        {"books/", {"books/CHART.IIF"}},
        {"/nowhere/x", {}},
    };
    for (const auto& [word, found] : cases) {
        EXPECT_EQ(PathCompletions(word), found) << word;
    }
}
#endif

// The newest answers, each once, in a file that is made with its folders on first use.
TEST(PromptHistory, KeepsTheNewestHundredAnswersOnce) {
    TMemorySystem memory;
    memory.MakeDirectories("/home/u");
    memory.SetStateDirectory("/home/u/.local/state");
    const TSystemOverride over(memory);
    const std::optional<std::string> path = AnswerHistoryPath();
    ASSERT_EQ(path, "/home/u/.local/state/ferrox/history");
    EXPECT_EQ(ReadAnswerHistory(*path), std::vector<std::string>{});
    // Of 105 different answers the first five fall out, which leaves 6 to 105.
    for (int n = 1; n <= 105; ++n) {
        KeepAnswer(*path, "/books/" + std::to_string(n) + "/CHART.IIF");
    }
    // A repeated answer moves to the end instead of being added, so the count stays at 100 and
    // number 6 is not pushed out. The empty answer after it is not kept.
    KeepAnswer(*path, "/books/50/CHART.IIF");
    KeepAnswer(*path, "");
    const std::vector<std::string> kept = ReadAnswerHistory(*path);
    // Stops the test here if the count is wrong, because front and back of an empty vector are
    // undefined.
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept.front(), "/books/6/CHART.IIF");
    EXPECT_EQ(kept[kept.size() - 2], "/books/105/CHART.IIF");
    EXPECT_EQ(kept.back(), "/books/50/CHART.IIF");
    // The rewriting leaves no helper file beside the history.
    EXPECT_EQ(memory.ListDirectory("/home/u/.local/state/ferrox").Names,
              std::vector<std::string>{"history"});
}
