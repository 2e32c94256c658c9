#include "jobs/record_batch.h"

#include "jobs/byte_search.h"
#include "jobs/checksum.h"
#include "jobs/glxfer_conversion.h"
#include "jobs/glxfer_record.h"
#include "jobs/source_file.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

constexpr std::size_t LfLength = GlxferLineLength + 1;
constexpr std::size_t CrLfLength = GlxferLineLength + 2;
constexpr std::size_t LineKindOffset = GlxferLayout::LineKindField.Offset;

// The bytes the record at `at` takes with its line end, as the byte behind its 126 characters
// tells: 127 for LF, 128 for CR LF, 0 when neither follows or the bytes end first. Only the
// layout: whether the record is whole is checked where it is converted.
std::size_t LaidOutLength(std::string_view bytes, std::size_t at) {
    const std::size_t end = at + GlxferLineLength;
    if (end >= bytes.size()) {
        return 0;
    }
    if (bytes[end] == '\n') {
        return LfLength;
    }
    return bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? CrLfLength : 0;
}

// Whether the laid-out bytes are one record of exactly 126 characters and its line end, as
// reading them line by line would find: a CR before a lone LF would belong to the line end.
bool IsWholeRecord(const char* at, std::size_t length) {
    if (FindByte(at, GlxferLineLength, '\n') != nullptr) {
        return false;
    }
    return length == CrLfLength || at[GlxferLineLength - 1] != '\r';
}

} // namespace

struct TBatchConverter::TChunk {
    // Cut by the reading thread.
    std::string Bytes;               // whole records with their line ends
    std::vector<std::size_t> Starts; // where each record begins, and behind the last its end
    long long FirstIndex = 0;        // in the transfer
    // Whether the first record is inside a transaction that an earlier record opened; then that
    // transaction's TRNS record (its index, and the record itself or whether its line is
    // written when the record was converted before the batches).
    bool Inside = false;
    long long OpenFirst = -1;
    std::string OpenRecord;
    bool OpenWritten = false;

    // Converted by a helper.
    long long Done = 0;        // records converted, from the first
    long long LeadRecords = 0; // of them, those before the first TRNS record
    std::size_t LeadOutput = 0;
    TWideCents LeadBalance = 0;
    TTransferTotals LeadTotals;
    TTransferTotals RestTotals;
    TTransactionState State; // behind the last record converted, from its first TRNS record
    std::string Output;
    std::uint32_t LeadCrc = 0;
    std::uint32_t RestCrc = 0;
    bool Converted = false; // guarded by the queue's lock

    // Written by the reading thread.
    std::string Closing;

    long long Records() const { return static_cast<long long>(Starts.size()) - 1; }
    std::size_t EndOf(long long records) const { return Starts[static_cast<std::size_t>(records)]; }
};

// The chunks waiting for a helper, oldest first, and the word that one is converted. A helper
// is woken per chunk, the reading thread only when it waits for the oldest one.
class TBatchConverter::TQueue {
public:
    void Open() {
        const std::lock_guard<std::mutex> guard(Lock);
        Closed = false;
    }
    void Push(TChunk& chunk) {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            chunk.Converted = false;
            Waiting.push_back(&chunk);
        }
        Arrived.notify_one();
    }
    // The next chunk to convert, or none once the queue is closed and empty.
    TChunk* Take() {
        std::unique_lock<std::mutex> lock(Lock);
        Arrived.wait(lock, [this] { return Closed || !Waiting.empty(); });
        if (Waiting.empty()) {
            return nullptr;
        }
        TChunk* chunk = Waiting.front();
        Waiting.pop_front();
        return chunk;
    }
    void Converted(TChunk& chunk) {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            chunk.Converted = true;
        }
        Done.notify_one();
    }
    void WaitFor(const TChunk& chunk) {
        std::unique_lock<std::mutex> lock(Lock);
        Done.wait(lock, [&chunk] { return chunk.Converted; });
    }
    void Close() {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            Closed = true;
        }
        Arrived.notify_all();
    }

private:
    std::mutex Lock;
    std::condition_variable Arrived;
    std::condition_variable Done;
    std::deque<TChunk*> Waiting;
    bool Closed = false;
};

TBatchConverter::TBatchConverter(const TAccountIndex& index, const TBatchSettings& settings,
                                 TOutputFormat format)
    : Index(index), Settings(settings), Format(format),
      OwnPool(settings.Pool != nullptr
                  ? nullptr
                  : std::make_unique<TWorkerPool>(TWorkerPool::HelpersFor(settings.Helpers))),
      Pool(OwnPool != nullptr ? *OwnPool : *settings.Pool), Queue(std::make_unique<TQueue>()) {
    // Two chunks beyond one per thread: one being cut and one being written while every
    // helper converts.
    Chunks.resize(Pool.Threads() + 2);
    for (std::unique_ptr<TChunk>& chunk : Chunks) {
        chunk = std::make_unique<TChunk>();
    }
}

TBatchConverter::~TBatchConverter() = default;

int TBatchConverter::Convert(TSourceFile& source, long long& index, long long last,
                             TTransactionState& state, TRunSink& sink) {
    // The open transaction's TRNS record went the plain way, if any did: its state tells.
    OpenFirst = state.First;
    OpenWritten = state.Written;
    OpenRecord.clear();
    const bool helped = Pool.Threads() > 1;
    bool started = false; // the helpers, once there is a chunk for them
    // The helpers hold chunks of this converter: they are stopped before it returns, and before
    // what the reading thread throws leaves it (a failure there would otherwise wait for them
    // forever).
    struct THelpersStop {
        TBatchConverter& Converter;
        const bool& Started;
        ~THelpersStop() {
            if (Started) {
                Converter.Queue->Close();
                Converter.Pool.Finish(); // the helpers catch what converting throws
            }
        }
    } helpersStop{*this, started};
    std::size_t cut = 0;
    std::size_t put = 0;
    long long next = index; // the first record not cut yet
    bool cutting = true;
    bool taking = true; // the chunks are taken whole so far
    int result = 0;
    std::string back; // what goes back to the source: the records behind the last one taken
    for (;;) {
        while (cutting && cut - put < Chunks.size()) {
            if (sink.Stopping()) {
                result = -1;
                taking = cutting = false;
                break;
            }
            TChunk& chunk = *Chunks[cut % Chunks.size()];
            if (next >= last || !CutChunk(source, next, last, chunk)) {
                cutting = false;
                break;
            }
            next += chunk.Records();
            ++cut;
            if (!helped) {
                ConvertChunk(chunk);
            } else if (cut > 1) {
                // The first chunk waits for a second: alone, it is converted on this thread,
                // and no helper is woken for a few records.
                if (!started) {
                    started = true;
                    StartHelpers();
                    Queue->Push(*Chunks[0]);
                }
                Queue->Push(chunk);
            }
        }
        if (put == cut) {
            break;
        }
        TChunk& chunk = *Chunks[put % Chunks.size()];
        ++put;
        if (started) {
            Queue->WaitFor(chunk);
        } else if (helped) {
            ConvertChunk(chunk);
        }
        std::size_t taken = 0;
        if (taking) {
            taken = PutChunk(chunk, source, index, state, sink, result);
            taking = taken == chunk.Bytes.size() && result == 0;
            cutting = cutting && taking;
        }
        back.append(chunk.Bytes, taken);
    }
    source.PutBack(back);
    return result;
}

void TBatchConverter::StartHelpers() {
    Queue->Open();
    Pool.Start(Pool.Threads(), [this](std::size_t) {
        while (TChunk* chunk = Queue->Take()) {
            try {
                ConvertChunk(*chunk);
            } catch (...) {
                // Nothing of the chunk is taken then, and the reading thread, which waits for
                // it, converts it again the plain way, where what went wrong reaches the job.
                chunk->Done = chunk->LeadRecords = 0;
            }
            Queue->Converted(*chunk);
        }
    });
}

// The records that begin in the first BatchBytes bytes that the source holds, each where the
// one before it ends, at least one; false when not even one is laid out there.
bool TBatchConverter::CutChunk(TSourceFile& source, long long firstIndex, long long last,
                               TChunk& chunk) {
    source.Prefill(Settings.BatchBytes + CrLfLength);
    const std::string_view bytes = source.Buffered();
    chunk.Starts.clear();
    chunk.Starts.push_back(0);
    std::size_t at = 0;
    long long lastOpening = -1; // of the records cut, the last TRNS record
    for (long long r = 0; firstIndex + r < last && (r == 0 || at < Settings.BatchBytes); ++r) {
        const std::size_t length = LaidOutLength(bytes, at);
        if (length == 0) {
            break;
        }
        if (bytes[at + LineKindOffset] == '1') {
            lastOpening = r;
        }
        at += length;
        chunk.Starts.push_back(at);
    }
    if (chunk.Records() == 0) {
        return false;
    }
    chunk.FirstIndex = firstIndex;
    chunk.Inside = !OpensTransaction(bytes[LineKindOffset], firstIndex);
    chunk.OpenFirst = OpenFirst;
    chunk.OpenWritten = OpenWritten;
    chunk.OpenRecord = OpenRecord;
    if (lastOpening >= 0) {
        OpenFirst = firstIndex + lastOpening;
        OpenRecord.assign(bytes.substr(chunk.EndOf(lastOpening), GlxferLineLength));
    }
    chunk.Bytes.assign(bytes.substr(0, at));
    source.HandOver(at);
    return true;
}

// The records up to the first TRNS record belong to the transaction the chunk begins inside;
// those from it on are converted as the plain way would behind a closed transaction. The bytes
// of both are summed here too, beside the other chunks, rather than on the thread that reads.
void TBatchConverter::ConvertChunk(TChunk& chunk) const {
    const bool led = ConvertRecords(chunk);
    if (!led) {
        chunk.LeadRecords = chunk.Done;
        chunk.LeadOutput = chunk.Output.size();
        chunk.LeadBalance = chunk.State.Balance;
    }
    const std::string_view bytes = chunk.Bytes;
    const std::size_t leadEnd = chunk.EndOf(chunk.LeadRecords);
    chunk.LeadCrc = Crc32(bytes.substr(0, leadEnd));
    chunk.RestCrc = Crc32(bytes.substr(leadEnd, chunk.EndOf(chunk.Done) - leadEnd));
}

// Converts until a record is not whole or is refused; true when a TRNS record ended the lead.
bool TBatchConverter::ConvertRecords(TChunk& chunk) const {
    const std::string_view bytes = chunk.Bytes;
    chunk.Output.clear();
    chunk.Done = 0;
    chunk.LeadTotals = {};
    chunk.RestTotals = {};
    chunk.State = {};
    if (chunk.Inside) {
        const bool written =
            chunk.OpenRecord.empty()
                ? chunk.OpenWritten
                : AmountSourceOf(ReadGlxferRecord(chunk.OpenRecord)) != TAmountSource::None;
        chunk.State = {chunk.OpenFirst, written, 0};
    }
    bool led = false;
    for (long long r = 0; r < chunk.Records(); ++r) {
        const std::size_t at = chunk.EndOf(r);
        const std::size_t next = chunk.EndOf(r + 1);
        if (!IsWholeRecord(bytes.data() + at, next - at)) {
            break;
        }
        const std::string_view record = bytes.substr(at, GlxferLineLength);
        if (!led && OpensTransaction(record[LineKindOffset], chunk.FirstIndex + r)) {
            // The open transaction is closed where the chunk is written, with its whole sum.
            led = true;
            chunk.LeadRecords = r;
            chunk.LeadOutput = chunk.Output.size();
            chunk.LeadBalance = chunk.State.Balance;
            chunk.State = {};
        }
        FetchAccountsAhead(bytes.substr(next), Index);
        // A refused record leaves the chunk as it was before it, for the plain way to redo.
        TTransferTotals& totals = led ? chunk.RestTotals : chunk.LeadTotals;
        const std::size_t written = chunk.Output.size();
        const TTransactionState state = chunk.State;
        const TTransferTotals before = totals;
        if (!ConvertRecord(chunk.Output, record, chunk.FirstIndex + r, Index, chunk.State, totals,
                           nullptr, Format)) {
            chunk.Output.resize(written);
            chunk.State = state;
            totals = before;
            break;
        }
        ++chunk.Done;
    }
    return led;
}

// Hands the chunk's runs to the sink: its lead, added to the open transaction, then the rest
// behind that transaction's closing. The bytes of the chunk taken; fewer than it holds when a
// record was refused, the closed transaction does not balance (left to the plain way, which
// tells of it) or the sink failed (result -1).
std::size_t TBatchConverter::PutChunk(TChunk& chunk, TSourceFile& source, long long& index,
                                      TTransactionState& state, TRunSink& sink, int& result) {
    TTransactionState open = state;
    if (chunk.Inside) {
        if (open.First != chunk.OpenFirst ||
            (chunk.OpenRecord.empty() && open.Written != chunk.OpenWritten)) {
            return 0;
        }
        open.Balance += chunk.LeadBalance;
    }
    const std::string_view output = chunk.Output;
    const std::size_t leadEnd = chunk.EndOf(chunk.LeadRecords);
    if (chunk.LeadRecords > 0) {
        const TConvertedRun lead{
            chunk.LeadRecords, leadEnd, chunk.LeadCrc, {}, output.substr(0, chunk.LeadOutput),
            chunk.LeadTotals,  open};
        if (!Take(lead, source, index, state, sink, result)) {
            return 0;
        }
    }
    if (chunk.Done == chunk.LeadRecords) {
        return leadEnd;
    }
    chunk.Closing.clear();
    TTransferTotals closed;
    if (!CloseTransaction(chunk.Closing, open, closed, nullptr, Format)) {
        return leadEnd;
    }
    closed.Add(chunk.RestTotals);
    const TConvertedRun rest{chunk.Done - chunk.LeadRecords,
                             chunk.EndOf(chunk.Done) - leadEnd,
                             chunk.RestCrc,
                             chunk.Closing,
                             output.substr(chunk.LeadOutput),
                             closed,
                             chunk.State};
    if (!Take(rest, source, index, state, sink, result)) {
        return leadEnd;
    }
    return chunk.EndOf(chunk.Done);
}

bool TBatchConverter::Take(const TConvertedRun& run, TSourceFile& source, long long& index,
                           TTransactionState& state, TRunSink& sink, int& result) {
    if (sink.Take(run, index) != 0) {
        result = -1;
        return false;
    }
    source.JoinSum(run.BytesCrc, run.Bytes);
    index += run.Records;
    state = run.State;
    return true;
}
