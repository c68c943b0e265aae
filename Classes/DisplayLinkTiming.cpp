/*
 * Turns frame rates into display-link intervals and frame-thread sleep times; the functions share
 * no state.
 */
#include "Classes/DisplayLinkTiming.h"

int DisplayLinkIntervalAtStartup(int shellTargetFrameRate)
{
    if (shellTargetFrameRate < 1)
        shellTargetFrameRate = 1;
    return static_cast<int>(60.0 / shellTargetFrameRate);
}

int DisplayLinkIntervalForRate(int targetFrameRate)
{
    const int rate = targetFrameRate < 1 ? 60 : targetFrameRate;
    // The cast drops the fraction: rate 40 gives 1.5 and so interval 1, rate 25 gives 2.4 and so
    // 2.
    const int interval = static_cast<int>(60.0 / rate);
    return interval < 1 ? 1 : interval;
}

double FrameThreadSleepSeconds(int shellTargetFrameRate, double elapsedSeconds)
{
    const int rate = shellTargetFrameRate < 1 ? 1 : shellTargetFrameRate;
    double remaining = 1.0 / static_cast<float>(rate) - elapsedSeconds;
    if (remaining < -0.001)
        remaining = 0.001;
    return remaining > 0.0 ? remaining : 0.0;
}
