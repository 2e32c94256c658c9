/*
 * Places the files of a link beside the chosen chart: "/books/chart.iif" gives
 * "/books/GLCOAT.DAT", "/books/GLXFER.DAT" and "/books/GLXFER.IIF".
 */
#include "app/link_paths.h"

#include "app/link_texts.h"
#include "jobs/file_paths.h"

TLinkPaths DeriveLinkPaths(std::string_view chart, TChartKind kind) {
    const std::string directory = DirectoryOf(chart);
    return {std::string(chart), directory + ChartFileName, directory + TransferFileName,
            directory + (kind == TChartKind::AccountList ? JournalFileName : ImportFileName)};
}
