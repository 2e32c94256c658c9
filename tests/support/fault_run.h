#pragma once
// Link runs with faults put in (the settings of tests/faults/faults.h), by either mechanism: the
// fault library, which sees the real C library calls but needs LD_PRELOAD, or the fault program,
// which sees the calls of the system seam on every system. A test of both on one system shows
// where the two differ.

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

enum class TFaultMechanism { Preload, Seam };

// Every mechanism this build has.
inline std::vector<TFaultMechanism> FaultMechanisms() {
#ifdef FERROX_FAULTS_LIBRARY
    return {TFaultMechanism::Preload, TFaultMechanism::Seam};
#else
    return {TFaultMechanism::Seam};
#endif
}

inline void PrintTo(TFaultMechanism mechanism, std::ostream* out) {
    *out << (mechanism == TFaultMechanism::Preload ? "Preload" : "Seam");
}

inline std::string FaultMechanismName(const testing::TestParamInfo<TFaultMechanism>& info) {
    return testing::PrintToString(info.param);
}

// A run of the link on the chart in dir with the faults.
inline TChildRun FaultedLinkRun(TFaultMechanism mechanism, const TTempDir& dir,
                                std::vector<std::string> faults,
                                const std::string& chart = "CHART.IIF") {
#ifdef FERROX_FAULTS_LIBRARY
    if (mechanism == TFaultMechanism::Preload) {
        return {{FERROX_CONSOLE_BINARY, dir.File(chart)},
                FaultEnvironment(FERROX_FAULTS_LIBRARY, std::move(faults)),
                {}};
    }
#endif
    static_cast<void>(mechanism);
    return {{FERROX_CONSOLE_FAULTS_BINARY, dir.File(chart)}, std::move(faults), {}};
}
