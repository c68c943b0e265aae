/*
 * Turns player and quality settings into the values the shell works with, using pure functions
 * that keep no state and accept any input.
 */
#include "PlatformDependent/iPhonePlayer/PlayerEntryRules.h"

#include <algorithm>

int ShellTargetFrameRateFor(int targetFrameRate)
{
    if (targetFrameRate <= 0)
        return 30;
    return std::min(targetFrameRate, 60);
}

int RequestedOrientationFromDefault(int defaultScreenOrientation)
{
    switch (defaultScreenOrientation)
    {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 3;
    case 4:
        return 5;
    default:
        return 0;
    }
}

int AllowedOrientationsFromSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft)
{
    // One bit per orientation: portrait with landscapeRight gives 1 | 8 = 9, and no permission at
    // all gives 0.
    return (portrait ? 1 : 0) | (portraitUpsideDown ? 2 : 0) | (landscapeRight ? 8 : 0) | (landscapeLeft ? 4 : 0);
}

int MSAASampleCountFor(int defaultCount, bool engineStarted, int qualityAntiAliasing)
{
    if (!engineStarted)
        return defaultCount;
    // Limits without rounding: 8 becomes 4, -1 becomes 0 and 3 stays 3.
    return std::clamp(qualityAntiAliasing, 0, 4);
}
