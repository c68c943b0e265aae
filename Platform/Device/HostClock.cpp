/*
 * Reads the monotonic clock as a single nanosecond count, for example 2000000005 for 2 s and 5 ns.
 */
#include "Platform/Device/HostClock.h"

#include <ctime>

uint64_t PlatformAbsoluteTime()
{
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

bool PlatformTimebaseInfo(uint32_t& numerator, uint32_t& denominator)
{
    timespec resolution;
    // Only probes that the clock exists; the resolution is not used.
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0)
        return false;
    numerator = 1;
    denominator = 1;
    return true;
}
