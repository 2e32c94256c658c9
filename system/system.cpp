/*
 * Sends callers to whichever system one atomic pointer names, which TSystemOverride swaps and
 * restores; ReadByteLine shares none of that state.
 */
#include "system/system.h"

#include <atomic>

namespace {

// Null while the build's own system serves.
std::atomic<TSystem*> Override{nullptr};

} // namespace

TSystem& System() {
    TSystem* const replacement = Override.load(std::memory_order_acquire);
    return replacement != nullptr ? *replacement : NativeSystem();
}

// Keeps what served before, so nested overrides must end in reverse order.
TSystemOverride::TSystemOverride(TSystem& replacement)
    : Previous(Override.exchange(&replacement, std::memory_order_acq_rel)) {}

TSystemOverride::~TSystemOverride() {
    Override.store(Previous, std::memory_order_release);
}

std::optional<std::string> ReadByteLine(std::FILE* stream) {
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stream)) != EOF && c != '\n') {
        line += static_cast<char>(c);
    }
    // "a\n\nb" gives "a", "", "b", then none: an empty line stops at its line feed, not at EOF.
    if (c == EOF && line.empty()) {
        return std::nullopt;
    }
    return line;
}
