#include "jobs/chart_export.h"
#include "jobs/system.h"
#include "tests/support/forwarding_system.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Knows itself by its process id, so a test can tell which system answered.
class TNamedSystem : public TForwardingSystem {
public:
    explicit TNamedSystem(long long id) : Id(id) {}
    long long ProcessId() override { return Id; }

private:
    long long Id;
};

// A clock stopped at one moment of the local time.
class TStoppedClock : public TForwardingSystem {
public:
    explicit TStoppedClock(const std::tm& moment) : Moment(moment) {}
    std::tm LocalDateTimeNow() override { return Moment; }

private:
    std::tm Moment;
};

} // namespace

TEST(System, AnOverrideServesForItsLifetimeAndOverridesNest) {
    TNamedSystem outer(1);
    TNamedSystem inner(2);
    const long long native = NativeSystem().ProcessId();
    {
        const TSystemOverride first(outer);
        EXPECT_EQ(System().ProcessId(), 1);
        {
            const TSystemOverride second(inner);
            EXPECT_EQ(System().ProcessId(), 2);
        }
        EXPECT_EQ(System().ProcessId(), 1);
    }
    EXPECT_EQ(System().ProcessId(), native);
    EXPECT_EQ(&System(), &NativeSystem());
}

// The header's date comes through the system, so a test can pin it, whenever it runs.
TEST(System, TheChartIsDatedByTheSystemsLocalTime) {
    TTempDir dir;
    dir.Write("CHART.IIF", "!ACCNT\tNAME\tACCNUM\nACCNT\tChecking\t1000\n");
    std::tm moment{};
    moment.tm_year = 2031 - 1900;
    moment.tm_mon = 1;
    moment.tm_mday = 3;
    TStoppedClock clock(moment);
    const TSystemOverride pinned(clock);
    TChartExport job(dir.File("CHART.IIF"), dir.File("GLCOAT.DAT"));
    ASSERT_EQ(job.Run(nullptr), 0) << job.LastError().text;
    EXPECT_EQ(dir.Read("GLCOAT.DAT").substr(0, 20), "GLCOAT.DAT  02/03/31");
}
