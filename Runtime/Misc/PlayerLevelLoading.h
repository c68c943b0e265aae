#pragma once

#include <string>
#include <vector>

class Object;

// The player's level steps. Loading happens on the preload manager's thread; the steps below run
// on the main thread when the preload manager integrates a level operation.

// A level by name (index -1: a streamed level of that name first, else the build settings' level
// of that name) or by index; false, with the error logged, when it is not in the build.
bool ResolveLevel(const std::string& levelName, int levelIndex, std::string& levelPath,
                  std::string& sharedAssetsPath, int& outIndex);
// Whether a streamed level "BuildPlayer-<name>" is loaded from an asset bundle.
bool IsStreamedLevelAvailable(const std::string& levelName);
// What the preload manager sleeps between rounds while the main thread waits for it.
void PlayerWaitBriefly();

// Start-up: level 0 from the main data file, completed before returning.
void LoadFirstLevel();

// Mode 0: replaces the current level. Kept objects and everything they reference survive; only
// the game objects this deactivated are activated again, and every active game object hears
// OnLevelWasLoaded.
void PlayerLoadLevelFromThread(int levelIndex, const std::string& levelPath, const std::vector<int>& levelManagerIDs);
// Modes 1 and 5: adds the level's objects to the current level.
void PlayerLoadLevelAdditiveFromThread(const std::string& levelPath, const std::vector<int>& sceneIDs);
// Mode 2: installs the first level's managers and integrates everything that waits.
void PlayerLoadFirstLevelFromThread(const std::vector<int>& levelManagerIDs);

// The object survives level loads (kept twice is kept once).
void RegisterKeptObject(Object& object);
void DontDestroyOnLoad(Object& object);
// The index of the level last made current; -1 before any.
int GetLoadedLevelIndex();
// The preload manager is integrating or still has queued operations.
bool IsLoadingLevel();
