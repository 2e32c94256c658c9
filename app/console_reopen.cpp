/*
 * Makes the transfer of the last link wait again, on request from the terminal. RunReopen takes
 * the directory's lock, has CheckReopen judge the transfer against the history log, asks the user
 * unless that was confirmed beforehand, and only then lets Reopen change the file and logs the
 * result. The steps share one convention: an empty string means success, and any other text tells
 * what went wrong. Up to and including Reopen, such a text goes to Refuse and ends the run with
 * ExitJobFailed.
 */
#include "app/console_reopen.h"

#include "app/link_window.h"
#include "jobs/file_paths.h"
#include "jobs/link_history.h"
#include "jobs/link_lock.h"
#include "jobs/link_reopen.h"
#include "system/system.h"

#include <cstdio>
#include <string_view>

namespace {

int Refuse(std::FILE* err, const char* programName, const std::string& why) {
    std::fprintf(err, "%s: %s\n", programName, why.c_str());
    std::fflush(err);
    return ExitJobFailed;
}

// Only "y" or "yes", in any case, says yes; anything else, an empty line or the end of the input
// among them, leaves the transfer as it is.
bool IsYes(std::string_view answer) {
    // fgets keeps the line end, so it is stripped here together with trailing blanks; " Yes\r\n"
    // ends up as "yes" and matches.
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r' ||
                               answer.back() == ' ' || answer.back() == '\t')) {
        answer.remove_suffix(1);
    }
    while (!answer.empty() && (answer.front() == ' ' || answer.front() == '\t')) {
        answer.remove_prefix(1);
    }
    // ASCII letters only, whatever the locale: 'Y' is 89, and 89 + 32 is 121, 'y'.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    std::string word;
    for (const char c : answer) {
        word.push_back(lower(c));
    }
    return word == "y" || word == "yes";
}

bool Asked(const TReopenCheck& check, const TConsoleStreams& streams) {
    std::fprintf(streams.Out,
                 "Reopen %s, so that the %lld records that the link of %s read wait to be "
                 "linked again? [y/N] ",
                 check.Transfer.c_str(), check.Records, check.Link.Time.c_str());
    // The prompt ends without a line feed, so it could stay in the buffer unless it is flushed
    // before the read.
    std::fflush(streams.Out);
    char answer[256];
    return std::fgets(answer, sizeof answer, streams.In) != nullptr && IsYes(answer);
}

// Without the lock a link could convert or mark GLXFER.DAT while it is reopened.
std::string LockProblem(TLockResult result, const std::string& directory) {
    const std::string shown = directory.empty() ? "." : directory;
    switch (result) {
    case TLockResult::Held:
        break;
    case TLockResult::Busy:
        return "another link run is using " + shown + "; nothing was changed";
    case TLockResult::InUse:
        return directory + TLinkLock::FileName +
               " is in use by another program; close it there and try again; nothing was "
               "changed";
    case TLockResult::Unavailable:
        return directory + TLinkLock::FileName +
               " could not be opened, so a link could run meanwhile; nothing was changed";
    }
    // Reached when the lock is held; the empty text tells RunReopen to go on.
    return {};
}

} // namespace

int RunReopen(const std::string& chart, bool confirmed, const TConsoleStreams& streams,
              const char* programName) {
    const TLinkPaths paths = DeriveLinkPaths(chart);
    const std::string directory = DirectoryOf(chart);
    // Lives until the function returns, so the check, the question, the change and the log entry
    // all happen under one lock, and the answer still fits what was checked.
    TLinkLock lock;
    const std::string locked = LockProblem(lock.Acquire(directory), directory);
    if (!locked.empty()) {
        return Refuse(streams.Err, programName, locked);
    }
    TLinkHistory history(directory);
    const TReopenCheck check =
        CheckReopen(paths.Transfer, history.HistoryPath() + PathSeparator + HistoryLogName);
    if (!check.Refusal.empty()) {
        return Refuse(streams.Err, programName, check.Refusal);
    }
    // Confirmation also lifts the need for a terminal, so --yes works from a script.
    if (!confirmed) {
        if (!System().IsTerminal(streams.In)) {
            return Refuse(streams.Err, programName,
                          "no terminal to ask whether to reopen " + check.Transfer +
                              "; give --yes to reopen it without asking");
        }
        if (!Asked(check, streams)) {
            std::fputs("Nothing was changed.\n", streams.Out);
            std::fflush(streams.Out);
            // Declining is a valid end, not a failure, so the status is 0.
            return ExitCompleted;
        }
    }
    const std::string failed = Reopen(check);
    if (!failed.empty()) {
        return Refuse(streams.Err, programName, failed);
    }
    std::fprintf(streams.Out,
                 "Reopened %s: its %lld records from the link of %s wait to be linked again.\n"
                 "Run the link on %s to write %s again.\n",
                 check.Transfer.c_str(), check.Records, check.Link.Time.c_str(), chart.c_str(),
                 paths.Import.c_str());
    std::fflush(streams.Out);
    const std::string unlogged =
        history.Log(TLinkRecord{chart, ReopenedOutcome(check), 0, {}, {}}, "");
    // The transfer is already reopened here, so a failed log entry is only a warning and the
    // status stays 0.
    if (!unlogged.empty()) {
        std::fprintf(streams.Err, "warning: %s\n", unlogged.c_str());
        std::fflush(streams.Err);
    }
    return ExitCompleted;
}
