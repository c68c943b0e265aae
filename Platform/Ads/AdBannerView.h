#pragma once

#include "Platform/UIKit/SimulatedViews.h"

#include <string>

// The in-process ad-serving service: a banner view of the standard size that loads ad requests.
// Each load gets one answer after the configured number of pumps (the run loop pumps once a
// pass, tests directly): served, which is only recorded, or failed, which goes to the banner's
// delegate of that moment, if any. Nothing refreshes by itself. Main thread only.
namespace ads
{
constexpr float kBannerWidth = 320.0f;
constexpr float kBannerHeight = 50.0f;

struct Error
{
    std::string localizedDescription;
};

struct Request
{
};

class BannerView;

class BannerViewDelegate
{
public:
    virtual ~BannerViewDelegate() = default;
    virtual void adViewDidFailToReceiveAd(BannerView& view, const Error& error) = 0;
};

class BannerView : public SimulatedView
{
public:
    // At the origin, 320 x 50 points.
    BannerView();
    ~BannerView() override;

    // A destroyed banner's pending answers are dropped.
    void loadRequest(const Request& request);

    std::string adUnitID;
    SimulatedViewController* rootViewController = nullptr; // not owned
    BannerViewDelegate* delegate = nullptr;                  // not owned

    // For tests: loads asked and answers received.
    int loads = 0;
    int served = 0;
    int failed = 0;
};

struct AdsConfig
{
    static constexpr int kDefaultDelay = 3;
    static constexpr const char* kDefaultFailureText = "No ad is available.";

    bool serve = true;
    std::string failureText = kDefaultFailureText;
    int delay = kDefaultDelay;
};

// Also drops every pending answer.
void ConfigureAds(const AdsConfig& config);
const AdsConfig& GetAdsConfig();
// "served", "failed" or "failed:TEXT"; false for anything else.
bool ParseAdsOption(const std::string& value, AdsConfig& config);
// One pump: hands out the answers that are due.
void PumpAds();
} // namespace ads
