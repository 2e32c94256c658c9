/*
 * Drives a desktop program from outside, through its windows: it finds them, reads their texts and
 * controls, presses buttons, types, and checks or photographs what the screen shows. A
 * TDesktopProgram starts the program as a child process; Await returns a window handle, which the
 * free functions then take. Await and AwaitExit poll until a deadline, note new windows in
 * Sightings through Look as they go, and leave the reason in Problem when they give up. Pixel
 * checks share PaintedPixels, and pictures wait in AwaitOnScreen before an outside program takes
 * them. Window texts are UTF-8 on the test's side and UTF-16 on the system's.
 */
#include "tests/support/win32_desktop_driver.h"

#include "tests/support/temp_dir.h"
#include "tests/support/utf8_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Short enough that a window that is up for a moment only is still seen.
constexpr std::chrono::milliseconds PollInterval{2};

// EnumChildWindows also reaches the children of children, where ChildrenOf stays with the direct
// ones.
std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> found;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM into) {
            // A callback for the system cannot capture, so the vector comes in through the LPARAM;
            // returning TRUE keeps the enumeration going.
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

// An empty class or an absent caption accepts any window, but a caption that is present and empty
// accepts only a window without text.
bool Matches(HWND window, const TWindowQuery& query) {
    return (query.Class.empty() || ClassOf(window) == query.Class) &&
           (!query.Caption || TextOf(window) == *query.Caption);
}

// What draw(into, screen) paints into a bitmap of that size, as 32-bit pixels, row by row.
std::vector<std::uint32_t> PaintedPixels(int width, int height,
                                         const std::function<void(HDC, HDC)>& draw) {
    // The screen's context is the model for the memory context and a source that draw can copy
    // from. It was got, not created, so it goes back through ReleaseDC, while the memory context
    // is deleted.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory; with a positive one the rows would run
    // from the bottom up.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so width times height values cover the bitmap
    // and pixel (x, y) is at y * width + x.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<std::uint32_t> pixels;
    // Without a bitmap nothing is drawn and the result stays empty.
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        draw(memory, screen);
        // GDI may hold drawing calls back in a batch; they must be carried out before the bits are
        // read directly.
        GdiFlush();
        const auto* first = static_cast<const std::uint32_t*>(bits);
        pixels.assign(first,
                      first + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        // A bitmap cannot be deleted while a context has it selected. Its bits go with it, which
        // is why the pixels are copied first.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The pixels of that part of the screen, as the X server has them.
std::vector<std::uint32_t> ScreenPixels(const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        return {};
    }
    return PaintedPixels(width, height, [&](HDC memory, HDC screen) {
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    });
}

bool WholePng(const std::string& bytes) {
    // The length is given because the text starts with zero bytes, at which a plain C string would
    // end.
    static const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return bytes.size() > end.size() && bytes.ends_with(end);
}

// Sends the press and the release of one key. A unit other than zero goes as a Unicode character,
// with key 0; otherwise key is a virtual key code.
void SendKey(WORD key, wchar_t unit) {
    INPUT strokes[2]{};
    for (INPUT& stroke : strokes) {
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = key;
        stroke.ki.wScan = unit;
        stroke.ki.dwFlags = unit != 0 ? KEYEVENTF_UNICODE : 0;
    }
    strokes[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    // Both strokes go in one call, so that no other input gets between the press and the release.
    SendInput(2, strokes, sizeof(INPUT));
}

} // namespace

std::string ClassOf(HWND window) {
    wchar_t name[256] = L"";
    const int length = GetClassNameW(window, name, 256);
    // A failed call gives length 0 and so an empty class name.
    return ShownUtf8(std::wstring_view(name, static_cast<std::size_t>(std::max(length, 0))));
}

std::string TextOf(HWND window) {
    // GetWindowText reads the text that a window of another program keeps with the system, and
    // sends that program nothing: it answers while the program works without handling messages.
    wchar_t text[1024] = L"";
    // The buffer holds 1023 units and the closing zero; a longer text is cut there.
    const int length = GetWindowTextW(window, text, 1024);
    return ShownUtf8(std::wstring_view(text, static_cast<std::size_t>(std::max(length, 0))));
}

// Sends WM_GETTEXT, so the window itself answers. This also reads the contents of an edit control
// in another program, which GetWindowText does not fetch. A window that hangs or takes longer than
// a second gives an empty text, the same as one that has none.
std::string AskedText(HWND window) {
    wchar_t text[1024] = L"";
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 1000, &length)) {
        return {};
    }
    // The length is the other program's answer, so it is held to what the buffer can contain.
    return ShownUtf8(std::wstring_view(text, std::min<std::size_t>(length, 1023)));
}

// A snapshot: what the window does later does not reach the view.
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
    // Walks the direct children in Z order, from the top one down.
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(ViewOf(child));
    }
    return children;
}

RECT ClientRectOf(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // The two corners are mapped as two points, from the screen to the parent's client area: with
    // that area's origin at (100, 200), a child at (110, 220) gets left 10 and top 20.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT DialogUnitsToPixels(RECT units, WORD pointSize, std::wstring_view face) {
    // An empty dialog of the test's own, of a template with that font, measures the units.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD));
    // The item count stays 0, so no controls follow. DS_SETFONT makes the system expect a point
    // size and a face name after the menu, class and caption.
    DLGTEMPLATE header{};
    header.style = WS_POPUP | DS_SETFONT;
    std::memcpy(words.data(), &header, sizeof header);
    words.insert(words.end(), {0, 0, 0, pointSize}); // no menu, own class or caption
    words.insert(words.end(), face.begin(), face.end());
    // Ends the face name, which the system reads up to a zero.
    words.push_back(0);
    HWND dialog = CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words.data()), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    // The units depend on the dialog's font: a quarter of its base width across and an eighth of
    // its base height down. With a base of 6 by 13 pixels, 40 by 16 units become 60 by 26 pixels.
    MapDialogRect(dialog, &units);
    DestroyWindow(dialog);
    return units;
}

std::string BoxText(HWND box) {
    std::string text;
    for (HWND child : Descendants(box)) {
        if (ClassOf(child) == "Static") {
            const std::string shown = TextOf(child);
            // The longest text wins, since a box may hold other static controls, such as its icon;
            // of equally long ones the first stays.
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
            // The ampersand only marks the access key: "&Save" is given as "Save".
            std::erase(text, '&');
            texts.push_back(text);
        }
    }
    return texts;
}

std::optional<COLORREF> ClassBrushColour(HWND window) {
    const auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
    LOGBRUSH description{};
    // A class may hold a system colour number in place of a brush handle, for which GetObject
    // gives 0. A hatched or patterned brush has no single colour, so it gives no value either.
    if (brush == nullptr || GetObjectW(brush, sizeof description, &description) == 0 ||
        description.lbStyle != BS_SOLID) {
        return std::nullopt;
    }
    return description.lbColor;
}

bool HasClassIcon(HWND window) {
    return GetClassLongPtrW(window, GCLP_HICON) != 0;
}

namespace {

// The icon drawn over a ground of one colour, as 32-bit pixels, row by row.
std::vector<std::uint32_t> DrawnIcon(HICON icon, int size, COLORREF ground) {
    // Called with two grounds for the same icon, so that ScreenShowsIcon can tell covered pixels
    // from those where the ground shows through.
    return PaintedPixels(size, size, [&](HDC memory, HDC) {
        HBRUSH brush = CreateSolidBrush(ground);
        const RECT all{0, 0, size, size};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    });
}

} // namespace

// Tries the icon at each position where it fits whole in the area: 16 pixels in an area of 20 by
// 20 give 5 times 5 positions. One wrong pixel ends a position at once, through shown in both
// inner loops.
bool ScreenShowsIcon(RECT area, HICON icon, int size) {
    // What the icon covers is what it draws the same over black and over white.
    const std::vector<std::uint32_t> onBlack = DrawnIcon(icon, size, RGB(0, 0, 0));
    const std::vector<std::uint32_t> onWhite = DrawnIcon(icon, size, RGB(255, 255, 255));
    const std::vector<std::uint32_t> screen = ScreenPixels(area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // The stride is the row length of the picture being read: size for the drawn icons, width for
    // the screen.
    const auto at = [](int x, int y, int stride) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
               static_cast<std::size_t>(x);
    };
    for (int top = 0; top + size <= height; ++top) {
        for (int left = 0; left + size <= width; ++left) {
            bool shown = true;
            for (int y = 0; shown && y < size; ++y) {
                for (int x = 0; shown && x < size; ++x) {
                    const std::uint32_t pixel = onBlack[at(x, y, size)];
                    // A transparent pixel is black on one ground and white on the other, so the
                    // two differ and the screen may show anything there. Where they agree, the
                    // screen must have that colour; the mask drops the top byte, which is no part
                    // of it.
                    shown = pixel != onWhite[at(x, y, size)] ||
                            (screen[at(left + x, top + y, width)] & 0xffffff) == (pixel & 0xffffff);
                }
            }
            if (shown) {
                return true;
            }
        }
    }
    return false;
}

bool PressButton(HWND dialog, int id) {
    // The message is posted even when the dialog has no control with this id, but the result is
    // then false. True means that the press is in the queue, not that the program has acted on it.
    HWND button = GetDlgItem(dialog, id);
    // Posted, as a click is: the program takes it from its own loop while the test goes on.
    return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(button)) != 0 &&
           button != nullptr;
}

std::vector<std::string> ComboItems(HWND combo) {
    std::vector<std::string> items;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[512] = L"";
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // CB_ERR is negative, and 512 units would leave no room for the closing zero. Such an item
        // is left out, so later positions in the result can differ from those in the combo box.
        if (length >= 0 && length < 512) {
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            items.push_back(ShownUtf8(std::wstring_view(text, static_cast<std::size_t>(length))));
        }
    }
    return items;
}

int ComboSelection(HWND combo) {
    // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected.
    return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

HWND FileNameBox(HWND dialog) {
    for (HWND child : Descendants(dialog)) {
        const int id = GetDlgCtrlID(child);
        // The class must match as well as the id, so a combo box that bears the id itself is
        // passed over.
        if (ClassOf(child) == "Edit" && (id == FileNameCombo || id == FileNameEdit)) {
            return child;
        }
    }
    return nullptr;
}

bool ChooseFile(HWND dialog, const std::string& path) {
    HWND box = FileNameBox(dialog);
    if (box == nullptr) {
        return false;
    }
    const std::wstring name = ShownUtf16(path);
    // Sent, not posted: the name is in the box before the program takes the OK that PressButton
    // posts.
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    return PressButton(dialog, IDOK);
}

bool AwaitText(HWND window, const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // The text is compared before the clock is read, so even a limit of zero gets one look. One
    // question may take up to a second, by which the wait can outlast its limit.
    while (AskedText(window) != text) {
        if (Clock::now() > deadline || !IsWindow(window)) {
            return false;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    return true;
}

// The strokes go to whatever has the keyboard at that moment, so wait with AwaitKeyboard before
// typing.
void TypeText(std::string_view text) {
    // A character outside the 16-bit range is sent as its two surrogate units, one after the
    // other.
    for (const wchar_t unit : ShownUtf16(text)) {
        SendKey(0, unit);
    }
}

void PressKey(WORD key) {
    SendKey(key, 0);
}

namespace {

// The control with the focus is the one, or lies inside it.
bool FocusIn(HWND window, const std::vector<int>& controls) {
    // GetFocus knows only the calling thread's focus; this asks the thread that owns the window.
    // The call fails unless cbSize is set.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread)) {
        return false;
    }
    // With no controls named, it is enough that the window is in the foreground, which
    // AwaitKeyboard checks.
    if (controls.empty()) {
        return true;
    }
    // Climbs from the focus to its parents, so a focused edit field inside a combo box counts for
    // the combo box's id. The window itself ends the climb and is not compared.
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

bool AwaitOnScreen(HWND window, std::chrono::milliseconds limit) {
    // Settled: the same picture for this long, as a window that is still being drawn, or that
    // draws its children one after the other, never gives.
    constexpr std::chrono::milliseconds settled{200};
    const auto deadline = Clock::now() + limit;
    std::vector<std::uint32_t> last;
    auto since = Clock::now();
    for (;;) {
        // Read anew in each round: a window that moves or grows gives another picture and starts
        // the quiet time again.
        RECT rect{};
        GetWindowRect(window, &rect);
        std::vector<std::uint32_t> pixels = ScreenPixels(rect);
        // True when two neighbouring pixels differ. An area of a single colour counts as not drawn
        // yet, however long it stays the same.
        const bool marked =
            std::adjacent_find(pixels.begin(), pixels.end(), std::not_equal_to<>()) != pixels.end();
        // The first picture differs from the empty one in last, so the quiet time starts with it,
        // and any later change starts it again.
        if (pixels != last) {
            last = std::move(pixels);
            since = Clock::now();
        } else if (marked && Clock::now() - since >= settled) {
            return true;
        }
        if (Clock::now() > deadline || !IsWindow(window)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

// A picture of the X screen, or of the part that the crop names (import's geometry), once the
// windows show on it.
std::string Picture(std::string_view name, const std::vector<HWND>& shown,
                    const std::string& crop) {
    // The windows are awaited one after the other, each with its own five seconds; one that never
    // settles means no picture and an empty path.
    for (HWND window : shown) {
        if (!AwaitOnScreen(window, std::chrono::seconds(5))) {
            return {};
        }
    }
    // The picture is the X server's, taken by a program of the machine beside Wine; Wine starts
    // programs of the machine itself when asked to.
    const std::string file = std::string(FERROX_SCREENSHOT_DIR) + "/" + std::string(name) + ".png";
    std::error_code ignored;
    // A picture left from an earlier run would pass for the new one in the wait below.
    std::filesystem::remove(PathOfUtf8(file), ignored);
    // The words are joined by spaces and not quoted, so the directory and the name must contain
    // none. CreateProcessW may write into its command line, hence a string of its own.
    std::wstring command = ShownUtf16("/usr/bin/import -window root " +
                                      (crop.empty() ? "" : "-crop " + crop + " +repage ") + file);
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
    // A window that went meanwhile may be missing from the picture.
    const bool stayed = std::all_of(shown.begin(), shown.end(), [](HWND w) { return IsWindow(w); });
    return stayed ? file : std::string{};
}

} // namespace

std::string Screenshot(std::string_view name, const std::vector<HWND>& shown) {
    return Picture(name, shown, {});
}

std::string WindowShot(std::string_view name, HWND window, const std::vector<HWND>& shown) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // The crop is width x height + left + top: a window from (100, 50) to (740, 530) gives
    // "640x480+100+50". When shown is empty, the wait is for the window itself.
    return Picture(name, shown.empty() ? std::vector<HWND>{window} : shown,
                   std::to_string(rect.right - rect.left) + "x" +
                       std::to_string(rect.bottom - rect.top) + "+" + std::to_string(rect.left) +
                       "+" + std::to_string(rect.top));
}

TDesktopProgram::TDesktopProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& directory)
    : Child([&] {
          // Child is built in the initializer list, so its settings are put together in a lambda
          // called on the spot; the program's own path is the first argument.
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
    // The callback gets a single LPARAM, so the process to look for and the list to fill travel in
    // one struct.
    struct TSearch {
        DWORD Process;
        std::vector<HWND> Found;
    } search{static_cast<DWORD>(Child.Pid()), {}};
    EnumWindows(
        [](HWND window, LPARAM into) {
            auto* wanted = reinterpret_cast<TSearch*>(into);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            // Only visible windows count, so a window that the program has created but not shown
            // yet is not found.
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

// Notes each handle once, with the class and text it had when first seen; a caption that changes
// later does not alter the sighting.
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
    if (!Child.Started()) {
        return nullptr; // Failure() says why
    }
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Windows are looked at before the program's end and the deadline are, so a matching
        // window is returned even with a limit of zero.
        for (HWND window : Look()) {
            if (Matches(window, query)) {
                return window;
            }
        }
        // Asks without waiting. A program that has ended opens no more windows, so the rest of the
        // limit is not spent on it.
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

std::optional<int> TDesktopProgram::AwaitExit(std::chrono::milliseconds limit) {
    if (!Child.Started()) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        // Looked at in each round, so that windows which appear while the program is closing are
        // noted too.
        Look();
        // This wait is also the pause between two looks, and it returns early when the program
        // ends.
        if (const auto ended = Child.WaitFor(PollInterval)) {
            return ended->ExitStatus;
        }
    }
    Problem = "waited " + std::to_string(limit.count()) +
              " ms for the program to end; its windows were: " + WindowsNow();
    return std::nullopt;
}
