#pragma once

// Device queries of the player shell that the graphics probes use.

// Physical memory in MB, measured once; 0 (not kept, asked again next time) when the query fails.
int GetSystemMemorySizeMB();
// Generation number of the device model (10 = the iPad 2 models); 0 when unknown.
int GetDeviceGeneration();
// The system version is at least minVersion and below maxVersion, comparing dotted numbers.
bool IsSystemVersionInRange(const char* minVersion, const char* maxVersion);

// Answers tests set in place of the device's. A negative number or a null text leaves that
// query to the device.
struct DeviceQueryStandIn
{
    int systemMemoryMB = -1;
    int deviceGeneration = -1;
    const char* systemVersion = nullptr;
};

// Null restores the device's answers. The stand-in and its text are copied.
void SetDeviceQueryStandIn(const DeviceQueryStandIn* standIn);

// Dotted numeric comparison: "4.3" < "4.10" < "5"; missing parts count as 0. Negative, 0 or
// positive like strcmp.
int CompareSystemVersions(const char* a, const char* b);
