#include "tests/support/win32_desktop_driver.h"

#include "jobs/utf8_path.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Short enough that a window that is up for a moment only is still seen.
constexpr std::chrono::milliseconds PollInterval{2};

std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> found;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM into) {
            reinterpret_cast<std::vector<HWND>*>(into)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string Quoted(const std::string& word) {
    return "\"" + word + "\"";
}

std::string Described(HWND window) {
    return ClassOf(window) + " " + Quoted(TextOf(window));
}

std::string Described(const TWindowQuery& query) {
    std::string text = "a window";
    if (!query.Class.empty()) {
        text += " of class " + Quoted(query.Class);
    }
    if (query.Caption) {
        text += " captioned " + Quoted(*query.Caption);
    }
    return text;
}

bool Matches(HWND window, const TWindowQuery& query) {
    return (query.Class.empty() || ClassOf(window) == query.Class) &&
           (!query.Caption || TextOf(window) == *query.Caption);
}

// Nothing of the window and its controls is waiting to be painted.
bool Painted(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) {
        return false;
    }
    const std::vector<HWND> children = Descendants(window);
    return std::none_of(children.begin(), children.end(),
                        [](HWND child) { return GetUpdateRect(child, nullptr, FALSE) != 0; });
}

bool WholePng(const std::string& bytes) {
    static const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return bytes.size() > end.size() && bytes.ends_with(end);
}

void SendKey(WORD key, wchar_t unit) {
    INPUT strokes[2]{};
    for (INPUT& stroke : strokes) {
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = key;
        stroke.ki.wScan = unit;
        stroke.ki.dwFlags = unit != 0 ? KEYEVENTF_UNICODE : 0;
    }
    strokes[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, strokes, sizeof(INPUT));
}

} // namespace

std::string Narrow(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                        nullptr, nullptr);
    return narrow;
}

std::wstring Widen(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string ClassOf(HWND window) {
    wchar_t name[256] = L"";
    const int length = GetClassNameW(window, name, 256);
    return Narrow(std::wstring_view(name, static_cast<std::size_t>(std::max(length, 0))));
}

std::string TextOf(HWND window) {
    // GetWindowText reads the text that a window of another program keeps with the system, and
    // sends that program nothing: it answers while the program works without handling messages.
    wchar_t text[1024] = L"";
    const int length = GetWindowTextW(window, text, 1024);
    return Narrow(std::wstring_view(text, static_cast<std::size_t>(std::max(length, 0))));
}

TWindowView ViewOf(HWND window) {
    TWindowView view;
    view.Handle = window;
    view.Class = ClassOf(window);
    view.Text = TextOf(window);
    view.Id = GetDlgCtrlID(window);
    view.Visible = IsWindowVisible(window) != 0;
    GetWindowRect(window, &view.Screen);
    return view;
}

std::vector<TWindowView> ChildrenOf(HWND window) {
    std::vector<TWindowView> children;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(ViewOf(child));
    }
    return children;
}

RECT ClientRectOf(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT DialogUnitsToPixels(HWND dialog, RECT units) {
    MapDialogRect(dialog, &units);
    return units;
}

std::string BoxText(HWND box) {
    std::string text;
    for (HWND child : Descendants(box)) {
        if (ClassOf(child) == "Static") {
            const std::string shown = TextOf(child);
            if (shown.size() > text.size()) {
                text = shown;
            }
        }
    }
    return text;
}

std::vector<std::string> ButtonTexts(HWND window) {
    std::vector<std::string> texts;
    for (HWND child : Descendants(window)) {
        if (ClassOf(child) == "Button" && IsWindowVisible(child)) {
            std::string text = TextOf(child);
            std::erase(text, '&');
            texts.push_back(text);
        }
    }
    return texts;
}

std::optional<COLORREF> ClassBrushColour(HWND window) {
    const auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
    LOGBRUSH description{};
    if (brush == nullptr || GetObjectW(brush, sizeof description, &description) == 0 ||
        description.lbStyle != BS_SOLID) {
        return std::nullopt;
    }
    return description.lbColor;
}

bool HasClassIcon(HWND window) {
    return GetClassLongPtrW(window, GCLP_HICON) != 0;
}

bool PressButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // Posted, as a click is: the program takes it from its own loop while the test goes on.
    return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(button)) != 0 &&
           button != nullptr;
}

bool ChooseFile(HWND dialog, const std::string& path) {
    const std::wstring name = Widen(path);
    for (HWND child : Descendants(dialog)) {
        const int id = GetDlgCtrlID(child);
        if (ClassOf(child) == "Edit" && (id == FileNameCombo || id == FileNameEdit)) {
            SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
            return PressButton(dialog, IDOK);
        }
    }
    return false;
}

void TypeText(std::string_view text) {
    for (const wchar_t unit : Widen(text)) {
        SendKey(0, unit);
    }
}

void PressKey(WORD key) {
    SendKey(key, 0);
}

namespace {

// The control with the focus is the one, or lies inside it.
bool FocusIn(HWND window, const std::vector<int>& controls) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread)) {
        return false;
    }
    if (controls.empty()) {
        return true;
    }
    for (HWND focus = thread.hwndFocus; focus != nullptr && focus != window;
         focus = GetParent(focus)) {
        if (std::find(controls.begin(), controls.end(), GetDlgCtrlID(focus)) != controls.end()) {
            return true;
        }
    }
    return false;
}

} // namespace

bool AwaitKeyboard(HWND window, const std::vector<int>& controls, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (GetForegroundWindow() != window || !FocusIn(window, controls)) {
        if (Clock::now() > deadline || !IsWindow(window)) {
            return false;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    return true;
}

std::string Screenshot(std::string_view name, HWND painted) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (painted != nullptr && IsWindow(painted) && !Painted(painted) &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(PollInterval);
    }
    // The picture is the X server's, taken by a program of the machine beside Wine; Wine starts
    // programs of the machine itself when asked to.
    const std::string file = std::string(FERROX_SCREENSHOT_DIR) + "/" + std::string(name) + ".png";
    std::error_code ignored;
    std::filesystem::remove(PathOfUtf8(file), ignored);
    std::wstring command = Widen("/usr/bin/import -window root " + file);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return {};
    }
    // Wine gives no handles of a program of the machine, to wait on or to close: the picture is
    // taken once the file ends in the chunk that closes every PNG.
    const auto taken = Clock::now() + std::chrono::seconds(30);
    while (!WholePng(ReadWholeFile(file))) {
        if (Clock::now() > taken) {
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return file;
}

TDesktopProgram::TDesktopProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& directory)
    : Child([&] {
          TChildRun run;
          run.Args = {program};
          run.Args.insert(run.Args.end(), args.begin(), args.end());
          run.WorkingDirectory = directory;
          return run;
      }()) {
    if (!Child.Started()) {
        Problem = "the program did not start: " + Child.Wait().Err;
    }
}

std::vector<HWND> TDesktopProgram::Windows() const {
    struct TSearch {
        DWORD Process;
        std::vector<HWND> Found;
    } search{static_cast<DWORD>(Child.Pid()), {}};
    EnumWindows(
        [](HWND window, LPARAM into) {
            auto* wanted = reinterpret_cast<TSearch*>(into);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == wanted->Process && IsWindowVisible(window)) {
                wanted->Found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::string TDesktopProgram::WindowsNow() const {
    std::string list;
    for (HWND window : Windows()) {
        list += (list.empty() ? "" : ", ") + Described(window);
    }
    return list.empty() ? "none" : list;
}

std::vector<HWND> TDesktopProgram::Look() {
    std::vector<HWND> windows = Windows();
    for (HWND window : windows) {
        if (std::none_of(Sightings.begin(), Sightings.end(),
                         [window](const TSighting& seen) { return seen.Window == window; })) {
            Sightings.push_back({window, ClassOf(window), TextOf(window)});
        }
    }
    return windows;
}

HWND TDesktopProgram::Await(const TWindowQuery& query, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        for (HWND window : Look()) {
            if (Matches(window, query)) {
                return window;
            }
        }
        if (const auto ended = Child.WaitFor(std::chrono::milliseconds(0))) {
            Problem = "waited for " + Described(query) + ", but the program ended with status " +
                      std::to_string(ended->ExitStatus) + " first";
            return nullptr;
        }
        if (Clock::now() > deadline) {
            Problem = "waited " + std::to_string(limit.count()) + " ms for " + Described(query) +
                      "; the program's windows were: " + WindowsNow();
            return nullptr;
        }
        std::this_thread::sleep_for(PollInterval);
    }
}

bool TDesktopProgram::AwaitGone(HWND window, std::chrono::milliseconds limit) {
    const std::string was = Described(window);
    const auto deadline = Clock::now() + limit;
    while (IsWindow(window) && IsWindowVisible(window)) {
        Look();
        if (Clock::now() > deadline) {
            Problem = "waited " + std::to_string(limit.count()) + " ms for " + was + " to go";
            return false;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    return true;
}

std::optional<int> TDesktopProgram::AwaitExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        Look();
        if (const auto ended = Child.WaitFor(PollInterval)) {
            return ended->ExitStatus;
        }
    }
    Problem = "waited " + std::to_string(limit.count()) +
              " ms for the program to end; its windows were: " + WindowsNow();
    return std::nullopt;
}
