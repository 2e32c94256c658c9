#include "app/starting_point.h"

#include "jobs/utf8_path.h"

#include <filesystem>
#include <system_error>

std::string DialogStartingPoint(std::string_view chart) {
    if (chart.empty()) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path given = PathOfUtf8(chart);
    // On Windows the full path also comes with the system's own separators and without "." or
    // "..", as the system resolves it.
    const std::filesystem::path absolute = std::filesystem::absolute(given, error);
    std::string path = error ? std::string(chart) : Utf8OfPath(absolute);
    constexpr char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    if (std::filesystem::is_directory(given, error) && !path.ends_with('/') &&
        !path.ends_with(separator)) {
        path += separator;
    }
    return path;
}
