#pragma once
// Converts many GLXFER.DAT records at once on several threads, without waiting for all of them
// at every step. The thread that reads cuts what it reads into chunks of whole records and hands
// each to the next free helper; each chunk is written as soon as it and every chunk before it are
// converted, so reading, converting and writing go on side by side.
//
// A chunk is laid out record by record: the byte behind a record's 126 characters tells whether
// it ends in LF or CR LF, so records of either line end may follow each other in any order. A
// chunk may begin inside a transaction: its records up to its first TRNS record (its lead) are
// converted with what the reader saw of that transaction's TRNS record, and their amounts are
// added to the open transaction when the chunk is written, before that transaction is closed. A
// record that is not exactly 126 characters and its line end, or that the conversion refuses,
// ends the batches before it: that record and every one behind it go back to the source
// unread, the import takes that record the plain way, one at a time, which settles what it is,
// and batches start again behind it. So batches never decide an error, and their output is the
// plain way's, byte for byte.

#include "jobs/glxfer_conversion.h"
#include "jobs/worker_pool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TAccountIndex;
class TSourceFile;

// The records that begin in so many bytes make a chunk. Each chunk wakes a helper; on Windows a
// wake goes through the kernel's event objects (and under Wine through its server), dear enough
// there to take fewer, larger chunks for a few megabytes more.
#ifdef _WIN32
inline constexpr std::size_t DefaultChunkBytes = 512 << 10;
#else
inline constexpr std::size_t DefaultChunkBytes = 128 << 10;
#endif

struct TBatchSettings {
    // A chunk takes the records that begin in so many bytes.
    std::size_t BatchBytes = DefaultChunkBytes;
    unsigned Helpers = 7;        // threads beside the job's own, at most (fewer processors)
    long long MinRecords = 4096; // a smaller transfer is converted the plain way alone
    // Threads that stay for many imports, such as a fuzzer's thousands a second; Helpers is
    // then not looked at. None: the converter starts its own for the import, and ends them.
    TWorkerPool* Pool = nullptr;
};

// What a chunk adds, in the order of the records: so many records, taking so many bytes of
// GLXFER.DAT with their line ends, and what they add to GLXFER.IIF.
struct TConvertedRun {
    long long Records = 0;
    std::size_t Bytes = 0;
    std::uint32_t BytesCrc = 0; // the CRC-32 of those bytes, for the transfer's sum
    // What closing the transaction left open before the run adds in front of the output.
    std::string_view Closing;
    std::string_view Output;
    TTransferTotals Totals;
    TTransactionState State; // behind the run's last record
};

// Where the converted runs go, in record order, on the thread that reads.
class TRunSink {
public:
    // The run's first record is number firstIndex of the transfer. 0 to go on, or -1 after
    // reporting a failure, which ends the batches.
    virtual int Take(const TConvertedRun& run, long long firstIndex) = 0;
    // Whether the run was asked to stop: no further chunk is cut then.
    virtual bool Stopping() = 0;

protected:
    ~TRunSink() = default;
};

class TBatchConverter {
public:
    // The index must be prepared and stay unchanged while the converter is used.
    TBatchConverter(const TAccountIndex& index, const TBatchSettings& settings,
                    TOutputFormat format = TOutputFormat::Iif);
    ~TBatchConverter();
    TBatchConverter(const TBatchConverter&) = delete;
    TBatchConverter& operator=(const TBatchConverter&) = delete;

    // Converts the whole records that the source holds from its next byte on, the first of them
    // number index of the transfer, up to the record numbered last (exclusive), read with the
    // transaction state that the records before left; hands the runs to the sink in order and
    // moves index and state behind them. Stops before the first record a chunk does not take,
    // which the source then hands out next; the bytes of the runs are summed in it. 0, or -1
    // when the sink failed or the run was asked to stop.
    int Convert(TSourceFile& source, long long& index, long long last, TTransactionState& state,
                TRunSink& sink);

private:
    struct TChunk;
    class TQueue;

    void StartHelpers();
    bool CutChunk(TSourceFile& source, long long firstIndex, long long last, TChunk& chunk);
    void ConvertChunk(TChunk& chunk) const;
    bool ConvertRecords(TChunk& chunk) const;
    std::size_t PutChunk(TChunk& chunk, TSourceFile& source, long long& index,
                         TTransactionState& state, TRunSink& sink, int& result);
    static bool Take(const TConvertedRun& run, TSourceFile& source, long long& index,
                     TTransactionState& state, TRunSink& sink, int& result);

    const TAccountIndex& Index;
    TBatchSettings Settings;
    TOutputFormat Format;
    std::unique_ptr<TWorkerPool> OwnPool;
    TWorkerPool& Pool;
    std::vector<std::unique_ptr<TChunk>> Chunks; // a ring: cut, converted and written in turn
    std::unique_ptr<TQueue> Queue;
    // The last TRNS record cut into a chunk, for a chunk that begins inside its transaction.
    long long OpenFirst = -1;
    std::string OpenRecord; // none when the record went the plain way; then:
    bool OpenWritten = false;
};
