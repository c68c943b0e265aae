// The native advertisement records over the kit's stand-in: a new banner, its rotation
// observer's size and position, failures and loads, the player's pause around actions and
// presentations (and after a destruction that cuts them short), the host's own answer, and the
// content-size identifiers of each kit.
#include "Classes/AppController.h"
#include "Platform/iAd/SimulatedAdKit.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "PlatformDependent/iPhonePlayer/iPhoneADBannerView.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What the shell callbacks answer from and write to: a test steers the ad records through the
// first three fields and reads the outcome back from pauses.
struct ADShellRecord
{
    SimulatedView* glView = nullptr;
    SimulatedViewController* root = nullptr;
    // Pixels per point. At 2, a screen 960 pixels high counts as 480 points when a banner is
    // placed.
    float scale = 1.0f;
    // The pause calls in the order they came, true for a pause and false for a resume. Tests
    // compare the whole list, so a repeated or needless call fails them as well as a missing one.
    std::vector<bool> pauses;
};
// The shell lambdas capture nothing and reach the running test's record through this pointer. It
// is set between SetUp and TearDown and null otherwise.
ADShellRecord* s_ADShellRecord = nullptr;

// Installs a shell and a screen manager that are members of the fixture. Both are reached through
// global state, so TearDown has to detach them before the members go away.
class ADRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the shell is installed, because its callbacks dereference this pointer
        // without a check.
        s_ADShellRecord = &m_Shell;
        m_Root.view = &m_GLView;
        m_Shell.glView = &m_GLView;
        m_Shell.root = &m_Root;
        // The callbacks read the record at each call, so a test may change m_Shell.scale halfway
        // and the next placement sees it without a new shell.
        SetADShell(ADShell{[] { return s_ADShellRecord->glView; }, [] { return s_ADShellRecord->root; }, [] { return s_ADShellRecord->scale; },
                           [](bool pause) { s_ADShellRecord->pauses.push_back(pause); }});
        SetScreenManager(&m_Screen);
        m_Screen.SetScreenOrientation(kPortrait);
        m_Screen.SetSize(640, 960);
    }
    // The shell is reset before the record pointer is cleared. In the opposite order, a callback
    // arriving in between would dereference null.
    void TearDown() override
    {
        SetScreenManager(nullptr);
        ResetADShell();
        s_ADShellRecord = nullptr;
    }
    // Posts both halves of a rotation back to back. It does not turn the screen itself: a test
    // sets the orientation on m_Screen first, and the observer then works from that.
    static void Rotate()
    {
        // Just its address is passed, as the sender of the two notifications.
        int sender = 0;
        NotificationCenter::GetDefault().Post(kTovakViewWillRotate, &sender);
        NotificationCenter::GetDefault().Post(kTovakViewDidRotate, &sender);
    }
    // Returns a copy of the frame, so it must be called again after each change. The banner needs
    // a view, which it lacks when the platform class is unavailable.
    static SimulatedRect Frame(const iPhoneADBannerView& banner) { return banner.GetView()->GetFrame(); }

    ADShellRecord m_Shell;
    SimulatedView m_GLView{SimulatedRect{0.0f, 0.0f, 320.0f, 480.0f}};
    SimulatedViewController m_Root;
    ScreenManager m_Screen;
};

TEST_F(ADRecords, ANewBannerIsHiddenEmptyAndKeepsOnlyKnownIdentifiers)
{
    iPhoneADBannerView banner;
    ASSERT_NE(banner.GetView(), nullptr);
    EXPECT_FALSE(banner.IsVisible());
    EXPECT_FALSE(banner.IsLoaded());
    EXPECT_FALSE(banner.GetAutoSize());
    EXPECT_EQ(kADPositionManual, banner.GetAutoPosition());
    EXPECT_EQ(0, banner.GetCurrentSizeIdentifier());
    EXPECT_EQ(0.0f, banner.GetPosition().x);
    EXPECT_EQ(0.0f, banner.GetPosition().y);
    EXPECT_EQ(nullptr, banner.GetView()->GetSuperview()) << "out of the view tree until an advertisement loads";
    EXPECT_EQ(nullptr, banner.GetError());

    banner.SetCurrentSizeIdentifier(kADSizeIdentifierLandscape);
    EXPECT_EQ(kADSizeIdentifierLandscape, banner.GetCurrentSizeIdentifier());
    EXPECT_EQ(480.0f, Frame(banner).width);
    EXPECT_EQ(32.0f, Frame(banner).height);
    // 5 names no identifier, so the view ends up with an empty string, which reads back as 0. The
    // landscape choice made before is not kept.
    banner.SetCurrentSizeIdentifier(5);
    EXPECT_EQ("", banner.GetView()->GetCurrentContentSizeIdentifier());
    EXPECT_EQ(0, banner.GetCurrentSizeIdentifier());

    // The unknown 7 is dropped and the second 1 collapses into the first, so {1, 7, 2, 1} leaves
    // portrait and landscape, read back as {1, 2}.
    banner.SetRequiredSizeIdentifiers({1, 7, 2, 1});
    EXPECT_EQ((std::vector<std::string>{iad::kPortraitIdentifierName, iad::kLandscapeIdentifierName}),
              banner.GetView()->GetRequiredContentSizeIdentifiers());
    EXPECT_EQ((std::vector<int>{1, 2}), banner.GetRequiredSizeIdentifiers());
    banner.SetRequiredSizeIdentifiers({2, 1});
    EXPECT_EQ((std::vector<int>{2, 1}), banner.GetRequiredSizeIdentifiers()) << "the set's own order";
    banner.SetRequiredSizeIdentifiers({});
    EXPECT_TRUE(banner.GetRequiredSizeIdentifiers().empty());

    // A move changes the origin alone. The width is still the 480 of the landscape identifier,
    // which also outlasted the unknown identifier set after it.
    banner.SetPosition(Vector2f(12.0f, 34.0f));
    EXPECT_EQ(12.0f, Frame(banner).x);
    EXPECT_EQ(34.0f, Frame(banner).y);
    EXPECT_EQ(480.0f, Frame(banner).width) << "the size stays";
}

// Position and size are worked out from the current screen, scale and identifier, both on a
// rotation and in the automatic setters. The test therefore sets those inputs first and checks
// each path.
TEST_F(ADRecords, RotationsPlaceAndSizeTheBannerAndTheSettersApplyAtOnce)
{
    iPhoneADBannerView banner;
    // Retina portrait, 960 pixels high at scale 2, with a 50-point banner: 480 - 50.
    m_Shell.scale = 2.0f;
    // Chosen before the bottom placement because the banner's height of 50 enters the result.
    banner.SetCurrentSizeIdentifier(kADSizeIdentifierPortrait);
    banner.SetAutoPosition(kADPositionBottom);
    EXPECT_EQ(0.0f, Frame(banner).x);
    EXPECT_EQ(430.0f, Frame(banner).y) << "the setter re-applies without a rotation";
    // A rotation with unchanged inputs gives 430 again: the place is computed afresh, not moved on
    // from the last one.
    Rotate();
    EXPECT_EQ(430.0f, Frame(banner).y);

    // Landscape: the automatic size follows at once; the top edge sits below the status bar,
    // whose frame runs along the screen's side.
    SimulatedApplication application;
    // Shared before the top placement, whose expected offset is taken from this application's
    // status bar.
    SetSharedApplication(&application);
    application.SetStatusBarOrientation(3);
    m_Screen.SetScreenOrientation(kLandscapeLeft);
    // No rotation is posted here. The setter alone moves the identifier from portrait to
    // landscape, and the frame becomes 480 by 32.
    banner.SetAutoSize(true);
    EXPECT_EQ(kADSizeIdentifierLandscape, banner.GetCurrentSizeIdentifier());
    EXPECT_EQ(480.0f, Frame(banner).width);
    EXPECT_EQ(32.0f, Frame(banner).height);
    banner.SetAutoPosition(kADPositionTop);
    const SimulatedRect bar = application.GetStatusBarFrame();
    // With a bar of zero width the next check would also pass for a banner placed at the very top,
    // and prove nothing.
    ASSERT_GT(bar.width, 0.0f);
    EXPECT_EQ(bar.width, Frame(banner).y);
    SetSharedApplication(nullptr);

    // A manual banner keeps where it was put.
    banner.SetAutoPosition(kADPositionManual);
    // Automatic size is still on, so the rotation below changes the identifier back to portrait
    // while the position stays at 5, 6.
    banner.SetPosition(Vector2f(5.0f, 6.0f));
    m_Screen.SetScreenOrientation(kPortrait);
    Rotate();
    EXPECT_EQ(5.0f, Frame(banner).x);
    EXPECT_EQ(6.0f, Frame(banner).y);
    EXPECT_EQ(kADSizeIdentifierPortrait, banner.GetCurrentSizeIdentifier());
}

// The observer notes the visibility when a rotation begins and applies that note when it ends. The
// two notifications are posted separately here so that the hidden state between them can be
// checked.
TEST_F(ADRecords, TheObserverShowsWhatWasVisibleWhenTheLastRotationBegan)
{
    iPhoneADBannerView banner;
    banner.Show();
    int sender = 0;
    NotificationCenter::GetDefault().Post(kTovakViewWillRotate, &sender);
    EXPECT_FALSE(banner.IsVisible()) << "hidden while the view turns";
    NotificationCenter::GetDefault().Post(kTovakViewDidRotate, &sender);
    EXPECT_TRUE(banner.IsVisible());
    // Hidden by the script after the rotation, a setter's re-apply shows it again.
    banner.Hide();
    // The note from the rotation above still says visible, and Hide does not change it, so
    // re-applying the layout brings the banner back.
    banner.SetAutoSize(true);
    EXPECT_TRUE(banner.IsVisible());
    banner.Hide();
    banner.SetAutoPosition(kADPositionBottom);
    EXPECT_TRUE(banner.IsVisible());
}

TEST_F(ADRecords, FailuresAreKeptUntilALoadWhichPutsTheBannerIntoTheGLView)
{
    iPhoneADBannerView banner;
    // An error without a reason is stored with an empty string as its reason, so readers need not
    // tell the two apart.
    banner.GetView()->FailToReceiveAd(iad::Error{3, "No inventory", std::nullopt});
    ASSERT_NE(nullptr, banner.GetError());
    EXPECT_EQ(3, banner.GetError()->code);
    EXPECT_EQ("No inventory", banner.GetError()->description);
    EXPECT_EQ("", banner.GetError()->reason);
    // A later failure replaces the earlier one; errors are not collected.
    banner.GetView()->FailToReceiveAd(iad::Error{4, "Throttled", std::string("Too many requests")});
    EXPECT_EQ(4, banner.GetError()->code);
    EXPECT_EQ("Too many requests", banner.GetError()->reason);
    EXPECT_FALSE(banner.IsLoaded());

    // A load clears the stored error and inserts the banner into the GL view, yet leaves it hidden
    // until it is shown.
    banner.GetView()->DeliverAd();
    EXPECT_EQ(nullptr, banner.GetError());
    EXPECT_TRUE(banner.IsLoaded());
    EXPECT_EQ(&m_GLView, banner.GetView()->GetSuperview());
    EXPECT_FALSE(banner.IsVisible()) << "a load does not show it";
    // A second load finds the banner already in the view tree and must not add it twice.
    banner.GetView()->DeliverAd();
    EXPECT_EQ(1u, m_GLView.GetSubviews().size());
}

// The argument of TapAd tells whether the action leaves the application. The inner scope makes the
// banner's destructor run before the last check.
TEST_F(ADRecords, ABannerActionPausesUnlessItLeavesAndItsEndResumes)
{
    {
        iPhoneADBannerView banner;
        EXPECT_TRUE(banner.GetView()->TapAd(true)) << "an action may always begin";
        EXPECT_TRUE(banner.IsActionInProgress());
        EXPECT_TRUE(m_Shell.pauses.empty()) << "leaving the application pauses nothing here";
        banner.GetView()->FinishAction();
        // The end of an action resumes even though this one never paused, hence a lone false.
        EXPECT_EQ((std::vector<bool>{false}), m_Shell.pauses);
        m_Shell.pauses.clear();

        EXPECT_TRUE(banner.GetView()->TapAd(false));
        EXPECT_EQ((std::vector<bool>{true}), m_Shell.pauses);
        // Cancelling ends the action at once and resumes the player through the same shell
        // callback, without a separate FinishAction.
        banner.CancelAction();
        EXPECT_FALSE(banner.IsActionInProgress());
        EXPECT_EQ((std::vector<bool>{true, false}), m_Shell.pauses);
        m_Shell.pauses.clear();

        // Destroyed while its action runs: the finish never comes, so the record resumes.
        EXPECT_TRUE(banner.GetView()->TapAd(false));
    }
    // The true comes from the last tap and the false from the destructor.
    EXPECT_EQ((std::vector<bool>{true, false}), m_Shell.pauses);
}

// Presenting pauses and unloading resumes. Destruction resumes only if the advertisement is still
// presented, so each pause is matched by exactly one resume.
TEST_F(ADRecords, AnInterstitialPausesWhenPresentedOnceAndResumesWhenUnloaded)
{
    {
        iPhoneADInterstitialAd ad;
        EXPECT_FALSE(ad.Present()) << "nothing loaded";
        EXPECT_TRUE(m_Shell.pauses.empty());
        EXPECT_FALSE(ad.IsVisible());

        ad.GetAd()->Fail(iad::Error{2, "Busy", std::nullopt});
        ASSERT_NE(nullptr, ad.GetError());
        EXPECT_EQ("Busy", ad.GetError()->description);
        ad.GetAd()->DeliverAd();
        EXPECT_EQ(nullptr, ad.GetError());
        EXPECT_TRUE(ad.IsLoaded());
        EXPECT_FALSE(ad.IsVisible());
        EXPECT_TRUE(ad.Present());
        // Presenting again succeeds but does nothing more: the present count stays 1 and no second
        // pause is recorded.
        EXPECT_TRUE(ad.Present());
        EXPECT_EQ(1, ad.GetAd()->GetPresentCount());
        EXPECT_EQ("ADInterstitialAd", m_Root.presentedModal);
        EXPECT_EQ((std::vector<bool>{true}), m_Shell.pauses);
        EXPECT_TRUE(ad.IsVisible());
        // Its own actions neither pause nor resume.
        EXPECT_TRUE(ad.GetAd()->TapAd(false));
        ad.GetAd()->FinishAction();
        EXPECT_EQ((std::vector<bool>{true}), m_Shell.pauses);

        // Unloading ends the presentation and also the loaded state, so the Present below is
        // refused until another advertisement arrives.
        ad.GetAd()->Unload();
        EXPECT_EQ((std::vector<bool>{true, false}), m_Shell.pauses);
        EXPECT_FALSE(ad.IsVisible());
        EXPECT_FALSE(ad.Present());
    }
    EXPECT_EQ((std::vector<bool>{true, false}), m_Shell.pauses) << "nothing left to resume";

    m_Shell.pauses.clear();
    {
        iPhoneADInterstitialAd ad;
        ad.GetAd()->DeliverAd();
        EXPECT_TRUE(ad.Present());
    }
    EXPECT_EQ((std::vector<bool>{true, false}), m_Shell.pauses) << "destroyed while presented";
}

TEST_F(ADRecords, WithoutThePlatformClassesEveryMemberAnswersNothing)
{
    // Availability is shared by the whole process, so it is switched back on below; otherwise
    // later tests would get records without views.
    SetPlatformClassAvailable("ADBannerView", false);
    SetPlatformClassAvailable("ADInterstitialAd", false);
    {
        // Built while the classes are missing, these records hold no native object. Setters do
        // nothing and getters give false, 0, null or empty.
        iPhoneADBannerView banner;
        iPhoneADInterstitialAd ad;
        EXPECT_EQ(nullptr, banner.GetView());
        EXPECT_EQ(nullptr, ad.GetAd());
        banner.Show();
        banner.SetAutoSize(true);
        banner.SetCurrentSizeIdentifier(1);
        banner.SetRequiredSizeIdentifiers({1});
        EXPECT_FALSE(banner.IsVisible());
        EXPECT_FALSE(banner.GetAutoSize());
        EXPECT_EQ(0, banner.GetCurrentSizeIdentifier());
        EXPECT_TRUE(banner.GetRequiredSizeIdentifiers().empty());
        EXPECT_EQ(0.0f, iPhoneADBannerView::GetSizeFromSizeIdentifier(1).x);
        EXPECT_FALSE(ad.Present());
        EXPECT_FALSE(ad.IsLoaded());
        EXPECT_EQ(nullptr, ad.GetError());
    }
    SetPlatformClassAvailable("ADBannerView", true);
    SetPlatformClassAvailable("ADInterstitialAd", true);
    // The zero answered for identifier 1 while the class was missing is not remembered: the lookup
    // gives 50 high now. Identifier 3 is unknown and stays at zero.
    EXPECT_EQ(50.0f, iPhoneADBannerView::GetSizeFromSizeIdentifier(1).y);
    EXPECT_EQ(480.0f, iPhoneADBannerView::GetSizeFromSizeIdentifier(2).x);
    EXPECT_EQ(0.0f, iPhoneADBannerView::GetSizeFromSizeIdentifier(3).x);
}

TEST_F(ADRecords, TheHostAnswersEachNewAdvertisementWithOneFailure)
{
    SimulatedApplication application;
    SetSharedApplication(&application);
    iPhoneADBannerView banner;
    iPhoneADInterstitialAd ad;
    // Created and destroyed before the run loop turns, so an answer still waiting for this banner
    // must not reach the dead object.
    auto gone = std::make_unique<iPhoneADBannerView>();
    gone.reset();
    EXPECT_EQ(nullptr, banner.GetError()) << "not before the run loop's next pass";
    // One pass delivers the failure to both the banner and the interstitial.
    application.GetRunLoop().RunSlice();
    for (const iPhoneADError* error : {banner.GetError(), ad.GetError()})
    {
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(1, error->code);
        EXPECT_EQ("No advertisement is available on this host.", error->description);
        EXPECT_EQ("", error->reason);
    }
    EXPECT_FALSE(banner.IsLoaded());
    EXPECT_EQ(nullptr, banner.GetView()->GetSuperview());
    SetSharedApplication(nullptr);
}

TEST_F(ADRecords, ADestructionFromAnotherThreadWaitsForTheMainRunLoop)
{
    SimulatedApplication application;
    SetSharedApplication(&application);
    // A raw pointer, because DestroyADBannerView takes over the deletion; the test must not delete
    // it as well.
    auto* banner = new iPhoneADBannerView();
    banner->GetView()->DeliverAd();
    ASSERT_EQ(1, iad::GetLiveBannerViewCount());
    // The thread is joined before the counts are read. A banner that is still alive then shows
    // that its destruction was handed to the run loop, not that the thread was slow.
    std::thread([banner] { DestroyADBannerView(banner); }).join();
    EXPECT_EQ(1, iad::GetLiveBannerViewCount());
    EXPECT_EQ(1u, m_GLView.GetSubviews().size());
    // The pass on the main thread destroys the banner, which also takes its view out of the GL
    // view.
    application.GetRunLoop().RunSlice();
    EXPECT_EQ(0, iad::GetLiveBannerViewCount());
    EXPECT_TRUE(m_GLView.GetSubviews().empty());
    SetSharedApplication(nullptr);
}

// The choice is made once per run, so each kit runs in a process of its own.
TEST(ADSizeIdentifiers, EachKitGivesItsOwnPairOrNone)
{
    // The default kit exports the named pair. Numbers outside 1 and 2 have no string, and a name
    // from the other kit maps to 0.
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ("ADBannerContentSizeIdentifierPortrait", *GetSizeIdentifierString(1));
        EXPECT_EQ("ADBannerContentSizeIdentifierLandscape", *GetSizeIdentifierString(2));
        EXPECT_EQ(nullptr, GetSizeIdentifierString(0));
        EXPECT_EQ(nullptr, GetSizeIdentifierString(3));
        EXPECT_EQ(2, GetSizeIdentifierNumber("ADBannerContentSizeIdentifierLandscape"));
        EXPECT_EQ(0, GetSizeIdentifierNumber("ADBannerContentSizeIdentifier480x32"));
    });
    // The set is chosen before the first lookup, since that lookup fixes the choice for the rest
    // of the process.
    EXPECT_IN_FRESH_PROCESS({
        iad::SetExportedSizeIdentifiers(iad::SizeIdentifierSet::kFixedSizes);
        EXPECT_EQ("ADBannerContentSizeIdentifier320x50", *GetSizeIdentifierString(1));
        EXPECT_EQ("ADBannerContentSizeIdentifier480x32", *GetSizeIdentifierString(2));
        EXPECT_EQ(1, GetSizeIdentifierNumber("ADBannerContentSizeIdentifier320x50"));
        EXPECT_EQ(0, GetSizeIdentifierNumber("ADBannerContentSizeIdentifierPortrait"));
        EXPECT_EQ(32.0f, iPhoneADBannerView::GetSizeFromSizeIdentifier(2).y);
    });
    // With no identifiers exported, 1 and 2 are as unknown as any other number: setting 1 reads
    // back as 0, and its size is zero.
    EXPECT_IN_FRESH_PROCESS({
        iad::SetExportedSizeIdentifiers(iad::SizeIdentifierSet::kNone);
        EXPECT_EQ(nullptr, GetSizeIdentifierString(1));
        EXPECT_EQ(nullptr, GetSizeIdentifierString(2));
        EXPECT_EQ(0, GetSizeIdentifierNumber(""));
        iPhoneADBannerView banner;
        banner.SetCurrentSizeIdentifier(1);
        EXPECT_EQ(0, banner.GetCurrentSizeIdentifier());
        EXPECT_EQ(0.0f, iPhoneADBannerView::GetSizeFromSizeIdentifier(1).x);
    });
}
} // namespace
