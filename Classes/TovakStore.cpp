/*
 * Keeps the state of the game's store and banner plug-in in two objects that reach no service.
 * InitStore and InitAdMob create them, later calls update them only if they exist, and
 * GetTovakStoreState copies their state out. CloseStore destroys the store object; the banner has
 * no such call.
 */
#include "Classes/TovakStore.h"

#include <memory>
#include <string>

namespace
{
struct StorePlugin
{
    bool observing = false;
    std::string lastProduct;
};

struct BannerPlugin
{
    std::string unitIdentifier;
    bool shown = false;
    int x = 0;
    int y = 0;
};

std::unique_ptr<StorePlugin> s_Store;
std::unique_ptr<BannerPlugin> s_Banner;
} // namespace

extern "C" {
void InitStore()
{
    if (!s_Store)
        s_Store = std::make_unique<StorePlugin>();
    s_Store->observing = true;
}

void CloseStore()
{
    s_Store.reset();
}

bool BuyItem(const char* productIdentifier)
{
    if (!s_Store || !productIdentifier)
        return false;
    // No product service answers on this host, so no purchase ever starts.
    s_Store->lastProduct = productIdentifier;
    return false;
}

bool CheckTransaction()
{
    return false;
}

int ResultTranscation()
{
    return 0;
}

void InitAdMob(const char* unitIdentifier)
{
    if (!s_Banner)
        s_Banner = std::make_unique<BannerPlugin>();
    // Null becomes an empty string, because building a std::string from null is undefined. A
    // second call changes the identifier but keeps visibility and position.
    s_Banner->unitIdentifier = unitIdentifier ? unitIdentifier : "";
}

void ShowAdMob()
{
    if (s_Banner)
        s_Banner->shown = true;
}

void HideAdMob()
{
    if (s_Banner)
        s_Banner->shown = false;
}

void ResizeAdMob(int /*portrait*/, int x, int y)
{
    // Before InitAdMob the position is dropped, not kept for later.
    if (!s_Banner)
        return;
    s_Banner->x = x;
    s_Banner->y = y;
}
}

TovakStoreState GetTovakStoreState()
{
    TovakStoreState state;
    state.storeExists = s_Store != nullptr;
    state.observingTransactions = s_Store && s_Store->observing;
    state.bannerExists = s_Banner != nullptr;
    state.bannerShown = s_Banner && s_Banner->shown;
    state.bannerX = s_Banner ? s_Banner->x : 0;
    state.bannerY = s_Banner ? s_Banner->y : 0;
    return state;
}
