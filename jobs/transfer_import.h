#pragma once
// The second job of the link: converts the billing program's GLXFER.DAT into the IIF
// transaction file GLXFER.IIF (or, for an account list's chart, the journal-entry file
// GLXFER.CSV), checking every account against the index, and marks GLXFER.DAT as consumed once
// the target is safely in place.

#include "jobs/glxfer_conversion.h"
#include "jobs/record_batch.h"
#include "jobs/transfer_job.h"
#include "jobs/transfer_seal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Told what the import meets, for a caller that checks the transfer rather than links it. With
// an observer the import writes nothing and goes on behind every problem, so that each one is
// found by the very code that would fail the link on it.
class TImportObserver {
public:
    // Each record of 126 characters, before it is converted.
    virtual void RecordRead(long long recordIndex, std::string_view record) = 0;
    // A problem the link would fail on, in its words (the second line of its message when it has
    // two), and the line of GLXFER.DAT it is about, counted from 1; 0 for the whole file. record
    // is the conversion's problem when it is one of a record's content, else nullptr.
    virtual void ProblemFound(long long line, const std::string& text,
                              const TRecordProblem* record) = 0;

protected:
    ~TImportObserver() = default;
};

class TTransferImport : public TTransferJob {
public:
    TTransferImport(std::string sourcePath, std::string targetPath);
    // Ends the program-wide account index with all its entries. Virtual only so that a class
    // with virtual operations can be destroyed safely whichever way it is held.
    virtual ~TTransferImport();

    // Opens GLXFER.DAT for update, as the marking needs it, and keeps it open from the reading to
    // the marking, other writers kept out (by the open's sharing on Windows, a lock on Linux):
    // called before the link changes anything, so that a transfer file in use or read-only stops
    // the link with nothing changed. 0, or -1 after reporting either; any other failure Run
    // reports at its own step, as a transfer file not found. Run calls it when nobody did.
    int HoldSource(TJobProgress* meter);
    // Reads and checks the header of the open source; sets ItemCount. 0, or -1 after reporting.
    virtual int CheckHeader();
    // Zeroes the record count of GLXFER.DAT (its bytes 20 to 25 only) in the file held since the
    // reading, and syncs it. 0, or non-zero after reporting.
    virtual int MarkConsumed();
    // Fills line with what the record adds to the target: an ENDTRNS line first when it opens a
    // transaction that is not the first, then its IIF line (none for a record without an
    // amount). 1 to go on, 0 after reporting.
    virtual int ConvertRecord(std::string_view record, std::string& line, long long recordIndex);
    // The whole job: 0 on success, -1 after reporting a failure.
    virtual int Run(TJobProgress* meter);
    // The sum of every byte of GLXFER.DAT behind its header line as the import read them, once
    // the records were converted: read through the handle held from the start to the marking,
    // so no other program wrote them meanwhile (on Windows it shares reading only). None before,
    // or when the bytes behind a Ctrl-Z that ends the records could not be read.
    std::optional<TRecordsChecksum> RecordsChecksum() const { return RecordsSum; }
    // What Run does with the records behind an accepted header, with the observer's rules: tells
    // the observer of every record and problem, and writes nothing. 0, or -1 when reading failed
    // or the run was asked to stop.
    int CheckRecords(TImportObserver& observer);

    // How records are converted many at a time; the output is the same whatever it says.
    TBatchSettings Batching;
    // What the target is written as.
    TOutputFormat Format = TOutputFormat::Iif;
    // The chart that the accounts are checked against, for the message that names a missing one.
    std::string ChartPath;
    // Called once GLXFER.IIF is in place, before GLXFER.DAT is marked: what is kept of the link
    // then is kept whatever happens to the marking.
    std::function<void()> Committed;
    // What the records converted so far add up to.
    TTransferTotals Totals;
    // The header line of GLXFER.DAT as the job read it, its record count among it.
    const std::string& HeaderAsRead() const { return ReadHeader; }

private:
    friend class TProblemReporter;
    friend class TRunWriter;
    int ConvertRecords(TJobProgress* meter);
    int ConvertBatches(TBatchConverter& batches, TJobProgress* meter, long long& index);
    int OpenForUpdate();
    int NextRecord(std::string_view& record, long long& recordIndex);
    int SkipEmptyLines(bool& lineFollows, long long* emptyLines = nullptr);
    int FailMalformed(long long recordIndex);
    int FailCountMismatch(long long recordsHeld);
    // Reports a problem in the link's two lines, or tells the observer the second: -1 to stop,
    // 1 to go on.
    int Problem(long long line, const std::string& firstLine, const std::string& detail,
                const TRecordProblem* record = nullptr);
    int FinishRecords();
    int Put(std::string_view bytes);
    void RememberTransfer(std::string_view headerLine);
    bool IsRememberedTransfer();

    // The transfer file as it was read, so that the count is never zeroed in a file that was
    // replaced or changed while it was being converted.
    std::string ReadHeader;
    TFileIdentity ReadIdentity;
    std::int64_t ReadSize = 0;
    // The transaction that the records converted so far leave open.
    TTransactionState Transaction;
    std::optional<TRecordsChecksum> RecordsSum;
    TImportObserver* Observer = nullptr;
    // A line read ahead behind empty ones, which the next read hands out.
    std::string PendingLine;
    bool HasPendingLine = false;
    bool SourceHeld = false; // HoldSource was called
};
