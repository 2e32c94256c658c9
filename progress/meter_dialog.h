#pragma once
// The modeless progress dialog that follows a conversion job: a status line (control 100), a
// gauge (101) and a counter line (102), counting items or showing a percentage.

#include "jobs/job_progress.h"
#include "platform/window_objects.h"
#include "platform/window_record.h"

#include <cstdint>
#include <string>
#include <string_view>

class TMeterGauge;

inline constexpr int StatusControlId = 100;
inline constexpr int GaugeControlId = 101;
inline constexpr int CounterControlId = 102;

class TMeterDialog : public TDialog, public TJobProgress {
public:
    TMeterDialog(TWindowsObject* parent, std::string_view templateName);
    ~TMeterDialog() override;

    void Start(std::string_view title, std::string_view status, std::string_view itemLabel,
               int mode, bool display, long long total, long long position) override;
    virtual void Display();
    void Update(long long position) override;
    // The texts stay; a backend that shows notes says that the file is being saved.
    void Saving(std::string_view fileName) override;
    // The status line says what the job waits for, until the wait is over; a dialog not shown
    // yet is shown for the wait only.
    void Waiting(std::string_view status) override;
    // The phase was asked to stop before its file was put in place: the status says it stopped,
    // never "completed!", which a phase that counted all its items shows until then.
    void Stopped();

    void SetupWindow() override;
    void CenterOnScreen();

    std::string TitleText;
    std::string StatusLine;
    std::string ItemLabel;
    int Mode = CountMode;
    long long Total = 0;
    TStatic* CounterCtl = nullptr; // owned as children of the dialog
    TStatic* StatusCtl = nullptr;
    TMeterGauge* Gauge = nullptr;

private:
    void ShowCount(long long position);
    void Publish(const std::string& status);
    void ShowPercent(long long position);

    // What the percentage mode last showed, so that an update that would show the same again
    // does nothing: a job updates once per item, and the percentage changes a hundred times.
    HWND PercentWindow = nullptr;
    long long PercentTotal = 0;
    long long ShownPercent = 0;
    std::string CounterText; // reused, so that counting allocates nothing per item
    TProgressView View;      // the same, for what the dialog tells it shows
    bool ShownForWaiting = false;
};
