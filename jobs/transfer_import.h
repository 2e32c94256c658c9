#pragma once
// The second job of the link: converts the billing program's GLXFER.DAT into the IIF
// transaction file GLXFER.IIF, checking every account against the index, and marks GLXFER.DAT
// as consumed once GLXFER.IIF is safely in place.

#include "jobs/glxfer_conversion.h"
#include "jobs/record_batch.h"
#include "jobs/transfer_job.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TTransferImport : public TTransferJob {
public:
    TTransferImport(std::string sourcePath, std::string targetPath);
    // Ends the program-wide account index with all its entries. Virtual only so that a class
    // with virtual operations can be destroyed safely whichever way it is held.
    virtual ~TTransferImport();

    // Reads and checks the header of the open source; sets ItemCount. 0, or -1 after reporting.
    virtual int CheckHeader();
    // Zeroes the record count of GLXFER.DAT (its bytes 20 to 25 only) and syncs it. 0, or
    // non-zero after reporting.
    virtual int MarkConsumed();
    // Fills line with what the record adds to the target: an ENDTRNS line first when it opens a
    // transaction that is not the first, then its IIF line (none for a record without an
    // amount). 1 to go on, 0 after reporting.
    virtual int ConvertRecord(std::string_view record, std::string& line, long long recordIndex);
    // The whole job: 0 on success, -1 after reporting a failure.
    virtual int Run(TJobProgress* meter);

    // How records are converted many at a time; the output is the same whatever it says.
    TBatchSettings Batching;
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
    int ConvertRecords(TJobProgress* meter);
    int ConvertBatches(TBatchConverter& batches, TJobProgress* meter, long long& index);
    int PutRuns(const std::vector<TConvertedRun>& runs, long long firstIndex, TJobProgress* meter);
    int NextRecord(std::string_view& record, long long recordIndex);
    int SkipEmptyLines(bool& lineFollows);
    int FailMalformed(long long recordIndex);
    void FailUnknownAccount(std::string_view record, long long recordIndex);
    int Put(std::string_view bytes);
    void RememberTransfer(std::string_view headerLine);
    bool IsRememberedTransfer();

    // The transfer file as it was read, so that the count is never zeroed in a file that was
    // replaced or changed while it was being converted.
    std::string ReadHeader;
    TFileIdentity ReadIdentity;
    std::int64_t ReadSize = 0;
};
