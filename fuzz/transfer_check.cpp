#include "fuzz/transfer_check.h"

#include "fuzz/fuzz_workspace.h"
#include "fuzz/transfer_chart.h"
#include "jobs/account_index.h"
#include "jobs/glxfer_iif.h"
#include "jobs/glxfer_record.h"
#include "jobs/transfer_import.h"
#include "tests/support/iif_reader.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// A failed import leaves every file as it was; a successful one writes GLXFER.IIF and changes
// exactly the record count of GLXFER.DAT.
std::string Consumed(std::string transfer) {
    return transfer.replace(GlxferCountOffset, GlxferCountWidth, GlxferCountWidth, '0');
}

// One transaction line: nine columns, the second the record's index, which only grows from line
// to line.
void CheckRecordLine(std::string_view line, long long& lastIndex) {
    if (std::count(line.begin(), line.end(), '\t') != 8) {
        FuzzFailure("a GLXFER.IIF line does not hold nine columns");
    }
    const std::string_view rest = line.substr(line.find('\t') + 1);
    const std::string_view id = rest.substr(0, rest.find('\t'));
    long long index = -1;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), index);
    if (error != std::errc() || end != id.data() + id.size() || index <= lastIndex) {
        FuzzFailure("a GLXFER.IIF line is not numbered by its record, in order");
    }
    lastIndex = index;
}

// The header lines, then transaction lines and ENDTRNS lines, each with its CR LF and no line
// break inside, and an ENDTRNS line last.
void CheckIif(std::string_view iif) {
    if (!iif.starts_with(IifHeaderLines) || !iif.ends_with(IifEndTransaction)) {
        FuzzFailure("GLXFER.IIF lacks its header lines or its closing ENDTRNS");
    }
    std::string_view body = iif.substr(IifHeaderLines.size());
    long long lastIndex = -1;
    while (!body.empty()) {
        const std::size_t lineEnd = body.find("\r\n");
        if (lineEnd == std::string_view::npos) {
            FuzzFailure("a GLXFER.IIF line does not end with CR LF");
        }
        const std::string_view line = body.substr(0, lineEnd);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            FuzzFailure("a GLXFER.IIF value breaks its line");
        }
        if (line != IifEndTransaction.substr(0, IifEndTransaction.size() - 2)) {
            CheckRecordLine(line, lastIndex);
        }
        body.remove_prefix(lineEnd + 2);
    }
}

void CheckFiles(TFuzzWorkspace& workspace, int status, std::string_view transfer) {
    std::string after;
    if (!workspace.Read("GLXFER.DAT", after)) {
        FuzzFailure("GLXFER.DAT is gone");
    }
    std::string iif;
    const bool written = workspace.Read("GLXFER.IIF", iif);
    if (status != 0) {
        if (after != transfer || written) {
            FuzzFailure("a failed import touched a file");
        }
    } else if (after != Consumed(std::string(transfer)) || !written) {
        FuzzFailure("an import did not leave GLXFER.IIF and a consumed GLXFER.DAT");
    } else {
        CheckIif(iif);
        // A completed import whose file the accounting program would refuse, or post unbalanced,
        // is a failure reported as success.
        if (!ReadIifTransactions(iif).Ok) {
            FuzzFailure(
                "a completed import wrote a GLXFER.IIF that would not be posted as written");
        }
    }
    if (workspace.Listing() != (status == 0 ? "GLXFER.DAT GLXFER.IIF" : "GLXFER.DAT")) {
        FuzzFailure("the import left a file of its own behind");
    }
}

} // namespace

void CheckTransferImport(std::string_view transfer) {
    TFuzzWorkspace& workspace = TFuzzWorkspace::Get();
    workspace.Clear();
    workspace.Put("GLXFER.DAT", transfer);
    FillTransferChart();
    int status = -1;
    {
        TTransferImport job(workspace.File("GLXFER.DAT"), workspace.File("GLXFER.IIF"));
        job.Batching.Pool = &FuzzSessionPool(3); // thousands of records go in batches
        status = job.Run(nullptr);
        if (status != 0 && job.LastError().text.empty()) {
            FuzzFailure("the import failed without a message");
        }
    }
    if (AccountIndex != nullptr) {
        FuzzFailure("the import did not end the account index");
    }
    CheckFiles(workspace, status, transfer);
}
