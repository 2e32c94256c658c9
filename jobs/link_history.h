#pragma once
// What a link directory keeps of its links, in ferrox-history/ beside the chart: one folder per
// completed link, named by the local date and time of its start, holding the GLXFER.IIF (GLXFER.CSV
// for an account list) and GLCOAT.DAT that it wrote; and ferrox.log, one line per run that came as
// far as writing, dated by the same start and naming the folder. The next link replaces
// GLXFER.IIF by a rename, which leaves the folder's name for the earlier file in place, so a
// transfer that was never imported into the accounting program can still be found there.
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

// How far a run came, which tells what its counts are counts of: the totals of a transfer are
// only logged as such once GLXFER.IIF was written whole, so that an interrupted conversion's
// partial sums never read as an imbalance.
enum class TRunReach {
    None,         // no link was tried (a reopening): the line has no counts
    ChartStarted, // the chart export began, but GLCOAT.DAT was not written
    ChartWritten, // GLCOAT.DAT was written, GLXFER.IIF not whole
    Imported      // GLXFER.IIF was written whole
};

// What one run's log line tells.
struct TLinkRecord {
    std::string ChartPath;
    std::string Outcome; // the caption and text of the run's last box, on one line
    long long Accounts = 0;
    TTransferTotals Totals;
    // Only for a link that marked GLXFER.DAT consumed: what it read there.
    std::optional<TTransferSeal> Seal;
    TRunReach Reach = TRunReach::None;
    // The records that GLXFER.DAT's header counts; -1 when it was not read.
    long long Expected = -1;
};

// What the log tells of the last link that marked GLXFER.DAT consumed.
struct TLoggedLink {
    std::string Time;   // as the line begins: "2026-12-22 14:05:09"
    std::string Folder; // its folder in the history; empty when the line names none
    TTransferSeal Seal;
};

class TLinkHistory {
public:
    // directory: the chart's, ending with a separator, or empty for the working directory.
    explicit TLinkHistory(std::string directory) : Directory(std::move(directory)) {}

    // The link's start, the moment its chart export begins: it names the link's folder and
    // dates its log line, so that the two tell the same moment however long the run and its
    // boxes take. Without it, each takes the time it is made at.
    void Begin(const std::tm& start) { Start = start; }
    // Makes the folder of a completed link with a name for each file (a hard link, a copy where
    // the file system has none) and syncs it, then removes the oldest folders beyond
    // KeptLinkFolders. "" or what went wrong; a folder that could not be completed is removed.
    std::string KeepLink(const std::vector<std::string>& files);
    // Appends the run's line to ferrox.log and syncs it, naming the folder that KeepLink made;
    // note, when not empty, follows the counts. "" or what went wrong.
    std::string Log(const TLinkRecord& record, std::string_view note);

    std::string HistoryPath() const { return Directory + HistoryFolderName; }
    // The name of the folder that KeepLink made in the history; empty while there is none.
    const std::string& LinkFolder() const { return Folder; }

private:
    int MakeHistoryFolder();
    std::string RemoveOldest();
    std::tm Moment() const;

    std::string Directory;
    std::optional<std::tm> Start;
    std::string Folder;
};

// ferrox.log as it lies on disk, without the NUL bytes that a power cut between a line's append
// and its sync can leave at its end in place of the line; NulTail tells that there were some.
struct TLogText {
    int Error = 0;
    std::string Bytes;
    bool NulTail = false;
};
TLogText ReadHistoryLog(const std::string& path);

// "2026-12-22_14-05-09", the name of a link folder made at that local time.
std::string LinkFolderStamp(const std::tm& when);
// A stamp, or a stamp with "-<n>" behind it for a second link in one second.
bool IsLinkFolderName(std::string_view name);
// The log line, its columns separated by tabs: time, "folder NAME" (the link's folder, or
// "folder none"), chart, outcome; then the counts as far as the run came: for a run that wrote
// GLXFER.IIF whole accounts, records, transactions, debit and credit totals; for one that wrote
// GLCOAT.DAT only the accounts and "records converted N of M" (M when the header was read); for
// one that wrote neither "GLCOAT.DAT not written"; then the note when there is one; then, for a
// link that marked GLXFER.DAT, "count CCCCCC" (the count field as it read it) and
// "fnv1a64 HHHHHHHHHHHHHHHH" (the checksum of the records, or "fnv1a64 unknown"). Ends with LF.
// Those two come last, behind the free texts, so that a line is told by its end, and the folder
// comes second, where a line written before it had the chart's absolute path: lines of every
// age read alike.
std::string FormatLogLine(const std::tm& when, std::string_view folder, const TLinkRecord& record,
                          std::string_view note);
// The last whole line of a log that carries the two columns of a marking link.
std::optional<TLoggedLink> LastMarkingLink(std::string_view log);
// The caption and text of a box as one line: "CAPTION: TEXT" (only the text for no caption),
// with every line end and tab as one blank.
std::string OneLineOutcome(std::string_view caption, std::string_view text);
