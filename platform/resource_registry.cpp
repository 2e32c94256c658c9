#include "platform/resource_registry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

// Resource names have always been found whatever their case ("METER", "Meter").
std::string ResourceKey(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

std::map<std::string, std::vector<std::uint8_t>>& Templates() {
    static std::map<std::string, std::vector<std::uint8_t>> templates;
    return templates;
}

} // namespace

void RegisterDialogTemplate(std::string_view name, std::span<const std::uint8_t> bytes) {
    // A copy, so that a caller's buffer may go; registering again replaces the bytes.
    Templates()[ResourceKey(name)].assign(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> FindDialogTemplate(std::string_view name) {
    const auto found = Templates().find(ResourceKey(name));
    if (found == Templates().end()) {
        return {};
    }
    return found->second;
}
