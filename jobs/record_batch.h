#pragma once
// Converts many GLXFER.DAT records at once on several threads. A batch is cut from the bytes
// the import has read at the stride of its first record (126 characters and LF, or CR LF), and
// each thread converts a stretch of it into its own output. A record that does not fit the
// stride exactly, or whose account the index lacks, ends the batch before it: the import takes
// that record the plain way, one at a time, which settles what it is, and the next batch starts
// behind it. So a batch never decides an error, and its output is the plain way's, byte for byte.

#include "jobs/worker_pool.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TAccountIndex;

struct TBatchSettings {
    std::size_t BatchBytes = 1 << 20; // record bytes converted at a time
    unsigned Helpers = 7;             // threads beside the job's own, at most (fewer processors)
    long long MinRecords = 4096;      // a smaller transfer is converted the plain way alone
    long long MinStretch = 512;       // fewer records are not worth waking another thread for
};

// Where the records converted by one thread stand in the batch's output.
struct TConvertedRun {
    long long Records = 0;
    std::string_view Output;
};

class TBatchConverter {
public:
    // The index must be prepared and stay unchanged while the converter is used.
    TBatchConverter(const TAccountIndex& index, const TBatchSettings& settings);

    // Converts up to maxRecords records from the start of bytes, the first of them number
    // firstIndex of the transfer, in two halves, so that the caller can write the last batch's
    // output while the helpers convert the next: Begin returns at once, End takes part in the
    // work and gives the runs. The runs follow each other in record order; together they hold
    // fewer records than were offered when the batch ended before a record. bytes must stay
    // unchanged until End. A batch's runs stay valid until the second Begin after it.
    void Begin(std::string_view bytes, long long firstIndex, long long maxRecords);
    const std::vector<TConvertedRun>& End();
    // How many records the last Begin offered: the whole records in its bytes, at most
    // maxRecords.
    long long Offered() const { return OfferedRecords; }
    // The bytes each record of the last Begin's batch takes with its line end; 0 for none.
    std::size_t Stride() const { return BatchStride; }

private:
    struct TStretch {
        long long First = 0; // in the batch
        long long Count = 0;
        long long Done = 0;
        std::string Output;
    };
    void ConvertStretch(TStretch& stretch, std::string_view bytes, std::size_t stride,
                        long long firstIndex) const;

    const TAccountIndex& Index;
    TBatchSettings Settings;
    TWorkerPool Pool;
    // Two sets, used in turn: one being converted, the other's output still being written.
    std::vector<TStretch> Stretches[2];
    std::vector<TConvertedRun> Runs[2];
    std::size_t Current = 0;
    std::size_t Parts = 0;
    long long OfferedRecords = 0;
    std::size_t BatchStride = 0;
};
