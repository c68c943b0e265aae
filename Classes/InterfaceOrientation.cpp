/*
 * Converts interface orientation numbers into screen orientations, mask bits, bounds and splash
 * image names, and reads them from plist strings. Numbers 1 and 2 are the portrait pair, 3 and 4
 * the landscape pair, a split that IsLandscapeInterfaceOrientation decides for the other
 * functions. The rest compares version strings and derives flags from them. Nothing here keeps
 * state between calls.
 */
#include "Classes/InterfaceOrientation.h"

#include "Platform/UIKit/SimulatedViews.h"

#include <algorithm>
#include <cctype>

int InterfaceOrientationToScreenOrientation(int interfaceOrientation)
{
    switch (interfaceOrientation)
    {
    case 2:
    case 3:
    case 4:
        return interfaceOrientation;
    default:
        return 1;
    }
}

int InterfaceOrientationMaskBit(int interfaceOrientation)
{
    // Outside 1 to 4 there is no bit to set; inside, orientation 3 gives 1 << 2, which is 4.
    if (interfaceOrientation < 1 || interfaceOrientation > 4)
        return 0;
    return 1 << (interfaceOrientation - 1);
}

bool IsLandscapeInterfaceOrientation(int interfaceOrientation)
{
    return interfaceOrientation == 3 || interfaceOrientation == 4;
}

bool RotationRebuildsSurface(int fromOrientation, int toOrientation)
{
    // Turning within a pair keeps the bounds, so 1 to 2 needs no rebuild while 1 to 3 does.
    return IsLandscapeInterfaceOrientation(fromOrientation) != IsLandscapeInterfaceOrientation(toOrientation);
}

float GetOrientationTransform(int interfaceOrientation)
{
    return GetInterfaceOrientationAngle(interfaceOrientation);
}

void GetBoundsForOrientation(int interfaceOrientation, float screenWidth, float screenHeight, float& width,
                             float& height)
{
    // Sorting the sides first lets the caller pass the screen size either way round: 480 by 320 in
    // portrait still gives 320 by 480.
    const float narrow = std::min(screenWidth, screenHeight);
    const float wide = std::max(screenWidth, screenHeight);
    const bool landscape = IsLandscapeInterfaceOrientation(interfaceOrientation);
    width = landscape ? wide : narrow;
    height = landscape ? narrow : wide;
}

int InterfaceOrientationFromPlistString(const std::string& value)
{
    if (value == "UIInterfaceOrientationPortrait")
        return 1;
    if (value == "UIInterfaceOrientationPortraitUpsideDown")
        return 2;
    if (value == "UIInterfaceOrientationLandscapeRight")
        return 3;
    if (value == "UIInterfaceOrientationLandscapeLeft")
        return 4;
    return 0;
}

int SupportedInterfaceOrientationsMask(int allowedOrientationBits)
{
    // Moves each of the low four bits up one place, so 5 becomes 10; higher bits are dropped.
    int mask = 0;
    if (allowedOrientationBits & 1)
        mask |= 2;
    if (allowedOrientationBits & 2)
        mask |= 4;
    if (allowedOrientationBits & 4)
        mask |= 8;
    if (allowedOrientationBits & 8)
        mask |= 16;
    return mask;
}

std::string GetSplashImageName(int interfaceOrientation, const SplashImageQuery& query)
{
    const char* scaleSuffix = query.screenScale > 1.0f ? "@2x" : "";
    const char* middle = "";
    if (query.isPad)
    {
        const auto& list = query.supportedOrientations;
        auto has = [&](const char* name) { return std::find(list.begin(), list.end(), name) != list.end(); };
        const bool portraitSupported =
            has("UIInterfaceOrientationPortrait") || has("UIInterfaceOrientationPortraitUpsideDown");
        const bool landscapeUnsupported =
            !has("UIInterfaceOrientationLandscapeLeft") && !has("UIInterfaceOrientationLandscapeRight");
        // A landscape orientation still gets the portrait image if only portrait is listed. An
        // empty list gives landscape.
        const bool usePortrait =
            portraitSupported && (!IsLandscapeInterfaceOrientation(interfaceOrientation) || landscapeUnsupported);
        middle = usePortrait ? "-Portrait" : "-Landscape";
    }
    else if (query.screenHeightPoints == 568.0f)
    {
        middle = "-568h";
    }
    return std::string("Default") + middle + scaleSuffix;
}

namespace
{
// Reads the next run of digits from at (skipping one separator); 0 when there is none.
long NextVersionPart(const std::string& text, size_t& at)
{
    // Skips any run of non-digits, so "5..1" reads like "5.1".
    while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    long value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
    {
        // Further digits are consumed but ignored once the value reaches 100000000, which keeps it
        // below 1000000000 and within a 32-bit long.
        if (value < 100000000)
            value = value * 10 + (text[at] - '0');
        ++at;
    }
    return value;
}
} // namespace

int CompareVersionsNumerically(const std::string& a, const std::string& b)
{
    size_t atA = 0;
    size_t atB = 0;
    // Runs until both strings are used up. The shorter one supplies zeros, so "5" equals "5.0" and
    // is less than "5.0.1".
    while (atA < a.size() || atB < b.size())
    {
        const long partA = NextVersionPart(a, atA);
        const long partB = NextVersionPart(b, atB);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

SystemVersionFlags GetSystemVersionFlags(const std::string& systemVersion)
{
    // Version "4.3" sets only atLeast30 and atLeast31; an empty string compares as 0 and sets
    // none.
    SystemVersionFlags flags;
    flags.atLeast30 = CompareVersionsNumerically(systemVersion, "3.0") >= 0;
    flags.atLeast31 = CompareVersionsNumerically(systemVersion, "3.1") >= 0;
    flags.atLeast50 = CompareVersionsNumerically(systemVersion, "5.0") >= 0;
    flags.atLeast60 = CompareVersionsNumerically(systemVersion, "6.0") >= 0;
    return flags;
}
