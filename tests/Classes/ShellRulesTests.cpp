/*
 * Checks the shell's pure rule functions against small tables of inputs and expected results:
 * frame pacing, orientation mappings, splash image names, version comparison and player settings.
 * Each test calls the functions directly with literal values, so the tests share no state and can
 * run in any order. Together the tables fix the edge cases: what zero, negative, oversized and
 * unrecognised inputs turn into.
 */
#include "Classes/DisplayLinkTiming.h"
#include "Classes/InterfaceOrientation.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryRules.h"

#include <gtest/gtest.h>

namespace
{
TEST(DisplayLinkInterval, StartupRuleAndRuntimeRuleDiffer)
{
    struct Case
    {
        int targetFrameRate;
        int atStartup;
        int atRuntime;
    };
    // Rates 0 and -1 separate the two rules: at startup the rate first passes through
    // ShellTargetFrameRateFor, which turns -1 into 30 and so gives interval 2, while at runtime
    // the raw value gives 1. Positive rates fit 60 divided by the rate, rounded down and at least
    // 1: 25 gives 2.4 and so 2, 45 gives 1.
    const Case cases[] = {
        {0, 2, 1}, {-1, 2, 1}, {20, 3, 3}, {25, 2, 2}, {30, 2, 2}, {45, 1, 1}, {60, 1, 1}, {100, 1, 1}, {120, 1, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DisplayLinkIntervalAtStartup(ShellTargetFrameRateFor(c.targetFrameRate)), c.atStartup)
            << c.targetFrameRate;
        EXPECT_EQ(DisplayLinkIntervalForRate(c.targetFrameRate), c.atRuntime) << c.targetFrameRate;
    }
    EXPECT_EQ(ShellTargetFrameRateFor(100), 60);
    EXPECT_EQ(ShellTargetFrameRateFor(-1), 30);
}

TEST(FrameThread, SleepsTheRestOfThePeriodAndAMillisecondAfterAnOverrun)
{
    // A 30 Hz period is about 33.3 ms, so 10 ms of work leaves about 23.3 ms to sleep.
    EXPECT_NEAR(FrameThreadSleepSeconds(30, 0.010), 1.0 / 30.0f - 0.010, 1e-9);
    EXPECT_EQ(FrameThreadSleepSeconds(60, 1.0 / 60.0f), 0.0);
    // Overran by half a millisecond: no sleep; by two: one millisecond.
    EXPECT_EQ(FrameThreadSleepSeconds(60, 1.0 / 60.0f + 0.0005), 0.0);
    EXPECT_DOUBLE_EQ(FrameThreadSleepSeconds(60, 1.0 / 60.0f + 0.002), 0.001);
}

TEST(InterfaceOrientation, MappingTables)
{
    // The index is the interface orientation. Values outside 1 to 4 fall back to screen
    // orientation 1 but to no mask bit; inside the range the bit is 1 shifted left by o - 1, so 3
    // gives 4.
    const int screen[] = {1, 1, 2, 3, 4, 1, 1};
    const int bits[] = {0, 1, 2, 4, 8, 0, 0};
    for (int o = 0; o <= 6; ++o)
    {
        EXPECT_EQ(InterfaceOrientationToScreenOrientation(o), screen[o]) << o;
        EXPECT_EQ(InterfaceOrientationMaskBit(o), bits[o]) << o;
    }
    EXPECT_EQ(InterfaceOrientationFromPlistString("UIInterfaceOrientationPortrait"), 1);
    EXPECT_EQ(InterfaceOrientationFromPlistString("UIInterfaceOrientationPortraitUpsideDown"), 2);
    EXPECT_EQ(InterfaceOrientationFromPlistString("UIInterfaceOrientationLandscapeRight"), 3);
    EXPECT_EQ(InterfaceOrientationFromPlistString("UIInterfaceOrientationLandscapeLeft"), 4);
    // Only the full plist name is recognised; a shortened one counts as no orientation.
    EXPECT_EQ(InterfaceOrientationFromPlistString("Portrait"), 0);

    // The supported mask is the allowed mask moved up one bit: 1 becomes 2 and 8 becomes 16, so
    // all four bits, 15, become 30.
    EXPECT_EQ(SupportedInterfaceOrientationsMask(1), 2);
    EXPECT_EQ(SupportedInterfaceOrientationsMask(2), 4);
    EXPECT_EQ(SupportedInterfaceOrientationsMask(4), 8);
    EXPECT_EQ(SupportedInterfaceOrientationsMask(8), 16);
    EXPECT_EQ(SupportedInterfaceOrientationsMask(15), kAllInterfaceOrientationsMask);
}

TEST(InterfaceOrientation, OnlyPortraitLandscapeChangesRebuildTheSurface)
{
    EXPECT_TRUE(RotationRebuildsSurface(1, 3));
    EXPECT_TRUE(RotationRebuildsSurface(4, 2));
    EXPECT_FALSE(RotationRebuildsSurface(3, 4));
    EXPECT_FALSE(RotationRebuildsSurface(1, 2));
}

TEST(SplashImageName, ByDeviceOrientationAndScale)
{
    SplashImageQuery phone;
    EXPECT_EQ(GetSplashImageName(1, phone), "Default");
    // The phone name ignores the orientation: 3 is a landscape, yet only the scale suffix is
    // added.
    phone.screenScale = 2.0f;
    EXPECT_EQ(GetSplashImageName(3, phone), "Default@2x");
    phone.screenHeightPoints = 568.0f;
    EXPECT_EQ(GetSplashImageName(1, phone), "Default-568h@2x");
    phone.screenScale = 0.0f; // the screen does not answer scale
    EXPECT_EQ(GetSplashImageName(1, phone), "Default-568h");

    SplashImageQuery pad;
    pad.isPad = true;
    pad.screenHeightPoints = 1024.0f;
    pad.supportedOrientations = {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"};
    EXPECT_EQ(GetSplashImageName(1, pad), "Default-Portrait");
    EXPECT_EQ(GetSplashImageName(3, pad), "Default-Landscape");
    // When the bundle supports one kind only, that kind picks the image, even against the
    // orientation passed in.
    pad.supportedOrientations = {"UIInterfaceOrientationPortraitUpsideDown"};
    EXPECT_EQ(GetSplashImageName(4, pad), "Default-Portrait");
    pad.supportedOrientations = {"UIInterfaceOrientationLandscapeRight"};
    EXPECT_EQ(GetSplashImageName(1, pad), "Default-Landscape");
}

TEST(SystemVersionFlags, CompareNumerically)
{
    // Compared as text, "10.0" would sort before "6.0". Missing parts count as zero, which makes
    // "6" equal to "6.0" and "3.1.3" newer than "3.1".
    EXPECT_EQ(CompareVersionsNumerically("10.0", "6.0"), 1);
    EXPECT_EQ(CompareVersionsNumerically("3.1.3", "3.1"), 1);
    EXPECT_EQ(CompareVersionsNumerically("6", "6.0"), 0);
    const SystemVersionFlags old = GetSystemVersionFlags("3.0");
    EXPECT_TRUE(old.atLeast30);
    EXPECT_FALSE(old.atLeast31);
    const SystemVersionFlags five = GetSystemVersionFlags("5.1.1");
    EXPECT_TRUE(five.atLeast50);
    EXPECT_FALSE(five.atLeast60);
    EXPECT_TRUE(GetSystemVersionFlags("10.3").atLeast60);
}

TEST(PlayerEntryRules, OrientationAndSampleCount)
{
    // The stored setting is an index and not an orientation: 2 gives 4 and 3 gives 3. Anything
    // outside 0 to 4 gives 0.
    const int requested[] = {1, 2, 4, 3, 5};
    for (int value = 0; value < 5; ++value)
        EXPECT_EQ(RequestedOrientationFromDefault(value), requested[value]);
    EXPECT_EQ(RequestedOrientationFromDefault(5), 0);
    EXPECT_EQ(RequestedOrientationFromDefault(-1), 0);

    // The argument order is not the bit order: the third flag sets 8 and the fourth sets 4.
    EXPECT_EQ(AllowedOrientationsFromSettings(true, false, false, false), 1);
    EXPECT_EQ(AllowedOrientationsFromSettings(false, true, false, false), 2);
    EXPECT_EQ(AllowedOrientationsFromSettings(false, false, true, false), 8);
    EXPECT_EQ(AllowedOrientationsFromSettings(false, false, false, true), 4);

    EXPECT_EQ(MSAASampleCountFor(0, false, 4), 0);
    // With the flag set, a request of 8 is held to 4 and a negative one becomes 0; without the
    // flag even 4 gives 0.
    EXPECT_EQ(MSAASampleCountFor(0, true, 8), 4);
    EXPECT_EQ(MSAASampleCountFor(0, true, -2), 0);
    EXPECT_EQ(MSAASampleCountFor(0, true, 2), 2);
}
} // namespace
