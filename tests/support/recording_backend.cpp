/*
 * Each callback from the window system becomes one text line through Record, while message boxes
 * and open-file requests also leave a structured record beside their line. Those records copy
 * texts and rectangles, so a test can read how a window looked after it has changed or gone; only
 * the owner is kept as a bare handle. Open-file requests take their answers from a queue filled
 * beforehand. The object stands in for the current backend from construction to destruction, so
 * nested instances must end in the reverse order of their creation.
 */
#include "tests/support/recording_backend.h"

#include "platform/custom_controls.h"
#include "platform/window_record.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Sixteen bytes hold the prefix, the eight digits of a 32-bit value and the terminator. Leading
// zeros are not written: 64 gives 0x40.
std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

const char* LookName(TBoxLook look) {
    return look == TBoxLook::Bwcc ? "Bwcc" : "System";
}

TControlSnapshot SnapshotOf(HWND control) {
    TControlSnapshot snapshot;
    snapshot.Id = control->Id;
    snapshot.ClassName = control->ClassName;
    snapshot.Text = control->Text;
    // A control that is no meter leaves GaugePosition at its default of -1, which
    // TWindowSnapshot::GaugePosition relies on to pass over it.
    if (const auto* gauge = ProcOf<TMeterControl>(control)) {
        snapshot.GaugePosition = gauge->Position();
    }
    return snapshot;
}

TWindowSnapshot SnapshotOfWindow(HWND window) {
    TWindowSnapshot snapshot;
    snapshot.ClassName = window->ClassName;
    snapshot.Caption = window->Text;
    snapshot.IsDialog = window->IsDialog;
    snapshot.Rect = window->Rect;
    // Takes direct children only, hidden ones included, and the snapshot does not mark which were
    // hidden.
    for (HWND control : window->Children) {
        snapshot.Controls.push_back(SnapshotOf(control));
    }
    return snapshot;
}

} // namespace

// With duplicate ids the first control wins. An empty result may also mean a control whose text is
// empty.
std::string TWindowSnapshot::ControlText(int id) const {
    const auto found = std::find_if(Controls.begin(), Controls.end(),
                                    [id](const TControlSnapshot& c) { return c.Id == id; });
    return found != Controls.end() ? found->Text : "";
}

int TWindowSnapshot::GaugePosition() const {
    for (const auto& control : Controls) {
        // Position 0 counts as a gauge that has not advanced yet; only negative values are passed
        // over.
        if (control.GaugePosition >= 0) {
            return control.GaugePosition;
        }
    }
    return -1;
}

std::vector<TWindowSnapshot> TBoxRecord::Dialogs() const {
    std::vector<TWindowSnapshot> dialogs;
    std::copy_if(Windows.begin(), Windows.end(), std::back_inserter(dialogs),
                 [](const TWindowSnapshot& w) { return w.IsDialog; });
    return dialogs;
}

std::vector<TWindowSnapshot> VisibleWindows() {
    std::vector<TWindowSnapshot> windows;
    for (HWND window : GetTopLevelWindows()) {
        if (window->Visible) {
            windows.push_back(SnapshotOfWindow(window));
        }
    }
    return windows;
}

TRecordingBackend::TRecordingBackend() : Previous(SetBackend(this)) {}

TRecordingBackend::~TRecordingBackend() {
    SetBackend(Previous);
}

void TRecordingBackend::ChooseFile(std::string path) {
    FileAnswers.push_back({TFileAnswer::TKind::Choose, std::move(path), 0});
}

void TRecordingBackend::CancelFileRequest() {
    FileAnswers.push_back({TFileAnswer::TKind::Cancel, "", 0});
}

void TRecordingBackend::FailFileRequest(std::uint32_t extendedError) {
    FileAnswers.push_back({TFileAnswer::TKind::Fail, "", extendedError});
}

// Queued file answers and the configured sizes stay, so a script set up before the call still
// applies after it.
void TRecordingBackend::ClearEvents() {
    EventLines.clear();
    BoxRecords.clear();
    FileRecords.clear();
}

std::string TRecordingBackend::Describe(HWND window) {
    if (window == nullptr) {
        return "(none)";
    }
    // Two controls of the same class and id in different dialogs get the same text, so event lines
    // alone cannot tell them apart.
    return window->Parent == nullptr ? window->ClassName
                                     : window->ClassName + "#" + std::to_string(window->Id);
}

// The font is ignored, which keeps dialog layout independent of the fonts on the machine.
TSize TRecordingBackend::DialogBaseUnits(int, std::string_view) {
    return BaseUnits;
}

TSize TRecordingBackend::FrameSize(std::uint32_t) {
    return Frame;
}

int TRecordingBackend::ShowMessageBox(HWND owner, std::string_view text, std::string_view caption,
                                      unsigned style, TBoxLook look) {
    // The visible windows are captured during the call, since the caller may change or destroy
    // them once it returns.
    BoxRecords.push_back(
        {owner, std::string(text), std::string(caption), style, look, VisibleWindows()});
    Record(std::string("box ") + LookName(look) + " " + Hex(style) + " " + Quoted(caption) + " " +
           Quoted(text));
    // The answer is the same whatever buttons the style asks for.
    return IDOK;
}

bool TRecordingBackend::AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) {
    // Recorded before answering, because a chosen path overwrites *lpstrFile and the name the
    // request started with would be lost.
    FileRecords.push_back({request.hwndOwner, request.lpstrFilter, request.nFilterIndex,
                           request.lpstrFile != nullptr ? *request.lpstrFile : "",
                           request.lpstrInitialDir, request.lpstrTitle, request.Flags,
                           request.lpstrDefExt});
    // A default answer has the kind Cancel, so an empty queue falls through to the cancelled path
    // below.
    TFileAnswer answer;
    if (!FileAnswers.empty()) {
        answer = FileAnswers.front();
        FileAnswers.pop_front();
    }
    const std::string asked = "open-file " + Quoted(request.lpstrTitle) + " -> ";
    switch (answer.Kind) {
    case TFileAnswer::TKind::Choose:
        Record(asked + "chosen " + answer.Path);
        if (request.lpstrFile != nullptr) {
            *request.lpstrFile = answer.Path;
        }
        *extendedError = 0;
        return true;
    // A failure returns false just as a cancel does; the caller can tell them apart only by
    // extendedError, which a cancel sets to 0.
    case TFileAnswer::TKind::Fail:
        Record(asked + "error " + std::to_string(answer.Error));
        *extendedError = answer.Error;
        return false;
    case TFileAnswer::TKind::Cancel:
        break;
    }
    Record(asked + "cancelled");
    *extendedError = 0;
    return false;
}

void TRecordingBackend::WindowCreated(HWND window) {
    Record("create " + Describe(window));
}

void TRecordingBackend::WindowDestroying(HWND window) {
    Record("destroy " + Describe(window));
}

void TRecordingBackend::WindowShown(HWND window, bool visible) {
    Record((visible ? "show " : "hide ") + Describe(window));
}

void TRecordingBackend::WindowMoved(HWND window) {
    const TRect& r = window->Rect;
    Record("move " + Describe(window) + " " + std::to_string(r.left) + "," + std::to_string(r.top) +
           " " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()));
}

void TRecordingBackend::WindowTextChanged(HWND window) {
    Record("text " + Describe(window) + " " + Quoted(window->Text));
}

void TRecordingBackend::WindowInvalidated(HWND window, bool) {
    // The position is read at the moment of invalidation, so a gauge invalidated twice without
    // moving gives two equal lines.
    if (const auto* gauge = ProcOf<TMeterControl>(window)) {
        Record("gauge " + Describe(window) + " " + std::to_string(gauge->Position()));
    } else {
        Record("paint " + Describe(window));
    }
}
