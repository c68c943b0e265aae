// Full-screen movies both ways over the movie stand-in, vibration, URL opening and the in-app web
// view, with the player's pause on the engine's managers and time on the run loop's virtual clock.
#include "Platform/AudioToolbox/SystemSound.h"
#include "Platform/MediaPlayer/SimulatedMoviePlayer.h"
#include "Platform/UIKit/MainBundle.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/URLOpening.h"
#include "PlatformDependent/iPhonePlayer/MoviePlayer.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "PlatformDependent/iPhonePlayer/WebViewController.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The least a launch needs: a delegate that accepts it.
class MovieTestDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const ApplicationLaunchOptions&) override { return true; }
};

// The movie clock is a plain function without an argument, so it reaches the running application
// through this pointer. MovieWorld sets it before installing the clock.
SimulatedApplication* s_MovieApp = nullptr;
double MovieClock()
{
    // Far from the clock's start, so a first movie never waits for a previous one.
    return 100.0 + s_MovieApp->GetRunLoop().GetTime();
}

// Fresh process only: the engine's managers (the pause needs them), a launched application on the
// virtual clock, a key window whose root controller's view stands for the GL view, and a bundle
// holding Data/Raw/clip.mp4 and clip.mp4.
struct MovieWorld
{
    MovieWorld()
    {
        RegisterAllClasses();
        EXPECT_TRUE(InitializeEngine());
        GetManagerContext().m_ManagerClassIDs[kMonoManager] = -1;
        RebuildManagerContext({});
        // Launch finds the delegate by this name, so the registration has to come first.
        RegisterApplicationDelegateClass("MovieTestDelegate",
                                         [] { return std::unique_ptr<ApplicationDelegate>(new MovieTestDelegate()); });
        EXPECT_TRUE(application.Launch("MovieTestDelegate"));
        SetSharedApplication(&application);
        s_MovieApp = &application;
        SetMovieClock(&MovieClock);
        window = std::make_unique<SimulatedWindow>(GetMainScreenBounds());
        auto view = std::make_unique<SimulatedView>(GetMainScreenBounds());
        auto controller = std::make_unique<SimulatedViewController>();
        // The window takes ownership of the view and the controller further down. The plain
        // pointers are taken before the moves, because view and controller are empty afterwards.
        controller->view = view.get();
        glView = view.get();
        window->AddSubview(std::move(view));
        root = controller.get();
        window->SetRootViewController(std::move(controller));
        window->MakeKeyAndVisible();
        // Output streams do not create folders, so the folders come first. Each temporary stream
        // closes at the end of its statement, which puts the file on disk before the bundle is
        // used.
        std::filesystem::create_directories(bundle.Path() + "/Data/Raw");
        std::ofstream(bundle.Path() + "/Data/Raw/clip.mp4") << "movie";
        std::ofstream(bundle.Path() + "/clip.mp4") << "movie";
        SetMainBundle(bundle.Path(), InfoDictionary());
    }
    ~MovieWorld()
    {
        // The body runs while the members still exist, so the global clock and application are
        // withdrawn before the objects behind them go.
        SetMovieClock(nullptr);
        SetSharedApplication(nullptr);
    }
    // Runs the run loop for the seconds of its clock.
    void Wait(double seconds) { application.GetRunLoop().RunUntil(application.GetRunLoop().GetTime() + seconds); }
    MoviePlayerContext* Context() { return GetCurrentMovieContext(); }
    std::string FileURL(const std::string& inBundle) { return "file://" + bundle.Path() + "/" + inBundle; }

    // Members are destroyed in reverse order: the window with its views goes before the
    // application, and the bundle's folder goes last.
    TestTempFolder bundle;
    SimulatedApplication application;
    std::unique_ptr<SimulatedWindow> window;
    SimulatedView* glView = nullptr;
    SimulatedViewController* root = nullptr;
};

// Looks only at direct subviews and returns null when there is none, so tests use it for both
// presence and absence. The parent keeps ownership.
CancelMovieView* FindCancelView(const SimulatedView& in)
{
    for (const auto& subview : in.GetSubviews())
        if (auto* cancel = dynamic_cast<CancelMovieView*>(subview.get()))
            return cancel;
    return nullptr;
}

// The colour passes through 8-bit channels: 0.3 times 255 is 76.5, rounded to 77, so the movie
// views are expected to show 77/255 and not 0.3.
const ColorRGBAf kGrey(0.3f, 0.3f, 0.3f, 1.0f);
} // namespace

TEST(MovieLocations, PathsPlayInsideTheBundleAndAddressesAsTheyAre)
{
    // A path with or without a leading slash is joined to the bundle with a single slash.
    SetMainBundle("/bundle", InfoDictionary());
    EXPECT_EQ(MakeMovieURL("Data/Raw/clip.mp4"), "file:///bundle/Data/Raw/clip.mp4");
    EXPECT_EQ(MakeMovieURL("/clip.mp4"), "file:///bundle/clip.mp4");
    EXPECT_EQ(MakeMovieURL("http://h/m.mp4"), "http://h/m.mp4");
    // A space makes the address invalid, and the result is empty text instead of a broken URL.
    EXPECT_EQ(MakeMovieURL("http://bad host/m.mp4"), "");
    EXPECT_EQ(GetVideoViewControllerClass(), "TovakVideoViewController_IOS6");
    // The classes are tried in order, so hiding the first reveals the second, and hiding both
    // leaves no name.
    SetPlatformClassAvailable("TovakVideoViewController_IOS6", false);
    EXPECT_EQ(GetVideoViewControllerClass(), "TovakVideoViewController");
    SetPlatformClassAvailable("TovakVideoViewController", false);
    EXPECT_EQ(GetVideoViewControllerClass(), "");
    // Class availability is process-wide and this test has no process of its own, so both are put
    // back.
    SetPlatformClassAvailable("TovakVideoViewController", true);
    SetPlatformClassAvailable("TovakVideoViewController_IOS6", true);
}

TEST(MoviePlayback, TheViewControllerWayPresentsPausesAndResumesWithTheMappedModes)
{
    // A start closes the open keyboard and pauses the player within the call. A plain name such as
    // "clip.mp4" is looked up under Data/Raw, while "/clip.mp4" starts at the bundle's root. The
    // clip ends by itself within the one-second wait, which resumes the player, dismisses the
    // modal controller and releases it.
    EXPECT_IN_FRESH_PROCESS({
        MovieWorld world;
        CreateKeyboardDelegate();
        auto keyboard = std::make_unique<OnScreenKeyboard>("x", 0, true, false, false, false, "");
        StartFullScreenMovie("clip.mp4", kGrey, 1, 3);
        EXPECT_TRUE(keyboard->IsDone());
        EXPECT_TRUE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
        auto* context = dynamic_cast<MoviePlayerContext_OS_3_2*>(world.Context());
        ASSERT_NE(context, nullptr);
        SimulatedMoviePlayer* player = context->movieController->GetMoviePlayer();
        EXPECT_EQ(player->GetContentURL(), world.FileURL("Data/Raw/clip.mp4"));
        EXPECT_EQ(player->controlStyle, 1);
        EXPECT_EQ(player->scalingMode, 3);
        EXPECT_FLOAT_EQ(player->backgroundViewColor[0], 77.0f / 255.0f);
        EXPECT_EQ(world.root->presentedModal, "TovakVideoViewController_IOS6");
        EXPECT_TRUE(player->IsPlaying());

        // Ignored while it plays.
        StartFullScreenMovie("other.mp4", kGrey, 0, 1);
        EXPECT_EQ(world.Context(), context);

        world.Wait(1.0);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
        EXPECT_EQ(world.root->presentedModal, "");
        EXPECT_EQ(context->movieController, nullptr);

        // The control-style table: 0 → 2, 2 and 3 → 0; a leading "/" stays inside the bundle.
        for (const auto& [mode, style] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{3, 0}})
        {
            StartFullScreenMovie("/clip.mp4", kGrey, mode, 1);
            auto* next = dynamic_cast<MoviePlayerContext_OS_3_2*>(world.Context());
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->movieController->GetMoviePlayer()->controlStyle, style) << mode;
            EXPECT_EQ(next->movieController->GetMoviePlayer()->GetContentURL(), world.FileURL("clip.mp4"));
            // Only mode 2 gets the extra view, the one that ends the movie on a touch.
            EXPECT_EQ(next->auxView != nullptr, mode == 2);
            // Without this the next round's start would be ignored, since a movie would still be
            // playing. Stopping also resumes the player at once, with no turn of the run loop.
            next->Stop();
            EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
        }
    });
}

TEST(MoviePlayback, TheCancelViewIgnoresEarlyTouchesAndEndsTheMovieAfterHalfASecond)
{
    // The same touches are tried on both ways of playing, in one process, with the view-controller
    // way first.
    EXPECT_IN_FRESH_PROCESS({
        MovieWorld world;
        for (bool viewControllerWay : {true, false})
        {
            // Whether this class exists decides which way StartFullScreenMovie takes.
            SetPlatformClassAvailable("MPMoviePlayerViewController", viewControllerWay);
            StartFullScreenMovie("clip.mp4", kGrey, 2, 1);
            world.Wait(0.01); // the older way plays once its preload reports
            // The cancel view lies on the window in the view-controller way and on the GL view in
            // the older one.
            SimulatedView& parent = viewControllerWay ? static_cast<SimulatedView&>(*world.window) : *world.glView;
            CancelMovieView* cancel = FindCancelView(parent);
            ASSERT_NE(cancel, nullptr) << viewControllerWay;
            EXPECT_EQ(cancel->GetFrame().width, parent.GetFrame().width);
            // Brings the total to 0.40 s, short of the half second, so the touch is ignored. The
            // 0.2 s below make it 0.60 s, and the same touch then counts.
            world.Wait(0.39);
            cancel->TouchesEnded();
            EXPECT_TRUE(MoviePlayerContext::IsPlaying());
            world.Wait(0.2);
            cancel->TouchesEnded();
            // Gives the run loop a turn to finish the ending before the state is checked.
            world.Wait(0.01);
            EXPECT_FALSE(MoviePlayerContext::IsPlaying()) << viewControllerWay;
            EXPECT_EQ(FindCancelView(parent), nullptr);
            EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
            // Leaves a long gap before the next round. The older way delays a start that comes
            // soon after a movie's end, and the cancel view could then be missing after the short
            // first wait.
            world.Wait(2.0);
        }
        SetPlatformClassAvailable("MPMoviePlayerViewController", true);
    });
}

// The older way needs the run loop for its preload, and soon after another movie it also waits
// before creating its player.
TEST(MoviePlayback, TheOlderWayWaitsAfterTheLastMovieAndReportsAPreloadError)
{
    // The failed cast shows that the older way uses the base context. The remote movie's preload
    // error is logged once and resumes the player. For the delayed start, the player is paused and
    // counts as playing from the call on, though moviePlayer is still null after 0.64 s. It exists
    // at 0.66 s and plays after one more short wait for the preload.
    EXPECT_IN_FRESH_PROCESS({
        MovieWorld world;
        SetPlatformClassAvailable("MPMoviePlayerViewController", false);
        StartFullScreenMovie("http://h/m.mp4", kGrey, 1, 2);
        MoviePlayerContext* context = world.Context();
        ASSERT_EQ(dynamic_cast<MoviePlayerContext_OS_3_2*>(context), nullptr);
        ASSERT_NE(context->moviePlayer, nullptr);
        EXPECT_EQ(context->moviePlayer->GetContentURL(), "http://h/m.mp4");
        EXPECT_EQ(context->moviePlayer->movieControlMode, 1);
        EXPECT_EQ(context->moviePlayer->scalingMode, 2);
        EXPECT_FLOAT_EQ(context->moviePlayer->backgroundColor[1], 77.0f / 255.0f);
        {
            LogCapture log;
            world.Wait(0.01);
            EXPECT_EQ(log.Count(kMovieNotStreamable), 1u);
        }
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);

        // 0.2 s after that end the next one starts 0.65 s later.
        world.Wait(0.2);
        StartFullScreenMovie("clip.mp4", kGrey, 0, 1);
        context = world.Context();
        EXPECT_TRUE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
        world.Wait(0.64);
        EXPECT_EQ(context->moviePlayer, nullptr);
        world.Wait(0.02);
        ASSERT_NE(context->moviePlayer, nullptr);
        world.Wait(0.01);
        EXPECT_TRUE(context->moviePlayer->IsPlaying());
        world.Wait(1.0);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());

        // The view-controller way starts at once, however soon after.
        SetPlatformClassAvailable("MPMoviePlayerViewController", true);
        world.Wait(0.2);
        StartFullScreenMovie("clip.mp4", kGrey, 0, 1);
        auto* next = dynamic_cast<MoviePlayerContext_OS_3_2*>(world.Context());
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->movieController->GetMoviePlayer()->IsPlaying());
        next->Stop();
    });
}

TEST(MoviePlayback, AViewControllerThatCannotBeMadeResumesThePlayer)
{
    // The invalid address yields no URL, so no controller can be made. The checks follow without
    // running the loop, which means any pause must be undone inside the call, or the game would
    // stay frozen with no movie to end it.
    EXPECT_IN_FRESH_PROCESS({
        MovieWorld world;
        StartFullScreenMovie("http://bad host/m.mp4", kGrey, 0, 1);
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
        EXPECT_EQ(world.root->presentedModal, "");
        // An empty path asks for nothing.
        StartFullScreenMovie("", kGrey, 0, 1);
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    });
}

TEST(DeviceServices, VibrationAndURLOpeningReachThePlatformAndPrintTheirLines)
{
    LogCapture log;
    // The list of played sounds is shared by the process, and the check below expects exactly one
    // entry.
    ClearPlayedSystemSounds();
    PlayVibration();
    EXPECT_EQ(GetPlayedSystemSounds(), std::vector<unsigned>{kSystemSoundVibrate});
    // The letters outside ASCII must reach both the platform and the log unchanged.
    PlatformOpenURL("https://tovak.invalid/Grüße");
    EXPECT_EQ(GetLastOpenedURL(), "https://tovak.invalid/Grüße");
    EXPECT_EQ(log.Console(), "-> vibrate\n-> openURL: https://tovak.invalid/Grüße\n");
    // The last opened address is global, so it is cleared for the tests that follow.
    ClearLastOpenedURL();
}

// The web view reaches from y 16 to 448, exactly where the close button begins.
TEST(WebView, LoadsOnTheKeyWindowShowsEscapedFailuresAndCloseResumes)
{
    // The hidden status bar and the paused player are set up first so that closing has something
    // to restore: Load shows the bar, and the close button hides it again and resumes. Load adds
    // the button in front of the web view. A failed load is replaced by a page built from text,
    // not a request, with the markup characters in the message escaped so they appear as written.
    // Both views are still read after leaving the window, so the viewer must keep them alive.
    EXPECT_IN_FRESH_PROCESS({
        MovieWorld world;
        world.application.SetStatusBarHidden(true);
        SetPlayerPause(kPlayerPaused);
        WebViewController viewer;
        EXPECT_EQ(viewer.m_webView->GetFrame().y, 16.0f);
        EXPECT_EQ(viewer.m_webView->GetFrame().height, 432.0f);
        EXPECT_TRUE(viewer.m_webView->scalesPageToFit);
        EXPECT_EQ(viewer.m_webView->backgroundColor[0], 1.0f);
        EXPECT_EQ(viewer.m_closeButton->buttonType, 1);
        EXPECT_EQ(viewer.m_closeButton->normalTitle, "Close");
        EXPECT_EQ(viewer.m_closeButton->GetFrame().y, 448.0f);

        viewer.Load("https://tovak.invalid/page");
        EXPECT_EQ(viewer.m_webView->GetSuperview(), world.window.get());
        EXPECT_EQ(viewer.m_closeButton->GetSuperview(), world.window.get());
        EXPECT_EQ(world.window->GetFrontSubview(), viewer.m_closeButton);
        EXPECT_FALSE(world.application.IsStatusBarHidden());
        ASSERT_EQ(viewer.m_webView->loads.size(), 1u);
        EXPECT_EQ(viewer.m_webView->loads[0].text, "https://tovak.invalid/page");

        viewer.m_webView->FailLoad("<b>x</b> & 'y'");
        ASSERT_EQ(viewer.m_webView->loads.size(), 2u);
        EXPECT_FALSE(viewer.m_webView->loads[1].request);
        EXPECT_EQ(viewer.m_webView->loads[1].text, "<html><center><font size=+5 color='red'>An error occurred:<br>"
                                                   "&lt;b&gt;x&lt;/b&gt; &amp; &#39;y&#39;</font></center></html>");
        EXPECT_EQ(viewer.m_webView->loads[1].baseURL, "");

        viewer.m_closeButton->SendActions(SimulatedButton::kTouchUpInside);
        EXPECT_EQ(viewer.m_webView->GetSuperview(), nullptr);
        EXPECT_EQ(viewer.m_closeButton->GetSuperview(), nullptr);
        EXPECT_TRUE(world.application.IsStatusBarHidden());
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    });
}
