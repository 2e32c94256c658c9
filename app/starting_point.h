#pragma once
// Where the desktop's file dialog starts for a chart named on the command line.

#include <string>
#include <string_view>

// The chart (a file or a folder, relative to the working directory) as a full path; a folder
// ends with a separator, so that the dialog shows it without a name. Empty for no chart.
std::string DialogStartingPoint(std::string_view chart);
