#include "jobs/record_batch.h"

#include "jobs/glxfer_conversion.h"
#include "jobs/glxfer_record.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t LfStride = GlxferLineLength + 1;
constexpr std::size_t CrLfStride = GlxferLineLength + 2;

bool HasNoLineEnd(const char* text) {
    return std::memchr(text, '\n', GlxferLineLength) == nullptr;
}

// Whether the stride's bytes are one record of exactly 126 characters and its line end, as
// reading them line by line would find: a CR before a lone LF would belong to the line end.
bool IsWholeRecord(const char* at, std::size_t stride) {
    if (stride == LfStride) {
        return at[GlxferLineLength] == '\n' && at[GlxferLineLength - 1] != '\r' && HasNoLineEnd(at);
    }
    return at[GlxferLineLength] == '\r' && at[GlxferLineLength + 1] == '\n' && HasNoLineEnd(at);
}

// The bytes one record takes with its line end when bytes starts with a whole record that ends
// in LF or CR LF: 127 or 128; 0 otherwise.
std::size_t RecordStride(std::string_view bytes) {
    if (bytes.size() >= LfStride && IsWholeRecord(bytes.data(), LfStride)) {
        return LfStride;
    }
    if (bytes.size() >= CrLfStride && IsWholeRecord(bytes.data(), CrLfStride)) {
        return CrLfStride;
    }
    return 0;
}

} // namespace

TBatchConverter::TBatchConverter(const TAccountIndex& index, const TBatchSettings& settings)
    : Index(index), Settings(settings), Pool(TWorkerPool::HelpersFor(settings.Helpers)) {
    for (std::vector<TStretch>& set : Stretches) {
        set.resize(Pool.Threads());
    }
}

void TBatchConverter::Begin(std::string_view bytes, long long firstIndex, long long maxRecords) {
    Current = 1 - Current;
    std::vector<TStretch>& stretches = Stretches[Current];
    const std::size_t stride = RecordStride(bytes);
    BatchStride = stride;
    OfferedRecords =
        stride == 0 ? 0 : std::min(static_cast<long long>(bytes.size() / stride), maxRecords);
    const long long records = std::max(OfferedRecords, 0LL);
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
    Pool.Start(Parts, [this, &stretches, bytes, stride, firstIndex](std::size_t p) {
        ConvertStretch(stretches[p], bytes, stride, firstIndex);
    });
}

const std::vector<TConvertedRun>& TBatchConverter::End() {
    Pool.Finish();
    std::vector<TConvertedRun>& runs = Runs[Current];
    runs.clear();
    for (std::size_t p = 0; p < Parts; ++p) {
        const TStretch& stretch = Stretches[Current][p];
        runs.push_back(TConvertedRun{stretch.Done, stretch.Output});
        if (stretch.Done < stretch.Count) {
            break;
        }
    }
    return runs;
}

void TBatchConverter::ConvertStretch(TStretch& stretch, std::string_view bytes, std::size_t stride,
                                     long long firstIndex) const {
    stretch.Output.clear();
    stretch.Done = 0;
    const std::size_t from = static_cast<std::size_t>(stretch.First) * stride;
    const std::string_view mine =
        bytes.substr(from, static_cast<std::size_t>(stretch.Count) * stride);
    for (long long r = 0; r < stretch.Count; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * stride;
        if (!IsWholeRecord(mine.data() + at, stride)) {
            return;
        }
        FetchAccountsAhead(mine.substr(at + stride), Index);
        const long long recordIndex = firstIndex + stretch.First + r;
        if (!AppendConvertedRecord(stretch.Output, mine.substr(at, GlxferLineLength), recordIndex,
                                   Index)) {
            return;
        }
        ++stretch.Done;
    }
}
