// The tree renderer on the recording device: its cell tree, the distances it settles on, which
// trees become meshes and which billboards, the properties and lights it hands out, the sector
// re-sorts of cell billboards, and the imposter's layout, re-render rule and billboard weights.
#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TreeFixture.h"
#include "TestSupport/LogCapture.h"
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A test here sets prototypes, builds a renderer with MakeRenderer, places the camera and calls
// Frame, then reads the renderer's own lists and the intermediate renderers that the frame left on
// the camera. The fixture owns m_Renderer and the emitted renderers; m_Camera only points into
// m_CameraObject. Expected distances take normalised tree positions times 64, so z = 0.25 lies 16
// units along the terrain.
class TreeRendererTest : public TreeTest
{
protected:
    // The billboard shader and the prototypes must be in place before a test calls MakeRenderer,
    // because the renderer looks the shader up while it is constructed and logs a message when it
    // finds none.
    void SetUp() override
    {
        TreeTest::SetUp();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        MakeShader(TreeShaderText("Hidden/TerrainEngine/BillboardTree"));
        m_CameraObject = CreateGameObject("Viewer", "Transform", "Camera", nullptr);
        m_Objects.push_back(m_CameraObject);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        // Far beyond the largest tree distance used below, 500, so trees drop out by the
        // renderer's distances and not by the far plane.
        m_Camera->SetFar(2000.0f);
        SetImposterSupport(true);
        SetPrototypes({MakeTree()});
    }
    void TearDown() override
    {
        // Goes through m_Camera, so it has to run while the camera object still exists, ahead of
        // the base class's teardown.
        ClearEmitted();
        m_Renderer.reset();
        GetRenderManager().SetCurrentCamera(nullptr);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        TreeTest::TearDown();
    }
    static void SetImposterSupport(bool on)
    {
        GetGraphicsCaps().hasRenderToTexture = on;
        GetGraphicsCaps().hasVertexPrograms = on;
    }
    // Replaces the database's instances and then the renderer. The new renderer is built before
    // the old one is destroyed, and a reference from an earlier call dangles afterwards.
    TreeRenderer& MakeRenderer(const std::vector<TreeInstance>& trees)
    {
        m_Data->GetTreeDatabase().GetInstances() = trees;
        m_Renderer = std::make_unique<TreeRenderer>(m_Data->GetTreeDatabase(), Vector3f(0, 0, 0), -1);
        return *m_Renderer;
    }
    // The test deletes what Render puts on the camera. Without the clear, the list would keep
    // deleted pointers and the counts of one frame would add to those of the next.
    void ClearEmitted()
    {
        for (IntermediateRenderer* renderer : m_Camera->GetIntermediateRenderers())
            delete renderer;
        m_Camera->GetIntermediateRenderers().clear();
    }
    // Looking down +z from (x, height, z), tilted down by pitch degrees.
    void PlaceCamera(const Vector3f& position, float pitch = 0.0f, float yaw = 0.0f)
    {
        Transform* transform = m_CameraObject->QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetLocalEulerAngles(Vector3f(pitch, yaw, 0.0f));
        // The transform is changed directly, so the camera is told by hand.
        m_Camera->OnTransformChanged();
    }
    // Returns the camera's live list, not a copy: the next call deletes the renderers in it and
    // refills it, so pointers taken from one frame must not be used after another.
    const std::vector<IntermediateRenderer*>& Frame(float billboard, float distance, float fade = 0.0f,
                                                   int maxMeshTrees = 1000, const std::vector<Light*>& lights = {})
    {
        ClearEmitted();
        m_Renderer->Render(m_Camera, lights, billboard, distance, fade, maxMeshTrees, 3);
        return m_Camera->GetIntermediateRenderers();
    }
    // A row of trees along x at normalised z, from x0 in steps.
    static std::vector<TreeInstance> Row(int count, float x0, float step, float z)
    {
        std::vector<TreeInstance> trees;
        for (int i = 0; i < count; ++i)
            trees.push_back(Instance(x0 + step * static_cast<float>(i), z));
        return trees;
    }
    static std::vector<std::uint32_t> Indices(const Mesh& mesh)
    {
        const std::uint16_t* data = mesh.GetSubMeshIndices(0);
        return data != nullptr ? std::vector<std::uint32_t>(data, data + mesh.GetIndexCount()) : std::vector<std::uint32_t>();
    }
    // Counts the leaves and raises most to the size of the fullest one. It never lowers most, so
    // the caller starts it at 0. A cell that is not a leaf must have both children, since both are
    // followed unchecked.
    static int CountLeaves(const TreeCell& cell, size_t& most)
    {
        if (cell.IsLeaf())
        {
            most = std::max(most, cell.trees.size());
            return 1;
        }
        return CountLeaves(*cell.left, most) + CountLeaves(*cell.right, most);
    }
    // Billboards drawn by the last frame, from two sources: a visible cell counts one quad for
    // each of its trees, and loose billboards are counted from their meshes at four vertices a
    // quad.
    size_t BillboardQuads() const
    {
        size_t quads = 0;
        for (const TreeCell* cell : m_Renderer->GetVisibleCells())
            quads += cell->trees.size();
        for (Mesh* mesh : m_Renderer->GetLooseBillboardMeshes())
            quads += mesh->GetVertexCount() / 4;
        return quads;
    }

    Tovak::GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::unique_ptr<TreeRenderer> m_Renderer;
};

// A prototype without materials leaves the renderer with no database, and a frame then emits
// nothing. A missing shader is milder: it costs one log message and the billboard material, while
// the cells are still built.
TEST_F(TreeRendererTest, ConstructionIsInertWithoutMaterialsAndLogsAMissingBillboardShader)
{
    SetPrototypes({MakePrefab("Bare", MakeBoxMesh(1, 1), {})});
    EXPECT_EQ(MakeRenderer(Row(3, 0.1f, 0.1f, 0.5f)).GetDatabase(), nullptr);
    Frame(10, 100);
    EXPECT_TRUE(m_Camera->GetIntermediateRenderers().empty());

    SetPrototypes({MakeTree()});
    m_Mapper->RemoveShader(m_Mapper->FindShader("Hidden/TerrainEngine/BillboardTree"));
    LogCapture log;
    TreeRenderer& renderer = MakeRenderer(Row(3, 0.1f, 0.1f, 0.5f));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unable to find Hidden/TerrainEngine/BillboardTree shader");
    EXPECT_EQ(renderer.GetBillboardMaterial(), nullptr);
    EXPECT_NE(renderer.GetRoot(), nullptr);
    // A null camera draws nothing.
    renderer.Render(nullptr, {}, 10, 100, 0, 10, 0);
}

// The last case shows that the limit gives way: 600 trees on one point cannot be separated by any
// split, so they stay in one leaf. With 501 spread-out trees a single split is enough, giving two
// leaves.
TEST_F(TreeRendererTest, CellsHoldAtMostFiveHundredTreesUnlessTheyCannotSplit)
{
    struct Case
    {
        const char* label;
        std::vector<TreeInstance> trees;
        int leaves;
        size_t most;
    };
    std::vector<TreeInstance> grid;
    // Distinct points, 23 to a row: 21 full rows make 483 trees and the last row holds 18.
    for (int i = 0; i < 501; ++i)
        grid.push_back(Instance(static_cast<float>(i % 23) / 23.0f, static_cast<float>(i / 23) / 23.0f));
    const Case cases[] = {
        {"500", std::vector<TreeInstance>(grid.begin(), grid.begin() + 500), 1, 500},
        {"501", grid, 2, 500},
        {"600 at one point", std::vector<TreeInstance>(600, Instance(0.3f, 0.3f)), 1, 600},
    };
    for (const Case& c : cases)
    {
        TreeRenderer& renderer = MakeRenderer(c.trees);
        ASSERT_NE(renderer.GetRoot(), nullptr) << c.label;
        // An upper bound is checked, not an exact size, since where the split falls is left open.
        size_t most = 0;
        EXPECT_EQ(CountLeaves(*renderer.GetRoot(), most), c.leaves) << c.label;
        EXPECT_LE(most, c.most) << c.label;
        const TreeCell* leaf = renderer.GetRoot();
        while (!leaf->IsLeaf())
            leaf = leaf->left.get();
        EXPECT_EQ(leaf->prototypes, std::vector<int>{0}) << c.label;
    }
}

// An injected tree goes into the cells but not into the database. That is why the rebuild of the
// full renderer ends with 1000 trees and not 1001: it reads the database, which never got the
// extra one.
TEST_F(TreeRendererTest, InjectionFillsALeafAndRebuildsWhenItIsFull)
{
    TreeRenderer& renderer = MakeRenderer({Instance(0.5f, 0.5f)});
    renderer.InjectTree(Instance(0.6f, 0.5f));
    ASSERT_TRUE(renderer.GetRoot()->IsLeaf());
    EXPECT_EQ(renderer.GetRoot()->trees.size(), 2u);
    EXPECT_GT(renderer.GetRoot()->bounds.GetMax().x, 0.6f * 64.0f) << "bounds grow by the injected tree";

    // 1000 trees at one point fill their leaf: the next injection rebuilds from the database.
    TreeRenderer& full = MakeRenderer(std::vector<TreeInstance>(1000, Instance(0.3f, 0.3f)));
    full.InjectTree(Instance(0.3f, 0.3f));
    EXPECT_EQ(full.GetRoot()->trees.size(), 1000u) << "the rebuilt tree holds the database's trees";
    // With no instances left, a reload gives no root at all rather than an empty leaf.
    m_Data->GetTreeDatabase().GetInstances().clear();
    full.ReloadTrees();
    EXPECT_EQ(full.GetRoot(), nullptr);
}

// The expected values follow one rule: the billboard distance is capped at the tree distance, the
// fade is held between 0 and the room left between them, and meshes reach to their sum. For 190,
// 200 and 30 the room is 10, so the fade is 10 and the limit 200; for 50, 200 and 5 the limit is
// 55.
TEST_F(TreeRendererTest, DistancesAreSettledFromTheArguments)
{
    struct Case
    {
        float billboard, distance, fade;
        bool supported;
        float expectedFade, expectedTreeDistance, expectedMeshLimit;
    };
    const Case cases[] = {
        {50, 200, 5, true, 5, 200, 55},
        // A billboard distance beyond the tree distance: meshes up to it, no cross-fade.
        {300, 200, 5, true, 0, 200, 200},
        {50, 200, -3, true, 0, 200, 50},
        {190, 200, 30, true, 10, 200, 200},
        // Without imposters the billboard distance is the tree distance.
        {50, 200, 5, false, 0, 50, 50},
    };
    for (const Case& c : cases)
    {
        SetImposterSupport(c.supported);
        TreeRenderer& renderer = MakeRenderer(Row(3, 0.4f, 0.1f, 0.5f));
        PlaceCamera(Vector3f(32, 5, 0));
        Frame(c.billboard, c.distance, c.fade);
        EXPECT_FLOAT_EQ(renderer.GetCrossFadeLength(), c.expectedFade) << c.billboard << " " << c.fade;
        // The renderer keeps squares, so a tree distance of 200 is compared as 40000.
        EXPECT_FLOAT_EQ(renderer.GetTreeDistanceSqr(), c.expectedTreeDistance * c.expectedTreeDistance) << c.billboard;
        EXPECT_FLOAT_EQ(renderer.GetMeshLimitSqr(), c.expectedMeshLimit * c.expectedMeshLimit) << c.billboard;
    }
}

// With a mesh distance of 30 the limit is 900 when squared: 64, 256 and 576 fall below it, 1024
// for the tree at 32 units does not. These trees share a cell with mesh trees, so their billboards
// go into a loose mesh instead of a mesh kept by the cell.
TEST_F(TreeRendererTest, NearTreesAreMeshesUpToTheCapAndTheRestBillboards)
{
    // Trees 8 to 48 units ahead of the camera along z.
    std::vector<TreeInstance> trees;
    for (int i = 1; i <= 6; ++i)
        trees.push_back(Instance(0.5f, static_cast<float>(i) * 8.0f / 64.0f));
    TreeRenderer& renderer = MakeRenderer(trees);
    PlaceCamera(Vector3f(32, 3, 0));

    const std::vector<IntermediateRenderer*>& all = Frame(30, 100);
    EXPECT_EQ(renderer.GetMeshTrees().size(), 3u) << "8, 16 and 24 units are within 30";
    EXPECT_EQ(BillboardQuads(), 3u);
    EXPECT_EQ(all.size(), 4u) << "three mesh trees and one loose billboard mesh";
    // Mesh trees are listed farthest first, equal distances allowed.
    for (size_t i = 1; i < renderer.GetMeshTrees().size(); ++i)
        EXPECT_GE(renderer.GetMeshTrees()[i - 1].temporaryDistance, renderer.GetMeshTrees()[i].temporaryDistance);

    // The cap keeps the nearest; with 0 every tree in range is a billboard.
    Frame(30, 100, 0, 1);
    ASSERT_EQ(renderer.GetMeshTrees().size(), 1u);
    // The distance is stored squared: 8 x 8 is 64, and the camera's height of 3 adds nothing to
    // it.
    EXPECT_FLOAT_EQ(renderer.GetMeshTrees()[0].temporaryDistance, 64.0f);
    Frame(30, 100, 0, 0);
    EXPECT_TRUE(renderer.GetMeshTrees().empty());
    // Three trees turned away by the cap and three beyond the limit: a tree the cap refuses is
    // still drawn, as a billboard.
    EXPECT_EQ(BillboardQuads(), 6u);

    // Exactly at the mesh limit is not a mesh tree.
    Frame(16, 100);
    EXPECT_EQ(renderer.GetMeshTrees().size(), 1u);
}

// Uses unequal width and height scales and a green channel below 1 in both colours, so that a
// swapped axis or a missing factor shows in the numbers.
TEST_F(TreeRendererTest, MeshTreesCarryTheirPropertiesBoundsAndLightmapIndex)
{
    Tovak::Material* bark = MakeMaterial(m_Bark, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), 0.25f);
    SetPrototypes({MakePrefab("Cut", MakeBoxMesh(1, 6), {bark})});
    TreeInstance tree = Instance(0.5f, 0.25f);
    tree.widthScale = 2.0f;
    tree.heightScale = 0.5f;
    tree.color = ColorRGBA32(255, 128, 255, 255);
    TreeRenderer& renderer = MakeRenderer({tree});
    PlaceCamera(Vector3f(32, 3, 0));
    const std::vector<IntermediateRenderer*>& emitted = Frame(50, 100);
    ASSERT_EQ(emitted.size(), 1u);
    const IntermediateRenderer& r = *emitted[0];
    const MaterialPropertyBlock* block = r.GetCustomPropertiesPtr();
    ASSERT_EQ(BlockProperty(block, "_Cutoff").size(), 1u);
    EXPECT_FLOAT_EQ(BlockProperty(block, "_Cutoff")[0], 0.25f);
    const std::vector<float> color = BlockProperty(block, "_Color");
    ASSERT_EQ(color.size(), 4u);
    // Material colour times tree colour: 0.25 x 128 / 255, about 0.1255. Green is the channel
    // where both factors differ from 1.
    EXPECT_NEAR(color[1], 0.25f * 128.0f / 255.0f, 1e-6f);
    // The width scale serves x and z, the height scale y.
    EXPECT_EQ(BlockProperty(block, "_Scale"), (std::vector<float>{2, 0.5f, 2, 1}));
    EXPECT_EQ(BlockProperty(block, "_SquashAmount"), std::vector<float>{1.0f});
    EXPECT_EQ(BlockProperty(block, "_Wind"), (std::vector<float>{0, 0, 0, 0}));
    // Sixteen floats, one 4 x 4 matrix.
    EXPECT_EQ(BlockProperty(block, "_TerrainEngineBendTree").size(), 16u);
    EXPECT_EQ(r.GetMaterial(0).Resolve(), renderer.GetDatabase()->GetRenderPrototypes()[0]->materials[0]);
    EXPECT_EQ(r.GetLightmapIndexInt(), -1);
    EXPECT_TRUE(r.GetCastShadows());
    // The bottom stays on the ground: half the height, centred at a quarter of it.
    const AABB& local = r.GetTransformInfo().localAABB;
    // The box is 6 high, and 0.5 times that is 3, so the extent is 1.5. A centre at the same 1.5
    // puts the bottom at 0. Across, half of 1 times the width scale 2 gives 1.
    EXPECT_FLOAT_EQ(local.m_Extent.y, 1.5f);
    EXPECT_FLOAT_EQ(local.m_Center.y, 1.5f);
    EXPECT_FLOAT_EQ(local.m_Extent.x, 1.0f);

    renderer.SetLightmapIndex(3);
    // A lightmap index on the terrain does not pass through to the tree: 3 comes out as 254, while
    // -1 stayed -1 above. This frame deletes the renderer behind r and block, so neither may be
    // read after it.
    EXPECT_EQ(Frame(50, 100)[0]->GetLightmapIndexInt(), 254);
}

// Both trees stand at least 32 units away, beyond the 30 given to Frame, so the light globals have
// to be set even when no tree is drawn as a mesh. The intensities 1 to 5 tell the lights apart.
TEST_F(TreeRendererTest, TreeLightsUseTheFirstFourAndZeroTheRest)
{
    MakeRenderer(Row(2, 0.5f, 0.1f, 0.5f));
    PlaceCamera(Vector3f(32, 3, 0));
    std::vector<Light*> lights;
    for (int i = 0; i < 5; ++i)
    {
        Tovak::GameObject* object = CreateGameObject("Sun", "Transform", "Light", nullptr);
        m_Objects.push_back(object);
        Light* light = object->QueryComponent<Light>();
        light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        light->SetIntensity(static_cast<float>(i + 1));
        // A quarter turn about x takes the light's forward axis from +z to -y, hence a direction
        // towards it of +y.
        object->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kPI / 2));
        lights.push_back(light);
    }
    // Reads a global vector, or -9 in each component when it was never set, so that a missing
    // property cannot pass for a zeroed one.
    const auto global = [](const std::string& name) {
        FastPropertyName id;
        id.Init(name.c_str());
        return ShaderLang::GlobalShaderProperties->GetVectors().count(id) != 0
                   ? ShaderLang::GlobalShaderProperties->GetVectors().at(id)
                   : Vector4f(-9, -9, -9, -9);
    };
    Frame(30, 100, 0, 10, lights);
    EXPECT_FLOAT_EQ(global("_TerrainTreeLightColors3").x, 0.5f * 4.0f) << "the fourth light, not the fifth";
    const Vector4f down = global("_TerrainTreeLightDirections0");
    EXPECT_NEAR(down.y, 1.0f, 1e-5f) << "towards the light, which points down";

    // One light, then a null one: the others' colours go to zero, their directions stay.
    Frame(30, 100, 0, 10, {lights[1]});
    // Slots go by position in the list: the light of intensity 2 now stands first, so 0.5 x 2
    // lands in slot 0.
    EXPECT_FLOAT_EQ(global("_TerrainTreeLightColors0").x, 0.5f * 2.0f);
    for (int j = 1; j < 4; ++j)
        EXPECT_EQ(global("_TerrainTreeLightColors" + std::to_string(j)), Vector4f(0, 0, 0, 0)) << j;
    EXPECT_NEAR(global("_TerrainTreeLightDirections3").y, 1.0f, 1e-5f);
    Frame(30, 100, 0, 10, {nullptr});
    EXPECT_EQ(global("_TerrainTreeLightColors0"), Vector4f(0, 0, 0, 0));
    // Still the value of an earlier frame. The globals outlast a frame, and a slot without a light
    // gets only its colour overwritten.
    EXPECT_NEAR(global("_TerrainTreeLightDirections0").y, 1.0f, 1e-5f);
}

// The whole cell lies beyond the mesh distance of 30, so its billboards form one mesh that the
// cell keeps between frames. Only the order of the quads depends on the camera, and that is
// renewed when the camera enters another sector around the cell.
TEST_F(TreeRendererTest, FarCellsKeepTheirMeshAndResortOnlyOnASectorChange)
{
    // One cell of 20 trees around (32, 32), seen from 100 units away.
    std::vector<TreeInstance> trees;
    for (int i = 0; i < 20; ++i)
        trees.push_back(Instance(0.45f + 0.005f * static_cast<float>(i), 0.5f + 0.002f * static_cast<float>(i % 7)));
    TreeRenderer& renderer = MakeRenderer(trees);
    PlaceCamera(Vector3f(30, 5, -70));
    Frame(30, 500);
    ASSERT_EQ(renderer.GetVisibleCells().size(), 1u);
    const TreeCell* cell = renderer.GetVisibleCells()[0];
    ASSERT_EQ(cell->meshes.size(), 1u);
    const Mesh* mesh = cell->meshes[0];
    EXPECT_STREQ(mesh->GetName(), "tree billboard");
    EXPECT_EQ(cell->currentSector, 7) << "the camera in the cell's column, in front of it";
    EXPECT_EQ(renderer.GetSectorSortCount(), 1);
    const std::vector<float> distances = BlockProperty(m_Camera->GetIntermediateRenderers()[0]->GetCustomPropertiesPtr(),
                                                       "_TreeBillboardDistances");
    // The tree distance squared, 500 x 500, in the first component.
    EXPECT_EQ(distances, (std::vector<float>{250000, 0, 0, 0}));

    PlaceCamera(Vector3f(31, 5, -75));
    Frame(30, 500);
    EXPECT_EQ(renderer.GetSectorSortCount(), 1) << "same sector, no re-sort";
    EXPECT_EQ(renderer.GetVisibleCells()[0]->meshes[0], mesh) << "the mesh is kept";
    // The trees span x from 28.8 to about 34.9. The camera at 30 and 31 was within that column; at
    // -60 it is beside it but still in front, which takes the sector from 7 to 6.
    PlaceCamera(Vector3f(-60, 5, -75));
    Frame(30, 500);
    EXPECT_EQ(renderer.GetSectorSortCount(), 2);
    EXPECT_EQ(renderer.GetVisibleCells()[0]->currentSector, 6);

    // Looking away: the cell is not seen and loses its mesh.
    PlaceCamera(Vector3f(30, 5, -70), 0.0f, 180.0f);
    Frame(30, 500);
    EXPECT_TRUE(renderer.GetVisibleCells().empty());
    // The root is the only cell here, so this is the mesh checked above.
    EXPECT_TRUE(renderer.GetRoot()->meshes.empty());
}

// 16-bit indices limit a mesh to 65535 vertices, that is 16383 whole quads. The 20,000 trees need
// 80,000 vertices and therefore a second mesh. The trees are 12 units from the camera, in mesh
// range, and the cap of 0 turns them into loose billboards.
TEST_F(TreeRendererTest, ManyLooseBillboardsAreSplitOverMeshesWithinTheIndexRange)
{
    // 20,000 trees at one point in mesh range, none allowed as a mesh.
    TreeRenderer& renderer = MakeRenderer(std::vector<TreeInstance>(20000, Instance(0.5f, 0.5f)));
    PlaceCamera(Vector3f(32, 3, 20));
    Frame(30, 100, 0, 0);
    const std::vector<Mesh*>& meshes = renderer.GetLooseBillboardMeshes();
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->GetVertexCount() + meshes[1]->GetVertexCount(), 80000u);
    for (Mesh* mesh : meshes)
    {
        EXPECT_LE(mesh->GetVertexCount(), 65535u);
        const std::vector<std::uint32_t> indices = Indices(*mesh);
        EXPECT_EQ(indices.size(), mesh->GetVertexCount() / 4 * 6);
        // Indices count from the start of their own mesh, so the second mesh must not continue the
        // first one's numbering.
        EXPECT_LT(*std::max_element(indices.begin(), indices.end()), mesh->GetVertexCount());
    }
    EXPECT_EQ(m_Camera->GetIntermediateRenderers().size(), 2u);
}

// The tree naming prototype 7 stands 19.2 units away, inside the mesh distance. If it were not
// skipped, there would be two mesh trees instead of one. The others stand at 12.8 and 57.6 units,
// one on each side of the limit.
TEST_F(TreeRendererTest, TreesNamingNoPrototypeAreSkippedAndUnsupportedImpostersDrawNoBillboards)
{
    TreeRenderer& renderer = MakeRenderer({Instance(0.5f, 0.2f), Instance(0.5f, 0.3f, 7), Instance(0.5f, 0.9f)});
    PlaceCamera(Vector3f(32, 3, 0));
    Frame(30, 100);
    EXPECT_EQ(renderer.GetMeshTrees().size(), 1u);
    EXPECT_EQ(BillboardQuads(), 1u);

    // The same renderer has to notice the change on its next frame. Without imposters the tree
    // distance falls to the billboard distance of 30, which leaves out the tree at 57.6.
    SetImposterSupport(false);
    Frame(30, 100);
    EXPECT_FALSE(renderer.GetImposter()->IsSupported()) << "replaced when the device changed";
    EXPECT_EQ(renderer.GetMeshTrees().size(), 1u);
    EXPECT_EQ(m_Camera->GetIntermediateRenderers().size(), 1u) << "the far tree is culled, not a billboard";
}

// A strip wants 256 texels times its aspect, with aspects above 1 counted as 1, and the total
// takes one texel more for each strip: 256 + 128 + 256 + 3 = 643. That is squeezed into a texture
// 512 wide, each strip losing in proportion.
TEST_F(TreeRendererTest, ImposterLayoutSharesOneTextureByAspect)
{
    struct Case
    {
        std::vector<float> aspects;
        int width;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {{2.0f, 0.5f, 1.0f}, 512},
        {std::vector<float>(10, 1.0f), 2048},
        {{inf, std::nanf("")}, 512},
    };
    for (const Case& c : cases)
    {
        std::vector<Rectf> areas;
        EXPECT_EQ(ComputeImposterLayout(c.aspects, areas), c.width);
        ASSERT_EQ(areas.size(), c.aspects.size());
        // Strips follow each other with a texel of margin on each side.
        float x = 0.0f;
        for (const Rectf& area : areas)
        {
            // A comparison with NaN fails, so this also shows that the infinite and NaN aspects
            // leave no NaN in the areas.
            EXPECT_NEAR(area.x, x + 1.0f / static_cast<float>(c.width), 1e-6f);
            EXPECT_FLOAT_EQ(area.height, 1.0f);
            x = area.x + area.width + 1.0f / static_cast<float>(c.width);
        }
        EXPECT_LE(x, 1.0f);
    }
    // Shares of 256 x min(aspect, 1) over the sum 643, squeezed the same when the sum is larger.
    std::vector<Rectf> areas;
    ComputeImposterLayout({2.0f, 0.5f, 1.0f}, areas);
    // An area excludes its two margin texels; adding them back gives the strip's full share, here
    // 128 / 643, about 0.199.
    EXPECT_NEAR(areas[1].width + 2.0f / 512.0f, 128.0f / 643.0f, 1e-6f);
    EXPECT_NEAR(areas[0].width + 2.0f / 512.0f, 256.0f / 643.0f, 1e-6f);
    ComputeImposterLayout(std::vector<float>(10, 1.0f), areas);
    // Ten strips of 256 and ten extra texels make the 2570.
    EXPECT_NEAR(areas[9].width + 2.0f / 2048.0f, 256.0f / 2570.0f, 1e-6f);
}

TEST_F(TreeRendererTest, ImpostersRerenderOnTurnsOfATenthOfADegreeAndAfterInvalidation)
{
    TreeRenderer& renderer = MakeRenderer(Row(2, 0.5f, 0.1f, 0.9f));
    // Stays valid only while the device's capabilities do, because the renderer replaces its
    // imposter when they change.
    ImposterRenderTexture& imposter = *renderer.GetImposter();
    ASSERT_TRUE(imposter.IsSupported());
    ASSERT_NE(imposter.GetTexture(), nullptr);
    EXPECT_STREQ(imposter.GetTexture()->GetName(), "Tree Imposter Texture");
    EXPECT_EQ(imposter.GetTexture()->GetHeight(), 256);
    EXPECT_EQ(imposter.GetTexture()->GetHideFlags(), 4);
    ASSERT_NE(imposter.GetCamera(), nullptr);
    EXPECT_FALSE(imposter.GetCamera()->GetEnabled());
    EXPECT_TRUE(imposter.GetCamera()->GetOrthographic());
    EXPECT_EQ(imposter.GetCamera()->GetCullingMask(), 0u);
    EXPECT_STREQ(imposter.GetCamera()->GetGameObject()->GetName(), "Imposter Camera");

    PlaceCamera(Vector3f(32, 3, 0), 10.0f);
    Frame(30, 100);
    const int first = imposter.GetRenderCount();
    EXPECT_EQ(first, 1);
    PlaceCamera(Vector3f(32, 3, 0), 10.05f);
    Frame(30, 100);
    // A turn of 0.05 degrees is too small to render again. A texture that does not report itself
    // as created is rendered anyway, so the expected count depends on what the device says.
    EXPECT_EQ(imposter.GetRenderCount(), first + (imposter.GetTexture()->IsCreated() ? 0 : 1));
    const int before = imposter.GetRenderCount();
    // Measured from the last render, not the last frame: if the second frame rendered nothing, the
    // turn is 0.15 degrees, otherwise 0.1.
    PlaceCamera(Vector3f(32, 3, 0), 10.05f + 0.1f);
    Frame(30, 100);
    EXPECT_EQ(imposter.GetRenderCount(), before + 1) << "a turn of 0.1 degree re-renders";
    renderer.InvalidateImposters();
    // An infinite cached pitch differs from any real one, which forces the next frame to render
    // although the camera has not moved.
    EXPECT_TRUE(std::isinf(imposter.GetCachedPitch()));
    Frame(30, 100);
    EXPECT_EQ(imposter.GetRenderCount(), before + 2);
    // The remembered camera stays current.
    EXPECT_NE(GetRenderManager().GetCurrentCameraPtr(), imposter.GetCamera());
}

// The first weight is 1 - cos(pitch), about 0.134 at 30 degrees and 0.577 at 65. The second goes
// from 0.1 at 30 degrees over 0.5 at 65 to 1 when looking straight down. Looking up by 65 degrees
// gives the same pair as looking down by 65.
TEST_F(TreeRendererTest, BillboardWeightsFollowThePitch)
{
    TreeRenderer& renderer = MakeRenderer(Row(2, 0.5f, 0.1f, 0.9f));
    struct Case
    {
        float pitch, k2;
    };
    for (const Case& c : {Case{30.0f, 0.1f}, Case{65.0f, 0.5f}, Case{89.99f, 1.0f}, Case{-65.0f, 0.5f}})
    {
        renderer.InvalidateImposters();
        PlaceCamera(Vector3f(32, 3, 0), c.pitch);
        Frame(30, 100);
        float k1 = 0.0f, k2 = 0.0f;
        renderer.GetImposter()->GetBillboardParams(k1, k2);
        EXPECT_NEAR(k2, c.k2, 1e-3f) << c.pitch;
        EXPECT_NEAR(k1, 1.0f - std::cos(c.pitch * kPI / 180.0f), 1e-3f) << c.pitch;
    }
}
} // namespace
