#include "jobs/transfer_job.h"

#include "jobs/file_paths.h"
#include "jobs/job_messages.h"
#include "jobs/job_progress.h"
#include "jobs/message_format.h"
#include "jobs/system.h"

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
    if (SourceFile.Open(SourcePath.c_str(), mode) != 0) {
        return Fail(SourceFile.InUse() ? InUseText : SourceNotFoundText, SourcePath);
    }
    return 0;
}

int TTransferJob::OpenTarget(const char* /*mode: always written anew, without translation*/) {
    if (TargetFile.Open(TargetPath) != 0) {
        return Fail(TargetFile.InUse() ? InUseText : TargetOpenFailedText, TargetPath);
    }
    return 0;
}

int TTransferJob::Fail(const char* format, const std::string& path, std::int16_t code,
                       const char* caption) {
    ReportError(JobError{code, caption, FormatText(format, path.c_str())});
    return -1;
}

int TTransferJob::FailWrite(const std::string& path) {
    return Fail(WriteFailedText, path);
}

int TTransferJob::FailCommit() {
    return TargetFile.InUse() ? Fail(InUseText, TargetPath) : FailWrite(TargetPath);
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
        meter->Saving(std::string_view(path).substr(DirectoryOf(path).size()));
    }
}
