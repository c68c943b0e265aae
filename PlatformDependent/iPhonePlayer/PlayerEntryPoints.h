#pragma once

#include <string>

// The start-up road behind PlayerInitApplication. Each step belongs to another part of the
// engine and is installed by it; a step that is not installed fails, so a player missing one
// stops at start-up instead of running half made.
struct PlayerStartupSteps
{
    // Starts the scripting runtime on the one managed folder (also its configuration folder).
    bool (*initializeScripting)(const std::string& managedFolder) = nullptr;
    bool (*initEngineNoGraphics)(const std::string& dataFolder, const std::string& bundlePath) = nullptr;
    // Allowed auto-rotation orientations and the requested orientation from the player settings.
    void (*applyOrientationSettings)() = nullptr;
    bool (*createGfxDevice)() = nullptr;
    bool (*initEngineGraphics)() = nullptr;
    void (*startMotionUpdates)() = nullptr;
    void (*initInput)() = nullptr;
    // The shutdown counterparts, run by PlayerShutdown; an uninstalled one is skipped (nothing
    // was started that needs stopping).
    void (*cleanupScripting)() = nullptr;
    void (*shutdownInput)() = nullptr;
};
void SetPlayerStartupSteps(const PlayerStartupSteps& steps);
const PlayerStartupSteps& GetPlayerStartupSteps();

// How the player ends the process; tests install a hook that records the status and returns.
using PlayerExitHook = void (*)(int status);
void SetPlayerExitHook(PlayerExitHook hook);
void PlayerExit(int status);

// Joins with exactly one "/" between the parts.
std::string JoinBundlePath(const std::string& folder, const std::string& name);

// Starts scripting, the engine, the graphics device and input, in that order. A failure prints
// its line and ends the process with status 1; false is returned only when the exit hook
// returned.
bool PlayerInitApplication(const char* bundlePath);

// Allowed auto-rotation orientations and the requested orientation from the player settings
// (nothing without player settings or a screen manager).
void ApplyOrientationSettings();
// Unless paused: the motion sensors, then the touch frame.
void PlayerUpdateInput();
// Unless paused: one player loop; then a quit the scripts requested ends the process (status 0).
void PlayerRunFrame();
// Pause state 2 or 0, then the preferences to disk.
void PlayerPause(bool pause);
// The orderly quit that unloads everything and cannot be cancelled.
void PlayerQuit();
