#pragma once

#include "Runtime/Math/Vector3f.h"
#include "tools/DataBuilder/GameTestBundle.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class BuilderObjectStore;
class BuilderScriptHost;
class BuiltinAssets;
class Mesh;
class MonoScript;
class Object;
class PreloadData;
class Shader;
struct ColorRGBAf;
struct MainDataOptions;
namespace Tovak
{
class GameObject;
}

// The world demo's level 0, "World Demo": the main camera looking down at the origin from behind
// (clearing to a dark green, with the level's audio listener), a directional light and the object
// "World Demo" carrying the game's world boot script, which loads, restores and saves the game
// data, and the battlefield of its battle section. The game's world code shows its work in it
// until the game's own scenes exist.
class WorldDemoLevel
{
public:
    static constexpr const char* kLevelName = "World Demo";
    static constexpr const char* kGameObjectName = "World Demo";
    static constexpr const char* kScriptClassName = "WorldDemo";
    static constexpr const char* kCameraName = "Main Camera";
    static constexpr const char* kLightName = "Directional Light";
    static constexpr const char* kGroundName = "Ground";
    static constexpr int kGroundLayer = 9;
    // Across the hero's path: rays at unit height meet its near face at x = 2.8. Walls stop the
    // battle units' moves on layer 0; rays along the ground never meet it on its own layer.
    static constexpr const char* kWallName = "Wall";
    static constexpr int kWallLayer = 0;
    static const Vector3f kWallPosition;
    static const Vector3f kWallSize;
    static constexpr float kCameraPitchDegrees = 25.0f;
    static const Vector3f kCameraPosition;
    // The clear colour (60, 90, 60).
    static constexpr float kClearColor[3] = {60.0f / 255.0f, 90.0f / 255.0f, 60.0f / 255.0f};
    // The battle section's objects: the battlefield with its unit builder, battle input and
    // camera rig (disabled until the section starts them), and under it the inactive pivot with
    // the battle camera (tagged as the main camera, with an audio listener) and the HUD camera.
    static constexpr const char* kBattlefieldName = "Battlefield";
    static constexpr const char* kPivotName = "BattleCameraPivot";
    static constexpr const char* kBattleCameraName = "BattleCamera";
    static constexpr const char* kHudCameraName = "UI Camera";

    WorldDemoLevel() = default;
    ~WorldDemoLevel();
    WorldDemoLevel(const WorldDemoLevel&) = delete;
    WorldDemoLevel& operator=(const WorldDemoLevel&) = delete;

    // Requires InitializeDataBuilderEngine and the started script host, which binds the level's
    // behaviours to the game's classes and must outlive the level. False, with the reason, when
    // an object cannot be made.
    // The options add the test runner's and the probe's objects; with the built-in assets the
    // level also gets its ground, a drawn box of 120 x 1 x 40 (x from -60 to 60, room for the battle's two sides) with its top at y = 0 on layer 9, and
    // a drawn wall of 0.4 x 2.5 x 4 centred at (3, 0.75, 0) on layer 0.
    bool Create(BuilderObjectStore& store, BuilderScriptHost& scripts, std::string& error,
                const GameBundleOptions& options = {}, const BuiltinAssets* builtins = nullptr);
    // "sharedassets0.assets": the preload table at local ID 1, then the level's scripts.
    std::vector<uint8_t> BuildSharedAssets(BuilderObjectStore& store) const;
    const std::vector<std::pair<int, Object*>>& GetSceneObjects() const { return m_SceneObjects; }

private:
    bool AddBattlefield(std::string& error);
    bool AddBox(const char* name, const char* materialName, const ColorRGBAf& color, const Vector3f& position,
                const Vector3f& size, int layer, Mesh& cube, Shader& shader, std::string& error);

    std::vector<Object*> m_Assets;
    BuilderScriptHost* m_Scripts = nullptr;
    PreloadData* m_Preload = nullptr;
    std::vector<Tovak::GameObject*> m_GameObjects;
    std::vector<Object*> m_LevelObjects;
    std::vector<std::pair<int, Object*>> m_SceneObjects;
};

// Writes the world demo bundle into bundleFolder: Data/mainData (the global managers, the script
// assemblies, level 0 and the game tables listed by the resource manager), the level's shared
// assets, the default resources, the game tables' "resources.assets" with the game's sprite quad and
// shader, Data/Managed linked to the
// build's managed folder when the bundle has none, and the bundle's Info.plist (landscape, as the
// engine demo). False, with the reason, when something cannot be made or written. adjust sees the
// main data file's options just before the file is written (fixtures damage the demo there).
bool BuildWorldDemoBundle(const std::string& bundleFolder, const std::string& shaderFolder,
                          const std::string& tablesFolder, const std::string& managedFolder, std::string& error,
                          const std::function<void(MainDataOptions&)>& adjust = nullptr,
                          const GameBundleOptions& bundleOptions = {});
