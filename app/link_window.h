#pragma once
// The main window and the link run: the About box, the choice of the chart file, the chart
// export, the transfer import, and the one box that tells how it went.

#include "app/link_outcome.h"
#include "app/link_paths.h"
#include "jobs/account_list.h"
#include "jobs/link_history.h"
#include "platform/window_objects.h"
#include "platform/windows_api.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TChartExport;
class TTransferImport;
class TMeterDialog;
struct JobError;

// The main window's class, as the desktop sees it.
inline constexpr const char* WindowClassName = "FerroxClass";
inline constexpr COLORREF BackgroundColor = RGB(200, 200, 200);

class TLinkWindow : public TWindow {
public:
    TLinkWindow(TWindowsObject* parent, std::string_view title);
    // Deletes the background brush, then the window goes.
    ~TLinkWindow() override;

    void DescribeWindowClass(WNDCLASS& description) override;
    std::string GetClassName() override;

    // The file dialog starts in the chart's folder with its name filled in; the user still
    // confirms it, so the run asks as always.
    void StartRequestAt(std::string_view chart);

    virtual void RunLink();
    virtual void ShowJobError(const JobError& error);

    // The chosen chart file's full path; until then empty, or the name the file dialog offers.
    std::string FileName;
    HBRUSH BackgroundBrush = nullptr; // made when the class is described
    OPENFILENAME OpenFileSpec;
    std::unique_ptr<TChartExport> ChartJob;
    std::unique_ptr<TTransferImport> ImportJob;
    std::unique_ptr<TMeterDialog> Meter;
    TLinkOutcome Outcome = TLinkOutcome::NotRun;
    // What the chosen chart was found to be, which decides the file the import writes.
    TChartKind ChartKind = TChartKind::Iif;
    // What the history's log says of the run, and what went wrong keeping the history: such a
    // failure never changes the run's boxes or outcome; the terminal program warns of it.
    TLinkRecord Record;
    std::vector<std::string> HistoryWarnings;

private:
    bool AskForChart();
    // A safe point between the steps: true, with the outcome set, when the run was asked to stop.
    bool StopsHere(TLinkOutcome stopped);
    bool OpenLinkFiles();
    bool ExportChart(TLinkHistory& history);
    void ImportTransfer(TLinkHistory& history);
    // Writes the run's line once, and only for a run that came as far as GLCOAT.DAT. It is
    // written before the run's last box is shown: a session that ends while the box waits for
    // its OK must not take the line with it.
    void LogRun(TLinkHistory& history);

    bool Logged = false; // the run's line is in the log
};

// "ORB - QuickBooks Link", the title of the program and of its About text.
std::string ApplicationTitle();
