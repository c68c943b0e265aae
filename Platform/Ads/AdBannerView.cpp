/*
 * Queues one answer per banner load and hands it out once enough pumps have passed. loadRequest
 * stamps an entry with the pump count at which it falls due; PumpAds moves due entries to the
 * delivering list and then answers them one by one. Both lists hold plain banner pointers, so the
 * banner's destructor removes itself from each.
 */
#include "Platform/Ads/AdBannerView.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ads
{
namespace
{
struct PendingAnswer
{
    uint64_t due;
    BannerView* banner;
};

struct AdsService
{
    AdsConfig config;
    uint64_t pumps = 0;
    std::vector<PendingAnswer> pending;
    // The banners answered in the running pump; a destroyed one becomes null.
    std::vector<BannerView*> delivering;
};

// Never destroyed: banners held by objects that live to the end of the run reach it on exit.
AdsService& Service()
{
    static AdsService* service = new AdsService();
    return *service;
}
} // namespace

BannerView::BannerView() : SimulatedView(SimulatedRect{0.0f, 0.0f, kBannerWidth, kBannerHeight})
{
}

BannerView::~BannerView()
{
    std::vector<PendingAnswer>& pending = Service().pending;
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [this](const PendingAnswer& answer) { return answer.banner == this; }),
                  pending.end());
    // Overwritten with null rather than erased, so the indices of a running PumpAds loop stay
    // valid.
    std::replace(Service().delivering.begin(), Service().delivering.end(), this, static_cast<BannerView*>(nullptr));
}

void BannerView::loadRequest(const Request&)
{
    ++loads;
    AdsService& service = Service();
    // With the default delay of 3, a load made before any pump is due at 3 and answered by the
    // third PumpAds.
    service.pending.push_back({service.pumps + static_cast<uint64_t>(service.config.delay), this});
}

void ConfigureAds(const AdsConfig& config)
{
    Service().config = config;
    Service().pending.clear();
}

const AdsConfig& GetAdsConfig()
{
    return Service().config;
}

bool ParseAdsOption(const std::string& value, AdsConfig& config)
{
    static const std::string kFailedPrefix = "failed:";
    // Parsing works on a copy, so a refused value leaves the caller's config untouched; "failed:"
    // without text is refused.
    AdsConfig parsed = config;
    if (value == "served")
        parsed.serve = true;
    else if (value == "failed")
    {
        parsed.serve = false;
        parsed.failureText = AdsConfig::kDefaultFailureText;
    }
    else if (value.rfind(kFailedPrefix, 0) == 0 && value.size() > kFailedPrefix.size())
    {
        parsed.serve = false;
        parsed.failureText = value.substr(kFailedPrefix.size());
    }
    else
        return false;
    config = parsed;
    return true;
}

void PumpAds()
{
    AdsService& service = Service();
    ++service.pumps;
    std::vector<BannerView*>& due = service.delivering;
    due.clear();
    // Due entries leave the queue before any handler runs, so a handler may call loadRequest; its
    // answer waits for a later pump even with a delay of 0.
    for (auto it = service.pending.begin(); it != service.pending.end();)
    {
        if (it->due <= service.pumps)
        {
            due.push_back(it->banner);
            it = service.pending.erase(it);
        }
        else
            ++it;
    }
    // A delegate's handler may destroy a banner whose answer is also due in this pump.
    for (size_t i = 0; i < due.size(); ++i)
    {
        BannerView* banner = due[i];
        if (banner == nullptr)
            continue;
        if (service.config.serve)
        {
            ++banner->served;
            continue;
        }
        // Counted before the delegate runs, because the handler may destroy this banner.
        ++banner->failed;
        if (banner->delegate != nullptr)
            banner->delegate->adViewDidFailToReceiveAd(*banner, Error{service.config.failureText});
    }
    due.clear();
}
} // namespace ads
