#pragma once
// The common frame of both conversion jobs: the full paths of one source and one target, the two
// open files, the last error and the item count. Never made on its own.

#include "jobs/job_error.h"
#include "jobs/source_file.h"
#include "jobs/target_file.h"

#include <string>

class TJobProgress;

class TTransferJob {
public:
    TTransferJob(std::string sourcePath, std::string targetPath);
    TTransferJob(const TTransferJob&) = delete;
    TTransferJob& operator=(const TTransferJob&) = delete;

    virtual void ReportError(const JobError& error);
    virtual const JobError& LastError();
    // "r" reads the source; "r+b" also allows rewriting its bytes in place. A source held by
    // another program is waited for. 0, or -1 after reporting that the source was not found or
    // is in use.
    virtual int OpenSource(const char* mode);
    // Opens the target for writing anew. 0, or -1 after reporting the open failure.
    virtual int OpenTarget(const char* mode);
    // Before the link changes anything: whether the existing target may be replaced. 0, or -1
    // after reporting that another program holds it or that it is read-only; whatever else
    // stands in its way OpenTarget reports, at the job's own step.
    int CheckTarget(TJobProgress* meter);

    std::string SourcePath;
    std::string TargetPath;
    TSourceFile SourceFile;
    TTargetFile TargetFile;
    JobError ErrorInfo;
    long long ItemCount = 0;
    // Where a wait for a file that another program holds is shown; Run sets it to its meter.
    TJobProgress* WaitMeter = nullptr;
    // What the link changed before this job began, said behind a failure that would otherwise
    // read as if nothing had been changed (a file in use, or read-only); empty for nothing.
    std::string ChangedBefore;

protected:
    // Each job is destroyed as its own class.
    ~TTransferJob() = default;

    // Reports an error whose text is the format with a path in place of %s; returns -1.
    int Fail(const char* format, const std::string& path, std::int16_t code = ErrorCode,
             const char* caption = "Error");
    int FailWrite(const std::string& path);
    // The target could not be put in place: in use by another program, or a write failure.
    int FailCommit();
    // A file of the job is held by another program, or read-only; ChangedBefore follows.
    int FailInUse(const std::string& path);
    int FailReadOnly(const std::string& path);
    // Opens the source, waiting while it is in use; notFoundText for any other failure.
    int OpenSourceFile(const char* mode, const char* notFoundText);
    int FailRead(const std::string& path);
    // A safe point: true after reporting the interruption when the run was asked to stop.
    bool StopRequested();
    // Tells the meter, when there is one, that the target is being made durable.
    void ReportSaving(TJobProgress* meter, const std::string& path);
};
