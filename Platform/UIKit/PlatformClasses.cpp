/*
 * Keeps one process-wide set of class names behind a mutex, so lookups and changes may come from
 * different threads.
 */
#include "Platform/UIKit/PlatformClasses.h"

#include <mutex>
#include <set>

namespace
{
struct ClassTable
{
    std::mutex mutex;
    std::set<std::string> available = {"ADBannerView", "ADInterstitialAd", "AVCaptureDevice", "CADisplayLink", "CMMotionManager", "GKLocalPlayer",
                                       "MPMoviePlayerViewController", "TovakVideoViewController",
                                       "TovakVideoViewController_IOS6", "TovakVideoViewController_preIOS6",
                                       "UILocalNotification"};
};

// The table is built and filled on the first call, so even a lookup made during static
// initialization finds it ready.
ClassTable& GetClassTable()
{
    static ClassTable table;
    return table;
}
} // namespace

bool IsPlatformClassAvailable(const std::string& name)
{
    ClassTable& table = GetClassTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.available.count(name) != 0;
}

// Adding a present name or removing an absent one changes nothing, and a name outside the initial
// list can be added.
void SetPlatformClassAvailable(const std::string& name, bool available)
{
    ClassTable& table = GetClassTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (available)
        table.available.insert(name);
    else
        table.available.erase(name);
}
