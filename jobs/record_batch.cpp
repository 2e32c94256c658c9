#include "jobs/record_batch.h"

#include "jobs/byte_search.h"
#include "jobs/checksum.h"

#include "jobs/glxfer_conversion.h"
#include "jobs/glxfer_record.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t LfLength = GlxferLineLength + 1;
constexpr std::size_t CrLfLength = GlxferLineLength + 2;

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

TBatchConverter::TBatchConverter(const TAccountIndex& index, const TBatchSettings& settings,
                                 TOutputFormat format)
    : Index(index), Settings(settings), Format(format),
      OwnPool(settings.Pool != nullptr
                  ? nullptr
                  : std::make_unique<TWorkerPool>(TWorkerPool::HelpersFor(settings.Helpers))),
      Pool(OwnPool != nullptr ? *OwnPool : *settings.Pool) {
    for (std::vector<TStretch>& set : Stretches) {
        set.resize(Pool.Threads());
    }
}

// The records that begin in the first BatchBytes bytes, each where the one before it ends.
void TBatchConverter::LayOut(std::string_view bytes, long long maxRecords) {
    Starts.clear();
    Starts.push_back(0);
    std::size_t at = 0;
    for (long long r = 0; r < maxRecords && at < Settings.BatchBytes; ++r) {
        const std::size_t length = LaidOutLength(bytes, at);
        if (length == 0) {
            break;
        }
        at += length;
        Starts.push_back(at);
    }
}

// A batch too small for two stretches is one part, which the pool leaves to the calling thread:
// so a batch that ends early after a few records wakes no helper.
void TBatchConverter::Begin(std::string_view bytes, long long firstIndex, long long maxRecords,
                            const TTransactionState& state) {
    Current = 1 - Current;
    std::vector<TStretch>& stretches = Stretches[Current];
    LayOut(bytes, maxRecords);
    Divide(stretches, bytes);
    stretches[0].State = state;
    for (std::size_t p = 1; p < Parts; ++p) {
        stretches[p].State = {}; // the run before closes what it leaves open
    }
    Pool.Start(Parts, [this, &stretches, bytes, firstIndex](std::size_t p) {
        ConvertStretch(stretches[p], bytes, firstIndex);
    });
}

// Even shares of the records, each but the first moved on to the next TRNS record, so that no
// stretch starts inside a transaction; a share that finds none before the next is merged away.
void TBatchConverter::Divide(std::vector<TStretch>& stretches, std::string_view bytes) {
    const long long records = Offered();
    const std::size_t wanted = records == 0 ? 0
                                            : static_cast<std::size_t>(std::clamp<long long>(
                                                  records / std::max(Settings.MinStretch, 1LL), 1,
                                                  static_cast<long long>(stretches.size())));
    Parts = 0;
    long long first = 0;
    for (std::size_t p = 1; p <= wanted; ++p) {
        long long next = records * static_cast<long long>(p) / static_cast<long long>(wanted);
        while (next < records && !OpensTransactionAt(bytes, next)) {
            ++next;
        }
        if (next > first) {
            stretches[Parts].First = first;
            stretches[Parts].Count = next - first;
            ++Parts;
            first = next;
        }
    }
}

bool TBatchConverter::OpensTransactionAt(std::string_view bytes, long long record) const {
    const std::size_t at = Starts[static_cast<std::size_t>(record)];
    return bytes[at + GlxferLayout::LineKindField.Offset] == '1';
}

const std::vector<TConvertedRun>& TBatchConverter::End() {
    Pool.Finish();
    std::vector<TConvertedRun>& runs = Runs[Current];
    runs.clear();
    for (std::size_t p = 0; p < Parts; ++p) {
        TStretch& stretch = Stretches[Current][p];
        stretch.Closing.clear();
        TTransferTotals closed;
        // The transaction that the run before left open ends at this stretch's TRNS record; one
        // that does not balance is left to the plain way, which tells of it.
        TTransactionState open = p > 0 ? runs.back().State : TTransactionState{};
        if (!CloseTransaction(stretch.Closing, open, closed, nullptr, Format)) {
            break;
        }
        closed.Add(stretch.Totals);
        const auto first = static_cast<std::size_t>(stretch.First);
        const std::size_t bytes =
            Starts[first + static_cast<std::size_t>(stretch.Done)] - Starts[first];
        runs.push_back(TConvertedRun{stretch.Done, bytes, stretch.DoneCrc, stretch.Closing,
                                     stretch.Output, closed, stretch.State});
        if (stretch.Done < stretch.Count) {
            break;
        }
    }
    return runs;
}

// The bytes of the records converted are summed here too, beside the other stretches, rather than
// on the thread that reads them.
void TBatchConverter::ConvertStretch(TStretch& stretch, std::string_view bytes,
                                     long long firstIndex) const {
    ConvertRecords(stretch, bytes, firstIndex);
    const auto first = static_cast<std::size_t>(stretch.First);
    const std::size_t from = Starts[first];
    stretch.DoneCrc =
        Crc32(bytes.substr(from, Starts[first + static_cast<std::size_t>(stretch.Done)] - from));
}

void TBatchConverter::ConvertRecords(TStretch& stretch, std::string_view bytes,
                                     long long firstIndex) const {
    stretch.Output.clear();
    stretch.Done = 0;
    stretch.Totals = {};
    for (long long r = 0; r < stretch.Count; ++r) {
        const auto record = static_cast<std::size_t>(stretch.First + r);
        const std::size_t at = Starts[record];
        const std::size_t next = Starts[record + 1];
        if (!IsWholeRecord(bytes.data() + at, next - at)) {
            return;
        }
        FetchAccountsAhead(bytes.substr(next), Index);
        // A refused record leaves the stretch as it was before it, for the plain way to redo.
        const std::size_t written = stretch.Output.size();
        const TTransactionState state = stretch.State;
        const TTransferTotals totals = stretch.Totals;
        if (!ConvertRecord(stretch.Output, bytes.substr(at, GlxferLineLength),
                           firstIndex + stretch.First + r, Index, stretch.State, stretch.Totals,
                           nullptr, Format)) {
            stretch.Output.resize(written);
            stretch.State = state;
            stretch.Totals = totals;
            return;
        }
        ++stretch.Done;
    }
}
