#pragma once

#include "jobs/account_list.h"

#include <string>
#include <string_view>

// The files of one link, all in the directory of the chosen chart.
struct TLinkPaths {
    std::string Chart;
    std::string ChartExport; // GLCOAT.DAT
    std::string Transfer;    // GLXFER.DAT
    std::string Import;      // GLXFER.IIF, or GLXFER.CSV for an account list
};
TLinkPaths DeriveLinkPaths(std::string_view chart, TChartKind kind = TChartKind::Iif);
