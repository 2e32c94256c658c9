#include "progress/meter_dialog.h"

#include "platform/window_record.h"
#include "platform/windows_api.h"
#include "progress/meter_gauge.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

constexpr std::string_view CompletedSuffix = " completed!";
constexpr std::string_view StoppedSuffix = " stopped";

constexpr std::string_view PercentSuffix = "% complete";

// "%d": appended to the text, without a temporary string.
void AppendDecimal(std::string& text, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// "%5d": right-aligned in five places, wider numbers take the room they need.
void AppendRightAligned5(std::string& text, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    if (length < 5) {
        text.append(5 - length, ' ');
    }
    text.append(digits, end);
}

// The gauge fills up and starts again every hundred items; a negative position counts by its
// magnitude, so the gauge never gets a value outside 0 to 99.
std::uint8_t CountGauge(long long position) {
    const unsigned long long magnitude = position < 0
                                             ? 0ULL - static_cast<unsigned long long>(position)
                                             : static_cast<unsigned long long>(position);
    return static_cast<std::uint8_t>(magnitude % 100);
}

// position * 100 / total, truncated toward zero, for every pair of values: a product that would
// pass 64 bits is divided in the wider floating type, and the result saturates.
long long Percent(long long position, long long total) {
    if (total <= 0) {
        return 0;
    }
    if (position <= LLONG_MAX / 100 && position >= LLONG_MIN / 100) {
        return position * 100 / total;
    }
    const long double exact =
        static_cast<long double>(position) * 100.0L / static_cast<long double>(total);
    if (exact >= static_cast<long double>(LLONG_MAX)) {
        return LLONG_MAX;
    }
    if (exact <= static_cast<long double>(LLONG_MIN)) {
        return LLONG_MIN;
    }
    return static_cast<long long>(exact);
}

std::uint8_t PercentGauge(long long percent) {
    return static_cast<std::uint8_t>(std::clamp<long long>(percent, 0, 100));
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

TMeterDialog::TMeterDialog(TWindowsObject* parent, std::string_view templateName)
    : TDialog(parent, templateName) {
    Gauge = new TMeterGauge(this, GaugeControlId);
    StatusCtl = new TStatic(this, StatusControlId, 30);
    CounterCtl = new TStatic(this, CounterControlId, 20);
}

// The window goes first; the base then deletes the three wrappers.
TMeterDialog::~TMeterDialog() {
    DestroyOwnWindow();
}

void TMeterDialog::Start(std::string_view title, std::string_view status,
                         std::string_view itemLabel, int mode, bool display, long long total,
                         long long position) {
    ShownForWaiting = false; // the dialog stays for the phase
    // The phase that ends is seen in its final state before the new texts replace it.
    if (HWindow != nullptr) {
        UpdateWindow(HWindow);
    }
    TitleText = std::string(title);
    StatusLine = std::string(status);
    ItemLabel = std::string(itemLabel);
    Mode = mode;
    Total = total;
    PercentWindow = nullptr; // the new texts are shown whatever was shown before
    if (display) {
        Display();
    }
    Publish(StatusLine);
    SetWindowText(GetDlgItem(HWindow, StatusControlId), StatusLine);
    Update(position);
}

void TMeterDialog::Display() {
    if (Create()) {
        ShowWindow(HWindow, SW_SHOW);
    }
}

void TMeterDialog::Update(long long position) {
    if (HWindow == nullptr) {
        return;
    }
    if (Mode == CountMode) {
        ShowCount(position);
    } else if (Mode == PercentMode) {
        ShowPercent(position);
    }
}

void TMeterDialog::Saving(std::string_view fileName) {
    if (HWindow != nullptr) {
        UpdateWindow(HWindow);
        SetWindowNote(HWindow, "Saving " + std::string(fileName));
    }
}

void TMeterDialog::Waiting(std::string_view status) {
    if (!status.empty() && HWindow == nullptr) {
        Display();
        ShownForWaiting = HWindow != nullptr;
    }
    if (HWindow == nullptr) {
        return;
    }
    if (status.empty() && ShownForWaiting) {
        ShownForWaiting = false;
        DestroyOwnWindow();
        return;
    }
    const std::string shown = status.empty() ? StatusLine : std::string(status);
    Publish(shown);
    SetWindowText(GetDlgItem(HWindow, StatusControlId), shown);
    // The wait holds up the message loop: what it says is drawn now.
    UpdateWindow(HWindow);
}

void TMeterDialog::Stopped() {
    if (EndsWith(StatusLine, CompletedSuffix)) {
        StatusLine.resize(StatusLine.size() - CompletedSuffix.size());
    }
    if (!EndsWith(StatusLine, StoppedSuffix)) {
        StatusLine += StoppedSuffix;
    }
    if (HWindow != nullptr) {
        Publish(StatusLine);
        SetWindowText(GetDlgItem(HWindow, StatusControlId), StatusLine);
    }
}

void TMeterDialog::ShowCount(long long position) {
    CounterText.assign(ItemLabel);
    AppendRightAligned5(CounterText, position);
    Publish(StatusLine);
    SetWindowText(GetDlgItem(HWindow, CounterControlId), CounterText);
    Gauge->SetPosition(CountGauge(position));
}

// The gauge, the counter and the status line depend on the percentage alone; the same
// percentage again changes nothing that is seen.
void TMeterDialog::ShowPercent(long long position) {
    const long long percent = Percent(position, Total);
    if (PercentWindow == HWindow && PercentTotal == Total && ShownPercent == percent) {
        return;
    }
    PercentWindow = HWindow;
    PercentTotal = Total;
    ShownPercent = percent;
    Gauge->SetPosition(PercentGauge(percent));
    CounterText.assign(ItemLabel);
    AppendDecimal(CounterText, percent);
    CounterText.append(PercentSuffix);
    // A second update at 100 percent must not say it twice.
    const bool completes = percent == 100 && !EndsWith(StatusLine, CompletedSuffix);
    if (completes) {
        StatusLine += CompletedSuffix;
    }
    Publish(StatusLine);
    SetWindowText(GetDlgItem(HWindow, CounterControlId), CounterText);
    if (completes) {
        SetWindowText(GetDlgItem(HWindow, StatusControlId), StatusLine);
    }
}

// The counter's text is the item label and its figure, one behind the other.
void TMeterDialog::Publish(const std::string& status) {
    if (HWindow != nullptr) {
        View.Status.assign(status);
        View.CounterLabel.assign(ItemLabel);
        View.CounterFigure.assign(
            std::string_view(CounterText).substr(std::min(ItemLabel.size(), CounterText.size())));
        SetWindowProgress(HWindow, View);
    }
}

void TMeterDialog::SetupWindow() {
    TDialog::SetupWindow();
    CenterOnScreen();
    SetWindowText(HWindow, TitleText);
}

// Each half is taken on its own before the subtraction, so the window may sit one pixel off the
// exact middle; that is where it has always been.
void TMeterDialog::CenterOnScreen() {
    const int halfScreenWidth = GetSystemMetrics(SM_CXSCREEN) >> 1;
    const int halfScreenHeight = GetSystemMetrics(SM_CYSCREEN) >> 1;
    TRect rect;
    GetWindowRect(HWindow, &rect);
    const int x = halfScreenWidth - ((rect.right - rect.left) >> 1);
    const int y = halfScreenHeight - ((rect.bottom - rect.top) >> 1);
    SetWindowPos(HWindow, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
}
