#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
DeviceQueryStandIn s_StandIn;
std::string s_StandInVersion;
bool s_HasStandIn = false;
int s_MeasuredMemoryMB = 0;

// Until the simulated device's settings exist the shell answers for the default device.
constexpr const char* kDefaultSystemVersion = "6.0";

int MeasureSystemMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>((static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)) >> 20);
}

// Reads one dotted part; advances past it and its dot.
long NextVersionPart(const char*& text)
{
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    text = end;
    while (*text && *text != '.')
        ++text;
    if (*text == '.')
        ++text;
    return value;
}
} // namespace

int CompareSystemVersions(const char* a, const char* b)
{
    while ((a && *a) || (b && *b))
    {
        const long partA = NextVersionPart(a);
        const long partB = NextVersionPart(b);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

int GetSystemMemorySizeMB()
{
    if (s_HasStandIn && s_StandIn.systemMemoryMB >= 0)
        return s_StandIn.systemMemoryMB;
    if (s_MeasuredMemoryMB == 0)
        s_MeasuredMemoryMB = MeasureSystemMemoryMB();
    return s_MeasuredMemoryMB;
}

int GetDeviceGeneration()
{
    if (s_HasStandIn && s_StandIn.deviceGeneration >= 0)
        return s_StandIn.deviceGeneration;
    return 0;
}

bool IsSystemVersionInRange(const char* minVersion, const char* maxVersion)
{
    const char* version = s_HasStandIn && s_StandIn.systemVersion ? s_StandIn.systemVersion : kDefaultSystemVersion;
    return CompareSystemVersions(version, minVersion) >= 0 && CompareSystemVersions(version, maxVersion) < 0;
}

void SetDeviceQueryStandIn(const DeviceQueryStandIn* standIn)
{
    s_HasStandIn = standIn != nullptr;
    s_StandIn = standIn ? *standIn : DeviceQueryStandIn();
    s_StandInVersion = s_StandIn.systemVersion ? s_StandIn.systemVersion : "";
    s_StandIn.systemVersion = s_StandIn.systemVersion ? s_StandInVersion.c_str() : nullptr;
}
