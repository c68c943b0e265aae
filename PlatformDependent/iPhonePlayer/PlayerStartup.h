#pragma once

#include <string>
#include <vector>

class GameManager;

// The player's pause state: frames run only while it is running.
enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

// The main data file inside the data folder; the object with local ID i + 1 is global manager #i.
constexpr const char* kMainDataFileName = "mainData";

// Before the graphics device exists: checks the main data file, creates the persistent manager
// with the default-resources redirect, starts the engine and reads the essential managers.
// Failures print their line and give false.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder);
// Slots 0, 1, 11, 6 and 13 from the main data file, in that order; the error text, empty on success.
std::string PreloadEssentialGlobalManagers(const std::string& mainDataPath);

// After the graphics device exists: the engine's graphics start-up and every other global manager.
bool PlayerInitEngineGraphics();
// Slots 0 to 17 from the file (a default manager where the file has none), then checks that each
// global slot's class has exactly one live manager; the error text, empty on success.
std::string PlayerLoadGlobalManagers(const std::string& mainDataPath);

// A new manager of the class with its defaults, after-load mode 0 and its class name; null when
// the class cannot be created or is no manager.
GameManager* CreateDefaultGlobalManager(int classID);
// Refills the 23 slots from the live managers; the list names the managers a level load brought.
void RebuildManagerContext(const std::vector<int>& loadedManagers);

// The shell's first-level entry: level 0 from the main data file, then frame statistics begin and
// the engine counts as started.
void PlayerLoadFirstLevel();
bool IsEngineStarted();
// A fixed frame step for the whole run: from the first level on, game time advances 1 / rate
// seconds per frame whatever the frames take (the time manager's capture frame rate). 0 keeps
// real time.
void SetPlayerFixedFrameRate(int rate);
// The target frame rate as the shell drives it: 30 when unset, at most 60.
int GetShellTargetFrameRate();

// 0 or 2; only a change, with build settings loaded, reaches the managers and the scripts.
void SetPlayerPause(int state);
int GetPlayerPause();
// Switching it on resumes a paused player.
void SetRunInBackground(bool run);
bool GetRunInBackground();

// Asks the scripts to quit ("OnApplicationQuit"); false when a script cancelled a quit that was not
// forced. True at once when no player settings exist.
bool PlayerCleanup(bool forceQuit);
// The orderly quit: PlayerCleanup, the preferences to disk, optionally the whole engine and the
// scripting runtime, then input and the persistent manager. False when the quit was cancelled.
bool PlayerShutdown(bool unloadEverything, bool forceQuit);
