#pragma once

#include <string>
#include <vector>

// UIKit interface orientations: 1 portrait, 2 portrait upside down, 3 and 4 the landscapes.

// Keeps 2, 3 and 4; anything else is portrait.
int InterfaceOrientationToScreenOrientation(int interfaceOrientation);
// The orientation's bit in the engine's allowed-orientation mask (1, 2, 4, 8), 0 outside 1-4.
int InterfaceOrientationMaskBit(int interfaceOrientation);
bool IsLandscapeInterfaceOrientation(int interfaceOrientation);
// A rotation rebuilds the surface only when it crosses between portrait and landscape.
bool RotationRebuildsSurface(int fromOrientation, int toOrientation);
// An Info.plist orientation string, 0 when it names none.
int InterfaceOrientationFromPlistString(const std::string& value);
// The GL view's rotation for orientations 1-4 (0, pi, pi/2, -pi/2; 0 otherwise), radians.
float GetOrientationTransform(int interfaceOrientation);
// The GL view's bounds size for an orientation on a screen of the given size in points: the
// portrait orientations take the screen's narrow side as width, the landscape ones its long side.
// On a screen given in portrait this is the screen's bounds, swapped for 3 and 4.
void GetBoundsForOrientation(int interfaceOrientation, float screenWidth, float screenHeight, float& width,
                             float& height);
// The platform mask (2, 4, 8, 16 per orientation) of the engine's allowed bits.
int SupportedInterfaceOrientationsMask(int allowedOrientationBits);
// Every orientation, the answer to the window's supported-orientations query.
constexpr int kAllInterfaceOrientationsMask = 30;

// What the launch-image name depends on.
struct SplashImageQuery
{
    bool isPad = false;
    // 0 when the screen does not answer scale.
    float screenScale = 1.0f;
    float screenHeightPoints = 480.0f;
    std::vector<std::string> supportedOrientations; // "UISupportedInterfaceOrientations"
};
// "Default%s%s": the middle part by device and orientation, then "@2x" above scale 1.
std::string GetSplashImageName(int interfaceOrientation, const SplashImageQuery& query);

// The system-version flags: the version is at least 3.0, 3.1, 5.0, 6.0 (numeric comparison).
struct SystemVersionFlags
{
    bool atLeast30 = false;
    bool atLeast31 = false;
    bool atLeast50 = false;
    bool atLeast60 = false;
};
// -1, 0, 1 comparing dotted versions number by number; missing parts count as 0.
int CompareVersionsNumerically(const std::string& a, const std::string& b);
SystemVersionFlags GetSystemVersionFlags(const std::string& systemVersion);
