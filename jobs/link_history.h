#pragma once
// What a link directory keeps of its links, in ferrox-history/ beside the chart: one folder per
// completed link, named by its local date and time, holding the GLXFER.IIF (GLXFER.CSV for an
// account list) and GLCOAT.DAT that it wrote; and ferrox.log, one line per run. The next link
// replaces GLXFER.IIF by a rename, which leaves the folder's name for the earlier file in place, so
// a transfer that was never imported into the accounting program can still be found there.
//
// Nothing here fails the link: each step answers what went wrong as a text, for the run to warn.

#include "jobs/glxfer_conversion.h"
#include "jobs/transfer_seal.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* HistoryFolderName = "ferrox-history";
inline constexpr const char* HistoryLogName = "ferrox.log";
// The newest link folders kept; older ones are removed.
inline constexpr std::size_t KeptLinkFolders = 50;

// What one run's log line tells.
struct TLinkRecord {
    std::string ChartPath;
    std::string Outcome; // the caption and text of the run's last box, on one line
    long long Accounts = 0;
    TTransferTotals Totals;
    // Only for a link that marked GLXFER.DAT consumed: what it read there.
    std::optional<TTransferSeal> Seal;
};

// What the log tells of the last link that marked GLXFER.DAT consumed.
struct TLoggedLink {
    std::string Time; // as the line begins: "2026-12-22 14:05:09"
    TTransferSeal Seal;
};

class TLinkHistory {
public:
    // directory: the chart's, ending with a separator, or empty for the working directory.
    explicit TLinkHistory(std::string directory) : Directory(std::move(directory)) {}

    // Makes the folder of a completed link with a name for each file (a hard link, a copy where
    // the file system has none) and syncs it, then removes the oldest folders beyond
    // KeptLinkFolders. "" or what went wrong; a folder that could not be completed is removed.
    std::string KeepLink(const std::vector<std::string>& files);
    // Appends the run's line to ferrox.log and syncs it; note, when not empty, ends the line.
    // "" or what went wrong.
    std::string Log(const TLinkRecord& record, std::string_view note);

    std::string HistoryPath() const { return Directory + HistoryFolderName; }

private:
    int MakeHistoryFolder();
    std::string RemoveOldest();

    std::string Directory;
};

// "2026-12-22_14-05-09", the name of a link folder made at that local time.
std::string LinkFolderStamp(const std::tm& when);
// A stamp, or a stamp with "-<n>" behind it for a second link in one second.
bool IsLinkFolderName(std::string_view name);
// The log line: time, chart, outcome, accounts, records, transactions, debit and credit totals,
// separated by tabs, and the note when there is one; then, for a link that marked GLXFER.DAT,
// "count CCCCCC" (the count field as it read it) and "fnv1a64 HHHHHHHHHHHHHHHH" (the checksum of
// the records, or "fnv1a64 unknown"). Ends with LF. Those two come last, behind the free texts,
// so that a line is told by its end and lines written before them read as they always did.
std::string FormatLogLine(const std::tm& when, const TLinkRecord& record, std::string_view note);
// The last whole line of a log that carries the two columns of a marking link.
std::optional<TLoggedLink> LastMarkingLink(std::string_view log);
// The caption and text of a box as one line: "CAPTION: TEXT" (only the text for no caption),
// with every line end and tab as one blank.
std::string OneLineOutcome(std::string_view caption, std::string_view text);
