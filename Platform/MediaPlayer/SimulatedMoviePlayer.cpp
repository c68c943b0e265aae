/*
 * Simulates a movie player without decoding anything: a timer on the application's run loop stands
 * for playback. The constructor checks the URL once and keeps the error text, which decides what
 * Play does later. Observers learn of preload, finish and leaving fullscreen through the default
 * NotificationCenter. A nonzero m_Timer is what marks a movie as playing, so each path that ends
 * playback resets it.
 */
#include "Platform/MediaPlayer/SimulatedMoviePlayer.h"

#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"

#include <filesystem>
#include <system_error>

const char* const kMoviePlayerContentPreloadDidFinishNotification = "MPMoviePlayerContentPreloadDidFinishNotification";
const char* const kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const kMovieFileNotFound = "The movie file could not be found.";
const char* const kMovieNotStreamable = "Movies cannot be streamed on this host.";

namespace
{
// Seconds, shared by all players and read when Play starts the timer; a change does not affect a
// movie already playing.
double s_PlayDuration = 1.0;

constexpr char kFileScheme[] = "file://";

// An empty result means playable. Text without a scheme counts as a missing file even if it is a
// valid path; any other scheme counts as streaming.
std::string ErrorFor(const std::string& url)
{
    if (url.rfind(kFileScheme, 0) != 0)
        return url.empty() || url.find("://") == std::string::npos ? kMovieFileNotFound : kMovieNotStreamable;
    std::error_code code;
    // sizeof includes the terminator: 8 - 1 = 7 characters are cut off. The error_code overload
    // returns false on a failed lookup instead of throwing.
    return std::filesystem::is_regular_file(url.substr(sizeof(kFileScheme) - 1), code) ? std::string()
                                                                                       : kMovieFileNotFound;
}

SimulatedRunLoop* MainRunLoop()
{
    SimulatedApplication* application = GetSharedApplication();
    return application != nullptr ? &application->GetRunLoop() : nullptr;
}

PlatformNotification WithError(const char* name, const void* player, const std::string& error)
{
    PlatformNotification notification{name, player, PlatformValue::Dictionary()};
    // The key is present only on failure, so observers can test for it.
    if (!error.empty())
        notification.userInfo.Set("error", PlatformValue::String(error));
    return notification;
}
} // namespace

SimulatedMoviePlayer::SimulatedMoviePlayer(std::string contentURL)
    : m_ContentURL(std::move(contentURL))
    , m_Error(ErrorFor(m_ContentURL))
{
    // Sent for an unplayable URL too, then with the error.
    NotificationCenter::GetDefault().Enqueue(WithError(kMoviePlayerContentPreloadDidFinishNotification, this, m_Error));
}

SimulatedMoviePlayer::~SimulatedMoviePlayer()
{
    // The timer's callback captures this and must not fire after destruction.
    if (SimulatedRunLoop* runLoop = MainRunLoop(); runLoop != nullptr && m_Timer != 0)
        runLoop->CancelTimer(m_Timer);
}

void SimulatedMoviePlayer::SetPlayDuration(double seconds)
{
    s_PlayDuration = seconds;
}

void SimulatedMoviePlayer::Play()
{
    if (m_Timer != 0)
        return;
    // Counts failed starts too, but not calls made while the movie is playing. Playing after a
    // pause counts again and runs the full duration.
    ++m_PlayCount;
    if (!m_Error.empty())
    {
        NotificationCenter::GetDefault().Enqueue(WithError(kMoviePlayerPlaybackDidFinishNotification, this, m_Error));
        return;
    }
    SimulatedRunLoop* runLoop = MainRunLoop();
    if (runLoop == nullptr)
        return;
    m_Timer = runLoop->PerformAfterDelay(s_PlayDuration, [this] {
        // Cleared first, so an observer that calls Play in response can start a new run.
        m_Timer = 0;
        PostFinished();
    });
}

void SimulatedMoviePlayer::Pause()
{
    if (SimulatedRunLoop* runLoop = MainRunLoop(); runLoop != nullptr && m_Timer != 0)
        runLoop->CancelTimer(m_Timer);
    m_Timer = 0;
}

void SimulatedMoviePlayer::Stop()
{
    // Read before Pause, which clears the timer. Stopping an idle or paused player sends nothing.
    const bool wasPlaying = m_Timer != 0;
    Pause();
    if (wasPlaying)
        NotificationCenter::GetDefault().Enqueue(WithError(kMoviePlayerPlaybackDidFinishNotification, this, ""));
}

void SimulatedMoviePlayer::PostFinished()
{
    NotificationCenter& center = NotificationCenter::GetDefault();
    center.Post(WithError(kMoviePlayerPlaybackDidFinishNotification, this, ""));
    center.Post(WithError(kMoviePlayerDidExitFullscreenNotification, this, ""));
}

std::unique_ptr<SimulatedMoviePlayerViewController> CreateMoviePlayerViewController(const std::string& className,
                                                                                    const std::string& contentURL)
{
    // Only an empty URL is refused here; one that cannot be played is still passed on to the
    // controller.
    if (!IsPlatformClassAvailable(className) || contentURL.empty())
        return nullptr;
    return std::make_unique<SimulatedMoviePlayerViewController>(contentURL);
}
