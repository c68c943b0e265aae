#pragma once

#include <deque>
#include <vector>

// The platform's one-kilometre accuracy constant, in metres on this host.
constexpr double kLocationAccuracyKilometer = 1000.0;

// One position fix of the simulated device, in the platform's doubles.
struct SimulatedLocationFix
{
    double timestamp = 0.0; // seconds since 1970-01-01
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double verticalAccuracy = 0.0;
};

// One compass sample: headings in degrees against the device's top edge, the raw magnetometer
// vector and the sample time.
struct SimulatedHeadingSample
{
    double magneticHeading = 0.0;
    double trueHeading = 0.0;
    double x = 0.0, y = 0.0, z = 0.0;
    double timestamp = 0.0;
};

// What the simulated device's location hardware reports and what its user allowed; tests and
// the input script set it. Queued events reach the location manager when it delivers them,
// which the player does once per frame.
struct SimulatedLocationHardware
{
    bool authorizedByUser = true;
    bool headingAvailable = true;
    std::deque<SimulatedLocationFix> fixes;
    std::deque<SimulatedHeadingSample> headings;
    // Failures reported before any queued fix.
    int pendingFailures = 0;

    // What the location manager was asked, for tests: each start of location updates with the
    // accuracy and filter set at that moment, and whether a heading calibration screen showed.
    struct LocationStart
    {
        double desiredAccuracy;
        double distanceFilter;
    };
    std::vector<LocationStart> locationStarts;
    bool calibrationShown = false;
};
SimulatedLocationHardware& GetSimulatedLocationHardware();

// The receiver of the location manager's events.
class SimulatedLocationDelegate
{
public:
    virtual ~SimulatedLocationDelegate() = default;
    virtual void DidUpdateLocation(const SimulatedLocationFix& fix) = 0;
    virtual void DidUpdateHeading(const SimulatedHeadingSample& heading) = 0;
    virtual void DidFail() = 0;
    // Asked before the first heading of each run of heading updates is delivered.
    virtual bool ShouldDisplayHeadingCalibration() { return true; }
};

// The location manager of the simulated device. Fixes are delivered only while location updates
// run and samples only while heading updates run; the others stay queued. Starting location
// updates without the user's permission fails on the next delivery.
class SimulatedLocationManager
{
public:
    explicit SimulatedLocationManager(SimulatedLocationDelegate& delegate) : m_Delegate(delegate) {}

    static bool LocationServicesEnabled() { return GetSimulatedLocationHardware().authorizedByUser; }
    static bool HeadingAvailable() { return GetSimulatedLocationHardware().headingAvailable; }

    void SetDesiredAccuracy(double metres) { m_DesiredAccuracy = metres; }
    void SetDistanceFilter(double metres) { m_DistanceFilter = metres; }
    double GetDesiredAccuracy() const { return m_DesiredAccuracy; }
    double GetDistanceFilter() const { return m_DistanceFilter; }

    void StartUpdatingLocation();
    void StopUpdatingLocation() { m_UpdatingLocation = false; }
    void StartUpdatingHeading()
    {
        m_UpdatingHeading = true;
        m_CalibrationAsked = false;
    }
    void StopUpdatingHeading() { m_UpdatingHeading = false; }
    bool IsUpdatingLocation() const { return m_UpdatingLocation; }
    bool IsUpdatingHeading() const { return m_UpdatingHeading; }

    // Hands the queued events to the delegate: failures first, then fixes, then samples.
    void DeliverQueuedEvents();

private:
    SimulatedLocationDelegate& m_Delegate;
    double m_DesiredAccuracy = 0.0;
    double m_DistanceFilter = 0.0;
    bool m_UpdatingLocation = false;
    bool m_UpdatingHeading = false;
    bool m_CalibrationAsked = false;
};
