#include "app/link_window.h"

#include "app/interruption.h"
#include "app/link_texts.h"
#include "app/unexpected_error.h"
#include "jobs/chart_export.h"
#include "jobs/file_paths.h"
#include "jobs/glxfer_record.h"
#include "jobs/history_repair.h"
#include "jobs/job_messages.h"
#include "jobs/link_lock.h"
#include "jobs/message_format.h"
#include "jobs/stale_temporaries.h"
#include "jobs/transfer_import.h"
#include "jobs/transfer_seal.h"
#include "progress/meter_dialog.h"
#include "resources/meter_template.h"
#include "resources/program_resources.h"
#include "system/system.h"

#include <cstdint>

namespace {

// Two runs in one directory would convert the same transfer twice; the second one is refused
// before it touches any file. Holding the directory, the run clears the temporary files that an
// earlier, killed run left: none of them can belong to a running job.
bool TakeDirectory(TLinkWindow& window, TLinkLock& lock, TJobProgress* waits) {
    // On the clock of the files' modification times, which the clearing compares it with.
    const TInstant runStart = System().Now();
    const std::string directory = DirectoryOf(window.FileName);
    switch (lock.Acquire(directory, waits)) {
    case TLockResult::Held:
        RemoveStaleTemporaries(directory, {ChartFileName, ImportFileName, JournalFileName},
                               runStart);
        return true;
    case TLockResult::Busy:
        window.ShowJobError(
            JobError{ErrorCode, ErrorCaption,
                     FormatText(AnotherRunText, directory.empty() ? "." : directory.c_str())});
        window.Outcome = TLinkOutcome::JobFailed;
        return false;
    case TLockResult::InUse:
        if (System().Interruption() != 0) {
            window.Outcome = TLinkOutcome::StoppedUnchanged;
            return false;
        }
        window.ShowJobError(
            JobError{ErrorCode, ErrorCaption,
                     FormatText(InUseText, (directory + TLinkLock::FileName).c_str())});
        window.Outcome = TLinkOutcome::JobFailed;
        return false;
    case TLockResult::Unavailable:
        // Without the lock nothing keeps a second run out, so the link does not start.
        window.ShowJobError(
            JobError{ErrorCode, ErrorCaption,
                     FormatText(LockFailedText, (directory + TLinkLock::FileName).c_str())});
        window.Outcome = TLinkOutcome::JobFailed;
        return false;
    }
    return true;
}

// What the log keeps of the transfer that the link marked consumed: the count as the import read
// it, and the checksum of the records as the import read them from the file it then marked.
TTransferSeal SealOf(const TTransferImport& job, const std::string& log,
                     std::vector<std::string>& warnings) {
    const std::string& header = job.HeaderAsRead();
    TTransferSeal seal{header.substr(GlxferCountOffset, GlxferCountWidth), job.RecordsChecksum()};
    if (!seal.Checksum) {
        warnings.push_back("the records of " + job.SourcePath + " were not noted in " + log +
                           ": they could not be read to the end of the file, so this link "
                           "cannot be reopened");
    }
    return seal;
}

} // namespace

std::string ApplicationTitle() {
    return FormatText(TitleFormat, AccountingProgramName);
}

TLinkWindow::TLinkWindow(TWindowsObject* parent, std::string_view title) : TWindow(parent, title) {
    // The main window covers the middle eight tenths of the screen.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    Attr.X = width / 10;
    Attr.Y = height / 10;
    Attr.W = (width * 8) / 10;
    Attr.H = (height * 8) / 10;

    using namespace std::string_literals;
    OpenFileSpec.lpstrFilter = "Chart of Accts (*.iif)\0*.iif\0All Files (*.*)\0*.*\0\0"s;
    OpenFileSpec.nFilterIndex = 1;
    OpenFileSpec.lpstrFile = &FileName;
    OpenFileSpec.lpstrTitle = OpenChartTitle;
    OpenFileSpec.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    OpenFileSpec.lpstrDefExt = "*";
}

TLinkWindow::~TLinkWindow() {
    if (BackgroundBrush != nullptr) {
        DeleteObject(BackgroundBrush);
        BackgroundBrush = nullptr;
    }
}

void TLinkWindow::DescribeWindowClass(WNDCLASS& description) {
    BackgroundBrush = CreateSolidBrush(BackgroundColor);
    TWindow::DescribeWindowClass(description);
    description.hIcon = LoadIcon(description.hInstance, ProgramIconId);
    description.hbrBackground = BackgroundBrush;
}

void TLinkWindow::StartRequestAt(std::string_view chart) {
    OpenFileSpec.lpstrInitialDir = DirectoryOf(chart);
    FileName = chart.substr(OpenFileSpec.lpstrInitialDir.size());
}

std::string TLinkWindow::GetClassName() {
    return WindowClassName;
}

void TLinkWindow::RunLink() {
    NoteRunProgress(TRunProgress::Unchanged, {});
    const std::string about = ApplicationTitle() + "\r\n\r\n" + CopyrightLine;
    BWCCMessageBox(HWindow, about, AboutCaption, MB_ICONINFORMATION);
    if (!AskForChart()) {
        if (Outcome == TLinkOutcome::Cancelled) {
            StopsHere(TLinkOutcome::StoppedUnchanged);
        }
        return;
    }
    NoteRunProgress(TRunProgress::Unchanged, FileName);
    TLinkLock lock;
    if (StopsHere(TLinkOutcome::StoppedUnchanged)) {
        return;
    }
    // Shown only while the run waits for a file that another program holds.
    Meter = std::make_unique<TMeterDialog>(this, MeterResourceName);
    Meter->TitleText = ApplicationTitle();
    if (!TakeDirectory(*this, lock, Meter.get())) {
        Meter.reset();
        return;
    }
    // Only a run that holds the directory writes there, its history included.
    TLinkHistory history(DirectoryOf(FileName));
    Logged = false;
    RepairHistory(history, FileName,
                  {{ChartFileName, ImportFileName}, {ChartFileName, JournalFileName}});
    Record = TLinkRecord{FileName, {}, 0, {}, {}};
    ChartKind = TChartKind::Iif;
    HistoryWarnings.clear();
    const TLinkPaths paths = DeriveLinkPaths(FileName);
    ChartJob = std::make_unique<TChartExport>(paths.Chart, paths.ChartExport);
    ImportJob = std::make_unique<TTransferImport>(paths.Transfer, paths.Import);
    const bool opened = OpenLinkFiles();
    // The link's folder and its log line carry the moment the chart export begins.
    history.Begin(System().LocalDateTimeNow());
    if (opened && ExportChart(history)) {
        NoteRunProgress(TRunProgress::ChartWritten, FileName);
        if (!StopsHere(TLinkOutcome::StoppedAfterChart)) {
            ImportTransfer(history);
        }
    }
    // Destroying the import also ends the account index.
    ImportJob.reset();
    ChartJob.reset();
    // A run without a last box (a stopped one) is logged here.
    LogRun(history);
}

// Before anything is changed, the run opens every file it will change as it will need it: the
// chart to read, GLXFER.DAT for update (held from here to its marking), the existing GLCOAT.DAT
// and GLXFER.IIF to be replaced; their folder takes new files when the chart export makes its
// temporary file, before it puts anything in place. A file that another program holds, or that
// is read-only, stops the run here with nothing changed; any other problem is met and reported
// by the job it belongs to, at its step, as ever.
bool TLinkWindow::OpenLinkFiles() {
    TJobProgress* const waits = Meter.get();
    ChartJob->WaitMeter = waits;
    TTransferJob* failed = nullptr;
    if (ChartJob->OpenSource("r") != 0) {
        failed = ChartJob.get();
    } else if (ImportJob->HoldSource(waits) != 0) {
        failed = ImportJob.get();
    } else if (ChartJob->CheckTarget(waits) != 0) {
        failed = ChartJob.get();
    } else if (ImportJob->CheckTarget(waits) != 0) {
        failed = ImportJob.get();
    }
    ChartJob->WaitMeter = nullptr;
    Meter.reset();
    if (failed == nullptr) {
        return true;
    }
    const JobError& error = failed->LastError();
    if (error.code == InterruptedCode) {
        Outcome = TLinkOutcome::StoppedUnchanged;
        return false;
    }
    Record.Outcome = OneLineOutcome(error.caption, error.text);
    ShowJobError(error);
    Outcome = TLinkOutcome::JobFailed;
    return false;
}

void TLinkWindow::LogRun(TLinkHistory& history) {
    // A run that ended before the chart export opened GLCOAT.DAT changed nothing: it leaves no
    // history behind, only its box.
    if (Logged || Record.Reach == TRunReach::None) {
        return;
    }
    // A stopped run shows no box: its log line says what it left, as the terminal does.
    if (IsStopped(Outcome) && Record.Outcome.empty()) {
        Record.Outcome = StoppedText(Outcome, FileName, ChartKind);
    }
    const std::string note = HistoryWarnings.empty() ? std::string() : HistoryWarnings.front();
    std::string failed = history.Log(Record, note);
    if (!failed.empty()) {
        HistoryWarnings.push_back(std::move(failed));
    }
    Logged = true;
}

bool TLinkWindow::StopsHere(TLinkOutcome stopped) {
    if (System().Interruption() == 0) {
        return false;
    }
    Outcome = stopped;
    return true;
}

bool TLinkWindow::AskForChart() {
    OpenFileSpec.hwndOwner = HWindow;
    if (GetOpenFileName(&OpenFileSpec)) {
        return true;
    }
    const std::uint32_t failure = CommDlgExtendedError();
    if (failure == 0) {
        Outcome = TLinkOutcome::Cancelled;
        return false;
    }
    MessageBox(HWindow, FormatText(DialogFailureFormat, static_cast<long>(failure)),
               DialogFailureCaption, MB_ICONSTOP);
    Outcome = TLinkOutcome::DialogFailed;
    return false;
}

bool TLinkWindow::ExportChart(TLinkHistory& history) {
    Meter = std::make_unique<TMeterDialog>(this, MeterResourceName);
    const int result = ChartJob->Run(Meter.get());
    Record.Accounts = ChartJob->ItemCount;
    ChartKind = ChartJob->Kind;
    if (ChartJob->TargetFile.WasOpened()) {
        Record.Reach = result == 0 ? TRunReach::ChartWritten : TRunReach::ChartStarted;
    }
    if (result != 0 && ChartJob->LastError().code == InterruptedCode) {
        // Its last state before the interruption's line says what the phase did.
        Meter->Stopped();
        Outcome = TLinkOutcome::StoppedUnchanged;
    } else if (result != 0) {
        // The progress dialog stays on the screen behind the error.
        const JobError& error = ChartJob->LastError();
        Record.Outcome = OneLineOutcome(error.caption, error.text);
        Outcome = TLinkOutcome::JobFailed;
        LogRun(history);
        ShowJobError(error);
    }
    Meter.reset();
    ChartJob.reset();
    return result == 0;
}

void TLinkWindow::ImportTransfer(TLinkHistory& history) {
    const TLinkPaths paths = DeriveLinkPaths(FileName, ChartKind);
    const bool journal = ChartKind == TChartKind::AccountList;
    // The import was made for GLXFER.IIF before the chart was read; the link of an account list
    // writes GLXFER.CSV instead.
    ImportJob->TargetPath = paths.Import;
    ImportJob->ChartPath = paths.Chart;
    ImportJob->Format = journal ? TOutputFormat::JournalCsv : TOutputFormat::Iif;
    ImportJob->ChangedBefore = ChartWrittenText();
    ImportJob->Committed = [this, &history, &paths] {
        NoteRunProgress(TRunProgress::LinkWritten, FileName);
        std::string failed = history.KeepLink({paths.Import, paths.ChartExport});
        if (!failed.empty()) {
            HistoryWarnings.push_back(std::move(failed));
        }
    };
    Meter = std::make_unique<TMeterDialog>(this, MeterResourceName);
    const int result = ImportJob->Run(Meter.get());
    Record.Totals = ImportJob->Totals;
    // The header's count, once one was read; a transfer that holds nothing says so itself.
    Record.Expected = ImportJob->ItemCount > 0 ? ImportJob->ItemCount : -1;
    if (result == 0) {
        Record.Reach = TRunReach::Imported;
        Record.Seal = SealOf(*ImportJob, history.HistoryPath() + PathSeparator + HistoryLogName,
                             HistoryWarnings);
    }
    const JobError& error = ImportJob->LastError();
    if (result != 0 && error.code == InterruptedCode) {
        Outcome = TLinkOutcome::StoppedAfterChart;
        Meter->Stopped();
        Meter.reset();
    } else if (result != 0) {
        Record.Outcome = OneLineOutcome(error.caption, error.text);
        Outcome = error.code == NothingToImportCode ? TLinkOutcome::NothingToImport
                                                    : TLinkOutcome::JobFailed;
        LogRun(history);
        ShowJobError(error);
        Meter.reset();
    } else {
        NoteRunProgress(TRunProgress::Completed, FileName);
        // The notice comes only once the progress dialog has gone, and not at all for a run
        // asked to stop while the link completed: it stops without a further box.
        Meter.reset();
        if (!StopsHere(TLinkOutcome::StoppedAfterLink)) {
            const std::string notice =
                FormatText(journal ? JournalNoticeFormat : NoticeFormat, AccountingProgramName,
                           ImportJob->TargetPath.c_str());
            Record.Outcome = OneLineOutcome(NoticeCaption, notice);
            Outcome = TLinkOutcome::Completed;
            LogRun(history);
            BWCCMessageBox(HWindow, notice, NoticeCaption, MB_OK);
        }
    }
}

void TLinkWindow::ShowJobError(const JobError& error) {
    // Every code the jobs report (0 for errors, 2 for nothing to import) gets OK and Cancel;
    // the answer makes no difference.
    BWCCMessageBox(HWindow, error.text, error.caption, MB_OKCANCEL);
}
