#pragma once

#include <string>
#include <string_view>

// The files of one link, all in the directory of the chosen chart.
struct TLinkPaths {
    std::string Chart;
    std::string ChartExport; // GLCOAT.DAT
    std::string Transfer;    // GLXFER.DAT
    std::string Import;      // GLXFER.IIF
};
TLinkPaths DeriveLinkPaths(std::string_view chart);
