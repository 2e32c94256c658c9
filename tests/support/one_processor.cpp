/*
 * Remembers the set of processors allowed at construction, narrows it to the lowest one, and puts
 * the set back on destruction only if the narrowing worked.
 */
#include "tests/support/one_processor.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <bit>
#include <cstdint>

TOneProcessor::TOneProcessor() {
    DWORD_PTR allowed = 0;
    DWORD_PTR machine = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &allowed, &machine) || allowed == 0) {
        return;
    }
    Mask = allowed;
    Before = static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(allowed)));
    // Anding a mask with its two's complement keeps the lowest set bit: 1100 gives 0100.
    IsBound = SetProcessAffinityMask(GetCurrentProcess(), allowed & (~allowed + 1)) != 0;
}

TOneProcessor::~TOneProcessor() {
    if (IsBound) {
        SetProcessAffinityMask(GetCurrentProcess(), static_cast<DWORD_PTR>(Mask));
    }
}

#else
#include <cstddef>

TOneProcessor::TOneProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) == 0) {
        return;
    }
    Saved = allowed;
    Before = static_cast<unsigned>(CPU_COUNT(&allowed));
    std::size_t first = 0;
    // The search ends inside the set because an empty one has returned above. The lowest allowed
    // processor need not be number 0.
    while (!CPU_ISSET(first, &allowed)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    IsBound = sched_setaffinity(0, sizeof one, &one) == 0;
}

TOneProcessor::~TOneProcessor() {
    if (IsBound) {
        sched_setaffinity(0, sizeof Saved, &Saved);
    }
}
#endif
