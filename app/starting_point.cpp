#include "app/starting_point.h"

#include "jobs/file_paths.h"
#include "system/system.h"

std::string DialogStartingPoint(std::string_view chart) {
    if (chart.empty()) {
        return {};
    }
    const std::string given(chart);
    // On Windows the full path also comes with the system's own separators and without "." or
    // "..", as the system resolves it.
    const TPathResult absolute = System().AbsolutePath(given);
    std::string path = absolute.Error == 0 ? absolute.Path : given;
    const TFileStatus status = System().PathStatus(given, TLinks::Follow);
    if (status.Error == 0 && status.Type == TFileType::Directory && !path.ends_with('/') &&
        !path.ends_with(PathSeparator)) {
        path += PathSeparator;
    }
    return path;
}
