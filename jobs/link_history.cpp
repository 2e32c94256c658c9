/*
 * Keeps each link's files in a folder of its own under the history folder and adds a line per run
 * to a log there. KeepLink makes the folder, fills it, makes it durable and then removes the
 * oldest ones; the name it leaves in Folder is what Log writes in the folder column, so it has to
 * run before Log. LastMarkingLink reads back the lines FormatLogLine lays out, so the two must
 * change together. KeepLink and Log return an empty string on success and a message for the user
 * otherwise.
 */
#include "jobs/link_history.h"

#include "jobs/decimal.h"
#include "jobs/file_paths.h"
#include "jobs/glxfer_record.h"
#include "jobs/kept_file.h"
#include "jobs/message_format.h"
#include "system/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

constexpr std::size_t StampLength = 19; // 2026-12-22_14-05-09
// Counts the bare stamp as the first try, so the last name tried in one second ends in "-100".
constexpr int MaxFolderTries = 100;
constexpr std::size_t ReadBlock = 1 << 20;
constexpr std::string_view CountLabel = "count ";
constexpr std::string_view FolderLabel = "folder ";
// Stands in the column when there is no folder, so that the columns behind it keep their places.
constexpr std::string_view NoFolder = "none";
constexpr std::string_view Unknown = "unknown";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A log that a power cut left with a NUL tail is rewritten without it and put in place before
// the next line goes behind it. Torn tells of a last line without its line end (a write that
// the disk ran out of room for, a power cut), which the next line must not be glued onto.
int TrimNulTail(const std::string& log, const std::string& history, bool& torn) {
    const TLogText text = ReadHistoryLog(log);
    // Judged after the NULs are cut off: "abc\0\0" leaves "abc", which has no line end and is
    // torn.
    torn = text.Error == 0 && !text.Bytes.empty() && text.Bytes.back() != '\n';
    if (text.Error != 0 || !text.NulTail) {
        return text.Error;
    }
    const std::string temporary = log + ".trimmed";
    // A run stopped halfway may have left this name, and CreateNew would then fail. Mostly there
    // is nothing to remove, so the result is not looked at.
    System().Remove(temporary);
    const TOpenResult trimmed = System().Open(temporary, TOpenMode::CreateNew);
    if (trimmed.Error != 0) {
        return trimmed.Error;
    }
    int error = System().Write(trimmed.File, text.Bytes);
    // The bytes must be on disk before the new file takes the log's name, or a power cut could
    // lose the old lines too. The first error is the one kept, and the file is closed in either
    // case.
    error = error != 0 ? error : System().Sync(trimmed.File);
    const int closed = System().Close(trimmed.File);
    error = error != 0 ? error : closed != 0 ? closed : System().Replace(temporary, log);
    if (error != 0) {
        System().Remove(temporary);
        return error;
    }
    // The replaced name lasts through a power cut only once its directory is synced.
    return System().SyncDirectory(history);
}

// Best effort: what a folder holds, then the folder.
int RemoveFolder(const std::string& folder) {
    // Errors of the listing and of single files are passed over: whatever stays behind makes the
    // removal of the folder fail, and that error is returned. Folders inside are not descended
    // into.
    const TListing listing = System().ListDirectory(folder);
    for (const std::string& name : listing.Names) {
        System().Remove(folder + PathSeparator + name);
    }
    return System().RemoveEmptyDirectory(folder);
}

// Folders of one second sort by their number: "...-09" before "...-09-2" before "...-09-10".
bool IsOlder(const std::string& a, const std::string& b) {
    // The stamp runs from year to second in zero-padded fields, so comparing it as text compares
    // the times.
    const int order = a.compare(0, StampLength, b, 0, StampLength);
    if (order != 0) {
        return order < 0;
    }
    // Suffixes carry no leading zeros, so the shorter one is the smaller number, and text order
    // decides between equal lengths.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// A count that would break the line or its column is not written.
bool IsWritableCount(std::string_view count) {
    // The fixed width lets MarkingLinkOf tell a real count from other text; a tab or LF inside
    // would shift the columns or split the line.
    return count.size() == GlxferCountWidth &&
           std::all_of(count.begin(), count.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

std::string SealColumns(const TTransferSeal& seal) {
    const bool known = IsWritableCount(seal.Count);
    // Without a writable count the checksum is left out as well, since a reader takes the two
    // together or not at all.
    return "\t" + std::string(CountLabel) + (known ? seal.Count : std::string(Unknown)) + "\t" +
           ChecksumColumn(known ? seal.Checksum : std::nullopt);
}

std::optional<std::string_view> Column(std::string_view field, std::string_view label) {
    if (!field.starts_with(label)) {
        return std::nullopt;
    }
    return field.substr(label.size());
}

// The seal of a line that ends with its two columns; a count or checksum that the link could not
// note reads as empty or none.
std::optional<TLoggedLink> MarkingLinkOf(std::string_view line) {
    // The seal is looked for from the end, because the number of columns before it varies with the
    // run's reach and its note. A tab at position 0 is refused first, as lastTab - 1 would wrap
    // around in the next search.
    const std::size_t lastTab = line.rfind('\t');
    if (lastTab == std::string_view::npos || lastTab == 0) {
        return std::nullopt;
    }
    const std::size_t countTab = line.rfind('\t', lastTab - 1);
    const std::size_t timeTab = line.find('\t');
    // At least one column must stand between the time and the count; a line with two tabs has its
    // count directly behind the time and is no sealed line.
    if (countTab == std::string_view::npos || countTab == timeTab) {
        return std::nullopt;
    }
    const auto count = Column(line.substr(countTab + 1, lastTab - countTab - 1), CountLabel);
    std::optional<TRecordsChecksum> value;
    // A note that merely begins with "count " does not pass: what follows must be exactly as wide
    // as a count, or the word for an unknown one.
    if (!count || !ReadChecksumColumn(line.substr(lastTab + 1), value) ||
        (count->size() != GlxferCountWidth && *count != Unknown)) {
        return std::nullopt;
    }
    TLoggedLink link;
    link.Time = std::string(line.substr(0, timeTab));
    // Lines written before the folder column have the chart's path there.
    const std::size_t folderTab = line.find('\t', timeTab + 1);
    // folderTab is always found, since the tab before the count lies behind timeTab. A column
    // without the label leaves Folder empty.
    const auto folder = Column(line.substr(timeTab + 1, folderTab - timeTab - 1), FolderLabel);
    if (folder && *folder != NoFolder) {
        link.Folder = std::string(*folder);
    }
    if (*count != Unknown) {
        link.Seal.Count = std::string(*count);
        link.Seal.Checksum = value;
    }
    return link;
}

// What the run's counts are counts of (TRunReach): a run that did not write GLXFER.IIF whole
// tells how far its conversion came, never sums that would read as the transfer's.
std::string CountColumns(const TLinkRecord& record) {
    const TTransferTotals& totals = record.Totals;
    switch (record.Reach) {
    case TRunReach::None:
        return {};
    case TRunReach::ChartStarted:
        return "\tGLCOAT.DAT not written";
    case TRunReach::ChartWritten:
        // A negative Expected means that no total is known. With 12 converted and 40 expected the
        // column reads "records converted 12 of 40", otherwise just "records converted 12".
        return "\taccounts " + std::to_string(record.Accounts) + "\trecords converted " +
               std::to_string(totals.Records) +
               (record.Expected >= 0 ? " of " + std::to_string(record.Expected) : std::string());
    case TRunReach::Imported:
        break;
    }
    return "\taccounts " + std::to_string(record.Accounts) + "\trecords " +
           std::to_string(totals.Records) + "\ttransactions " +
           std::to_string(totals.Transactions) + "\tdebits " + FormatCents(totals.DebitCents) +
           "\tcredits " + FormatCents(totals.CreditCents);
}

} // namespace

// Reads the whole log into memory and cuts trailing NULs off, noting in NulTail that there were
// some. After a failed read Bytes may hold only the front of the file, so Error has to be checked
// first.
TLogText ReadHistoryLog(const std::string& path) {
    const TOpenResult opened = System().Open(path, TOpenMode::Read);
    if (opened.Error != 0) {
        return {opened.Error, {}, false};
    }
    TLogText log;
    std::vector<char> block(ReadBlock);
    TReadResult got;
    do {
        got = System().Read(opened.File, block.data(), block.size());
        log.Bytes.append(block.data(), got.Bytes);
    } while (got.Error == 0 && got.Bytes != 0);
    const int closed = System().Close(opened.File);
    log.Error = got.Error != 0 ? got.Error : closed;
    log.NulTail = !log.Bytes.empty() && log.Bytes.back() == '\0';
    // For "ab\0\0" the last other byte is at 1, so erasing starts at 2. When all bytes are NUL the
    // search gives npos, which plus one wraps to 0 and empties the text.
    log.Bytes.erase(std::min(log.Bytes.size(), log.Bytes.find_last_not_of('\0') + 1));
    return log;
}

// tm counts years from 1900 and months from 0, so 126 and 11 become "2026-12". The time has dashes
// because Windows allows no colon in a file name.
std::string LinkFolderStamp(const std::tm& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

// Decides what RemoveOldest may delete, so it is strict: the stamp digit by digit, then nothing or
// a dash with at least one digit. Other names in the history folder, the log's among them, are
// left alone.
bool IsLinkFolderName(std::string_view name) {
    constexpr std::string_view Pattern = "dddd-dd-dd_dd-dd-dd";
    if (name.size() < StampLength) {
        return false;
    }
    for (std::size_t at = 0; at < StampLength; ++at) {
        if (Pattern[at] == 'd' ? !IsDigit(name[at]) : name[at] != Pattern[at]) {
            return false;
        }
    }
    const std::string_view suffix = name.substr(StampLength);
    return suffix.empty() || (suffix.size() >= 2 && suffix[0] == '-' &&
                              std::all_of(suffix.begin() + 1, suffix.end(), IsDigit));
}

// Runs of blanks, tabs and line ends become one blank, and those at either end go: caption "Link"
// with "\r\n Done.\r\n" gives "Link: Done.". The caption itself is taken as it is.
std::string OneLineOutcome(std::string_view caption, std::string_view text) {
    std::string line = caption.empty() ? std::string() : std::string(caption) + ": ";
    for (const char c : text) {
        const bool blank = c == '\r' || c == '\n' || c == '\t' || c == ' ';
        if (!blank) {
            line.push_back(c);
        } else if (!line.empty() && line.back() != ' ') {
            line.push_back(' ');
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

// The chart path, outcome and note go in unchanged, so they must hold no line end, which would
// split the line in two.
std::string FormatLogLine(const std::tm& when, std::string_view folder, const TLinkRecord& record,
                          std::string_view note) {
    char time[64];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    std::string line = std::string(time) + "\t" + std::string(FolderLabel) +
                       std::string(folder.empty() ? NoFolder : folder) + "\t" + record.ChartPath +
                       "\t" + record.Outcome + CountColumns(record);
    if (!note.empty()) {
        line.append("\t").append(note);
    }
    // The seal has to stay last, behind the note, where MarkingLinkOf expects it. A record without
    // one gives a line that LastMarkingLink passes over.
    if (record.Seal) {
        line += SealColumns(*record.Seal);
    }
    return line + "\n";
}

std::optional<TLoggedLink> LastMarkingLink(std::string_view log) {
    // A line without its LF was cut off as it was written, so it may lack digits of its end.
    std::size_t end = log.rfind('\n');
    // Walks back from line end to line end: in "a\nb\nc" it tries "b", then "a", and never the
    // unfinished "c". The test for end == 0 matters, as end - 1 would wrap and find the last LF
    // again, without end.
    while (end != std::string_view::npos) {
        const std::size_t begin = end == 0 ? std::string_view::npos : log.rfind('\n', end - 1);
        const std::size_t first = begin == std::string_view::npos ? 0 : begin + 1;
        if (auto link = MarkingLinkOf(log.substr(first, end - first))) {
            return link;
        }
        end = begin;
    }
    return std::nullopt;
}

// The history folder, made when missing; its name in the chart's directory is made durable with
// it. A file of that name in its place is refused.
int TLinkHistory::MakeHistoryFolder() {
    const std::string history = HistoryPath();
    const int made = System().MakeDirectory(history);
    if (made == 0) {
        return System().SyncDirectory(Directory);
    }
    // EEXIST is the usual answer once a first link has been made; it does not tell a directory
    // from a file, so the type is looked up below.
    if (made != EEXIST) {
        return made;
    }
    const TFileStatus status = System().PathStatus(history, TLinks::Stay);
    if (status.Error != 0) {
        return status.Error;
    }
    return status.Type == TFileType::Directory ? 0 : ENOTDIR;
}

// Either the whole set of files is kept or the new folder is taken away again. A message can also
// come from the removal of old folders, in which case the new link is kept all the same.
std::string TLinkHistory::KeepLink(const std::vector<std::string>& files) {
    if (const int error = MakeHistoryFolder()) {
        return "the link was not kept in " + HistoryPath() + ": " + ErrorText(error);
    }
    const std::string stamp = LinkFolderStamp(Moment());
    std::string name = stamp;
    std::string folder = HistoryPath() + PathSeparator + name;
    int made = System().MakeDirectory(folder);
    // A second link within the same second gets "-2", the next "-3"; any error other than a taken
    // name ends the tries.
    for (int n = 2; made == EEXIST && n <= MaxFolderTries; ++n) {
        name = stamp + "-" + std::to_string(n);
        folder = HistoryPath() + PathSeparator + name;
        made = System().MakeDirectory(folder);
    }
    if (made != 0) {
        return "the link was not kept in " + folder + ": " + ErrorText(made);
    }
    int error = 0;
    for (const std::string& file : files) {
        if (error == 0) {
            error = KeepFileIn(file, folder);
        }
    }
    if (error == 0) {
        error = System().SyncDirectory(folder);
    }
    // Two syncs are needed: the first for the names inside the new folder, this one for the
    // folder's own name in the history.
    if (error == 0) {
        error = System().SyncDirectory(HistoryPath());
    }
    if (error != 0) {
        // The folder holds second names or copies, so emptying it leaves the files that were to be
        // kept in their places.
        RemoveFolder(folder);
        return "the link was not kept in " + folder + ": " + ErrorText(error);
    }
    // Set only when the folder is complete and durable, so that the log never names one that was
    // taken away, and before RemoveOldest, which spares the folder of this name.
    Folder = name;
    return RemoveOldest();
}

// A set Start gives the folder and the log line the same time; without it each call reads the
// clock anew.
std::tm TLinkHistory::Moment() const {
    return Start ? *Start : System().LocalDateTimeNow();
}

std::string TLinkHistory::RemoveOldest() {
    const TListing listing = System().ListDirectory(HistoryPath());
    if (listing.Error != 0) {
        return "old links were not removed from " + HistoryPath() + ": " + ErrorText(listing.Error);
    }
    // The folder just made stays whatever its name: a clock set back, or more links in one second
    // than are kept, would otherwise give it a name that sorts first.
    std::vector<std::string> folders;
    for (const std::string& name : listing.Names) {
        if (IsLinkFolderName(name) && name != Folder) {
            folders.push_back(name);
        }
    }
    // The new folder is not in the list but counts towards the limit. If 10 were kept, 9 others
    // would fit, and 12 would make the excess 12 + 1 - 10 = 3. This return also keeps that
    // unsigned subtraction from wrapping.
    if (folders.size() < KeptLinkFolders) {
        return {};
    }
    std::sort(folders.begin(), folders.end(), IsOlder);
    const std::size_t excess = folders.size() + 1 - KeptLinkFolders;
    for (std::size_t i = 0; i < excess; ++i) {
        const std::string folder = HistoryPath() + PathSeparator + folders[i];
        // Stops at the first folder that will not go; the next link lists them afresh and tries
        // again.
        if (const int error = RemoveFolder(folder)) {
            return "an old link was not removed from " + folder + ": " + ErrorText(error);
        }
    }
    return {};
}

// Works without a kept link too: it makes the history folder itself, and an empty Folder is logged
// as "none".
std::string TLinkHistory::Log(const TLinkRecord& record, std::string_view note) {
    const std::string log = HistoryPath() + PathSeparator + HistoryLogName;
    const auto failed = [&log](int error) {
        return "the run was not logged in " + log + ": " + ErrorText(error);
    };
    if (const int error = MakeHistoryFolder()) {
        return failed(error);
    }
    // Noted before the log is opened, since it decides later whether the log's name is new in the
    // directory.
    const bool existed = System().PathStatus(log, TLinks::Stay).Error == 0;
    bool torn = false;
    if (existed) {
        if (const int error = TrimNulTail(log, HistoryPath(), torn)) {
            return failed(error);
        }
    }
    const TOpenResult opened = System().Open(log, TOpenMode::Append);
    if (opened.Error != 0) {
        return failed(opened.Error);
    }
    const std::string line = FormatLogLine(Moment(), Folder, record, note);
    // The LF closes the torn line, which keeps its text but stays apart from the new one. Both go
    // out in a single write.
    int error = System().Write(opened.File, torn ? "\n" + line : line);
    if (error == 0) {
        error = System().Sync(opened.File);
    }
    const int closed = System().Close(opened.File);
    error = error != 0 ? error : closed;
    // A new log's name must be made durable along with its bytes; an existing one has its name on
    // disk already.
    if (error == 0 && !existed) {
        error = System().SyncDirectory(HistoryPath());
    }
    return error != 0 ? failed(error) : std::string();
}
