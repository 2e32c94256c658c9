#pragma once
// Converts many GLXFER.DAT records at once on several threads. A batch is laid out record by
// record from the bytes the import has read: the byte behind a record's 126 characters tells
// whether it ends in LF or CR LF, so records of either line end may follow each other in any
// order. Each thread converts a stretch of the batch into its own output; stretches begin at
// TRNS records, so each but the first starts with no transaction open, and the transaction that
// one stretch leaves open is closed when the runs are put together. A record that is not exactly
// 126 characters and its line end, or that the conversion refuses, ends the batch before it:
// the import takes that record the plain way, one at a time, which settles what it is, and the
// next batch starts behind it. So a batch never decides an error, and its output is the plain
// way's, byte for byte.

#include "jobs/glxfer_conversion.h"
#include "jobs/worker_pool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TAccountIndex;

struct TBatchSettings {
    std::size_t BatchBytes = 1 << 20; // a batch takes the records that begin in so many bytes
    unsigned Helpers = 7;             // threads beside the job's own, at most (fewer processors)
    long long MinRecords = 4096;      // a smaller transfer is converted the plain way alone
    long long MinStretch = 512;       // fewer records are not worth waking another thread for
    // Threads that stay for many imports, such as a fuzzer's thousands a second; Helpers is
    // then not looked at. None: the converter starts its own for the import, and ends them.
    TWorkerPool* Pool = nullptr;
};

// What one thread converted of a batch: so many records, taking so many bytes of GLXFER.DAT
// with their line ends, and what they add to GLXFER.IIF.
struct TConvertedRun {
    long long Records = 0;
    std::size_t Bytes = 0;
    std::uint32_t BytesCrc = 0; // the CRC-32 of those bytes, for the transfer's sum
    // What closing the transaction left open by the run before adds in front of the output.
    std::string_view Closing;
    std::string_view Output;
    TTransferTotals Totals;
    TTransactionState State; // behind the run's last record
};

class TBatchConverter {
public:
    // The index must be prepared and stay unchanged while the converter is used.
    TBatchConverter(const TAccountIndex& index, const TBatchSettings& settings,
                    TOutputFormat format = TOutputFormat::Iif);

    // Converts up to maxRecords records from the start of bytes, the first of them number
    // firstIndex of the transfer, read with the transaction state that the records before left,
    // in two halves, so that the caller can write the last batch's
    // output while the helpers convert the next: Begin returns at once, End takes part in the
    // work and gives the runs. The runs follow each other in record order; together they hold
    // fewer records than were offered when the batch ended before a record. bytes must stay
    // unchanged until End. A batch's runs stay valid until the second Begin after it.
    void Begin(std::string_view bytes, long long firstIndex, long long maxRecords,
               const TTransactionState& state);
    const std::vector<TConvertedRun>& End();
    // How many records the last Begin offered: those laid out in its bytes, at most maxRecords.
    long long Offered() const { return static_cast<long long>(Starts.size()) - 1; }

private:
    struct TStretch {
        long long First = 0; // in the batch
        long long Count = 0;
        long long Done = 0;
        std::uint32_t DoneCrc = 0;
        std::string Closing;
        std::string Output;
        TTransferTotals Totals;
        TTransactionState State;
    };
    void LayOut(std::string_view bytes, long long maxRecords);
    void Divide(std::vector<TStretch>& stretches, std::string_view bytes);
    bool OpensTransactionAt(std::string_view bytes, long long record) const;
    void ConvertStretch(TStretch& stretch, std::string_view bytes, long long firstIndex) const;
    void ConvertRecords(TStretch& stretch, std::string_view bytes, long long firstIndex) const;

    const TAccountIndex& Index;
    TBatchSettings Settings;
    TOutputFormat Format;
    std::unique_ptr<TWorkerPool> OwnPool;
    TWorkerPool& Pool;
    // Where each offered record of the batch begins, and behind them where the last one ends.
    std::vector<std::size_t> Starts{0};
    // Two sets, used in turn: one being converted, the other's output still being written.
    std::vector<TStretch> Stretches[2];
    std::vector<TConvertedRun> Runs[2];
    std::size_t Current = 0;
    std::size_t Parts = 0;
};
