/*
 * Keeps one process-wide list of played sound IDs behind a mutex; readers get a copy made under
 * the lock.
 */
#include "Platform/AudioToolbox/SystemSound.h"

#include "Runtime/Utilities/LogAssert.h"

#include <mutex>

namespace
{
struct PlayedSounds
{
    std::mutex mutex;
    std::vector<unsigned> sounds;
};

// Built on first use, so it is ready even for calls made during static initialization.
PlayedSounds& Played()
{
    static PlayedSounds played;
    return played;
}
} // namespace

void PlaySystemSound(unsigned soundID)
{
    {
        // The inner scope releases the lock before the console print.
        PlayedSounds& played = Played();
        std::lock_guard<std::mutex> lock(played.mutex);
        played.sounds.push_back(soundID);
    }
    if (soundID == kSystemSoundVibrate)
        ConsolePrintf("-> vibrate\n");
}

std::vector<unsigned> GetPlayedSystemSounds()
{
    PlayedSounds& played = Played();
    std::lock_guard<std::mutex> lock(played.mutex);
    return played.sounds;
}

void ClearPlayedSystemSounds()
{
    PlayedSounds& played = Played();
    std::lock_guard<std::mutex> lock(played.mutex);
    played.sounds.clear();
}
