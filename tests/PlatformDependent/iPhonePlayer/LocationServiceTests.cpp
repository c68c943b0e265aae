// The native location service over the simulated location hardware: what a start hands the
// platform, and the compass headings turned to the screen's orientation.
#include "Platform/Device/SimulatedLocationManager.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The service and the simulated hardware are process-wide, so both are reset before and after each
// test. The fixture also supplies the screen manager whose orientation the headings are turned by.
class LocationServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLocationServiceForNewRun();
        GetSimulatedLocationHardware() = SimulatedLocationHardware();
        SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        // The global pointer is cleared before m_Screen is destroyed with the fixture, or it would
        // be left dangling.
        SetScreenManager(nullptr);
        ResetLocationServiceForNewRun();
        GetSimulatedLocationHardware() = SimulatedLocationHardware();
    }
    ScreenManager m_Screen;
};

TEST_F(LocationServiceTest, AStartHandsTheKeptAccuracyAndFilterToThePlatform)
{
    // One kilometre and 500 m until a script sets others.
    EXPECT_EQ(1000.0f, GetDesiredLocationAccuracy());
    EXPECT_EQ(500.0f, GetLocationDistanceFilter());
    StartLocationService();
    // The setters only keep their values. The first start has already gone out with 1000 and 500,
    // and the new values reach the platform with the next start, so exactly two starts are
    // recorded.
    SetDesiredLocationAccuracy(50.0f);
    SetLocationDistanceFilter(2.0f);
    StartLocationService();
    const auto& starts = GetSimulatedLocationHardware().locationStarts;
    ASSERT_EQ(2u, starts.size());
    EXPECT_EQ(1000.0, starts[0].desiredAccuracy);
    EXPECT_EQ(500.0, starts[0].distanceFilter);
    EXPECT_EQ(50.0, starts[1].desiredAccuracy);
    EXPECT_EQ(2.0, starts[1].distanceFilter);
    // No position has been delivered, so the service is still initializing after two starts.
    EXPECT_EQ(kLocationServiceInitializing, GetLocationServiceStatus());
}

TEST_F(LocationServiceTest, HeadingsTurnWithTheScreenAndKeepTheRawSample)
{
    SetCompassEnabled(true);
    EXPECT_EQ(kLocationServiceInitializing, GetCompassStatus());
    struct Case
    {
        int orientation;
        double heading;
        float stored;
    };
    // Orientations 1 to 4 add 0, 180, 90 and 270 degrees, wrapped at 360: in orientation 4, 100
    // becomes 370 and is stored as 10, while 350 becomes 620 and is stored as 260.
    const Case cases[] = {{1, 100.0, 100.0f}, {2, 100.0, 280.0f}, {3, 100.0, 190.0f},
                          {4, 100.0, 10.0f},  {4, 350.0, 260.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.heading));
        m_Screen.SetScreenOrientation(c.orientation);
        SimulatedHeadingSample sample;
        sample.magneticHeading = c.heading;
        sample.trueHeading = c.heading + 2.0;
        sample.x = 0.5;
        sample.y = -1.5;
        sample.z = 2.25;
        sample.timestamp = 1.7e9 + c.orientation;
        GetSimulatedLocationHardware().headings.push_back(sample);
        // A queued sample takes effect only when the service is updated.
        UpdateLocationService();
        const HeadingInfo& heading = GetCompassHeading();
        EXPECT_EQ(c.stored, heading.magneticHeading);
        // The true heading gets the same turn as the magnetic one, so it stays 2 degrees ahead.
        // The raw vector below is not turned.
        EXPECT_FLOAT_EQ(std::fmod(c.stored + 2.0f, 360.0f), heading.trueHeading);
        EXPECT_EQ(0.5f, heading.rawVector.x);
        EXPECT_EQ(-1.5f, heading.rawVector.y);
        EXPECT_EQ(2.25f, heading.rawVector.z);
        EXPECT_EQ(1.7e9 + c.orientation, heading.timestamp);
    }
    // The first delivered heading moves the status from initializing to running.
    EXPECT_EQ(kLocationServiceRunning, GetCompassStatus());
    EXPECT_FALSE(GetSimulatedLocationHardware().calibrationShown) << "the service declines the calibration screen";
    SetCompassEnabled(false);
    EXPECT_EQ(kLocationServiceStopped, GetCompassStatus());
}

TEST_F(LocationServiceTest, ACompassWithoutHeadingSupportStaysStopped)
{
    GetSimulatedLocationHardware().headingAvailable = false;
    SetCompassEnabled(true);
    EXPECT_EQ(kLocationServiceStopped, GetCompassStatus());
    // Even a sample waiting in the hardware must not bring a compass that never started to life.
    GetSimulatedLocationHardware().headings.push_back(SimulatedHeadingSample{});
    UpdateLocationService();
    EXPECT_EQ(kLocationServiceStopped, GetCompassStatus());
}
} // namespace
