/*
 * Keeps one process-wide record of location and compass state and feeds it from a platform manager
 * that reports back through delegate calls. Start and enable requests move a status to
 * initializing; the fixes, samples and failures delivered during the per-frame update then move it
 * to running or failed. Getters return the stored record without asking the platform, so their
 * values change only as fast as that update is called. Location and heading have separate statuses
 * but share the manager, and a failure marks both.
 */
#include "PlatformDependent/iPhonePlayer/LocationService.h"

#include "Platform/Device/SimulatedLocationManager.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <cmath>
#include <memory>

namespace
{
struct LocationService final : SimulatedLocationDelegate
{
    std::unique_ptr<SimulatedLocationManager> manager;
    int locationStatus = kLocationServiceStopped;
    int headingStatus = kLocationServiceStopped;
    // Given to the manager at each start.
    float desiredAccuracy = static_cast<float>(kLocationAccuracyKilometer);
    // Metres; like the accuracy above, a change made while the service runs reaches the manager
    // only at the next start that goes through.
    float distanceFilter = 500.0f;
    LocationInfo lastLocation;
    HeadingInfo lastHeading;

    void DidUpdateLocation(const SimulatedLocationFix& fix) override;
    void DidUpdateHeading(const SimulatedHeadingSample& heading) override;
    void DidFail() override;
    bool ShouldDisplayHeadingCalibration() override { return false; }
};

LocationService& Service()
{
    static LocationService service;
    return service;
}

// Goes through GetLocationManager first, so the dereference is valid even when nothing has created
// the manager yet or a reset has dropped it.
SimulatedLocationManager& Manager()
{
    GetLocationManager();
    return *Service().manager;
}

// The platform measures against the device's top edge; scripts expect the screen's.
float HeadingOffsetForOrientation(int orientation)
{
    switch (orientation)
    {
    case kPortraitUpsideDown:
        return -180.0f;
    case kLandscapeLeft:
        return -270.0f;
    case kLandscapeRight:
        return -90.0f;
    default:
        return 0.0f;
    }
}

// Adds a full turn before the offset so that ordinary headings stay positive, then wraps into [0,
// 360). For example, 30 with the landscape-right offset gives 30 + 360 - 90 = 300, and 300 in
// portrait gives 660, which wraps back to 300.
float CorrectHeading(double heading, float offset)
{
    const float turned = static_cast<float>(heading + 360.0 + offset);
    float corrected = std::fmod(turned, 360.0f);
    // A heading below -360 + 270 (the platform's -1 marks an invalid one) would stay negative.
    if (corrected < 0.0f)
        corrected += 360.0f;
    // Adding 360 to a tiny negative remainder can round to exactly 360 in float, and NaN fails the
    // second comparison; both become 0, which keeps the result inside the half-open range.
    return corrected >= 360.0f || !(corrected >= 0.0f) ? 0.0f : corrected;
}

void LocationService::DidUpdateLocation(const SimulatedLocationFix& fix)
{
    // The timestamp stays a double: near 1.7 billion seconds, neighbouring floats lie 128 seconds
    // apart.
    lastLocation.timestamp = fix.timestamp;
    lastLocation.latitude = static_cast<float>(fix.latitude);
    lastLocation.longitude = static_cast<float>(fix.longitude);
    lastLocation.altitude = static_cast<float>(fix.altitude);
    lastLocation.horizontalAccuracy = static_cast<float>(fix.horizontalAccuracy);
    lastLocation.verticalAccuracy = static_cast<float>(fix.verticalAccuracy);
    locationStatus = kLocationServiceRunning;
}

void LocationService::DidUpdateHeading(const SimulatedHeadingSample& heading)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // The orientation is read when the sample arrives, so a stored heading keeps the offset of
    // that moment until the next sample. Without a screen manager, portrait applies and the offset
    // is zero.
    const float offset = HeadingOffsetForOrientation(screen ? screen->GetScreenOrientation() : kPortrait);
    lastHeading.magneticHeading = CorrectHeading(heading.magneticHeading, offset);
    lastHeading.trueHeading = CorrectHeading(heading.trueHeading, offset);
    lastHeading.rawVector =
        Vector3f(static_cast<float>(heading.x), static_cast<float>(heading.y), static_cast<float>(heading.z));
    lastHeading.timestamp = heading.timestamp;
    headingStatus = kLocationServiceRunning;
}

// The last fix and heading are left as they were. Failed is not running, so a later start or
// compass enable is let through and tries again.
void LocationService::DidFail()
{
    locationStatus = kLocationServiceFailed;
    headingStatus = kLocationServiceFailed;
}
} // namespace

void GetLocationManager()
{
    LocationService& service = Service();
    // The service passes itself as the delegate, so the manager's events land in the same static
    // object that owns the manager.
    if (!service.manager)
        service.manager = std::make_unique<SimulatedLocationManager>(service);
}

bool IsLocationServiceEnabledByUser()
{
    GetLocationManager();
    return SimulatedLocationManager::LocationServicesEnabled();
}

void SetDesiredLocationAccuracy(float metres)
{
    Service().desiredAccuracy = metres;
}

float GetDesiredLocationAccuracy()
{
    return Service().desiredAccuracy;
}

void SetLocationDistanceFilter(float metres)
{
    Service().distanceFilter = metres;
}

float GetLocationDistanceFilter()
{
    return Service().distanceFilter;
}

void StartLocationService()
{
    LocationService& service = Service();
    if (service.locationStatus == kLocationServiceRunning)
        return;
    SimulatedLocationManager& manager = Manager();
    manager.SetDesiredAccuracy(service.desiredAccuracy);
    manager.SetDistanceFilter(service.distanceFilter);
    manager.StartUpdatingLocation();
    // The service counts as running only once DidUpdateLocation has stored a fix, so a running
    // status means that lastLocation has been filled in.
    service.locationStatus = kLocationServiceInitializing;
}

void StopLocationService()
{
    LocationService& service = Service();
    if (service.locationStatus != kLocationServiceRunning)
        return;
    Manager().StopUpdatingLocation();
    service.locationStatus = kLocationServiceStopped;
}

int GetLocationServiceStatus()
{
    return Service().locationStatus;
}

const LocationInfo& GetLastLocation()
{
    return Service().lastLocation;
}

bool IsCompassEnabled()
{
    return Service().headingStatus == kLocationServiceRunning;
}

void SetCompassEnabled(bool enabled)
{
    LocationService& service = Service();
    if (enabled)
    {
        // On a device without a heading sensor the request is dropped and the status stays
        // unchanged.
        if (service.headingStatus == kLocationServiceRunning || !SimulatedLocationManager::HeadingAvailable())
            return;
        Manager().StartUpdatingHeading();
        service.headingStatus = kLocationServiceInitializing;
        return;
    }
    if (service.headingStatus != kLocationServiceRunning)
        return;
    Manager().StopUpdatingHeading();
    service.headingStatus = kLocationServiceStopped;
}

int GetCompassStatus()
{
    return Service().headingStatus;
}

const HeadingInfo& GetCompassHeading()
{
    return Service().lastHeading;
}

// Does not create a manager, so a program that never touches location pays only for the null test
// here.
void UpdateLocationService()
{
    LocationService& service = Service();
    if (service.manager)
        service.manager->DeliverQueuedEvents();
}

void ResetLocationServiceForNewRun()
{
    LocationService& service = Service();
    // Destroying the manager makes the next use build a new one, with the default accuracy and
    // filter restored below.
    service.manager.reset();
    service.locationStatus = kLocationServiceStopped;
    service.headingStatus = kLocationServiceStopped;
    service.desiredAccuracy = static_cast<float>(kLocationAccuracyKilometer);
    service.distanceFilter = 500.0f;
    service.lastLocation = LocationInfo();
    service.lastHeading = HeadingInfo();
}
