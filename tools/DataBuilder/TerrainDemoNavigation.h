#pragma once

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"

#include <string>
#include <vector>

class MonoScript;
class NavMesh;
class NavMeshSettings;
class Object;
class Shader;
class TerrainData;
namespace Tovak
{
class GameObject;
}

namespace TerrainDemo
{
constexpr const char* kNavMeshName = "Demo NavMesh";
constexpr const char* kWalkerScriptClassName = "DemoWalker";
constexpr const char* kWalkerNames[] = {"Walker A", "Walker B"};
// Where the walkers start on the meadow (y from the terrain); each walks to the other's start.
inline const float kWalkerStarts[][2] = {{24.0f, 56.0f}, {104.0f, 72.0f}};
// (230, 40, 230).
inline const ColorRGBAf kWalkerColor(230.0f / 255.0f, 40.0f / 255.0f, 230.0f / 255.0f, 1.0f);
constexpr float kWalkerBaseOffset = 1.0f;
} // namespace TerrainDemo

// The terrain demo's navigation: "Demo NavMesh", generated from the terrain's heights at every
// build with the terrain as its heightmap, the level's settings naming it, and the two walkers.
struct TerrainDemoNavigation
{
    NavMesh* navMesh = nullptr;
    NavMeshSettings* settings = nullptr;
    MonoScript* walkerScript = nullptr;
    // Shared assets (the walkers' mesh and material, the asset, the script), in file order.
    std::vector<Object*> assets;
    // Each walker: its root (transform, agent, script) and the box below it.
    std::vector<Tovak::GameObject*> gameObjects;
};

// Everything made is in the result, also on failure, for the caller to destroy.
bool CreateTerrainDemoNavigation(TerrainData& terrain, Shader* diffuse, TerrainDemoNavigation& out,
                                 std::string& error);
