/*
 * Creates, shows, hides and places a single ad banner in the key window's root view. The banner is
 * owned by its superview or, without one, by m_HeldBanner, while m_BannerView only points at it.
 * The methods that act on the banner return early until initBanner has run, and a new initBanner
 * or the destructor retires the old one through ReleaseBanner.
 */
#include "game/plugins/TovakAdMob.h"

#include "Runtime/Utilities/LogAssert.h"

#include <utility>

namespace
{
SimulatedView* RootView()
{
    SimulatedViewController* root = GetKeyWindowRootViewController();
    return root != nullptr ? root->view : nullptr;
}

int32_t RootViewWidth()
{
    SimulatedView* view = RootView();
    return view != nullptr ? static_cast<int32_t>(view->GetFrame().width) : 0;
}

int32_t RootViewHeight()
{
    SimulatedView* view = RootView();
    return view != nullptr ? static_cast<int32_t>(view->GetFrame().height) : 0;
}
} // namespace

TovakAdMob::~TovakAdMob()
{
    ReleaseBanner();
}

void TovakAdMob::ReleaseBanner()
{
    if (m_BannerView == nullptr)
        return;
    // Cleared first so that the retiring banner cannot call back into this object, which may be in
    // its destructor.
    m_BannerView->delegate = nullptr;
    // Takes ownership from whichever side has it, so the banner lives until the end of this
    // function and the calls below still have a valid view.
    std::unique_ptr<SimulatedView> released =
        m_BannerView->GetSuperview() != nullptr ? m_BannerView->RemoveFromSuperview() : std::move(m_HeldBanner);
    released->SetRetainSlot(nullptr);
    m_HeldBanner.reset();
    m_BannerView = nullptr;
}

void TovakAdMob::initBanner(const std::string& adUnitIdentifier)
{
    ReleaseBanner();
    auto banner = std::make_unique<ads::BannerView>();
    // The raw pointer is taken before the unique_ptr is moved into the view tree or the held slot,
    // after which banner is empty.
    m_BannerView = banner.get();
    m_BannerView->adUnitID = adUnitIdentifier;
    m_BannerView->rootViewController = GetKeyWindowRootViewController();
    m_BannerView->delegate = this;
    m_BannerView->SetRetainSlot(&m_HeldBanner);
    if (SimulatedView* root = RootView())
        root->AddSubview(std::move(banner));
    else
        m_HeldBanner = std::move(banner);
    // Requested last, when the delegate, the unit and the owner are in place, so a failure already
    // has somewhere to be reported.
    m_BannerView->loadRequest(ads::Request{});
    ConsolePrintf("adView:initBanner:%s\n", adUnitIdentifier.c_str());
}

void TovakAdMob::showBanner()
{
    if (m_BannerView == nullptr)
        return;
    m_BannerView->hidden = false;
    ConsolePrintf("adView:showBanner\n");
}

void TovakAdMob::hideBanner()
{
    if (m_BannerView == nullptr)
        return;
    m_BannerView->hidden = true;
    ConsolePrintf("adView:hideBanner\n");
}

void TovakAdMob::changePosition(bool portrait, int32_t horizontal, int32_t vertical)
{
    if (m_BannerView == nullptr)
        return;
    int32_t width = RootViewWidth();
    int32_t height = RootViewHeight();
    // After this the width is the shorter side in portrait and the longer one in landscape.
    if ((width > height && portrait) || (width < height && !portrait))
    {
        // Both sizes are read afresh because width is overwritten first. A 320 by 480 view with
        // portrait false becomes width 480 and height 320.
        width = RootViewHeight();
        height = RootViewWidth();
    }
    const int32_t bannerWidth = static_cast<int32_t>(ads::kBannerWidth);
    const int32_t bannerHeight = static_cast<int32_t>(ads::kBannerHeight);
    // Were the view 480 wide and the banner 320, a positive code would give 160, zero would give
    // 80 and a negative one 0.
    const int32_t x = horizontal > 0 ? width - bannerWidth : horizontal == 0 ? (width - bannerWidth) / 2 : 0;
    const int32_t y = vertical > 0 ? height - bannerHeight : vertical == 0 ? (height - bannerHeight) / 2 : 0;
    m_BannerView->SetFrame(
        SimulatedRect{static_cast<float>(x), static_cast<float>(y), ads::kBannerWidth, ads::kBannerHeight});
    ConsolePrintf("adView:changePosition:%d,%d\n", x, y);
}

void TovakAdMob::adViewDidFailToReceiveAd(ads::BannerView&, const ads::Error& error)
{
    ConsolePrintf("adView:didFailToReceiveAdWithError:%s\n", error.localizedDescription.c_str());
}
