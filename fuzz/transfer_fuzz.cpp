// The transfer import on any bytes given as GLXFER.DAT, against a small chart: it either fails
// with a message and leaves every file as it was, or writes GLXFER.IIF and changes exactly the
// record count of GLXFER.DAT.

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_workspace.h"
#include "fuzz/transfer_chart.h"
#include "jobs/account_index.h"
#include "jobs/glxfer_record.h"
#include "jobs/transfer_import.h"

#include <memory>
#include <string>
#include <string_view>

namespace {

std::string Consumed(std::string transfer) {
    return transfer.replace(GlxferCountOffset, GlxferCountWidth, GlxferCountWidth, '0');
}

void CheckFiles(const TFuzzWorkspace& workspace, int status, const std::string& transfer) {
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
    } else if (after != Consumed(transfer) || !written || iif.empty()) {
        FuzzFailure("an import did not leave GLXFER.IIF and a consumed GLXFER.DAT");
    }
    if (workspace.Listing() != (status == 0 ? "GLXFER.DAT GLXFER.IIF" : "GLXFER.DAT")) {
        FuzzFailure("the import left a file of its own behind");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TFuzzWorkspace& workspace = TFuzzWorkspace::Get();
    workspace.Clear();
    const std::string transfer(reinterpret_cast<const char*>(data), size);
    workspace.Put("GLXFER.DAT", transfer);
    FillTransferChart();
    int status = -1;
    {
        TTransferImport job(workspace.File("GLXFER.DAT"), workspace.File("GLXFER.IIF"));
        status = job.Run(nullptr);
        if (status != 0 && job.LastError().text.empty()) {
            FuzzFailure("the import failed without a message");
        }
    }
    if (AccountIndex != nullptr) {
        FuzzFailure("the import did not end the account index");
    }
    CheckFiles(workspace, status, transfer);
    return 0;
}
