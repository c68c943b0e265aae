#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;

// Level-change steps of subsystems that may be absent (culling, video textures, text meshes,
// render textures, the random generators of particles and cloth, lightmaps): each subsystem
// installs its own entries, and a missing entry is skipped.
struct LevelLoadingHooks
{
    void (*flushCuller)() = nullptr;              // before the level's objects are destroyed
    void (*pauseVideoTextures)() = nullptr;
    void (*clearTextMeshCache)() = nullptr;       // the text-mesh generator's cached layouts
    void (*releaseRenderTextures)() = nullptr;    // the device surfaces of every render texture
    // Reseeded with fixed seeds after every level change, so their sequences restart alike.
    void (*reseedCloth)(uint32_t seed) = nullptr;
    void (*reseedParticleAnimator)(uint32_t seed) = nullptr;
    void (*reseedEllipsoidParticleEmitter)(uint32_t seed) = nullptr;
    void (*reseedMeshParticleEmitter)(uint32_t seed) = nullptr;
    void (*reseedParticleEmitter)(uint32_t seed) = nullptr;
    // Lightmap settings (class 157): the number of lightmaps they hold, and appending the loaded
    // settings' lightmaps to the scene's.
    int (*lightmapCount)(Object& settings) = nullptr;
    void (*appendLightmaps)(Object& sceneSettings, Object& loadedSettings) = nullptr;
    // Moves a renderer's lightmap index by the offset when it uses a lightmap; any other object
    // is left alone.
    void (*shiftLightmapIndex)(Object& object, int offset) = nullptr;
};
void SetLevelLoadingHooks(const LevelLoadingHooks& hooks);
const LevelLoadingHooks& GetLevelLoadingHooks();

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
// False when a file the level needs is damaged; the error names it.
bool LoadFirstLevel();
// Start-up, ahead of LoadFirstLevel: the loading thread starts reading level 0 now; nothing of it
// is integrated, awoken or shown before LoadFirstLevel, which then waits for this read instead
// of starting its own. A second call before LoadFirstLevel does nothing.
void BeginLoadingFirstLevel();
// Start-up, between BeginLoadingFirstLevel and LoadFirstLevel, on the main thread: waits while
// the begun read goes on and integrates the shared assets it reads (their textures, meshes and
// shaders reach the device), so that LoadFirstLevel is left with the level's own hand-over.
// Nothing of the level itself is integrated or awoken; nothing happens without a begun read.
void ReadBegunFirstLevel();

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
// The build settings' level count; 0 before they are read.
int GetLevelCount();
// The scene name of the level last made current; empty outside the build's level list.
std::string GetCurrentLevelName();
// The preload manager is integrating or still has queued operations.
bool IsLoadingLevel();
