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
    LocationInfo lastLocation;
    HeadingInfo lastHeading;

    void DidUpdateLocation(const SimulatedLocationFix& fix) override;
    void DidUpdateHeading(const SimulatedHeadingSample& heading) override;
    void DidFail() override;
};

LocationService& Service()
{
    static LocationService service;
    return service;
}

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

float CorrectHeading(double heading, float offset)
{
    double corrected = std::fmod(heading + 360.0 + offset, 360.0);
    // A heading below -360 + 270 (the platform's -1 marks an invalid one) would stay negative,
    // and a value just below 360 can round up to it as a float.
    if (corrected < 0.0)
        corrected += 360.0;
    float narrowed = static_cast<float>(corrected);
    return narrowed >= 360.0f || !(narrowed >= 0.0f) ? 0.0f : narrowed;
}

void LocationService::DidUpdateLocation(const SimulatedLocationFix& fix)
{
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
    const float offset = HeadingOffsetForOrientation(screen ? screen->GetScreenOrientation() : kPortrait);
    lastHeading.magneticHeading = CorrectHeading(heading.magneticHeading, offset);
    lastHeading.trueHeading = CorrectHeading(heading.trueHeading, offset);
    lastHeading.rawVector =
        Vector3f(static_cast<float>(heading.x), static_cast<float>(heading.y), static_cast<float>(heading.z));
    lastHeading.timestamp = heading.timestamp;
    headingStatus = kLocationServiceRunning;
}

void LocationService::DidFail()
{
    locationStatus = kLocationServiceFailed;
    headingStatus = kLocationServiceFailed;
}
} // namespace

void GetLocationManager()
{
    LocationService& service = Service();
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
    Manager().SetDesiredAccuracy(metres);
}

float GetDesiredLocationAccuracy()
{
    return static_cast<float>(Manager().GetDesiredAccuracy());
}

void SetLocationDistanceFilter(float metres)
{
    Manager().SetDistanceFilter(metres);
}

float GetLocationDistanceFilter()
{
    return static_cast<float>(Manager().GetDistanceFilter());
}

void StartLocationService()
{
    LocationService& service = Service();
    if (service.locationStatus == kLocationServiceInitializing || service.locationStatus == kLocationServiceRunning)
        return;
    service.locationStatus = kLocationServiceInitializing;
    Manager().StartUpdatingLocation();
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

void UpdateLocationService()
{
    LocationService& service = Service();
    if (service.manager)
        service.manager->DeliverQueuedEvents();
}

void ResetLocationServiceForNewRun()
{
    LocationService& service = Service();
    service.manager.reset();
    service.locationStatus = kLocationServiceStopped;
    service.headingStatus = kLocationServiceStopped;
    service.lastLocation = LocationInfo();
    service.lastHeading = HeadingInfo();
}
