#include "jobs/file_paths.h"

#ifdef _WIN32
#include "system/windows_path.h"
#endif

namespace {

// On Windows the root of a share or a verbatim path is never split ("\\server\share\" is the
// directory of "\\server\share\CHART.IIF"), and a verbatim path splits at "\" alone.
std::size_t NameStart(std::string_view path) {
#ifdef _WIN32
    return WindowsNameStart(path);
#else
    const auto cut = path.find_last_of(PathSeparators);
    return cut == std::string_view::npos ? 0 : cut + 1;
#endif
}

} // namespace

std::string DirectoryOf(std::string_view path) {
    return std::string(path.substr(0, NameStart(path)));
}

std::string NameOf(std::string_view path) {
    return std::string(path.substr(NameStart(path)));
}
