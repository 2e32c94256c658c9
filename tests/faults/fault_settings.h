#pragma once
// What the environment asks of the fault library and of the fault program (faults.h), read the
// same way by both, and how either makes a stop. Plain data only: the library still gets calls
// while the process ends, after static destructors ran.

#include "tests/faults/faults.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

enum TFaultKind {
    FaultOpen,
    FaultWrite,
    FaultFsync,
    FaultRename,
    FaultClose,
    FaultMkdir,
    FaultLink,
    FaultKindCount
};
inline constexpr const char* FaultKindNames[FaultKindCount] = {"open",  "write", "fsync", "rename",
                                                               "close", "mkdir", "link"};

enum class TFaultAction { None, Fail, Stop, Kill, Throw };

struct TFaultSettings {
    int Kind = -1;
    long Nth = 0;
    TFaultAction Action = TFaultAction::None;
    int Error = 0; // 0: the kind's own
};

inline int FaultErrorNamed(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    if (std::strcmp(name, "ENOSPC") == 0) {
        return ENOSPC;
    }
    if (std::strcmp(name, "EACCES") == 0) {
        return EACCES;
    }
    return std::strcmp(name, "EIO") == 0 ? EIO : 0;
}

// "kind:n[:fail|stop|kill|throw]"
inline void ParseFault(const char* text, TFaultSettings& settings) {
    const char* colon = text != nullptr ? std::strchr(text, ':') : nullptr;
    if (colon == nullptr) {
        return;
    }
    const std::string_view kind(text, static_cast<std::size_t>(colon - text));
    for (int k = 0; k < FaultKindCount; ++k) {
        if (kind == FaultKindNames[k]) {
            settings.Kind = k;
        }
    }
    char* end = nullptr;
    settings.Nth = std::strtol(colon + 1, &end, 10);
    settings.Action = TFaultAction::Fail;
    if (end != nullptr && *end == ':') {
        if (std::strcmp(end + 1, "stop") == 0) {
            settings.Action = TFaultAction::Stop;
        } else if (std::strcmp(end + 1, "kill") == 0) {
            settings.Action = TFaultAction::Kill;
        } else if (std::strcmp(end + 1, "throw") == 0) {
            settings.Action = TFaultAction::Throw;
        }
    }
}

inline TFaultSettings ReadFaultSettings() {
    TFaultSettings settings;
    ParseFault(std::getenv(FaultVariable), settings);
    settings.Error = FaultErrorNamed(std::getenv(FaultErrnoVariable));
    return settings;
}

// The error a failing call of the kind gives.
inline int FaultError(const TFaultSettings& settings, int kind, bool creates) {
    if (settings.Error != 0) {
        return settings.Error;
    }
    switch (kind) {
    case FaultOpen:
        return creates ? ENOSPC : EACCES;
    case FaultWrite:
    case FaultMkdir:
    case FaultLink:
        return ENOSPC;
    default:
        return EIO;
    }
}

// Whether the stop's marker is still there, after a short wait for the test to remove it.
inline bool StillStopped(const char* marker) {
    std::error_code ignored;
    if (marker == nullptr || !std::filesystem::exists(marker, ignored)) {
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// The stop, once the marker that FERROX_FAULT_STOPPED names was made: waits until the test
// removes it again. Only the calling thread waits, which is the one about to make the call.
inline void WaitWhileStopped() {
    const char* marker = std::getenv(FaultStoppedVariable);
    while (StillStopped(marker)) {
    }
}
