#include "jobs/file_paths.h"

std::string DirectoryOf(std::string_view path) {
    const auto cut = path.rfind(PathSeparator);
    if (cut == std::string_view::npos) {
        return {};
    }
    return std::string(path.substr(0, cut + 1));
}
