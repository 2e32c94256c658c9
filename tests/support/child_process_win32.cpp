// Children on Windows: CreateProcessW with the standard streams in files, as the POSIX side has
// them. Windows has no signals: Signal ends the child at once (TerminateProcess), whatever the
// signal, and a child that killed itself at a fault ends with FaultKillExitCode.

#include "tests/support/child_process.h"

#include "tests/faults/faults.h"
#include "tests/support/utf8_path.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <thread>

namespace {

// The class keeps the handle as an integer, so its header does without windows.h.
HANDLE HandleOf(std::intptr_t process) {
    return reinterpret_cast<HANDLE>(process);
}

// Quoted so that the child's CommandLineToArgvW gives the argument back unchanged.
std::wstring Quoted(const std::wstring& arg) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote. There each is doubled and one more escapes
        // the quote: a\"b becomes "a\\\"b". Before other characters they go out as they came.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring CommandLine(const std::vector<std::string>& args) {
    std::wstring line;
    for (const std::string& arg : args) {
        line += (line.empty() ? L"" : L" ") + Quoted(PathOfUtf8(arg).wstring());
    }
    return line;
}

// Upper-cased for comparison only, because Windows takes Path and PATH for the same variable.
std::wstring NameOf(std::wstring_view setting) {
    // The search starts at the second character because Windows keeps entries such as
    // "=C:=C:\work", whose name itself begins with an equals sign.
    std::wstring name(setting.substr(0, setting.find(L'=', 1)));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return name;
}

// The test's own environment with the settings put over it.
std::wstring EnvironmentBlock(const std::vector<std::string>& settings) {
    std::vector<std::wstring> entries;
    wchar_t* own = GetEnvironmentStringsW();
    for (const wchar_t* entry = own; entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(own);
    for (const std::string& setting : settings) {
        const std::wstring wide = PathOfUtf8(setting).wstring();
        // The old entry goes first, so each name set here stands in the block once and the last
        // setting for it wins.
        std::erase_if(entries, [&](const std::wstring& e) { return NameOf(e) == NameOf(wide); });
        entries.push_back(wide);
    }
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    // Each entry ends in a null, and one more null ends the block.
    return block + L'\0';
}

// The security attributes make the handle inheritable; without that the child could not use it as
// a standard stream.
HANDLE Inheritable(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(PathOfUtf8(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The child writes its streams in text mode: its lines end in CR LF, the test's in LF.
std::string AsTestLines(std::string text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before LF is dropped: "a\r\nb\r" becomes "a\nb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        lines += text[i];
    }
    return lines;
}

} // namespace

TChildProcess::TChildProcess(const TChildRun& run) {
    Io.Write("in", run.Input);
    HANDLE in = Inheritable(Io.File("in"), false);
    HANDLE out = Inheritable(Io.File("out"), true);
    HANDLE err = Inheritable(Io.File("err"), true);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    // Kept in a string that is not const, since CreateProcessW may write into the command line it
    // is given.
    std::wstring command = CommandLine(run.Args);
    std::wstring environment = EnvironmentBlock(EnvironmentOf(run));
    const std::wstring directory = PathOfUtf8(run.WorkingDirectory).wstring();
    PROCESS_INFORMATION started{};
    const bool streams =
        in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE;
    // Under Wine, a start among many others at once is now and then refused for a moment; a
    // test must see its program run, not the machine's load.
    DWORD failure = streams ? 0 : GetLastError();
    // At most five attempts, with a pause of 50 ms after each refusal; the last error is the one
    // reported.
    for (int attempt = 0; streams && attempt < 5; ++attempt) {
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT, environment.data(),
                           directory.empty() ? nullptr : directory.c_str(), &startup, &started)) {
            // Only the process handle is needed later, for waiting and for the exit code; the
            // destructor closes it.
            CloseHandle(started.hThread);
            Process = reinterpret_cast<std::intptr_t>(started.hProcess);
            Child = static_cast<pid_t>(started.dwProcessId);
            failure = 0;
            break;
        }
        failure = GetLastError();
        Sleep(50);
    }
    // A refused start is recorded as a finished result, so Wait and WaitFor return its message at
    // once.
    if (Child <= 0) {
        TProgramResult refused;
        refused.Err = "the program could not be started: Windows error " + std::to_string(failure);
        Result = refused;
    }
    // The child has its own inherited copies by now, so the test's can go.
    for (HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
}

TChildProcess::~TChildProcess() {
    if (Child > 0 && !Result) {
        TerminateProcess(HandleOf(Process), 1);
        Wait();
    }
    if (Process != 0) {
        CloseHandle(HandleOf(Process));
    }
}

void TChildProcess::Signal(int signal) {
    // Wait records the exit code given to TerminateProcess, which is then replaced by the signal
    // asked for. If the termination is refused, nothing is recorded here and a later Wait collects
    // the real exit code.
    if (Child > 0 && !Result && TerminateProcess(HandleOf(Process), 1)) {
        Wait();
        Result->ExitStatus = -1;
        Result->Signal = signal;
    }
}

TProgramResult TChildProcess::Wait() {
    if (Child > 0 && !Result) {
        WaitForSingleObject(HandleOf(Process), INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(HandleOf(Process), &code);
        Collect(static_cast<int>(code));
    }
    return Result.value_or(TProgramResult{});
}

std::optional<TProgramResult> TChildProcess::WaitFor(std::chrono::milliseconds limit) {
    // Anything but a timeout goes on to Wait, which collects the result or returns the one already
    // there.
    if (Child > 0 && !Result &&
        WaitForSingleObject(HandleOf(Process), static_cast<DWORD>(limit.count())) == WAIT_TIMEOUT) {
        return std::nullopt;
    }
    Wait();
    return Result;
}

TProgramResult TChildProcess::Collect(int status) {
    TProgramResult result;
    // A child that killed itself at a fault is reported like one ended by a signal, so tests read
    // the same result as on POSIX.
    if (status == FaultKillExitCode) {
        result.Signal = KillSignal;
    } else {
        result.ExitStatus = status;
    }
    result.Out = AsTestLines(Io.Read("out"));
    result.Err = AsTestLines(Io.Read("err"));
    Result = result;
    return result;
}

// Nothing is preloaded on this side, so the library's path is not used and the settings pass
// through unchanged.
std::vector<std::string> FaultEnvironment(const std::string&, std::vector<std::string> settings) {
    return settings;
}
