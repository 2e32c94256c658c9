#include "platform/resource_registry.h"

#include "platform/name_key.h"
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::vector<std::uint8_t>>& Templates() {
    static std::map<std::string, std::vector<std::uint8_t>> templates;
    return templates;
}

} // namespace

void RegisterDialogTemplate(std::string_view name, std::span<const std::uint8_t> bytes) {
    // A copy, so that a caller's buffer may go; registering again replaces the bytes.
    Templates()[NameKey(name)].assign(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> FindDialogTemplate(std::string_view name) {
    const auto found = Templates().find(NameKey(name));
    if (found == Templates().end()) {
        return {};
    }
    return found->second;
}
