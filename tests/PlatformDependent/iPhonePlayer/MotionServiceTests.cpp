/*
 * Runs the gyroscope and device-motion service over simulated motion hardware. A test sets up the
 * shared hardware record, starts the service, has it take a sample and reads the copied values
 * through the getters. The service starts once per run, so a second start within a test needs a
 * reset first.
 */
#include "Platform/Device/SimulatedMotionManager.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "PlatformDependent/iPhonePlayer/MotionService.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class MotionServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class availability is global like the service and the hardware, and one test turns it
        // off, so it is restored here too. TearDown repeats these steps to leave nothing behind
        // for other tests.
        ResetMotionServiceForNewRun();
        GetSimulatedMotionHardware() = SimulatedMotionHardware();
        SetPlatformClassAvailable("CMMotionManager", true);
    }
    void TearDown() override { SetUp(); }
};

// The resting attitude is the identity rotation, so w is 1 while every other component is 0.
void ExpectZeroState()
{
    const MotionQuaternion q = GetGyroAttitude();
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(0.0f, q.y);
    EXPECT_EQ(0.0f, q.z);
    EXPECT_EQ(1.0f, q.w);
    for (const MotionVector3 v : {GetGyroRotationRate(), GetGyroRotationRateUnbiased(), GetGyroGravity(),
                                  GetGyroUserAcceleration()})
    {
        EXPECT_EQ(0.0f, v.x);
        EXPECT_EQ(0.0f, v.y);
        EXPECT_EQ(0.0f, v.z);
    }
}

TEST_F(MotionServiceTest, GyroIsUnavailableUntilEnabledAndStaysOffAfterDisable)
{
    EXPECT_FALSE(IsGyroAvailable()) << "a device with a gyroscope still answers false before enabling";
    EXPECT_EQ(0.0f, GetGyroUpdateInterval());
    SetGyroEnabled(true);
    EXPECT_TRUE(IsGyroEnabled());
    EXPECT_TRUE(IsGyroAvailable());
    EXPECT_FLOAT_EQ(1.0f / 30.0f, GetGyroUpdateInterval());

    SetGyroEnabled(false);
    EXPECT_FALSE(IsGyroEnabled());
    // An interval of 0 means stopped; while running it is 1/30 s unless another was requested.
    EXPECT_EQ(0.0f, GetGyroUpdateInterval());
    SetGyroEnabled(true); // the start happens once per run
    EXPECT_FALSE(IsGyroEnabled());
    EXPECT_FALSE(IsGyroAvailable());
    EXPECT_EQ(0, GetMainGyroIndex());
}

TEST_F(MotionServiceTest, NoManagerWithoutTheClassOrWithoutAGyro)
{
    SetPlatformClassAvailable("CMMotionManager", false);
    StartMotionUpdates();
    EXPECT_FALSE(IsGyroEnabled());

    // The reset gives the second half a start of its own, so its result comes from the missing
    // gyroscope and not from the earlier attempt.
    ResetMotionServiceForNewRun();
    SetPlatformClassAvailable("CMMotionManager", true);
    GetSimulatedMotionHardware().gyroAvailable = false;
    StartMotionUpdates();
    EXPECT_FALSE(IsGyroEnabled());
    EXPECT_FALSE(IsGyroAvailable());
}

TEST_F(MotionServiceTest, UpdateIntervalIsClamped)
{
    struct Case { float given, stored; };
    // Intervals are held between 1/60 s and 1 s: 0.001 is raised, 5 is lowered and 0.5 is kept.
    // NaN, which compares false with everything, must end at the lower bound.
    for (const Case c : {Case{0.001f, 1.0f / 60.0f}, Case{5.0f, 1.0f}, Case{0.5f, 0.5f}, Case{-1.0f, 1.0f / 60.0f},
                         Case{NAN, 1.0f / 60.0f}})
    {
        ResetMotionServiceForNewRun();
        SetGyroUpdateInterval(c.given);
        EXPECT_EQ(0.0f, GetGyroUpdateInterval()) << "stopped: requested only";
        SetGyroEnabled(true);
        EXPECT_EQ(c.stored, GetGyroUpdateInterval()) << c.given;
        // The request above was made while stopped and applied at the start; this one reaches a
        // running gyroscope and must be clamped the same way.
        SetGyroUpdateInterval(c.given);
        EXPECT_EQ(c.stored, GetGyroUpdateInterval()) << c.given;
    }
}

TEST_F(MotionServiceTest, SamplingCopiesReadingsAsFloats)
{
    SampleMotionSensors();
    ExpectZeroState();

    // A reference to the shared record, so later changes are seen by the next sample.
    SimulatedMotionHardware& hardware = GetSimulatedMotionHardware();
    hardware.hasGyroData = true;
    hardware.rawRotationRate = {0.1, 0.2, 0.3};
    SetGyroEnabled(true);
    SampleMotionSensors();
    // The hardware holds doubles, and 0.2 as a float differs from 0.2 as a double, so the expected
    // value is narrowed too.
    EXPECT_EQ(static_cast<float>(0.2), GetGyroRotationRate().y);
    EXPECT_EQ(1.0f, GetGyroAttitude().w) << "no device motion yet";
    EXPECT_EQ(0.0f, GetGyroGravity().z);

    hardware.hasDeviceMotion = true;
    // Attitude elements 0 and 3 become x and w.
    hardware.deviceMotion.attitude[0] = 0.5;
    hardware.deviceMotion.attitude[3] = 0.75;
    hardware.deviceMotion.gravity = {0, 0, -1};
    hardware.deviceMotion.userAcceleration = {0.25, 0, 0};
    // The unbiased rate comes from this field, while the plain rate comes from rawRotationRate.
    hardware.deviceMotion.rotationRate = {0, 0.125, 0};
    SampleMotionSensors();
    EXPECT_EQ(0.5f, GetGyroAttitude().x);
    EXPECT_EQ(0.75f, GetGyroAttitude().w);
    EXPECT_EQ(-1.0f, GetGyroGravity().z);
    EXPECT_EQ(0.25f, GetGyroUserAcceleration().x);
    EXPECT_EQ(0.125f, GetGyroRotationRateUnbiased().y);

    SetGyroEnabled(false);
    // The hardware still has data here, but a stopped service must show none of it.
    SampleMotionSensors();
    ExpectZeroState();
}
} // namespace
