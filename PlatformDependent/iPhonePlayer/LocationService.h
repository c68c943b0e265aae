#pragma once

#include "Runtime/Math/Vector3f.h"

// The device's location service and compass: one platform location manager, created on first
// use and kept for the run. Main thread only.

enum LocationServiceStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceInitializing = 1,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};

// The last fix, narrowed to floats after the timestamp (seconds since 1970-01-01).
struct LocationInfo
{
    double timestamp = 0.0;
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
};

// The last compass sample; both headings in degrees in [0, 360), measured against the top edge
// of the screen as the screen manager's orientation puts it.
struct HeadingInfo
{
    float magneticHeading = 0.0f;
    float trueHeading = 0.0f;
    Vector3f rawVector = Vector3f(0.0f, 0.0f, 0.0f);
    double timestamp = 0.0;
};

// Creates the location manager when there is none yet.
void GetLocationManager();
bool IsLocationServiceEnabledByUser();
// Kept for the next start: one kilometre and 500 m until set.
void SetDesiredLocationAccuracy(float metres);
void SetLocationDistanceFilter(float metres);
float GetDesiredLocationAccuracy();
float GetLocationDistanceFilter();
// Hands the kept accuracy and filter to the manager and starts it (initializing until the first
// fix); a starting service is started again, a running one carries on untouched.
void StartLocationService();
// Stops only a running service.
void StopLocationService();
int GetLocationServiceStatus();
const LocationInfo& GetLastLocation();

// True only while heading updates run and have delivered a sample.
bool IsCompassEnabled();
void SetCompassEnabled(bool enabled);
int GetCompassStatus();
const HeadingInfo& GetCompassHeading();

// Once per frame: takes the platform's queued fixes, samples and failures.
void UpdateLocationService();

// Drops the manager and every status and record, as a new run of the process would.
void ResetLocationServiceForNewRun();
