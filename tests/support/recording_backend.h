#pragma once
// A scripted backend for tests: it answers open-file requests from a script and writes down
// everything the window system tells it, both as readable event lines and as records.
//
//   TRecordingBackend ui;                      // installed until it goes out of scope
//   ui.ChooseFile("/books/CHART.IIF");
//   ... run the code under test ...
//   EXPECT_THAT(ui.Events(), ElementsAre("box Bwcc 0x40 \"About\" ...", ...));
//   EXPECT_EQ(ui.Boxes()[1].Dialogs[0].ControlText(102), "Converting item 50% complete");
//
// Event lines name a window by its class, a control by class and id ("Static#100"):
//   create BorDlg | create Static#100 | show BorDlg | hide BorDlg | destroy BorDlg
//   move BorDlg 170,180 301x121 | text Static#100 "Scanning source file" | text BorDlg "caption"
//   gauge dewMeterControl#101 42 | paint <window> (an invalidated window that is no gauge)
//   box Bwcc 0x40 "About" "text" | open-file "title" -> chosen <path> | cancelled | error <code>

#include "platform/backend.h"
#include "platform/windows_api.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct TControlSnapshot {
    int Id = 0;
    std::string ClassName;
    std::string Text;
    int GaugePosition = -1; // the gauge's position; -1 for a control that is no gauge
};

// A visible top-level window at the moment of a box.
struct TWindowSnapshot {
    std::string ClassName;
    std::string Caption;
    bool IsDialog = false;
    TRect Rect;
    std::vector<TControlSnapshot> Controls; // in template order

    // The text of the control with the id; empty when there is none.
    std::string ControlText(int id) const;
    // The gauge's position; -1 when the window has no gauge.
    int GaugePosition() const;
};

struct TBoxRecord {
    HWND Owner = nullptr;
    std::string Text;
    std::string Caption;
    unsigned Style = 0;
    TBoxLook Look = TBoxLook::System;
    std::vector<TWindowSnapshot> Windows; // every visible top-level window, in creation order

    // The visible dialogs only.
    std::vector<TWindowSnapshot> Dialogs() const;
};

// A copy of the fields of an open-file request as the backend got it.
struct TFileRequestRecord {
    HWND Owner = nullptr;
    std::string Filter;
    std::uint32_t FilterIndex = 0;
    std::string File; // the name the request started with
    std::string InitialDir;
    std::string Title;
    std::uint32_t Flags = 0;
    std::string DefExt;
};

class TRecordingBackend : public TBackend {
public:
    TRecordingBackend();
    ~TRecordingBackend() override;
    TRecordingBackend(const TRecordingBackend&) = delete;
    TRecordingBackend& operator=(const TRecordingBackend&) = delete;

    // The script of answers to open-file requests, taken in order; with none left a request
    // counts as cancelled.
    void ChooseFile(std::string path);
    void CancelFileRequest();
    void FailFileRequest(std::uint32_t extendedError);

    void SetScreenSize(TSize size) { Screen = size; }
    void SetDialogBaseUnits(TSize units) { BaseUnits = units; }
    void SetFrameSize(TSize size) { Frame = size; }

    std::vector<std::string> Events() const { return EventLines; }
    std::vector<TBoxRecord> Boxes() const { return BoxRecords; }
    std::vector<TFileRequestRecord> FileRequests() const { return FileRecords; }
    void ClearEvents();

    // Describes a window as the event lines do: "BorDlg", "Static#100".
    static std::string Describe(HWND window);

    TSize ScreenSize() override { return Screen; }
    TSize DialogBaseUnits(int pointSize, std::string_view face) override;
    TSize FrameSize(std::uint32_t style) override;
    int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, unsigned style,
                       TBoxLook look) override;
    bool AskOpenFileName(OPENFILENAME& request, std::uint32_t* extendedError) override;

    void WindowCreated(HWND window) override;
    void WindowDestroying(HWND window) override;
    void WindowShown(HWND window, bool visible) override;
    void WindowMoved(HWND window) override;
    void WindowTextChanged(HWND window) override;
    void WindowInvalidated(HWND window, bool erase) override;

private:
    struct TFileAnswer {
        enum class TKind { Choose, Cancel, Fail } Kind = TKind::Cancel;
        std::string Path;
        std::uint32_t Error = 0;
    };

    void Record(std::string line) { EventLines.push_back(std::move(line)); }

    TBackend* Previous = nullptr;
    TSize Screen{640, 480};
    TSize BaseUnits{6, 12};
    TSize Frame{0, 0};
    std::deque<TFileAnswer> FileAnswers;
    std::vector<std::string> EventLines;
    std::vector<TBoxRecord> BoxRecords;
    std::vector<TFileRequestRecord> FileRecords;
};

// The visible top-level windows as they are now.
std::vector<TWindowSnapshot> VisibleWindows();
