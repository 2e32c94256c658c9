#include "jobs/link_reopen.h"

#include "jobs/decimal.h"
#include "jobs/file_paths.h"
#include "jobs/glxfer_record.h"
#include "jobs/message_format.h"
#include "jobs/transfer_seal.h"
#include "system/system.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

std::string CountOf(const std::string& header) {
    return header.substr(GlxferCountOffset, GlxferCountWidth);
}

// Why the transfer as read cannot take the link's count back; "" when it can.
std::string RefusalOf(const TTransferOnDisk& disk, const TReopenCheck& check) {
    const std::string& path = check.Transfer;
    if (disk.Error == ENOENT) {
        return path + " does not exist; nothing to reopen";
    }
    if (disk.Error != 0) {
        return path + " could not be read: " + ErrorText(disk.Error);
    }
    if (!disk.IsTransfer) {
        return path + " is no transfer file of the billing program; nothing to reopen";
    }
    if (ReadDecimalInteger(CountOf(disk.Header)) != 0) {
        return path + " still waits to be linked; nothing to reopen";
    }
    if (disk.RecordsChecksum != check.Link.Seal.Checksum) {
        return path + " holds other records than the link of " + check.Link.Time +
               " read; they changed since, so that link cannot be reopened";
    }
    return {};
}

// The transfer is summed as the link's line did; a line without a sum refuses whatever is read.
TChecksumKind KindOf(const TReopenCheck& check) {
    const std::optional<TRecordsChecksum>& sum = check.Link.Seal.Checksum;
    return sum ? sum->Kind : TChecksumKind::Crc32;
}

// Writes the count and syncs it; puts the count as found back when that fails, so the file still
// reads as consumed. "" or what went wrong.
std::string WriteCount(TFileHandle file, const std::string& count, const TTransferOnDisk& disk,
                       const std::string& path) {
    const auto offset = static_cast<std::int64_t>(GlxferCountOffset);
    int error = System().WriteAt(file, offset, count);
    if (error == 0) {
        error = System().Sync(file);
    }
    if (error == 0) {
        return {};
    }
    const bool undone =
        System().WriteAt(file, offset, CountOf(disk.Header)) == 0 && System().Sync(file) == 0;
    return path + ": the record count could not be written: " + ErrorText(error) +
           (undone ? "; it still reads as linked" : "; check its header before the next link");
}

} // namespace

TReopenCheck CheckReopen(const std::string& transferPath, const std::string& logPath) {
    TReopenCheck check;
    check.Transfer = transferPath;
    const TLogText log = ReadHistoryLog(logPath);
    if (log.Error == ENOENT || log.Error == ENOTDIR) {
        check.Refusal = logPath + " does not exist: no link was kept here; nothing to reopen";
        return check;
    }
    if (log.Error != 0) {
        check.Refusal = logPath + " could not be read: " + ErrorText(log.Error);
        return check;
    }
    const std::optional<TLoggedLink> link = LastMarkingLink(log.Bytes);
    if (!link) {
        check.Refusal = logPath + " tells of no completed link; nothing to reopen";
        return check;
    }
    check.Link = *link;
    if (!link->Seal.Checksum) {
        check.Refusal = logPath + " does not tell which records the link of " + link->Time +
                        " read, so it cannot be reopened";
        return check;
    }
    // The count goes back into the header's six places as the link read it; one of another width
    // would write over the header's next field, and one that reads as no records would leave the
    // transfer consumed.
    const std::string& count = link->Seal.Count;
    if (count.size() != GlxferCountWidth || ReadDecimalInteger(count) <= 0) {
        check.Refusal = logPath + " gives the count \"" + count + "\" for the link of " +
                        link->Time + ", which is no record count; nothing to reopen";
        return check;
    }
    check.Records = ReadDecimalInteger(count);
    check.Refusal = RefusalOf(ReadTransferOnDisk(transferPath, KindOf(check)), check);
    return check;
}

std::string Reopen(const TReopenCheck& check) {
    const TOpenResult opened = System().Open(check.Transfer, TOpenMode::Update);
    if (opened.Error == ENOENT) {
        return check.Transfer + " does not exist; nothing to reopen";
    }
    if (opened.Error != 0) {
        return check.Transfer + " could not be opened for writing: " + ErrorText(opened.Error);
    }
    const TTransferOnDisk disk = ReadTransferOnDisk(opened.File, KindOf(check));
    std::string failed = RefusalOf(disk, check);
    if (failed.empty()) {
        failed = WriteCount(opened.File, check.Link.Seal.Count, disk, check.Transfer);
    }
    const int closed = System().Close(opened.File);
    if (failed.empty() && closed != 0) {
        // The count is on disk already: the file waits, whatever the close says.
        return check.Transfer +
               ": the record count was put back, but closing it failed: " + ErrorText(closed);
    }
    return failed;
}

std::string ReopenedOutcome(const TReopenCheck& check) {
    return "Reopened: " + NameOf(check.Transfer) + " waits to be linked again (records " +
           std::to_string(check.Records) + " of the link of " + check.Link.Time + ")";
}
