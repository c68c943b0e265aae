#pragma once

#include "Platform/Ads/AdBannerView.h"

#include <cstdint>
#include <memory>
#include <string>

// The native half of the game's banner: one banner view of the ad service, a subview of the
// root view controller's view, placed at one of the corners, edges or the centre.
class TovakAdMob : public ads::BannerViewDelegate
{
public:
    TovakAdMob() = default;
    // Clears the banner's delegate and releases it.
    ~TovakAdMob() override;
    TovakAdMob(const TovakAdMob&) = delete;
    TovakAdMob& operator=(const TovakAdMob&) = delete;

    // A banner made before is retired first, so that one banner reports each load once.
    void initBanner(const std::string& adUnitIdentifier);
    void showBanner();
    void hideBanner();
    // Codes below 0, 0 and above 0: the left (top) edge, centred, the right (bottom) edge.
    void changePosition(bool portrait, int32_t horizontal, int32_t vertical);

    void adViewDidFailToReceiveAd(ads::BannerView& view, const ads::Error& error) override;

    ads::BannerView* banner() const { return m_BannerView; }

private:
    void ReleaseBanner();

    ads::BannerView* m_BannerView = nullptr;
    // Holds the banner while no view holds it.
    std::unique_ptr<SimulatedView> m_HeldBanner;
};
