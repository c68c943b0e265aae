// The terrain renderer's quadtree: level selection, stitching across patches and terrains, the
// life of its patch meshes and the transient renderers it hands the camera.
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "Runtime/Terrain/TerrainData.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// Bare shaders, registered only by the test that looks at materials. What matters is the name each
// is found by and the SplatCount tag of 4.
constexpr const char* kRendererFirstPass =
    "Shader \"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass\" { Properties { _Control (\"C\", 2D) = \"black\" {} "
    "_Splat0 (\"0\", 2D) = \"black\" {} } SubShader { Tags { \"SplatCount\" = \"4\" } Pass { } } }";
constexpr const char* kRendererAddPass =
    "Shader \"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass\" { Properties { _Control (\"C\", 2D) = \"black\" {} "
    "_Splat0 (\"0\", 2D) = \"black\" {} } SubShader { Tags { \"SplatCount\" = \"4\" } Pass { } } }";
// Patches beyond the base map distance are expected to use the shader of this name.
constexpr const char* kRendererDiffuse =
    "Shader \"Diffuse\" { Properties { _MainTex (\"M\", 2D) = \"black\" {} } SubShader { Pass { } } }";

// Drives renderers without drawing: Frame runs the three steps as a camera would, and the tests
// then read the patch states, the meshes and the camera's list of transient renderers. The fixture
// owns the terrains, the renderers and whatever was left in that list.
class TerrainRendererTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        EnsureGameObjectTestsInitialized();
        // The render manager is shared between tests, so TearDown puts another window size back.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        // The component names are a variable argument list, which the null pointer ends.
        Tovak::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_CameraObject = cameraObject;
        m_Camera = cameraObject->QueryComponent<Camera>();
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
    }
    void TearDown() override
    {
        // Nothing renders the camera here, so nobody else frees the transient renderers. They are
        // deleted while the camera that lists them still exists.
        for (IntermediateRenderer* renderer : m_Camera->GetIntermediateRenderers())
            delete renderer;
        m_Camera->GetIntermediateRenderers().clear();
        // The renderers refer to the terrain data, so they go before the terrains do.
        m_Renderers.clear();
        DestroyObjectImmediate(m_CameraObject, true);
        for (TerrainData* data : m_Terrains)
            DestroySingleObject(data);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        ShaderAssetTest::TearDown();
    }
    // A flat terrain of the resolution over (size, 10, size).
    TerrainData* MakeTerrain(int resolution, float size)
    {
        TerrainData* data = NewTestObject<TerrainData>();
        m_Terrains.push_back(data);
        // A resolution of 0 leaves the heightmap as it was created, which is how a terrain without
        // levels is made.
        if (resolution > 0)
        {
            data->GetHeightmap().SetResolution(resolution);
            data->GetHeightmap().SetSize(Vector3f(size, 10.0f, size));
        }
        return data;
    }
    // The reference stays valid when more renderers are added: the vector holds unique_ptrs, so
    // growing it moves the pointers and not the renderers. A lightmap of -1 stands for none.
    TerrainRenderer& MakeRenderer(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0), int lightmap = -1)
    {
        m_Renderers.push_back(std::make_unique<TerrainRenderer>(0, data, position, lightmap));
        return *m_Renderers.back();
    }
    void PlaceCamera(const Vector3f& position) { m_Camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(position); }
    // Each step runs over all the renderers before the next one starts, since balancing and
    // stitching look at the patches of neighbouring terrains. Finishing one terrain first would
    // let it read its neighbour's state from the frame before.
    void Frame(std::vector<TerrainRenderer*> renderers, int maxLod, float pixelError, float basemapDistance)
    {
        // Last frame's transient renderers are dropped first, so afterwards the list holds just
        // what this frame emitted.
        for (IntermediateRenderer* renderer : m_Camera->GetIntermediateRenderers())
            delete renderer;
        m_Camera->GetIntermediateRenderers().clear();
        for (TerrainRenderer* r : renderers)
            r->RenderStep1(m_Camera, maxLod, pixelError, basemapDistance);
        for (TerrainRenderer* r : renderers)
            r->RenderStep2();
        // Layer 5 and shadows on are fixed here; the materials test expects to find them on each
        // emitted renderer.
        for (TerrainRenderer* r : renderers)
            r->RenderStep3(m_Camera, 5, true);
    }
    // The pointers lead into the renderer's own patch array, so they must not be kept across a
    // reload of the tree.
    static std::vector<const TerrainPatch*> Drawn(const TerrainRenderer& renderer)
    {
        std::vector<const TerrainPatch*> drawn;
        for (const TerrainPatch& node : renderer.GetPatches())
            if (node.state == TerrainPatch::kDrawn)
                drawn.push_back(&node);
        return drawn;
    }
    // Every drawn patch differs by at most one level from every drawn patch it touches.
    static void ExpectBalanced(const std::vector<std::pair<const TerrainRenderer*, Vector3f>>& terrains)
    {
        struct Square
        {
            float x0, z0, x1, z1;
            int level;
        };
        std::vector<Square> squares;
        for (const auto& [renderer, origin] : terrains)
        {
            for (const TerrainPatch* node : Drawn(*renderer))
            {
                // World size of a patch, 16 cells doubled at each level, on terrains with one unit
                // per cell such as 129 samples over 128 units. At level 1 a side is 32, so patch
                // (1, 2) covers x 32 to 64 and z 64 to 96.
                const float side = 16.0f * static_cast<float>(1 << node->level);
                squares.push_back({origin.x + node->x * side, origin.z + node->z * side, origin.x + (node->x + 1) * side,
                                   origin.z + (node->z + 1) * side, node->level});
            }
        }
        for (const Square& a : squares)
        {
            // Each pair is seen in both orders, and a square is also compared with itself, which
            // passes with a difference of 0.
            for (const Square& b : squares)
            {
                // Sharing an edge, not only a corner.
                const bool touch = a.x0 <= b.x1 && b.x0 <= a.x1 && a.z0 <= b.z1 && b.z0 <= a.z1;
                // The bounds in touch are inclusive, so a shared corner passes it. An edge also
                // needs real overlap on one axis: squares from (0, 0) and (16, 0) of side 16
                // overlap in z, while those from (0, 0) and (16, 16) only meet at a point.
                const bool edge = touch && ((a.x0 < b.x1 && b.x0 < a.x1) || (a.z0 < b.z1 && b.z0 < a.z1));
                EXPECT_TRUE(!edge || std::abs(a.level - b.level) <= 1)
                    << a.x0 << "," << a.z0 << " / " << b.x0 << "," << b.z0;
            }
        }
    }

    Camera* m_Camera = nullptr;
    Tovak::GameObject* m_CameraObject = nullptr;
    // Raw pointers owned by the fixture and destroyed in TearDown, after the renderers that use
    // them.
    std::vector<TerrainData*> m_Terrains;
    std::vector<std::unique_ptr<TerrainRenderer>> m_Renderers;
};
} // namespace

TEST_F(TerrainRendererTest, QuadtreeRunsLevelByLevelRowByRow)
{
    TerrainRenderer& renderer = MakeRenderer(MakeTerrain(129, 128.0f));
    // 128 cells make 8 patches a side, and halving gives 8, 4, 2 and 1. The top level is therefore
    // 3, and the tree has 64 + 16 + 4 + 1 = 85 patches.
    ASSERT_EQ(renderer.GetLevels(), 3);
    EXPECT_EQ(renderer.GetPatches().size(), 85u);
    // Level 0 takes the first 64 places and level 1 has rows of four, so (1, 2) is at 64 + 2 * 4 +
    // 1 = 73. The root comes last, at 64 + 16 + 4 = 84.
    EXPECT_EQ(renderer.GetPatchIndex(1, 2, 1), 73);
    EXPECT_EQ(renderer.GetPatchIndex(0, 0, 3), 84);
    const TerrainPatch& node = renderer.GetPatches()[73];
    EXPECT_EQ(node.x, 1);
    EXPECT_EQ(node.z, 2);
    EXPECT_EQ(node.level, 1);
    // Before the first frame a patch has no mesh and no state, and its mask of -1 matches none of
    // the real masks 0 to 15.
    EXPECT_EQ(node.mesh, nullptr);
    EXPECT_EQ(node.edgeMask, -1);
    EXPECT_EQ(node.state, 0);
    // Level 1 is four patches wide, so x = 4 is outside it, and there is no neighbour terrain to
    // answer. Levels past the root or below 0 give null as well.
    EXPECT_EQ(renderer.GetNode(4, 0, 1), nullptr);
    EXPECT_EQ(renderer.GetNode(0, 0, 4), nullptr);
    EXPECT_EQ(renderer.GetNode(0, 0, -1), nullptr);
}

TEST_F(TerrainRendererTest, MaximumLodIsClampedAndTheFinestIsDrawnWhereTheCameraStands)
{
    TerrainRenderer& renderer = MakeRenderer(MakeTerrain(129, 128.0f));
    // Flat ground: every error is 0, so only the camera's own patches split (d² = t² = 0).
    PlaceCamera(Vector3f(10.0f, 0.0f, 10.0f));
    // A maximum of -1 is raised to 0. The camera stands in the patch covering 0 to 16, so the tree
    // splits there down to level 0.
    Frame({&renderer}, -1, 5.0f, 1000.0f);
    EXPECT_EQ(renderer.GetMaxLodLevel(), 0);
    EXPECT_EQ(renderer.GetNode(0, 0, 0)->state, TerrainPatch::kDrawn);
    EXPECT_TRUE(renderer.GetNode(0, 0, 0)->near);
    EXPECT_EQ(renderer.GetNode(0, 0, 3)->state, TerrainPatch::kSplit);
    // Far patches lie beyond the camera's: drawn coarse, balanced by step 2.
    ExpectBalanced({{&renderer, Vector3f()}});

    // A maximum of 7 is lowered to the top level 3, where the root may not split and is the only
    // patch drawn.
    Frame({&renderer}, 7, 5.0f, 1000.0f);
    EXPECT_EQ(renderer.GetMaxLodLevel(), 3);
    ASSERT_EQ(Drawn(renderer).size(), 1u);
    EXPECT_EQ(Drawn(renderer)[0]->level, 3);
    // All four bits set: no side is stitched, because no coarser patch lies next to the root.
    EXPECT_EQ(Drawn(renderer)[0]->edgeMask, 15);
}

TEST_F(TerrainRendererTest, AnUncomputedErrorSplitsDownToTheMaximumLod)
{
    TerrainData* data = MakeTerrain(129, 128.0f);
    const float one = 1.0f;
    // One changed sample is enough. The last argument puts off the error computation, which leaves
    // the patches over that sample without a usable error.
    ASSERT_TRUE(data->GetHeightmap().SetHeights(100, 100, 1, 1, &one, true));
    TerrainRenderer& renderer = MakeRenderer(data);
    // From this far away the flat patches have no reason to split, so splitting below comes from
    // the infinite error or from balancing around it.
    PlaceCamera(Vector3f(-1000.0f, 0.0f, -1000.0f));
    Frame({&renderer}, 1, 5.0f, 0.0f);
    // The patches over (100, 100) have error +inf at every level: split to level 1.
    EXPECT_EQ(renderer.GetNode(3, 3, 1)->state, TerrainPatch::kDrawn);
    // Sample 100 falls in patch 100 / 32 = 3 at level 1 and 100 / 64 = 1 at level 2. The parent
    // must be split for the child to be drawn, and the maximum of 1 stops it there.
    EXPECT_EQ(renderer.GetNode(1, 1, 2)->state, TerrainPatch::kSplit);
    // The frame used a base map distance of 0, and the camera is far off.
    EXPECT_FALSE(renderer.GetNode(3, 3, 1)->near);
    ExpectBalanced({{&renderer, Vector3f()}});
}

TEST_F(TerrainRendererTest, ATerrainWithoutLevelsDrawsOnePatchAtFullResolution)
{
    // With no size set the tree shrinks to a single patch, which still has to yield a mesh.
    TerrainRenderer& renderer = MakeRenderer(MakeTerrain(0, 0.0f));
    EXPECT_EQ(renderer.GetPatches().size(), 1u);
    Frame({&renderer}, 0, 5.0f, 10.0f);
    const TerrainPatch& only = renderer.GetPatches()[0];
    EXPECT_EQ(only.state, TerrainPatch::kDrawn);
    EXPECT_EQ(only.edgeMask, 15);
    ASSERT_NE(only.mesh, nullptr);
    // 17 x 17 vertices, the same as for any other patch.
    EXPECT_EQ(only.mesh->GetVertexCount(), 289u);
}

TEST_F(TerrainRendererTest, StitchingCrossesIntoANeighbourTwoLevelsCoarser)
{
    TerrainData* west = MakeTerrain(129, 128.0f);
    TerrainData* east = MakeTerrain(129, 128.0f);
    TerrainRenderer& a = MakeRenderer(west);
    TerrainRenderer& b = MakeRenderer(east, Vector3f(128.0f, 0.0f, 0.0f));
    // The first argument is the west neighbour and the third the east one. The link has to be set
    // from both sides, since each renderer looks up only its own neighbours.
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    // An x outside the terrain is passed on to the neighbour: 8 at level 0 is one past the west
    // terrain's last patch and becomes 0 in the east one, and -1 becomes 7.
    EXPECT_EQ(a.GetNode(8, 0, 0), b.GetNode(0, 0, 0));
    EXPECT_EQ(b.GetNode(-1, 3, 0), a.GetNode(7, 3, 0));
    // The camera on the west terrain's east edge: its level-0 patches there meet the east
    // terrain's root unless step 2 splits it.
    PlaceCamera(Vector3f(127.0f, 0.0f, 8.0f));
    // Both orders are run because the result must not depend on which terrain takes its steps
    // first.
    for (const std::vector<TerrainRenderer*>& order : {std::vector<TerrainRenderer*>{&a, &b}, std::vector<TerrainRenderer*>{&b, &a}})
    {
        Frame(order, 0, 5.0f, 1000.0f);
        EXPECT_EQ(a.GetNode(7, 0, 0)->state, TerrainPatch::kDrawn);
        EXPECT_NE(b.GetNode(0, 0, 3)->state, TerrainPatch::kDrawn);
        ExpectBalanced({{&a, Vector3f()}, {&b, Vector3f(128.0f, 0.0f, 0.0f)}});
        // Across the border, a finer west patch stitches nothing; the east one next to it is one
        // level coarser at most and stitches its west edge.
        const TerrainPatch* eastNeighbor = nullptr;
        // Climbs from the finest level to the first drawn patch over the east terrain's corner at
        // the border. A drawn patch has no drawn descendants, so there is just one to find.
        for (int level = 0; level <= 3 && eastNeighbor == nullptr; ++level)
            if (b.GetNode(0, 0, level)->state == TerrainPatch::kDrawn)
                eastNeighbor = b.GetNode(0, 0, level);
        ASSERT_NE(eastNeighbor, nullptr);
        EXPECT_EQ(eastNeighbor->level, 1);
        // A set bit keeps all the vertices on that side; in the index strips it is a clear bit
        // that drops the odd ones.
        EXPECT_EQ(eastNeighbor->edgeMask & 1, 1); // its west neighbour at its level is split
    }
}

TEST_F(TerrainRendererTest, MeshesLiveWhilePatchesStayDrawn)
{
    TerrainRenderer& renderer = MakeRenderer(MakeTerrain(129, 128.0f));
    PlaceCamera(Vector3f(10.0f, 0.0f, 10.0f));
    Frame({&renderer}, 0, 5.0f, 1000.0f);
    // The number isn't fixed in the test, as it depends on the view. It serves as the reference
    // for the mesh count and the counters.
    const int drawn = static_cast<int>(Drawn(renderer).size());
    EXPECT_EQ(renderer.GetMeshCount(), drawn);
    EXPECT_EQ(renderer.GetCounters().meshesCreated, drawn);
    // The same view: nothing rebuilt.
    Frame({&renderer}, 0, 5.0f, 1000.0f);
    // The counter runs on from frame to frame, so an unchanged value means the second frame
    // created nothing.
    EXPECT_EQ(renderer.GetCounters().meshesCreated, drawn);
    EXPECT_EQ(renderer.GetCounters().vertexRefills, 0);
    // Moving across: new patches get meshes, the ones left lose theirs.
    PlaceCamera(Vector3f(118.0f, 0.0f, 118.0f));
    Frame({&renderer}, 0, 5.0f, 1000.0f);
    EXPECT_EQ(renderer.GetMeshCount(), static_cast<int>(Drawn(renderer).size()));
    // Checked in both directions: a drawn patch has a mesh, and a patch that is no longer drawn
    // has given its mesh up.
    for (const TerrainPatch& node : renderer.GetPatches())
        EXPECT_EQ(node.mesh != nullptr, node.state == TerrainPatch::kDrawn);
    // An edit with delayed level of detail marks the patches over it: the drawn one is refilled.
    TerrainData* data = renderer.GetTerrainData();
    const float one = 1.0f;
    // Sample (120, 120) lies inside patch (7, 7) of level 0, which covers 112 to 128, and not on a
    // border, so no second drawn patch contains it.
    ASSERT_TRUE(data->GetHeightmap().SetHeights(120, 120, 1, 1, &one, true));
    // The patches hold their own error values, so an edit of the heightmap reaches them through
    // this call.
    renderer.ReloadPrecomputedError();
    TerrainPatch* corner = renderer.GetNode(7, 7, 0);
    // The patch must already be drawn: only then does the next frame have a mesh to refill, where
    // a newly drawn patch would get a new one.
    ASSERT_EQ(corner->state, TerrainPatch::kDrawn);
    Frame({&renderer}, 0, 5.0f, 1000.0f);
    EXPECT_EQ(renderer.GetCounters().vertexRefills, 1);
    renderer.CleanupMeshes();
    // Cleaning up also resets the state of each patch, so no patch is left marked as drawn without
    // a mesh.
    EXPECT_EQ(renderer.GetMeshCount(), 0);
    for (const TerrainPatch& node : renderer.GetPatches())
        EXPECT_EQ(node.state, 0);
}

TEST_F(TerrainRendererTest, EachDrawnPatchGoesToTheCameraWithItsMaterials)
{
    MakeShader(kRendererFirstPass);
    MakeShader(kRendererAddPass);
    MakeShader(kRendererDiffuse);
    TerrainData* data = MakeTerrain(65, 64.0f);
    // Five layers at four to a pass: the first pass takes four and the fifth forces an add pass.
    std::vector<SplatPrototype> splats(5);
    data->GetSplatDatabase().SetStoredResolutions(16, 16);
    data->GetSplatDatabase().SetSplatPrototypes(splats);
    // The offset and the lightmap index are unlike the defaults, so the checks below can tell that
    // they were passed on.
    TerrainRenderer& renderer = MakeRenderer(data, Vector3f(5.0f, 1.0f, -3.0f), 7);
    // On the flat ground's corner: split down there, near only within 10 units.
    PlaceCamera(Vector3f(5.0f, 1.0f, -3.0f));
    // A base map distance of 10 on a terrain of 64 leaves patches on both sides of the limit, and
    // the two assertions below make sure of it.
    Frame({&renderer}, 0, 5.0f, 10.0f);
    std::vector<IntermediateRenderer*>& emitted = m_Camera->GetIntermediateRenderers();
    int nearCount = 0, farCount = 0;
    for (const TerrainPatch* node : Drawn(renderer))
        (node->near ? nearCount : farCount) += 1;
    ASSERT_GT(nearCount, 0);
    ASSERT_GT(farCount, 0);
    // A near patch goes out twice, once for each splat pass, and a far one once with the base map.
    // With 3 near and 7 far patches that would be 13.
    ASSERT_EQ(emitted.size(), static_cast<size_t>(nearCount * 2 + farCount));
    for (IntermediateRenderer* r : emitted)
    {
        EXPECT_EQ(r->GetLayer(), 5);
        EXPECT_TRUE(r->GetCastShadows());
        EXPECT_TRUE(r->GetReceiveShadows());
        EXPECT_EQ(r->GetLightmapIndexInt(), 7);
        EXPECT_EQ(r->GetSubMeshIndex(), 0);
        ASSERT_NE(r->GetMaterial(0).Resolve(), nullptr);
    }
    // A near patch: first pass, then the add pass, on the same mesh.
    IntermediateRenderer* first = emitted[0];
    EXPECT_EQ(first->GetMaterial(0).Resolve()->GetShader()->GetName(),
              std::string("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"));
    EXPECT_EQ(emitted[1]->GetMesh(), first->GetMesh());
    EXPECT_EQ(emitted[1]->GetMaterial(0).Resolve()->GetShader()->GetName(),
              std::string("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"));
    // The last column of the matrix is the translation, here the terrain's position and not the
    // patch's.
    const Matrix4x4f& matrix = first->GetTransformInfo().worldMatrix;
    EXPECT_EQ(matrix.Get(0, 3), 5.0f);
    EXPECT_EQ(matrix.Get(1, 3), 1.0f);
    EXPECT_EQ(matrix.Get(2, 3), -3.0f);
    // Where the far patches come in the list isn't fixed, so the whole list is searched for one of
    // them.
    bool sawBase = false;
    for (IntermediateRenderer* r : emitted)
        sawBase = sawBase || r->GetMaterial(0).Resolve()->GetShader()->GetName() == std::string("Diffuse");
    EXPECT_TRUE(sawBase);
}

TEST_F(TerrainRendererTest, WithoutCameraOrDataNothingHappensAndNewDataKeepsTheTree)
{
    TerrainData* data = MakeTerrain(129, 128.0f);
    TerrainRenderer& renderer = MakeRenderer(data);
    // Without a camera the steps must return without building anything, so the mesh count stays at
    // 0.
    renderer.RenderStep1(nullptr, 0, 5.0f, 10.0f);
    renderer.RenderStep2();
    renderer.RenderStep3(nullptr, 0, false);
    EXPECT_EQ(renderer.GetMeshCount(), 0);
    TerrainData* small = MakeTerrain(33, 32.0f);
    // Index 84 is the root. Its error is copied before the data changes, to show that the new
    // terrain's values aren't taken over.
    const float error = renderer.GetPatches()[84].error;
    // Changing the data leaves the tree alone: 85 patches remain although 33 samples need only
    // five.
    renderer.SetTerrainData(small);
    EXPECT_EQ(renderer.GetPatches().size(), 85u);
    EXPECT_EQ(renderer.GetPatches()[84].error, error);
    // The smaller map answers for the patches it lacks: the frame still draws.
    PlaceCamera(Vector3f(10.0f, 0.0f, 10.0f));
    Frame({&renderer}, 0, 5.0f, 10.0f);
    renderer.ReloadAll();
    // Reloading builds the tree anew from the current data: 32 cells make 2 x 2 patches and a
    // root.
    EXPECT_EQ(renderer.GetPatches().size(), 5u);
    // A renderer whose data is gone draws nothing.
    renderer.SetTerrainData(PPtr<TerrainData>());
    Frame({&renderer}, 0, 5.0f, 10.0f);
    // Frame empties the list before its steps, so nothing in it means that this frame emitted
    // nothing.
    EXPECT_TRUE(m_Camera->GetIntermediateRenderers().empty());
}
