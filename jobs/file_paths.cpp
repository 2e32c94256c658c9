#include "jobs/file_paths.h"

namespace {

std::size_t NameStart(std::string_view path) {
    const auto cut = path.find_last_of(PathSeparators);
    return cut == std::string_view::npos ? 0 : cut + 1;
}

} // namespace

std::string DirectoryOf(std::string_view path) {
    return std::string(path.substr(0, NameStart(path)));
}

std::string NameOf(std::string_view path) {
    return std::string(path.substr(NameStart(path)));
}
