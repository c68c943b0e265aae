// The shell's device queries the probes read, and their stand-in for tests.
#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"

#include <string>

namespace
{
TEST(DeviceQueries, HostAnswersAndStandIn)
{
    SetDeviceQueryStandIn(nullptr);
    EXPECT_GT(GetSystemMemorySizeMB(), 0);
    EXPECT_EQ(GetDeviceGeneration(), 0);

    DeviceQueryStandIn standIn;
    standIn.systemMemoryMB = 0;
    standIn.deviceGeneration = 10;
    std::string version = "4.3.1";
    standIn.systemVersion = version.c_str();
    SetDeviceQueryStandIn(&standIn);
    version = "garbage"; // the stand-in keeps its own copy
    EXPECT_EQ(GetSystemMemorySizeMB(), 0);
    EXPECT_EQ(GetDeviceGeneration(), 10);
    // 4.3.1 lies above 4.3 and below 4.3.2, so it fails both as too old for the second range and
    // as too new for the third.
    EXPECT_TRUE(IsSystemVersionInRange("4.3", "5.0"));
    EXPECT_FALSE(IsSystemVersionInRange("4.3.2", "5.0"));
    EXPECT_FALSE(IsSystemVersionInRange("3.0", "4.3"));
    SetDeviceQueryStandIn(nullptr);
    EXPECT_GT(GetSystemMemorySizeMB(), 0);
}

TEST(DeviceQueries, VersionsCompareNumerically)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    // Parts compare as numbers, so 4.3 comes before 4.10, and missing parts count as 0.
    const Case cases[] = {
        {"4.3", "4.10", -1}, {"5", "4.3", 1}, {"5.0", "5", 0}, {"6.0", "6.0.0", 0},
        {"10.0", "9.9", 1},  {"", "0", 0},    {"4.3", "4.3.1", -1},
    };
    for (const Case& c : cases)
    {
        // Reduced to its sign, as the size of the result isn't fixed.
        const int result = CompareSystemVersions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}
} // namespace
