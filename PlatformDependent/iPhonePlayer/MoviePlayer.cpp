/*
 * Plays one full-screen movie at a time over the game and keeps the player paused meanwhile.
 * StartFullScreenMovie turns its path into a URL, picks one of two context classes by which
 * platform classes exist, and hands over to InitAndPlay. Both ways start with Begin and end with
 * Ended, which keep the playing flag, the pause and the end time in step. In between, control
 * comes back through notifications, a start timer or a touch on the cancel view, and Finish tears
 * the movie down. The finished context stays in s_Context until the next start deletes it.
 */
#include "PlatformDependent/iPhonePlayer/MoviePlayer.h"

#include "Platform/AudioToolbox/SystemSound.h"
#include "Platform/MediaPlayer/SimulatedMoviePlayer.h"
#include "Platform/UIKit/MainBundle.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/Utilities/LogAssert.h"

#include <utility>

namespace
{
constexpr double kMovieGapSeconds = 0.75;
constexpr double kMovieGapMargin = 0.1;
constexpr float kCancelGraceSeconds = 0.5f;

// Indexed by the control mode 0-3.
constexpr int kControlStyles[4] = {2, 1, 0, 0};
// The older player's counterpart of kControlStyles. In both tables modes 2 and 3 give the same
// value, so these two modes differ only in kCancelOnTouch.
constexpr int kControlModes[4] = {0, 1, 2, 2};
constexpr bool kCancelOnTouch[4] = {false, false, true, false};
constexpr int kScalingModes[4] = {0, 1, 2, 3};

// True from Begin to Ended, which includes the older way's wait before its player exists, so a
// second request during the wait is ignored too.
bool s_Playing = false;
double s_LastMovieEnd = 0.0;
double (*s_Clock)() = nullptr;
// Kept after its movie until the next one replaces it; never freed at exit, when the views it
// would touch may be gone.
MoviePlayerContext* s_Context = nullptr;

// The target must have room for four floats, filled in the order red, green, blue, alpha.
void SetColor(float* target, const ColorRGBAf& color)
{
    target[0] = color.r;
    target[1] = color.g;
    target[2] = color.b;
    target[3] = color.a;
}

// Movie starts, ends and touches are timed through here, so that an installed clock governs them
// together.
double Now()
{
    return s_Clock != nullptr ? s_Clock() : GetMonotonicTimeSeconds();
}

// Null without an application; InitAndPlay then starts the movie at once, as there is nothing to
// wait on.
SimulatedRunLoop* MainRunLoop()
{
    SimulatedApplication* application = GetSharedApplication();
    return application != nullptr ? &application->GetRunLoop() : nullptr;
}

// The GL view: the root view controller's view.
SimulatedView* GLView()
{
    SimulatedViewController* root = GetKeyWindowRootViewController();
    return root != nullptr ? root->view : nullptr;
}

// A mode outside the tables plays as the managed defaults do.
int ControlModeIndex(int mode)
{
    return mode >= 0 && mode <= 3 ? mode : 0;
}
int ScalingMode(int mode)
{
    // A mode of 5, for example, scales as 1, while ControlModeIndex turns it into 0.
    return mode >= 0 && mode <= 3 ? kScalingModes[mode] : 1;
}

// What the platform's URL parser refuses: no scheme text at all, spaces and control characters.
bool IsReadableURL(const std::string& text)
{
    if (text.empty())
        return false;
    // Read as unsigned so that the bytes of UTF-8 text above 0x7F pass; as negative chars they
    // would compare below the space and be refused.
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7F)
            return false;
    return true;
}
} // namespace

void SetMovieClock(double (*clock)())
{
    s_Clock = clock;
}

// Prefers the class made for the running system's version and falls back to the common one. An
// empty answer makes StartFullScreenMovie take the older way.
std::string GetVideoViewControllerClass()
{
    const char* preferred = IsSystemVersionInRange("6.0", "99999") ? "TovakVideoViewController_IOS6"
                                                                   : "TovakVideoViewController_preIOS6";
    if (IsPlatformClassAvailable(preferred))
        return preferred;
    return IsPlatformClassAvailable("TovakVideoViewController") ? "TovakVideoViewController" : "";
}

std::string MakeMovieURL(const std::string& location)
{
    // Only text holding "://" is checked for readability; bundle paths are put together below
    // without that check.
    if (location.find("://") != std::string::npos)
        return IsReadableURL(location) ? location : std::string();
    std::string path = GetMainBundlePath();
    if (path.empty() || path.back() != '/')
        path += '/';
    path += location[0] == '/' ? location.substr(1) : location;
    return "file://" + path;
}

void PlayVibration()
{
    PlaySystemSound(kSystemSoundVibrate);
}

void StartFullScreenMovie(const std::string& path, const ColorRGBAf& color, int controlMode, int scalingMode)
{
    // This guard also protects the delete below: past it the old context has ended and waits for
    // no start timer.
    if (MoviePlayerContext::IsPlaying() || path.empty())
        return;
    const bool isURL = path.find("://") != std::string::npos;
    const std::string location = isURL || path[0] == '/' ? path : "Data/Raw/" + path;
    const std::string url = MakeMovieURL(location);
    // The view controllers answer moviePlayer, and their players backgroundView, from 3.2 on.
    const bool viewControllerWay = !GetVideoViewControllerClass().empty() &&
                                   IsPlatformClassAvailable("MPMoviePlayerViewController");
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Get())
        keyboard->HideKeyboard();
    // The movie background has 8-bit channels.
    const ColorRGBAf background{ColorRGBA32(color)};
    const int mode = ControlModeIndex(controlMode);
    // The old context is freed here and not when its movie ends, because Finish runs inside the
    // context's own callbacks, which still need the object.
    delete s_Context;
    s_Context = viewControllerWay ? new MoviePlayerContext_OS_3_2() : new MoviePlayerContext();
    s_Context->InitAndPlay(url, background, viewControllerWay ? kControlStyles[mode] : kControlModes[mode],
                           ScalingMode(scalingMode), kCancelOnTouch[mode]);
}

MoviePlayerContext* GetCurrentMovieContext()
{
    return s_Context;
}

// --- The cancel view

CancelMovieView::CancelMovieView(const SimulatedRect& frame, MoviePlayerContext* context, float startTime)
    : SimulatedView(frame)
    , moviePlayerContext(context)
    , movieStartTime(startTime)
{
}

// Ends the movie unless the touch comes within the grace time. For a movie started at 10.0, a
// touch at 10.3 is swallowed and one at 10.5 ends it.
void CancelMovieView::TouchesEnded()
{
    if (static_cast<float>(Now()) - movieStartTime < kCancelGraceSeconds)
        return;
    // Copied to a local first, since handling the touch can free this view.
    MoviePlayerContext* context = moviePlayerContext;
    // Held here until the touch is handled: the view goes away with it.
    std::unique_ptr<SimulatedView> self = RemoveFromSuperview();
    if (context != nullptr)
    {
        // Once the view holds itself through self, the context has to drop its pointer; otherwise
        // the RemoveCancelView that Stop can lead to would work on the view a second time.
        if (self != nullptr)
            context->ForgetCancelView(this);
        context->Stop();
    }
}

// --- The older way

bool MoviePlayerContext::IsPlaying()
{
    return s_Playing;
}

MoviePlayerContext::~MoviePlayerContext()
{
    // The timer's callback captures this, so a start still pending must not outlive the context.
    if (SimulatedRunLoop* runLoop = MainRunLoop(); runLoop != nullptr && m_StartTimer != 0)
        runLoop->CancelTimer(m_StartTimer);
    // Skipped once the movie has finished, so Ended does not run twice. It is skipped for the
    // derived class as well, which leaves moviePlayer empty and finishes in its own destructor.
    if (moviePlayer)
        MoviePlayerContext::Finish();
    StopObserving();
    RemoveCancelView();
}

void MoviePlayerContext::InitAndPlay(const std::string& url, const ColorRGBAf& color, int controlMode, int scaling,
                                     bool cancel)
{
    // Comes before the gap is worked out, so that the game is already paused and the playing flag
    // set while the start is delayed.
    Begin(color, controlMode, scaling, cancel);
    const double sinceLastEnd = static_cast<float>(Now()) - s_LastMovieEnd;
    SimulatedRunLoop* runLoop = MainRunLoop();
    if (sinceLastEnd < kMovieGapSeconds && runLoop != nullptr)
        m_StartTimer = runLoop->PerformAfterDelay(kMovieGapSeconds - sinceLastEnd + kMovieGapMargin, [this, url] {
            // The timer is spent once it fires; clearing its number keeps the destructor from
            // cancelling it.
            m_StartTimer = 0;
            ActuallyStartTheMovie(url);
        });
    else
        ActuallyStartTheMovie(url);
}

void MoviePlayerContext::ActuallyStartTheMovie(const std::string& url)
{
    // The preload observer is added before the player is made and so names no player. The playback
    // observer needs the player's pointer and has to come after it.
    NotificationCenter& center = NotificationCenter::GetDefault();
    m_Observers[0] = center.AddObserver(kMoviePlayerContentPreloadDidFinishNotification, nullptr,
                                        [this](const PlatformNotification& n) { MoviePreloadDidFinish(n); });
    moviePlayer = std::make_unique<SimulatedMoviePlayer>(url);
    SetColor(moviePlayer->backgroundColor, backgroundColor);
    moviePlayer->movieControlMode = movieControlMode;
    moviePlayer->scalingMode = scalingMode;
    m_Observers[1] = center.AddObserver(kMoviePlayerPlaybackDidFinishNotification, moviePlayer.get(),
                                        [this](const PlatformNotification& n) { MoviePlayBackDidFinish(n); });
}

void MoviePlayerContext::MoviePreloadDidFinish(const PlatformNotification& notification)
{
    // A notice may arrive before moviePlayer is assigned or after it was released; there is
    // nothing to play then.
    if (!moviePlayer)
        return;
    if (const PlatformValue* error = notification.userInfo.Find("error"))
    {
        // A movie that failed to load is finished like one that was played, which lets the game
        // run again.
        ErrorString(error->GetString().c_str());
        Finish();
        return;
    }
    moviePlayer->Play();
    if (cancelOnTouch)
        if (SimulatedView* glView = GLView())
            AddCancelView(*glView, glView->GetFrame());
}

void MoviePlayerContext::MoviePlayBackDidFinish(const PlatformNotification&)
{
    Finish();
}

// Stops the player and leaves the teardown to MoviePlayBackDidFinish. The derived class tears down
// directly instead.
void MoviePlayerContext::Stop()
{
    if (moviePlayer)
        moviePlayer->Stop();
}

void MoviePlayerContext::Finish()
{
    // Done before the player is stopped below, so that a finish notice raised by that stop cannot
    // enter this method again.
    StopObserving();
    // A cancel view left on the GL view would later stop a context that is gone.
    RemoveCancelView();
    if (moviePlayer)
        moviePlayer->Stop();
    moviePlayer.reset();
    if (SimulatedWindow* window = GetKeyWindow())
        window->MakeKeyAndVisible();
    Ended();
}

// Needs a matching Ended: until that runs the game stays paused and StartFullScreenMovie ignores
// further requests.
void MoviePlayerContext::Begin(const ColorRGBAf& color, int controlMode, int scaling, bool cancel)
{
    s_Playing = true;
    SetPlayerPause(kPlayerPaused);
    backgroundColor = color;
    movieControlMode = controlMode;
    scalingMode = scaling;
    cancelOnTouch = cancel;
}

void MoviePlayerContext::Ended()
{
    SetPlayerPause(kPlayerRunning);
    // Stored for both ways, though only the older way's InitAndPlay reads it.
    s_LastMovieEnd = Now();
    s_Playing = false;
}

void MoviePlayerContext::StopObserving()
{
    // Zero marks a free slot, so Finish and the destructor can both call this without removing an
    // observer twice.
    for (unsigned& observer : m_Observers)
    {
        if (observer != 0)
            NotificationCenter::GetDefault().RemoveObserver(observer);
        observer = 0;
    }
}

// The parent takes ownership and m_CancelView merely points at the view. The retain slot receives
// the view if the parent goes away first, which keeps that pointer valid until RemoveCancelView.
void MoviePlayerContext::AddCancelView(SimulatedView& parent, const SimulatedRect& frame)
{
    RemoveCancelView();
    auto view = std::make_unique<CancelMovieView>(frame, this, static_cast<float>(Now()));
    view->SetRetainSlot(&m_HeldCancelView);
    m_CancelView = view.get();
    parent.AddSubview(std::move(view));
}

void MoviePlayerContext::RemoveCancelView()
{
    // Also null after ForgetCancelView, when TouchesEnded holds the view and frees it on return.
    if (m_CancelView == nullptr)
        return;
    // Taken out of its superview (or out of the slot a vanished superview left it in) and freed.
    if (m_CancelView->GetSuperview() != nullptr)
        m_CancelView->RemoveFromSuperview();
    m_HeldCancelView.reset();
    m_CancelView = nullptr;
}

// --- The view-controller way

MoviePlayerContext_OS_3_2::~MoviePlayerContext_OS_3_2()
{
    // Has to happen here, as movieController is gone by the time the base destructor runs. A
    // context that already finished has no controller and is not ended again.
    if (movieController)
        MoviePlayerContext_OS_3_2::Finish();
}

// Starts at once; the gap after the last movie applies to the older way alone.
void MoviePlayerContext_OS_3_2::InitAndPlay(const std::string& url, const ColorRGBAf& color, int controlMode,
                                            int scaling, bool cancel)
{
    Begin(color, controlMode, scaling, cancel);
    ActuallyStartTheMovie(url);
}

void MoviePlayerContext_OS_3_2::ActuallyStartTheMovie(const std::string& url)
{
    const std::string className = GetVideoViewControllerClass();
    movieController = CreateMoviePlayerViewController(className, url);
    SimulatedMoviePlayer* player = movieController ? movieController->GetMoviePlayer() : nullptr;
    if (player == nullptr)
    {
        // Nothing can play: the player must not stay paused behind a movie that never comes.
        Finish();
        return;
    }
    SetColor(player->backgroundViewColor, backgroundColor);
    player->controlStyle = 1;
    player->controlStyle = movieControlMode;
    player->scalingMode = scalingMode;
    NotificationCenter& center = NotificationCenter::GetDefault();
    // Finishing and leaving full screen both end the movie. Whichever notice is handled first
    // removes both observers in Finish, so the other one finds nobody listening.
    m_Observers[0] = center.AddObserver(kMoviePlayerPlaybackDidFinishNotification, player,
                                        [this](const PlatformNotification& n) { MoviePlayBackDidFinish(n); });
    m_Observers[1] = center.AddObserver(kMoviePlayerDidExitFullscreenNotification, player,
                                        [this](const PlatformNotification& n) { MoviePlayBackDidFinish(n); });
    if (SimulatedViewController* root = GetKeyWindowRootViewController())
    {
        root->PresentModalViewController(className, true);
        // Remembered so that Finish dismisses the modal view only while it is still the one
        // presented here.
        m_PresentedClass = className;
    }
    // A presented movie-player controller starts its player.
    player->Play();
    if (cancelOnTouch)
        if (SimulatedWindow* window = GetKeyWindow())
        {
            // The view goes on the window and not on the GL view, because the movie is presented
            // over the root view controller's view.
            AddCancelView(*window, window->GetFrame());
            auxView = m_CancelView;
        }
}

// Nothing to do: no preload observer is registered this way, and ActuallyStartTheMovie calls Play
// itself.
void MoviePlayerContext_OS_3_2::MoviePreloadDidFinish(const PlatformNotification&)
{
}

void MoviePlayerContext_OS_3_2::MoviePlayBackDidFinish(const PlatformNotification&)
{
    Finish();
}

void MoviePlayerContext_OS_3_2::Stop()
{
    Finish();
}

// Also runs when no controller or player could be made. Each step copes with what is absent, and
// Ended is reached in either case.
void MoviePlayerContext_OS_3_2::Finish()
{
    RemoveCancelView();
    auxView = nullptr;
    if (SimulatedMoviePlayer* player = movieController ? movieController->GetMoviePlayer() : nullptr)
    {
        player->Pause();
        player->Stop();
    }
    StopObserving();
    // The movie-player controller leaves the screen when its movie is over.
    if (SimulatedViewController* root = GetKeyWindowRootViewController();
        root != nullptr && !m_PresentedClass.empty() && root->presentedModal == m_PresentedClass)
        root->DismissModalViewController(true);
    m_PresentedClass.clear();
    movieController.reset();
    Ended();
}
