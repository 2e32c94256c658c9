#pragma once
// Making a consumed GLXFER.DAT wait again, for a bookkeeper whose import of GLXFER.IIF failed or
// went to the wrong company file: the record count that the last link zeroed is put back, and the
// next link converts the same records into the same GLXFER.IIF. Only the last link that marked
// the transfer is taken back, and only while GLXFER.DAT still holds byte for byte the records
// that link read: a transfer that the billing program wrote anew is never made to wait twice.
//
// The caller holds the directory's link lock, so that no link runs meanwhile.

#include "jobs/link_history.h"

#include <string>

struct TReopenCheck {
    std::string Refusal;   // a sentence naming the file and why it cannot be reopened; "" if it can
    std::string Transfer;  // GLXFER.DAT
    TLoggedLink Link;      // the link to take back
    long long Records = 0; // the count that it read
};

// Reads the log and GLXFER.DAT, changing nothing.
TReopenCheck CheckReopen(const std::string& transferPath, const std::string& logPath);
// Checks GLXFER.DAT again through the handle that then writes the link's count into its header
// and syncs it. "" or why it was not reopened; a write that failed is undone where it can be.
std::string Reopen(const TReopenCheck& check);
// The outcome that the log line of a reopening run tells.
std::string ReopenedOutcome(const TReopenCheck& check);
