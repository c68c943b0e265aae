/*
 * Drives the ad entry points against simulated views, with an ad service that the tests advance by
 * pumping. A typical test installs a key window, calls InitAdMob, then reads the banner through
 * GetTovakAdMob and compares the console lines the calls produced. The banner's owner, the key
 * window and the ads configuration outlive a single test, so the fixture clears them afterwards. A
 * final plain test covers the option text that fills an AdsConfig.
 */
#include "game/plugins/PluginEntryPoints.h"
#include "game/plugins/TovakAdMob.h"
#include "Platform/Ads/AdBannerView.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class AdBannerPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DestroyTovakAdMobForTests();
        ads::ConfigureAds(ads::AdsConfig());
    }
    void TearDown() override
    {
        // The banner goes first, while the window it sits in still exists. The key window is
        // cleared next, before the fixture's members, m_Window among them, are destroyed.
        DestroyTovakAdMobForTests();
        SetKeyWindow(nullptr);
        ads::ConfigureAds(ads::AdsConfig());
    }

    // A key window whose root view controller's view has the frame; no frame: no view.
    void MakeRootView(float width, float height, bool withView = true)
    {
        // The old window must stop being the key window before the assignment to m_Window destroys
        // it.
        SetKeyWindow(nullptr);
        m_Window = std::make_unique<SimulatedWindow>(SimulatedRect{0.0f, 0.0f, width, height});
        auto controller = std::make_unique<SimulatedViewController>();
        if (withView)
        {
            auto view = std::make_unique<SimulatedView>(SimulatedRect{0.0f, 0.0f, width, height});
            controller->view = view.get();
            // Taken before the move below: m_Window then owns the view and m_RootView merely
            // points at it.
            m_RootView = view.get();
            m_Window->AddSubview(std::move(view));
        }
        m_Window->SetRootViewController(std::move(controller));
        SetKeyWindow(m_Window.get());
    }
    static void Pump(int pumps)
    {
        for (int i = 0; i < pumps; ++i)
            ads::PumpAds();
    }

    std::unique_ptr<SimulatedWindow> m_Window;
    SimulatedView* m_RootView = nullptr;
};

TEST_F(AdBannerPlugin, CallsBeforeInitDoNothing)
{
    LogCapture log;
    ShowAdMob();
    HideAdMob();
    ResizeAdMob(1, 1, 1);
    EXPECT_EQ(GetTovakAdMob(), nullptr);
    EXPECT_EQ(log.Console(), "");
}

TEST_F(AdBannerPlugin, InitMakesOneVisibleBannerInTheRootViewAndLoadsIt)
{
    MakeRootView(480.0f, 320.0f);
    LogCapture log;
    InitAdMob("tovak-banner");
    ASSERT_NE(GetTovakAdMob(), nullptr);
    ads::BannerView* banner = GetTovakAdMob()->banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetSuperview(), m_RootView);
    EXPECT_EQ(banner->adUnitID, "tovak-banner");
    EXPECT_EQ(banner->rootViewController, m_Window->GetRootViewController());
    EXPECT_EQ(banner->delegate, GetTovakAdMob());
    EXPECT_FALSE(banner->hidden);
    EXPECT_EQ(banner->GetFrame().x, 0.0f);
    EXPECT_EQ(banner->GetFrame().width, 320.0f);
    EXPECT_EQ(banner->GetFrame().height, 50.0f);
    // The load is requested during InitAdMob itself, before any pump; the answer is counted
    // separately in served.
    EXPECT_EQ(banner->loads, 1);
    HideAdMob();
    EXPECT_TRUE(banner->hidden);
    ShowAdMob();
    EXPECT_FALSE(banner->hidden);
    EXPECT_EQ(log.Console(), "adView:initBanner:tovak-banner\nadView:hideBanner\nadView:showBanner\n");
    // Three pumps still give one answer, because a load is answered once and not once per pump.
    Pump(3);
    EXPECT_EQ(banner->served, 1);

    // A second init retires the first banner: one subview, one answer per load.
    InitAdMob("tovak-banner");
    EXPECT_EQ(m_RootView->GetSubviews().size(), 1u);
}

TEST_F(AdBannerPlugin, PlacementFollowsTheRootViewAndTheCodes)
{
    struct Case
    {
        float width, height; // 0 x 0: no view
        int portrait, horizontal, vertical;
        float x, y;
    };
    // The portrait code, not the view's shape, picks the axes: 1 takes the shorter side as width,
    // 0 the longer. The banner then goes to the far edge for 1 and the middle for 0, while
    // vertical -1 is the top. So 480 x 320 with portrait 1 counts as 320 x 480, and 1,1 gives x =
    // 320 - 320 = 0, y = 480 - 50 = 430. Halves round toward zero: 317 wide gives (317 - 320) / 2
    // = -1.5, stored as -1. Nothing is clamped, so a small or absent view yields negative
    // positions.
    const Case cases[] = {
        {480, 320, 1, 1, 1, 0, 430},   {480, 320, 1, 0, -1, 0, 0},    {320, 480, 0, 1, 1, 160, 270},
        {320, 480, 0, 0, 1, 80, 270},  {1024, 768, 0, 0, 0, 352, 359}, {480, 320, 0, 0, 1, 80, 270},
        {321, 480, 1, 0, -1, 0, 0},    {319, 480, 1, 0, -1, 0, 0},    {317, 480, 1, 0, -1, -1, 0},
        {300, 40, 0, 1, 1, -20, -10},  {0, 0, 0, 1, 1, -320, -50},     {0, 0, 1, 0, 0, -160, -25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " P" + std::to_string(c.portrait) +
                     " " + std::to_string(c.horizontal) + "," + std::to_string(c.vertical));
        MakeRootView(c.width, c.height, c.width > 0.0f);
        InitAdMob("tovak-banner");
        ResizeAdMob(c.portrait, c.horizontal, c.vertical);
        const SimulatedRect frame = GetTovakAdMob()->banner()->GetFrame();
        EXPECT_EQ(frame.x, c.x);
        EXPECT_EQ(frame.y, c.y);
        EXPECT_EQ(frame.width, 320.0f);
        EXPECT_EQ(frame.height, 50.0f);
        DestroyTovakAdMobForTests();
    }
    MakeRootView(320.0f, 480.0f);
    InitAdMob("tovak-banner");
    // Captured after InitAdMob so that the console holds the position line alone.
    LogCapture log;
    ResizeAdMob(0, 1, 1);
    EXPECT_EQ(log.Console(), "adView:changePosition:160,270\n");
}

TEST_F(AdBannerPlugin, AFailedLoadIsOnlyLoggedOnceAndNotAfterRelease)
{
    ads::AdsConfig failing;
    ASSERT_TRUE(ads::ParseAdsOption("failed:No fill today", failing));
    ads::ConfigureAds(failing);
    MakeRootView(480.0f, 320.0f);
    InitAdMob("tovak-banner");
    ResizeAdMob(0, 0, 1);
    // This retires the first banner while its load is still unanswered, so the three pumps below
    // must log one failure and not two.
    InitAdMob("tovak-banner");
    LogCapture log;
    Pump(3);
    EXPECT_EQ(log.Console(), "adView:didFailToReceiveAdWithError:No fill today\n");
    EXPECT_FALSE(GetTovakAdMob()->banner()->hidden);

    // Starts another load and releases its banner before a pump can answer it; the pumps that
    // follow must not reach the released object.
    InitAdMob("tovak-banner");
    DestroyTovakAdMobForTests();
    EXPECT_TRUE(m_RootView->GetSubviews().empty());
    LogCapture after;
    Pump(3);
    EXPECT_EQ(after.Console(), "");
}

TEST_F(AdBannerPlugin, BadUnitIdentifiersMakeNoBanner)
{
    MakeRootView(480.0f, 320.0f);
    LogCapture log;
    InitAdMob(nullptr);
    // The byte FF cannot occur in UTF-8, so this identifier is refused just as the null one is.
    InitAdMob("\xFF");
    EXPECT_EQ(GetTovakAdMob(), nullptr);
    EXPECT_EQ(log.Console(), "invalid ad unit identifier\ninvalid ad unit identifier\n");
}

TEST(AdsOption, ParsesTheThreeForms)
{
    ads::AdsConfig config;
    EXPECT_TRUE(ads::ParseAdsOption("failed", config));
    EXPECT_FALSE(config.serve);
    EXPECT_EQ(config.failureText, ads::AdsConfig::kDefaultFailureText);
    // The same config is reused on purpose: "served" has to turn serve back on after "failed"
    // cleared it.
    EXPECT_TRUE(ads::ParseAdsOption("served", config));
    EXPECT_TRUE(config.serve);
    // The word must match whole and in lower case, and a colon after "failed" must be followed by
    // a text.
    for (const char* bad : {"", "failed:", "serve", "Failed"})
        EXPECT_FALSE(ads::ParseAdsOption(bad, config)) << bad;
}
} // namespace
