/*
 * Hands out one process-wide system: the replacement while an override lives, else the native one.
 */
#include "jobs/system.h"

#include <atomic>

namespace {

// Null while the build's own system serves.
std::atomic<TSystem*> Override{nullptr};

} // namespace

TSystem& System() {
    TSystem* const replacement = Override.load(std::memory_order_acquire);
    return replacement != nullptr ? *replacement : NativeSystem();
}

TSystemOverride::TSystemOverride(TSystem& replacement)
    : Previous(Override.exchange(&replacement, std::memory_order_acq_rel)) {}

TSystemOverride::~TSystemOverride() {
    // Overrides nest, so they must end in reverse order of their making.
    Override.store(Previous, std::memory_order_release);
}
