#include "jobs/record_batch.h"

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
    if (std::memchr(at, '\n', GlxferLineLength) != nullptr) {
        return false;
    }
    return length == CrLfLength || at[GlxferLineLength - 1] != '\r';
}

} // namespace

TBatchConverter::TBatchConverter(const TAccountIndex& index, const TBatchSettings& settings)
    : Index(index), Settings(settings),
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
void TBatchConverter::Begin(std::string_view bytes, long long firstIndex, long long maxRecords) {
    Current = 1 - Current;
    std::vector<TStretch>& stretches = Stretches[Current];
    LayOut(bytes, maxRecords);
    const long long records = Offered();
    Parts = records == 0 ? 0
                         : static_cast<std::size_t>(
                               std::clamp<long long>(records / std::max(Settings.MinStretch, 1LL),
                                                     1, static_cast<long long>(stretches.size())));
    const auto share = [&](std::size_t p) {
        return records * static_cast<long long>(p) / static_cast<long long>(Parts);
    };
    for (std::size_t p = 0; p < Parts; ++p) {
        stretches[p].First = share(p);
        stretches[p].Count = share(p + 1) - share(p);
    }
    Pool.Start(Parts, [this, &stretches, bytes, firstIndex](std::size_t p) {
        ConvertStretch(stretches[p], bytes, firstIndex);
    });
}

const std::vector<TConvertedRun>& TBatchConverter::End() {
    Pool.Finish();
    std::vector<TConvertedRun>& runs = Runs[Current];
    runs.clear();
    for (std::size_t p = 0; p < Parts; ++p) {
        const TStretch& stretch = Stretches[Current][p];
        const auto first = static_cast<std::size_t>(stretch.First);
        const std::size_t bytes =
            Starts[first + static_cast<std::size_t>(stretch.Done)] - Starts[first];
        runs.push_back(TConvertedRun{stretch.Done, bytes, stretch.Output, stretch.Totals});
        if (stretch.Done < stretch.Count) {
            break;
        }
    }
    return runs;
}

void TBatchConverter::ConvertStretch(TStretch& stretch, std::string_view bytes,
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
        if (!AppendConvertedRecord(stretch.Output, bytes.substr(at, GlxferLineLength),
                                   firstIndex + stretch.First + r, Index, stretch.Totals)) {
            return;
        }
        ++stretch.Done;
    }
}
