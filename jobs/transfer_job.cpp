/*
 * Opens the job's source and target and turns whatever goes wrong into one stored JobError plus a
 * return of -1. The opening methods wait out a busy file through WhileInUse or TargetFile, then
 * sort the outcome. A file still busy first goes to StopRequested, so that an interruption is
 * reported as such and not as a file in use. The Fail helpers store the error through ReportError,
 * where a later one replaces an earlier, and return -1 so that callers can pass their result
 * straight on.
 */
#include "jobs/transfer_job.h"

#include "jobs/file_paths.h"
#include "jobs/in_use_wait.h"
#include "jobs/job_messages.h"
#include "jobs/job_progress.h"
#include "jobs/message_format.h"
#include "system/system.h"

#include <cerrno>
#include <utility>

TTransferJob::TTransferJob(std::string sourcePath, std::string targetPath)
    : SourcePath(std::move(sourcePath)), TargetPath(std::move(targetPath)) {}

void TTransferJob::ReportError(const JobError& error) {
    ErrorInfo = error;
}

const JobError& TTransferJob::LastError() {
    return ErrorInfo;
}

int TTransferJob::OpenSource(const char* mode) {
    return OpenSourceFile(mode, SourceNotFoundText);
}

int TTransferJob::OpenSourceFile(const char* mode, const char* notFoundText) {
    // The lambda gives 0 or the error number of the failed open. EBUSY as the result therefore
    // means the file was still held when the waiting ended.
    const int opened = WhileInUse(SourcePath, WaitMeter, [&] {
        return SourceFile.Open(SourcePath.c_str(), mode) == 0 ? 0 : SourceFile.OpenError();
    });
    if (opened == 0) {
        return 0;
    }
    // A wait cut short by a stop request ends the run as the request asks.
    if (opened == EBUSY) {
        return StopRequested() ? -1 : FailInUse(SourcePath);
    }
    return Fail(notFoundText, SourcePath);
}

int TTransferJob::OpenTarget(const char* /*mode: always written anew, without translation*/) {
    if (TargetFile.Open(TargetPath, WaitMeter) == 0) {
        return 0;
    }
    if (TargetFile.InUse()) {
        return StopRequested() ? -1 : FailInUse(TargetPath);
    }
    return TargetFile.ReadOnly() ? FailReadOnly(TargetPath)
                                 : Fail(TargetOpenFailedText, TargetPath);
}

int TTransferJob::CheckTarget(TJobProgress* meter) {
    const TFileStatus existing = System().PathStatus(TargetPath, TLinks::Follow);
    // A target that is missing or no regular file passes here. Links are followed, so a link is
    // judged by the file it leads to.
    if (existing.Error != 0 || existing.Type != TFileType::Regular) {
        return 0;
    }
    const int writable =
        WhileInUse(TargetPath, meter, [this] { return System().CheckWritable(TargetPath); });
    if (writable == EBUSY) {
        // StopRequested has stored its own error by then; calling FailInUse as well would
        // overwrite it.
        return StopRequested() ? -1 : FailInUse(TargetPath);
    }
    return MeansReadOnly(writable) ? FailReadOnly(TargetPath) : 0;
}

int TTransferJob::Fail(const char* format, const std::string& path, std::int16_t code,
                       const char* caption) {
    // The path is the only argument handed to the format, so a format may hold a single %s and no
    // other conversion.
    ReportError(JobError{code, caption, FormatText(format, path.c_str())});
    return -1;
}

int TTransferJob::FailWrite(const std::string& path) {
    return Fail(WriteFailedText, path);
}

int TTransferJob::FailCommit() {
    if (TargetFile.InUse()) {
        return StopRequested() ? -1 : FailInUse(TargetPath);
    }
    return FailWrite(TargetPath);
}

int TTransferJob::FailInUse(const std::string& path) {
    ReportError(
        JobError{ErrorCode, ErrorCaption, FormatText(InUseText, path.c_str()) + ChangedBefore});
    return -1;
}

int TTransferJob::FailReadOnly(const std::string& path) {
    ReportError(
        JobError{ErrorCode, ErrorCaption, FormatText(ReadOnlyText, path.c_str()) + ChangedBefore});
    return -1;
}

int TTransferJob::FailRead(const std::string& path) {
    return Fail(ReadFailedText, path);
}

bool TTransferJob::StopRequested() {
    if (System().Interruption() == 0) {
        return false;
    }
    ReportError(JobError{InterruptedCode, "", ""});
    return true;
}

void TTransferJob::ReportSaving(TJobProgress* meter, const std::string& path) {
    if (meter != nullptr) {
        // Cuts the directory off the front and leaves the file name. The view points into path, so
        // it is valid only as long as that string.
        meter->Saving(std::string_view(path).substr(DirectoryOf(path).size()));
    }
}
