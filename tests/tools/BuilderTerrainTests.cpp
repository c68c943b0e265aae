// The data builder's terrain assets: the fixture read back through the persistent manager, the
// demo terrain's heights and records, and the read-back check of --terrain-data.
#include "tools/DataBuilder/BuilderTerrain.h"
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "TestSupport/RecordingGfxDevice.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/GameTestBundle.h"
#include "tests/TestSupport/TestPaths.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DataBuilder/SerializedFileWriter.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// The engine starts in a forked child: the player start-up cases of this program fork theirs
// from a parent that never started it.
class BuilderTerrainTest : public GameObjectTest
{
protected:
    void SetUp() override {}
    TestTempFolder m_Folder;
};
} // namespace

TEST_F(BuilderTerrainTest, FixtureLoadsWithItsWholeHeightmapAndRecords)
{
    EXPECT_IN_FORKED_CHILD({
        EnsureGameObjectTestsInitialized();
        std::string error;
        BuilderTerrainAsset fixture;
        ASSERT_TRUE(fixture.CreateFixture(error)) << error;
        const TerrainData& written = *fixture.GetTerrainData();
        const std::string path = m_Folder.WriteFile("terrain.assets", BuildTerrainDataFile(fixture.GetObjects(), "terrain.assets"));

        LogCapture log;
        PathNamePersistentManager manager(2);
        auto* read = PPtrToObject<TerrainData>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_STREQ(read->GetName(), "Hills");

        const Heightmap& map = read->GetHeightmap();
        ASSERT_EQ(map.GetWidth(), kBuilderHeightmapResolution);
        ASSERT_EQ(map.GetHeight(), kBuilderHeightmapResolution);
        EXPECT_EQ(map.GetLevels(), 2);
        EXPECT_EQ(map.GetSize(), Vector3f(64.0f, 10.0f, 64.0f));
        for (int x = 0; x < kBuilderHeightmapResolution; x += 8)
            for (int y = 0; y < kBuilderHeightmapResolution; y += 8)
                EXPECT_EQ(map.GetRawHeight(x, y), Heightmap::QuantizeHeight(BuilderHeightmapHeight(x, y))) << x << "," << y;
        // The ridge runs along the second axis at the middle of the first and rises along it.
        EXPECT_NEAR(map.GetHeight(32, 64), 10.0f, 1e-3f);
        EXPECT_NEAR(map.GetHeight(32, 0), 2.5f, 1e-3f);
        EXPECT_FLOAT_EQ(map.GetHeight(0, 64), 0.0f);
        // Every patch error and bound was stored computed, and as the builder computed them.
        EXPECT_EQ(map.GetPrecomputedErrors(), written.GetHeightmap().GetPrecomputedErrors());
        EXPECT_EQ(map.GetMinMaxPatchHeights(), written.GetHeightmap().GetMinMaxPatchHeights());
        for (float error : map.GetPrecomputedErrors())
            EXPECT_TRUE(std::isfinite(error));

        // The references lead to the file's own textures and prefab.
        const SplatDatabase& splats = read->GetSplatDatabase();
        ASSERT_EQ(splats.GetSplatPrototypes().size(), 2u);
        Texture2D* moss = splats.GetSplatPrototypes()[1].texture.Resolve();
        ASSERT_NE(moss, nullptr);
        EXPECT_STREQ(moss->GetName(), "Fixture Moss");
        ASSERT_EQ(splats.GetAlphaTextures().size(), 1u);
        ASSERT_NE(splats.GetAlphaTextures()[0].Resolve(), nullptr);
        EXPECT_EQ(splats.GetAlphaTextures()[0].Resolve()->GetDataWidth(), 16);
        const DetailDatabase& details = read->GetDetailDatabase();
        ASSERT_EQ(details.GetDetailPrototypes().size(), 2u);
        EXPECT_EQ(details.GetDetailPrototypes()[0].minWidth, 0.5f);
        // The mesh kind: a prefab of one mesh and one material, loaded without a device.
        EXPECT_EQ(details.GetDetailPrototypes()[1].renderMode, kDetailVertexLitMesh);
        EXPECT_NE(details.GetDetailPrototypes()[1].prototype.Resolve(), nullptr);
        EXPECT_EQ(details.GetPatches()[1 + 2 * 4].layerIndices.size(), 1u);
        // The first render refreshes the loaded prototypes: the mesh kind takes the cube's geometry
        // and its patches get meshes.
        DetailDatabase& refreshed = read->GetDetailDatabase();
        refreshed.UpdateDetailPrototypesIfDirty();
        const DetailPrototype& pebbles = refreshed.GetDetailPrototypes()[1];
        EXPECT_EQ(pebbles.vertices.size(), 24u);
        EXPECT_EQ(pebbles.uvs.size(), 24u);
        EXPECT_EQ(pebbles.triangles.size(), 36u);
        EXPECT_EQ(refreshed.GetDetailPrototypes()[0].vertices.size(), 4u);
        const std::vector<int> ones(8 * 8, 1);
        refreshed.SetLayers(0, 0, 8, 8, 1, ones.data());
        Mesh* rocks = refreshed.BuildPatchMesh(0, 0, map.GetSize(), kDetailVertexLitMesh, 1.0f);
        ASSERT_NE(rocks, nullptr);
        EXPECT_EQ(rocks->GetVertexCount(), 64u * 24u);
        DestroySingleObject(rocks);
        const TreeDatabase& trees = read->GetTreeDatabase();
        ASSERT_EQ(trees.GetInstances().size(), 3u);
        GameObject* prefab = trees.GetTreePrototypes()[0].prefab.Resolve();
        ASSERT_NE(prefab, nullptr);
        EXPECT_STREQ(prefab->GetName(), "Fixture Tree");
        EXPECT_EQ(log.Count(), 0u);
    });
}

// The fixture with its extras: the tree draws with a material whose shader names its imposter
// shader, and a spherical wind zone stands beside the terrain; both come back from the file.
TEST_F(BuilderTerrainTest, FixtureTreeMaterialAndWindZoneComeBackFromTheFile)
{
    EXPECT_IN_FORKED_CHILD({
        EnsureGameObjectTestsInitialized();
        static RecordingGfxDevice device;
        SetGfxDevice(&device);
        ShaderLang::InitShaderLang();
        std::string error;
        Shader* treeShader =
            ReadGameShader(std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/terrain", "Demo-Tree.shader", error);
        ASSERT_NE(treeShader, nullptr) << error;
        BuilderTerrainAsset fixture;
        ASSERT_TRUE(fixture.CreateFixture(error, {treeShader, true})) << error;
        std::vector<Object*> objects = fixture.GetObjects();
        objects.push_back(treeShader);
        const std::string path = m_Folder.WriteFile("extras.assets", BuildTerrainDataFile(objects, "extras.assets"));
        EXPECT_EQ(CompareTerrainFileReadBack(path), "");

        LogCapture log;
        PathNamePersistentManager manager(2);
        auto* read = PPtrToObject<TerrainData>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
        ASSERT_NE(read, nullptr);
        TreeDatabase& trees = read->GetTreeDatabase();
        GameObject* prefab = trees.GetTreePrototypes()[0].prefab.Resolve();
        ASSERT_NE(prefab, nullptr);
        auto* renderer = prefab->QueryComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        Tovak::Material* leaves = renderer->GetMaterial(0).Resolve();
        ASSERT_NE(leaves, nullptr);
        EXPECT_STREQ(leaves->GetName(), "Fixture Leaves");
        ASSERT_NE(leaves->GetShader(), nullptr);
        EXPECT_EQ(leaves->GetTag("BillboardShader", false, ""), "Demo/Tree Imposter");
        // The prototype's render data: the inverse cut-off, the colour and both copies; a tagged
        // shader logs nothing.
        trees.RefreshPrototypes();
        ASSERT_EQ(trees.GetRenderPrototypes().size(), 1u);
        const TreeDatabase::Prototype& prototype = *trees.GetRenderPrototypes()[0];
        ASSERT_EQ(prototype.materials.size(), 1u);
        EXPECT_FLOAT_EQ(prototype.inverseAlphaCutoff[0], 2.0f);
        EXPECT_EQ(prototype.originalMaterialColors[0], ColorRGBAf(0.55f, 0.35f, 0.2f, 1.0f));
        EXPECT_NE(prototype.materials[0], nullptr);
        EXPECT_NE(prototype.imposterMaterials[0], nullptr);
        EXPECT_EQ(log.Count(), 0u);

        WindZone* zone = nullptr;
        for (int localID = 2; localID <= static_cast<int>(objects.size()) && zone == nullptr; ++localID)
            zone = dynamic_cast<WindZone*>(PPtrToAnyObject(manager.GetInstanceIDFromPathAndLocalID(path, localID)));
        ASSERT_NE(zone, nullptr);
        EXPECT_STREQ(zone->GetGameObject()->GetName(), "Fixture Wind");
        EXPECT_EQ(zone->GetMode(), kWindZoneSpherical);
        EXPECT_EQ(zone->GetRadius(), 30.0f);
        EXPECT_EQ(zone->GetWindMain(), 2.0f);
        EXPECT_EQ(zone->GetWindTurbulence(), 0.5f);
        EXPECT_EQ(zone->GetWindPulseMagnitude(), 0.25f);
        EXPECT_EQ(zone->GetWindPulseFrequency(), 0.5f);
        // 10 units along z from the zone: pushed along +z, attenuated by 1 - 100 / 900, the wind
        // four times the turbulence as main is to turbulence.
        const Vector4f force = zone->ComputeForce(AABB(Vector3f(32.0f, 5.0f, 42.0f), Vector3f(0.0f, 0.0f, 0.0f)), 0.0f);
        EXPECT_EQ(force.x, 0.0f);
        EXPECT_EQ(force.y, 0.0f);
        EXPECT_GT(force.w, 0.0f);
        EXPECT_FLOAT_EQ(force.z, 4.0f * force.w);
        // Out of its radius it pushes nothing.
        EXPECT_EQ(zone->ComputeForce(AABB(Vector3f(32.0f, 5.0f, 70.0f), Vector3f(0.0f, 0.0f, 0.0f)), 0.0f).w, 0.0f);
        EXPECT_EQ(log.Count(), 0u);
    });
}

TEST_F(BuilderTerrainTest, DemoTerrainHeightsFollowTheFormula)
{
    EXPECT_IN_FORKED_CHILD({
        EnsureGameObjectTestsInitialized();
        Heightmap map(nullptr);
        FillDemoTerrainHeightmap(map);
        EXPECT_EQ(map.GetWidth(), 129);
        EXPECT_EQ(map.GetLevels(), 3);
        EXPECT_EQ(map.GetSize(), Vector3f(128.0f, 16.0f, 128.0f));
        // The meadow at (32, 32): 0.15 + 0.05 sin(pi / 2) cos(pi / 2) of 16.
        EXPECT_NEAR(map.GetHeight(32, 32), 2.4f, 1e-3f);
        // The mesa's top and its flank.
        EXPECT_NEAR(map.GetHeight(64, 64), 12.0f, 1e-3f);
        EXPECT_NEAR(map.GetHeight(64 + 13, 64), 16.0f * DemoTerrainSampleHeight(64 + 13, 64), 1e-3f);
        EXPECT_GT(map.GetHeight(64 + 13, 64), 6.0f);
        EXPECT_LT(map.GetHeight(64 + 15, 64), 4.0f);
        for (int i = 0; i < 129; i += 16)
            for (int j = 0; j < 129; j += 16)
                EXPECT_EQ(map.GetRawHeight(i, j), Heightmap::QuantizeHeight(DemoTerrainSampleHeight(i, j)));
    });
}

TEST_F(BuilderTerrainTest, DemoTerrainFileReadsBackTheSame)
{
    const std::string builder = BuildFolderProgram("TovakDataBuilder");
    ASSERT_TRUE(std::filesystem::exists(builder)) << builder;
    const std::string path = m_Folder.Join("demo.terrain");
    const ProgramRun run = RunProgram("'" + builder + "' --terrain-data '" + path + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // The engine's start-up lines come first.
    const std::string expected = "\nDemo Terrain: heightmap 129 x 129 (levels 3), splats 2, detail prototypes 1, trees 24\n"
                                 "read back: same\n";
    ASSERT_GE(run.output.size(), expected.size());
    EXPECT_EQ(("\n" + run.output).substr(run.output.size() + 1 - expected.size()), expected) << run.output;

    EXPECT_IN_FORKED_CHILD({
        EnsureGameObjectTestsInitialized();
        // The tree prototypes copy the tree's material as the asset loads: the shader library and
        // a device for its render states run.
        static RecordingGfxDevice device;
        SetGfxDevice(&device);
        ShaderLang::InitShaderLang();
        LogCapture log;
        PathNamePersistentManager manager(2);
        auto* demo = PPtrToObject<TerrainData>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
        ASSERT_NE(demo, nullptr);
        EXPECT_STREQ(demo->GetName(), "Demo Terrain");
        const Heightmap& map = demo->GetHeightmap();
        EXPECT_NEAR(map.GetHeight(32, 32), 2.4f, 1e-3f);

        const SplatDatabase& splats = demo->GetSplatDatabase();
        EXPECT_EQ(splats.GetAlphamapResolution(), 64);
        EXPECT_EQ(splats.GetBaseMapResolution(), 128);
        ASSERT_EQ(splats.GetSplatPrototypes().size(), 2u);
        Texture2D* rock = splats.GetSplatPrototypes()[1].texture.Resolve();
        ASSERT_NE(rock, nullptr);
        EXPECT_STREQ(rock->GetName(), "Demo Rock");
        EXPECT_EQ(splats.GetSplatPrototypes()[1].tileSize, Vector2f(8.0f, 8.0f));
        EXPECT_EQ(rock->GetRawImageData()[0], 130);
        Texture2D* alpha = splats.GetAlphaTextures()[0].Resolve();
        ASSERT_NE(alpha, nullptr);
        EXPECT_STREQ(alpha->GetName(), "SplatAlpha 0");
        ASSERT_EQ(alpha->GetDataWidth(), 64);
        EXPECT_TRUE(alpha->IsReadable());
        const auto texel = [alpha](int x, int y) { return alpha->GetRawImageData() + (y * 64 + x) * 4; };
        // Grass on the meadow, rock on the mesa, the channels summing to 255.
        EXPECT_EQ(texel(16, 16)[0], 255);
        EXPECT_EQ(texel(16, 16)[1], 0);
        EXPECT_EQ(texel(32, 32)[1], 255);
        EXPECT_EQ(texel(32, 32)[0], 0);
        for (int x = 0; x < 64; x += 3)
        {
            const std::uint8_t* t = texel(x, 31);
            EXPECT_EQ(t[0] + t[1], 255);
            EXPECT_EQ(t[2], 0);
            EXPECT_EQ(t[3], 0);
        }

        const DetailDatabase& details = demo->GetDetailDatabase();
        EXPECT_EQ(details.GetPatchCount(), 16);
        EXPECT_EQ(details.GetPatchSamples(), 8);
        ASSERT_EQ(details.GetDetailPrototypes().size(), 1u);
        const DetailPrototype& grass = details.GetDetailPrototypes()[0];
        EXPECT_EQ(grass.renderMode, 0);
        EXPECT_EQ(grass.maxWidth, 1.5f);
        EXPECT_EQ(grass.healthyColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        ASSERT_NE(grass.prototypeTexture.Resolve(), nullptr);
        EXPECT_STREQ(grass.prototypeTexture.Resolve()->GetName(), "Demo Grass Blade");
        // Patches 6..9 of rows 0..2 hold value 4 where 48 <= x < 80 and z < 24.
        for (int py = 0; py < 16; ++py)
        {
            for (int px = 0; px < 16; ++px)
            {
                const DetailPatch& patch = details.GetPatches()[px + py * 16];
                const bool grown = px >= 6 && px < 10 && py < 3;
                ASSERT_EQ(patch.layerIndices.size(), grown ? 1u : 0u) << px << "," << py;
                EXPECT_EQ(patch.numberOfObjects, grown ? std::vector<std::uint8_t>(64, 4) : std::vector<std::uint8_t>());
            }
        }

        const TreeDatabase& trees = demo->GetTreeDatabase();
        ASSERT_EQ(trees.GetInstances().size(), 24u);
        const TreeInstance& tree = trees.GetInstances()[13];
        EXPECT_FLOAT_EQ(tree.position.x, 28.0f / 128.0f);
        EXPECT_FLOAT_EQ(tree.position.z, 112.0f / 128.0f);
        EXPECT_FLOAT_EQ(tree.position.y, map.GetInterpolatedHeight(tree.position.x, tree.position.z) / 16.0f);
        EXPECT_EQ(tree.color, ColorRGBA32(255, 255, 255, 255));
        GameObject* prefab = trees.GetTreePrototypes()[0].prefab.Resolve();
        ASSERT_NE(prefab, nullptr);
        EXPECT_STREQ(prefab->GetName(), "Demo Tree");
        EXPECT_EQ(prefab->GetComponentCount(), 3);
    });
}

TEST_F(BuilderTerrainTest, ReadBackNamesTheFirstFieldThatDoesNotComeBack)
{
    EXPECT_IN_FORKED_CHILD({
        EnsureGameObjectTestsInitialized();
        std::string error;
        BuilderTerrainAsset fixture;
        ASSERT_TRUE(fixture.CreateFixture(error)) << error;
        std::vector<uint8_t> bytes = BuildTerrainDataFile(fixture.GetObjects(), "terrain.assets");
        const std::string good = m_Folder.WriteFile("good.assets", bytes);
        EXPECT_EQ(CompareTerrainFileReadBack(good), "");
        // A level count the heightmap's read check refuses: the grid comes back reset.
        const std::vector<uint8_t> record = SerializedFileWriter::ObjectBytes(*fixture.GetTerrainData());
        // The record ends with the grid's width, height, levels and scale, which hold no references.
        auto at = std::search(bytes.begin(), bytes.end(), record.end() - 24, record.end());
        ASSERT_NE(at, bytes.end());
        const size_t levels = static_cast<size_t>(at - bytes.begin()) + 8;
        const int bad = 7;
        std::memcpy(&bytes[levels], &bad, 4);
        const std::string damaged = m_Folder.WriteFile("damaged.assets", bytes);
        LogCapture log;
        const std::string difference = CompareTerrainFileReadBack(damaged);
        // The first sample above zero: the grid was reset to its zeros.
        EXPECT_EQ(difference, "TerrainData 'Hills' field m_Heightmap.m_Heights[65]");
        EXPECT_EQ(log.Count("Heightmap of terrain data 'Hills' is inconsistent and was reset."), 1u);
    });
}
