#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BuilderObjectStore;
class Heightmap;
class Object;
class Shader;
class TerrainData;
class Texture2D;
namespace Tovak
{
class GameObject;
}

// The terrain-data fixture's heightmap: 65 x 65 samples (two patch levels) over 64 x 10 x 64
// world units, a ridge along the middle of the first axis that rises along the second (so the
// two axes cannot be confused), written with every patch error and bound computed.
constexpr int kBuilderHeightmapResolution = 65;
void FillBuilderHeightmap(Heightmap& map);
// The fixture's normalised height of sample (x, y): sin(pi x / 64) (0.25 + 0.75 y / 64).
float BuilderHeightmapHeight(int x, int y);

// "Demo Terrain": 129 x 129 samples over (128, 16, 128), rolling meadows around a steep-sided
// mesa of radius about 13 at (64, 64) whose top is at height 12.
constexpr const char* kDemoTerrainName = "Demo Terrain";
constexpr int kDemoTerrainResolution = 129;
constexpr float kDemoTerrainSize = 128.0f;
constexpr float kDemoTerrainHeight = 16.0f;
// Normalised height of sample (i, j): 0.15 + 0.05 sin(2 pi i / 128) cos(2 pi j / 128)
// + 0.6 clamp((14 - r) / 2, 0, 1), r the distance from sample (64, 64).
float DemoTerrainSampleHeight(int i, int j);
void FillDemoTerrainHeightmap(Heightmap& map);
constexpr int kDemoTerrainTreeCount = 24;
constexpr int kDemoTerrainAlphamapResolution = 64;
constexpr int kDemoTerrainBaseMapResolution = 128;
constexpr int kDemoTerrainDetailPatches = 16;
constexpr int kDemoTerrainDetailSamples = 8;

// What the terrain fixture holds beyond its defaults (BuilderTerrainAsset::CreateFixture).
struct BuilderTerrainFixtureExtras
{
    Shader* treeShader = nullptr;
    bool windZone = false;
};

// The objects of one terrain asset made with the engine's classes: the terrain data first, then
// the textures, meshes, materials, game objects and components it references, in file order.
// Destroys them.
class BuilderTerrainAsset
{
public:
    BuilderTerrainAsset() = default;
    ~BuilderTerrainAsset();
    BuilderTerrainAsset(const BuilderTerrainAsset&) = delete;
    BuilderTerrainAsset& operator=(const BuilderTerrainAsset&) = delete;

    // The 65 x 65 fixture "Hills": its heightmap above, two splats ("Fixture Sand", "Fixture
    // Moss", 4 x 4 each) on one 16 x 16 alpha map, one detail prototype with stored values of its
    // own on 4 x 4 patches of 8 samples (one layer, in patch (1, 2)), and three trees of the
    // prototype "Fixture Tree". With a tree shader the tree's renderer draws with the material
    // "Fixture Leaves" on it ("_Color" (0.55, 0.35, 0.2, 1), "_Cutoff" 0.25; the shader, which
    // names its imposter shader in its "BillboardShader" tag, lives elsewhere); with a wind zone
    // the fixture also holds the object "Fixture Wind" with a spherical zone at (32, 5, 32) of
    // radius 30, main 2, turbulence 0.5, pulse magnitude 0.25 and frequency 0.5.
    bool CreateFixture(std::string& error, const BuilderTerrainFixtureExtras& extras = {});
    // "Demo Terrain" with its splats, alpha map, grass and trees; the tree's material uses the
    // tree shader when one is given, else the given "Diffuse" shader; both live elsewhere.
    bool CreateDemo(Shader* diffuse, std::string& error, Shader* treeShader = nullptr);

    TerrainData* GetTerrainData() const { return m_Terrain; }
    const std::vector<Object*>& GetObjects() const { return m_Objects; }

private:
    TerrainData* NewTerrain(const char* name);
    Texture2D* NewTexture(const char* name, int width, int height);
    Tovak::GameObject* NewPrefab(const char* name);

    TerrainData* m_Terrain = nullptr;
    std::vector<Object*> m_Objects;
};

// A serialized file of the objects at local IDs 1, 2, ... under the name path. References to
// objects the store places in other files become externals; without a store (null) references
// stay inside the file.
std::vector<uint8_t> BuildTerrainDataFile(const std::vector<Object*>& objects, const std::string& path = "terrain.assets",
                                          BuilderObjectStore* store = nullptr);

// Reads every object of the file back (without waking it), writes it again and compares the
// bytes with what the file holds: "" when all are the same, else the first differing field as
// "CLASS 'NAME' field PATH".
std::string CompareTerrainFileReadBack(const std::string& path);

// TovakDataBuilder --terrain-data FILE: "Demo Terrain" with what it references into FILE, the
// summary line and the read-back line on standard output; 0 when the read back is the same.
int WriteDemoTerrainFile(const std::string& path, const std::string& shaderFolder);
