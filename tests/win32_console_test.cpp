// The terminal program in a console of the system's own, as a bookkeeper runs it: the console
// set to a code page (as chcp does), the chart given as an argument or typed at the prompt into
// the console's input, the output left on the console or sent to a pipe or a file. What counts
// is what the console holds afterwards, read back cell by cell, not the bytes the program wrote:
// the names of every script have to come out as they were typed, whatever the code page, and the
// code page has to be the same after the run.
//
// The test program makes a console of its own (AllocConsole: under Wine a console window on the
// session's display) and runs each program in it, as cmd would.

#include "tests/support/sample_link.h"
#include "tests/support/temp_dir.h"
#include "tests/support/utf8_path.h"

#include "system/win32_utf16.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string Examples = std::string(FERROX_SOURCE_DIR) + "/examples/";

// What a run of the program in the console gave.
struct TConsoleRun {
    DWORD Status = 0;
    std::string Out;     // its standard output when that went to a pipe or a file, as bytes
    std::wstring Screen; // what the console holds, its rows one after another
    UINT InputPage = 0;  // the console's code pages after the run
    UINT OutputPage = 0;
    DWORD StartError = 0; // why the program could not be started, when it was not
};

enum class TChartGiven { Argument, Typed };
enum class TOutput { Console, Pipe, File };

// Quoted so that the child's CommandLineToArgvW gives the argument back unchanged; none of the
// arguments here ends in a backslash or holds a quote.
std::wstring CommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const std::wstring& arg : args) {
        line += (line.empty() ? L"\"" : L" \"") + arg + L"\"";
    }
    return line;
}

// The console of the test program, in which every program of the test runs.
class TOwnConsole {
public:
    TOwnConsole() {
        FreeConsole();
        Made = AllocConsole() != FALSE;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        In = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, share, &inherit, OPEN_EXISTING, 0,
                         nullptr);
        Out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, share, &inherit, OPEN_EXISTING,
                          0, nullptr);
    }
    TOwnConsole(const TOwnConsole&) = delete;
    TOwnConsole& operator=(const TOwnConsole&) = delete;

    bool Usable() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        return Made && GetConsoleScreenBufferInfo(Out, &info) && info.dwSize.X > 0;
    }

    // An empty screen and no keys waiting, in the code page given.
    void Reset(UINT codePage) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(Out, &info);
        DWORD filled = 0;
        const auto cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        FillConsoleOutputCharacterW(Out, L' ', cells, COORD{0, 0}, &filled);
        SetConsoleCursorPosition(Out, COORD{0, 0});
        FlushConsoleInputBuffer(In);
        SetConsoleCP(codePage);
        SetConsoleOutputCP(codePage);
    }

    // The keys of the text and Enter, as typing puts them into the console's input.
    void Type(const std::wstring& text) {
        std::vector<INPUT_RECORD> keys;
        for (const wchar_t c : text + L"\r") {
            for (const BOOL down : {TRUE, FALSE}) {
                INPUT_RECORD key{};
                key.EventType = KEY_EVENT;
                key.Event.KeyEvent.bKeyDown = down;
                key.Event.KeyEvent.wRepeatCount = 1;
                key.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
                key.Event.KeyEvent.uChar.UnicodeChar = c;
                keys.push_back(key);
            }
        }
        DWORD written = 0;
        WriteConsoleInputW(In, keys.data(), static_cast<DWORD>(keys.size()), &written);
    }

    // The rows up to the cursor's, one after another: a line longer than a row goes on in the
    // next one, so it reads on unbroken.
    std::wstring Screen() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(Out, &info);
        const auto cells = static_cast<std::size_t>(info.dwSize.X) *
                           static_cast<std::size_t>(info.dwCursorPosition.Y + 1);
        std::wstring screen(cells, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(Out, screen.data(), static_cast<DWORD>(cells), COORD{0, 0},
                                    &read);
        screen.resize(read);
        return screen;
    }

    // Ctrl+C typed at the console: the console turns it into a stop request to every program
    // in it.
    void TypeCtrlC() {
        INPUT_RECORD key{};
        key.EventType = KEY_EVENT;
        key.Event.KeyEvent.bKeyDown = TRUE;
        key.Event.KeyEvent.wRepeatCount = 1;
        key.Event.KeyEvent.wVirtualKeyCode = 'C';
        key.Event.KeyEvent.uChar.UnicodeChar = 3;
        key.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
        DWORD written = 0;
        WriteConsoleInputW(In, &key, 1, &written);
    }

    // Wine under load now and then fails to make a process at all, before anything of the
    // program runs: that is tried again, a few times, since the console's input typed for the
    // program is still waiting then. A program that starts is never started twice.
    static bool Start(std::wstring& command, STARTUPINFOW& startup, PROCESS_INFORMATION& started) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &started)) {
                return true;
            }
            Sleep(200);
        }
        return false;
    }

    // The program run in the console with the arguments, its standard input and error the
    // console's, its output where it is to go; meanwhile is called once it has started.
    TConsoleRun Run(const std::vector<std::wstring>& args, TOutput output,
                    const std::wstring& outFile, const std::function<void()>& meanwhile = {}) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read = nullptr;
        HANDLE write = Out;
        if (output == TOutput::Pipe) {
            CreatePipe(&read, &write, &inherit, 0);
            SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        } else if (output == TOutput::File) {
            write = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        std::string piped;
        std::thread reader;
        if (read != nullptr) {
            reader = std::thread([read, &piped] {
                char buffer[4096];
                DWORD got = 0;
                while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) {
                    piped.append(buffer, got);
                }
            });
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = In;
        startup.hStdOutput = write;
        startup.hStdError = Out;
        std::wstring command = CommandLine(args);
        PROCESS_INFORMATION started{};
        TConsoleRun run;
        run.Status = 0xFFFF;
        const bool startedAtAll = Start(command, startup, started);
        if (!startedAtAll) {
            run.StartError = GetLastError();
        }
        if (startedAtAll) {
            CloseHandle(started.hThread);
            if (meanwhile) {
                meanwhile();
            }
            if (WaitForSingleObject(started.hProcess, 30000) == WAIT_TIMEOUT) {
                TerminateProcess(started.hProcess, 0xFFFE);
                WaitForSingleObject(started.hProcess, INFINITE);
            }
            GetExitCodeProcess(started.hProcess, &run.Status);
            CloseHandle(started.hProcess);
        }
        if (write != Out) {
            CloseHandle(write);
        }
        if (reader.joinable()) {
            reader.join();
            CloseHandle(read);
            run.Out = piped;
        } else if (output == TOutput::File) {
            run.Out = ReadWholeFile(ShownUtf8(outFile));
        }
        run.Screen = Screen();
        run.InputPage = GetConsoleCP();
        run.OutputPage = GetConsoleOutputCP();
        return run;
    }

private:
    bool Made = false;
    HANDLE In = INVALID_HANDLE_VALUE;
    HANDLE Out = INVALID_HANDLE_VALUE;
};

struct TName {
    const char* Script;
    const char* Folder; // UTF-8
};

// Folder names of bookkeepers in several scripts, and one of the characters beyond the first
// 65536, which UTF-16 holds as a surrogate pair.
const TName Names[] = {
    {"German", "B\xC3\xBC"
               "cher 2026"},
    {"French", "Comptabilit\xC3\xA9"},
    {"Polish", "Ksi\xC4\x99gowo\xC5\x9B\xC4\x87"},
    {"Greek", "\xCE\x9B\xCE\xBF\xCE\xB3\xCE\xB9\xCF\x83\xCF\x84\xCE\xB9\xCE\xBA\xCE\xAC"},
    {"Japanese", "\xE4\xBC\x9A\xE8\xA8\x88"},
    {"Emoji", "Kasse \xF0\x9F\x93\x92"},
};

// A US console's page, a Western European one's, the ANSI page of Western Windows, and UTF-8.
const UINT CodePages[] = {437, 850, 1252, 65001};

struct TCase {
    UINT CodePage;
    TName Name;
};

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    for (const UINT page : CodePages) {
        for (const TName& name : Names) {
            cases.push_back({page, name});
        }
    }
    return cases;
}

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
    return "CodePage" + std::to_string(info.param.CodePage) + "_" + info.param.Name.Script;
}

bool Holds(const std::wstring& screen, const std::string& text) {
    return screen.find(ShownUtf16(text)) != std::wstring::npos;
}

class ConsoleNames : public testing::TestWithParam<TCase> {
protected:
    static void SetUpTestSuite() { Console = new TOwnConsole; }
    static void TearDownTestSuite() {
        delete Console;
        Console = nullptr;
    }

    static TOwnConsole* Console;
};

TOwnConsole* ConsoleNames::Console = nullptr;

INSTANTIATE_TEST_SUITE_P(Table, ConsoleNames, testing::ValuesIn(Cases()), CaseName);

// Each way of giving the chart with each place for the output: the link completes in the folder
// of the name, the console shows the name as it is, and a pipe or a file gets it as UTF-8.
TEST_P(ConsoleNames, LinkAndShowTheNameAsItIs) {
    ASSERT_TRUE(Console->Usable()) << "no console could be made";
    const TCase& c = GetParam();
    for (const TChartGiven given : {TChartGiven::Argument, TChartGiven::Typed}) {
        for (const TOutput output : {TOutput::Console, TOutput::Pipe, TOutput::File}) {
            SCOPED_TRACE(std::string(given == TChartGiven::Typed ? "typed" : "argument") + ", to " +
                         (output == TOutput::Console ? "the console"
                          : output == TOutput::Pipe  ? "a pipe"
                                                     : "a file"));
            TTempDir dir;
            const std::string folder =
                Utf8OfPath(PathOfUtf8(dir.Path() + "/" + c.Name.Folder).make_preferred());
            ASSERT_TRUE(CreateDirectoryW(ShownUtf16(folder).c_str(), nullptr));
            const std::string waiting = ReadWholeFile(Examples + "GLXFER.DAT");
            WriteWholeFile(folder + "\\CHART.IIF", ReadWholeFile(Examples + "CHART.IIF"));
            WriteWholeFile(folder + "\\GLXFER.DAT", waiting);
            const std::string chart = folder + "\\CHART.IIF";

            Console->Reset(c.CodePage);
            std::vector<std::wstring> args{ShownUtf16(FERROX_CONSOLE_BINARY)};
            if (given == TChartGiven::Typed) {
                Console->Type(ShownUtf16(chart));
            } else {
                args.push_back(ShownUtf16(chart));
            }
            const TConsoleRun run =
                Console->Run(args, output, ShownUtf16(dir.Path() + "\\out.txt"));

            EXPECT_EQ(run.Status, 0u) << "start error " << run.StartError << "\n"
                                      << ShownUtf8(run.Screen);
            const std::string told =
                "Use IMPORT to retrieve the data in " + folder + "\\GLXFER.IIF.";
            if (output == TOutput::Console) {
                EXPECT_TRUE(Holds(run.Screen, told)) << ShownUtf8(run.Screen);
            } else {
                EXPECT_NE(run.Out.find(told), std::string::npos) << run.Out;
            }
            if (given == TChartGiven::Typed) {
                EXPECT_TRUE(Holds(run.Screen, "Open Chart of Accounts (*.iif): " + chart))
                    << ShownUtf8(run.Screen);
            }
            EXPECT_EQ(run.InputPage, c.CodePage);
            EXPECT_EQ(run.OutputPage, c.CodePage);
            EXPECT_EQ(ReadWholeFile(folder + "\\GLXFER.IIF"), SampleIif);
            EXPECT_EQ(ReadWholeFile(folder + "\\GLXFER.DAT"), ConsumedTransfer(waiting));
            const std::string glcoat = ReadWholeFile(folder + "\\GLCOAT.DAT");
            EXPECT_EQ(glcoat.substr(std::min<std::size_t>(glcoat.size(), 64)), SampleChartLines());
        }
    }
}

// Charts saved in the Windows code page hold names that are no UTF-8. Told of such a name, the
// console shows U+FFFD in its place, and a pipe or a file gets that in UTF-8 too, never a byte
// that would make the whole output unreadable as UTF-8.
TEST(ConsoleText, ANameThatIsNoUtf8ComesOutAsUtf8) {
    TOwnConsole console;
    ASSERT_TRUE(console.Usable()) << "no console could be made";
    TTempDir dir;
    WriteWholeFile(dir.File("CHART.IIF"), "!ACCNT\tNAME\tACCNTTYPE\tACCNUM\r\n"
                                          "ACCNT\tCaisse\tBANK\t1000\r\n"
                                          "ACCNT\tCapital d\xE9part\tEQUITY\t1000\r\n");
    const std::string shown = "\"Capital d\xEF\xBF\xBDpart\"";
    for (const TOutput output : {TOutput::Console, TOutput::Pipe, TOutput::File}) {
        SCOPED_TRACE(output == TOutput::Console ? "the console"
                     : output == TOutput::Pipe  ? "a pipe"
                                                : "a file");
        console.Reset(850);
        const TConsoleRun run = console.Run(
            {ShownUtf16(FERROX_CONSOLE_BINARY), L"--check", ShownUtf16(dir.File("CHART.IIF"))},
            output, ShownUtf16(dir.Path() + "\\out.txt"));
        if (output == TOutput::Console) {
            EXPECT_TRUE(Holds(run.Screen, shown)) << ShownUtf8(run.Screen);
        } else {
            EXPECT_NE(run.Out.find(shown), std::string::npos) << run.Out;
            EXPECT_TRUE(Utf16Of(run.Out, TInvalidText::Refuse).has_value()) << run.Out;
        }
    }
}

// The test program stays when Ctrl+C comes to every program in its console.
BOOL WINAPI IgnoreStopRequest(DWORD event) {
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// Ctrl+C at the prompt cuts the console's read short: the run ends at once, says that nothing
// was changed, and exits as a program that Ctrl+C ended.
TEST(ConsolePrompt, CtrlCEndsTheRunUnchanged) {
    TOwnConsole console;
    ASSERT_TRUE(console.Usable()) << "no console could be made";
    SetConsoleCtrlHandler(IgnoreStopRequest, TRUE);
    console.Reset(850);
    bool prompted = false;
    const TConsoleRun run = console.Run(
        {ShownUtf16(FERROX_CONSOLE_BINARY)}, TOutput::Console, {}, [&console, &prompted] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!prompted && std::chrono::steady_clock::now() < deadline) {
                prompted = Holds(console.Screen(), "Open Chart of Accounts (*.iif): ");
                Sleep(20);
            }
            console.TypeCtrlC();
        });
    EXPECT_TRUE(prompted) << ShownUtf8(run.Screen);
    EXPECT_EQ(run.Status, 130u) << ShownUtf8(run.Screen);
    EXPECT_TRUE(Holds(run.Screen, "Interrupted: nothing was changed.")) << ShownUtf8(run.Screen);
}

// NTFS allows a name that is no text: a lone surrogate. Given as the chart, it is one message
// naming it, wrong usage, and no file is touched; no name is guessed in its place.
TEST(LoneSurrogate, InAnArgumentIsOneMessageAndChangesNothing) {
    TTempDir dir;
    dir.Write("CHART.IIF", ReadWholeFile(Examples + "CHART.IIF"));
    dir.Write("GLXFER.DAT", ReadWholeFile(Examples + "GLXFER.DAT"));
    const std::string folder = Utf8OfPath(PathOfUtf8(dir.Path()).make_preferred());
    const std::wstring chart = ShownUtf16(folder) + L"\\Bad\xD800\\CHART.IIF";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto stream = [&](const char* name) {
        return CreateFileW(ShownUtf16(dir.Path() + "\\" + name).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    };
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = CreateFileW(L"NUL", GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    startup.hStdOutput = stream("out");
    startup.hStdError = stream("err");
    std::wstring command = CommandLine({ShownUtf16(FERROX_CONSOLE_BINARY), chart});
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &started));
    WaitForSingleObject(started.hProcess, 30000);
    DWORD status = 0;
    GetExitCodeProcess(started.hProcess, &status);
    for (HANDLE handle : {started.hProcess, started.hThread, startup.hStdInput, startup.hStdOutput,
                          startup.hStdError}) {
        CloseHandle(handle);
    }
    EXPECT_EQ(status, 2u);
    const std::string shown = folder + "\\Bad\xEF\xBF\xBD\\CHART.IIF";
    EXPECT_EQ(dir.Read("err"), "ferrox-console: the name " + shown +
                                   " is no valid Unicode text: it holds a lone surrogate (shown as "
                                   "\xEF\xBF\xBD); rename it, then run the link again\r\n");
    EXPECT_EQ(dir.Read("out"), "");
    EXPECT_EQ(dir.Listing(), "CHART.IIF GLXFER.DAT err out");
}

} // namespace
