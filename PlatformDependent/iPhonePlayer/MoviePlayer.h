#pragma once

#include "Platform/UIKit/SimulatedViews.h"
#include "Runtime/Math/ColorRGBA.h"

#include <memory>
#include <string>

struct PlatformNotification;
class SimulatedMoviePlayer;
class SimulatedMoviePlayerViewController;
class MoviePlayerContext;

// Full-screen movies over the game, one at a time, with the player paused while one plays.
// Main thread only.

// Plays the movie of a path inside the bundle ("Data/Raw/" in front unless it begins with "/")
// or of a URL (any text holding "://"). Ignored while a movie plays or for an empty path.
// Control modes 0-3 and scaling modes 0-3 as the managed enumerations number them.
void StartFullScreenMovie(const std::string& path, const ColorRGBAf& backgroundColor, int controlMode, int scalingMode);
// The vibration system sound.
void PlayVibration();

// The class of the shell's movie-player view controller for this system, or "" when none exists.
std::string GetVideoViewControllerClass();
// The content URL a movie location makes: a file URL under the bundle, or the URL itself; ""
// when the platform cannot read the address.
std::string MakeMovieURL(const std::string& location);

// The clock movies time their starts and ends with: the monotonic clock, unless another is
// installed (null restores it).
void SetMovieClock(double (*clock)());

// Swallows touches on top of a movie; after half a second a touch ends the movie.
class CancelMovieView : public SimulatedView
{
public:
    CancelMovieView(const SimulatedRect& frame, MoviePlayerContext* context, float startTime);
    void TouchesEnded();

    MoviePlayerContext* moviePlayerContext;
    float movieStartTime;
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The older way: the stand-alone movie player controller.
class MoviePlayerContext
{
public:
    virtual ~MoviePlayerContext();
    static bool IsPlaying();

    virtual void InitAndPlay(const std::string& url, const ColorRGBAf& color, int controlMode, int scaling, bool cancel);
    virtual void ActuallyStartTheMovie(const std::string& url);
    virtual void MoviePreloadDidFinish(const PlatformNotification& notification);
    virtual void MoviePlayBackDidFinish(const PlatformNotification& notification);
    virtual void Stop();
    virtual void Finish();
    // The cancel view tells its context before it frees itself.
    void ForgetCancelView(const SimulatedView* view)
    {
        if (m_CancelView == view)
            m_CancelView = nullptr;
    }

    std::unique_ptr<SimulatedMoviePlayer> moviePlayer;
    int movieControlMode = 0;
    ColorRGBAf backgroundColor;
    int scalingMode = 0;
    bool cancelOnTouch = false;

protected:
    void StopObserving();
    void AddCancelView(SimulatedView& parent, const SimulatedRect& frame);
    void RemoveCancelView();
    // The movie's start and end for the player: playing flag, pause and the end time.
    void Begin(const ColorRGBAf& color, int controlMode, int scaling, bool cancel);
    void Ended();

    unsigned m_Observers[2] = {};
    unsigned long long m_StartTimer = 0;
    CancelMovieView* m_CancelView = nullptr;
    std::unique_ptr<SimulatedView> m_HeldCancelView;
};

// The view-controller way: a movie-player view controller the root view controller presents.
class MoviePlayerContext_OS_3_2 : public MoviePlayerContext
{
public:
    ~MoviePlayerContext_OS_3_2() override;
    void InitAndPlay(const std::string& url, const ColorRGBAf& color, int controlMode, int scaling, bool cancel) override;
    void ActuallyStartTheMovie(const std::string& url) override;
    void MoviePreloadDidFinish(const PlatformNotification& notification) override;
    void MoviePlayBackDidFinish(const PlatformNotification& notification) override;
    void Stop() override;
    void Finish() override;

    std::unique_ptr<SimulatedMoviePlayerViewController> movieController;
    // The cancel view while one is shown.
    CancelMovieView* auxView = nullptr;

private:
    std::string m_PresentedClass;
};

// The context of the last movie asked for (it stays after the movie ends), or null.
MoviePlayerContext* GetCurrentMovieContext();
