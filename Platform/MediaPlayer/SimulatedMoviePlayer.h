#pragma once

#include "Platform/UIKit/SimulatedViews.h"

#include <memory>
#include <string>

// The platform's movie player, which decodes nothing on this host and "plays" on the main run
// loop's clock: a file URL of an existing file plays for one second (tests choose the length),
// a missing file or a network URL fails. Preloading starts when the player is made and tells
// through the preload notification on the run loop, with an "error" entry (the description, a
// string) in its user information when the movie cannot play; the end of playback, a stop or a
// failed play post the playback notification, and leaving full screen its own. Every
// notification has the player as its object. Main thread only.
class SimulatedMoviePlayer
{
public:
    // An empty URL stands for none (an address the platform could not read).
    explicit SimulatedMoviePlayer(std::string contentURL);
    ~SimulatedMoviePlayer();
    SimulatedMoviePlayer(const SimulatedMoviePlayer&) = delete;
    SimulatedMoviePlayer& operator=(const SimulatedMoviePlayer&) = delete;

    const std::string& GetContentURL() const { return m_ContentURL; }
    // Empty when the movie can play, else what the preload reports.
    const std::string& GetError() const { return m_Error; }

    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const { return m_Timer != 0; }
    unsigned GetPlayCount() const { return m_PlayCount; }

    // The older player's settings.
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int movieControlMode = 0;
    // The newer player's: its background view's colour and its control style.
    float backgroundViewColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int controlStyle = 2;
    int scalingMode = 1;

    // How long an existing file plays, in run-loop seconds.
    static void SetPlayDuration(double seconds);

private:
    void PostFinished();

    std::string m_ContentURL;
    std::string m_Error;
    unsigned long long m_Timer = 0;
    unsigned m_PlayCount = 0;
};

// The movie player's view controller: it makes its own player for the URL.
class SimulatedMoviePlayerViewController : public SimulatedViewController
{
public:
    explicit SimulatedMoviePlayerViewController(std::string contentURL)
        : m_Player(std::make_unique<SimulatedMoviePlayer>(std::move(contentURL)))
    {
    }
    SimulatedMoviePlayer* GetMoviePlayer() const { return m_Player.get(); }

private:
    std::unique_ptr<SimulatedMoviePlayer> m_Player;
};

// Made by class name, as the shell's subclasses are found; null when no class has the name (or
// the URL is none, which the platform's initialiser refuses).
std::unique_ptr<SimulatedMoviePlayerViewController> CreateMoviePlayerViewController(const std::string& className,
                                                                                    const std::string& contentURL);

extern const char* const kMoviePlayerContentPreloadDidFinishNotification; // "MPMoviePlayerContentPreloadDidFinishNotification"
extern const char* const kMoviePlayerPlaybackDidFinishNotification;       // "MPMoviePlayerPlaybackDidFinishNotification"
extern const char* const kMoviePlayerDidExitFullscreenNotification;       // "MPMoviePlayerDidExitFullscreenNotification"
// The preload errors of this host.
extern const char* const kMovieFileNotFound;  // "The movie file could not be found."
extern const char* const kMovieNotStreamable; // "Movies cannot be streamed on this host."
