// The chart export on any bytes given as the chart file, an IIF chart or an account list alike:
// the account index it fills must walk in account order, find every number it holds, tell a
// number that several accounts share, and GLCOAT.DAT must be whole or absent, each of its lines
// ended by its own CR LF and holding no other line break.

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_workspace.h"
#include "jobs/account_index.h"
#include "jobs/chart_export.h"
#include "jobs/glcoat_format.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

void WalkAndLookUp(TAccountIndex& index) {
    std::optional<TAccountEntry> previous;
    const TAccountWalk walk = index.Ordered();
    for (std::size_t i = 0; i < walk.Count(); ++i) {
        const TAccountEntry key = walk[i];
        if (previous && key.IsLessThan(*previous)) {
            FuzzFailure("the walk is out of account order");
        }
        const std::optional<TAccountEntry> found = index.Find(key.NumberPart());
        if (!found || LookupNumberOf(found->NumberPart()) != LookupNumberOf(key.NumberPart())) {
            FuzzFailure("a number the index holds is not found");
        }
        // A number that names accounts of different names is never answered with one of them
        // (asked of the first accounts only: the answer walks the whole chart).
        constexpr std::size_t AmbiguityChecks = 64;
        if (i < AmbiguityChecks) {
            const bool ambiguous = index.NamesOf(key.NumberPart()).size() > 1;
            const TAccountMatch match = index.FindPrepared(key.NumberPart());
            if ((match.Kind == TAccountLookup::Ambiguous) != ambiguous ||
                (!ambiguous && match.Name != found->NamePart())) {
                FuzzFailure("a look-up answers one account for a number several accounts share");
            }
        }
        previous = key;
    }
}

void CheckTarget(const TFuzzWorkspace& workspace, int status, long long accounts) {
    std::string chart;
    const bool written = workspace.Read("GLCOAT.DAT", chart);
    if (status != 0) {
        if (written) {
            FuzzFailure("a failed export left GLCOAT.DAT behind");
        }
        return;
    }
    const auto expected = static_cast<std::size_t>(accounts + 1) * GlcoatLineLength;
    if (!written || chart.size() != expected) {
        FuzzFailure("GLCOAT.DAT does not hold one line per account");
    }
    for (std::size_t at = 0; at < chart.size(); at += GlcoatLineLength) {
        const std::string_view line = std::string_view(chart).substr(at, GlcoatLineLength);
        if (line.find_first_of("\r\n") != GlcoatLineLength - 2 || !line.ends_with("\r\n")) {
            FuzzFailure("a line of GLCOAT.DAT holds a line break of its own");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzWorkspace& workspace = TFuzzWorkspace::Get();
    workspace.Clear();
    workspace.Put("CHART.IIF", std::string_view(reinterpret_cast<const char*>(data), size));
    int status = -1;
    long long accounts = 0;
    {
        TChartExport job(workspace.File("CHART.IIF"), workspace.File("GLCOAT.DAT"));
        status = job.Run(nullptr);
        accounts = job.ItemCount;
        if (status != 0 && job.LastError().text.empty()) {
            FuzzFailure("the export failed without a message");
        }
    }
    WalkAndLookUp(*AccountIndex);
    CheckTarget(workspace, status, accounts);
    if (workspace.Listing() != (status == 0 ? "CHART.IIF GLCOAT.DAT" : "CHART.IIF")) {
        FuzzFailure("the export left a file of its own behind");
    }
    AccountIndex.reset();
    return 0;
}
