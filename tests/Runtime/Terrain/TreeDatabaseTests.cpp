// The tree database: validation, ground placement, removal, prototype render data and its
// failure messages; the wind zones and the manager that sums them; the tree component's "_Wind".
#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Terrain/TerrainDataRecorder.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeFixture.h"
#include "Runtime/Terrain/WindZone.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Infinity serves twice here: as a broken position component for the validation test, and as the
// starting bounds of the pulse sweep, where the first sample replaces both ends.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The database lives inside the fixture's terrain data, so tests change it through Trees() and
// check the notifications on m_Data with a recorder.
class TreeDatabaseTest : public TreeTest
{
protected:
    TreeDatabase& Trees() { return m_Data->GetTreeDatabase(); }
};

TEST_F(TreeDatabaseTest, ValidationClampsPositionsAndIndices)
{
    // Two prototypes make 0 and 1 the valid indices, so below -3 is raised to 0 and 7 is lowered
    // to 1.
    SetPrototypes({MakeTree("A"), MakeTree("B")});
    struct Case
    {
        Vector3f position;
        int index;
        Vector3f expectedPosition;
        int expectedIndex;
    };
    // Each position component is clamped to 0..1 on its own, y included. Positive infinity becomes
    // 1 and negative infinity 0, while NaN, which has no nearer end, is expected as 0.
    const Case cases[] = {
        {Vector3f(1.2f, -0.1f, 0.5f), 0, Vector3f(1.0f, 0.0f, 0.5f), 0},
        {Vector3f(0.5f, 0.5f, 0.5f), -3, Vector3f(0.5f, 0.5f, 0.5f), 0},
        {Vector3f(kNaN, kInf, -kInf), 7, Vector3f(0.0f, 1.0f, 0.0f), 1},
    };
    // The instances go straight into the list instead of through AddTree, so UpdateTreeInstances
    // is the call that has to correct them. Instance() takes y last, hence the order of the
    // arguments.
    for (const Case& c : cases)
        Trees().GetInstances().push_back(Instance(c.position.x, c.position.z, c.index, c.position.y));
    // The recorder is created after SetPrototypes, so that the prototype change is not among the
    // flags compared below.
    TerrainDataRecorder recorder;
    Trees().UpdateTreeInstances();
    EXPECT_EQ(recorder.FlagsOf(*m_Data), std::vector<int>{kTreesChanged});
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(Trees().GetInstances()[i].position, cases[i].expectedPosition) << i;
        EXPECT_EQ(Trees().GetInstances()[i].index, cases[i].expectedIndex) << i;
    }

    // Without prototypes every index names none.
    SetPrototypes({});
    // No update is asked for here: setting the empty prototype list must itself revalidate the
    // existing instances.
    for (const TreeInstance& tree : Trees().GetInstances())
        EXPECT_EQ(tree.index, -1);
    // A pass over trees that already hold their corrected values returns 0.
    EXPECT_EQ(Trees().ValidateTrees(), 0);
}

TEST_F(TreeDatabaseTest, TreesAreSetOnTheGround)
{
    // Heights rise along x: 0 at the left edge, the full 8 units at the right.
    Heightmap& heightmap = m_Data->GetHeightmap();
    // The samples are stored row by row with z as the outer index. Sample x = 16 holds 16/64 =
    // 0.25 of the full height.
    std::vector<float> heights(65 * 65);
    for (int z = 0; z < 65; ++z)
        for (int x = 0; x < 65; ++x)
            heights[static_cast<size_t>(z * 65 + x)] = static_cast<float>(x) / 64.0f;
    heightmap.SetHeights(0, 0, 65, 65, heights.data(), false);
    // The stored y of 0.9 has to be overwritten. At x 0.25 the ground is a quarter of the full
    // height, so the tree gets y 0.25, a fraction of the terrain's height and not the 2 world
    // units it stands for.
    Trees().GetInstances().push_back(Instance(0.25f, 0.5f, 0, 0.9f));
    Trees().RecalculateTreePositions();
    EXPECT_NEAR(Trees().GetInstances()[0].position.y, 0.25f, 1e-4f);
    // Recording starts after the recalculation, so the single flag expected below belongs to
    // AddTree alone.
    TerrainDataRecorder recorder;
    // AddTree puts the new tree on the ground by itself: y goes in as 0 and comes out as 0.75
    // without another recalculation.
    Trees().AddTree(Instance(0.75f, 0.5f, 0, 0.0f));
    EXPECT_NEAR(Trees().GetInstances()[1].position.y, 0.75f, 1e-4f);
    EXPECT_EQ(recorder.FlagsOf(*m_Data), std::vector<int>{kTreesChanged});
}

TEST_F(TreeDatabaseTest, RemovingTakesTreesWithinTheRadiusOfOnePrototypeOrAny)
{
    SetPrototypes({MakeTree("A"), MakeTree("B")});
    // The first two trees share a spot but differ in prototype, the third stands 0.0001 off in z,
    // and the fourth is 0.1 away in x.
    Trees().GetInstances() = {Instance(0.5f, 0.5f, 0), Instance(0.5f, 0.5f, 1), Instance(0.5f, 0.5001f, 0),
                              Instance(0.6f, 0.5f, 1)};
    TerrainDataRecorder recorder;
    // Radius 0 takes only trees exactly there; the second component is compared with z.
    EXPECT_EQ(Trees().RemoveTrees(Vector2f(0.5f, 0.5f), 0.0f, 0), 1);
    ASSERT_EQ(Trees().GetInstances().size(), 3u);
    // The old tree 1 has moved to the front, which shows that the prototype was taken into account
    // and not just the place.
    EXPECT_EQ(Trees().GetInstances()[0].index, 1);
    EXPECT_EQ(recorder.FlagsOf(*m_Data), std::vector<int>{kTreesChanged});
    // Nothing within reach: nothing changes and nobody hears of it.
    EXPECT_EQ(Trees().RemoveTrees(Vector2f(0.9f, 0.1f), 0.05f, -1), 0);
    // The recorder's list keeps growing, so a size of 1 means the first removal is still the only
    // one reported.
    EXPECT_EQ(recorder.FlagsOf(*m_Data).size(), 1u);
    // The three remaining trees are each about 0.05 from this point, inside the radius of 0.06,
    // and -1 accepts either prototype.
    EXPECT_EQ(Trees().RemoveTrees(Vector2f(0.55f, 0.5f), 0.06f, -1), 3);
    EXPECT_TRUE(Trees().GetInstances().empty());
}

TEST_F(TreeDatabaseTest, PrototypeRenderDataHoldsCopiesColoursCutoffsAndMeasures)
{
    // Two sub-meshes go with the two materials of the prefab.
    Mesh* mesh = MakeBoxMesh(2.0f, 4.0f, 2);
    Tovak::Material* first = MakeMaterial(m_Bark, ColorRGBAf(0.5f, 0.25f, 0.1f, 1.0f), 0.25f);
    // This shader has no _Cutoff property, so MakeMaterial leaves the cut-off unset and the
    // database has to do without one.
    Tovak::Material* noCutoff =
        MakeMaterial(MakeShader(TreeShaderText("Test/Leaves", "\"BillboardShader\" = \"Test/TreeImposter\"", false)),
                     ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Tovak::GameObject* prefab = MakePrefab("Two Part", mesh, {first, noCutoff});
    TerrainDataRecorder recorder;
    SetPrototypes({prefab});
    EXPECT_EQ(recorder.FlagsOf(*m_Data), std::vector<int>{kPrototypesChanged});
    ASSERT_EQ(Trees().GetRenderPrototypes().size(), 1u);
    const TreeDatabase::Prototype& p = *Trees().GetRenderPrototypes()[0];
    EXPECT_EQ(p.mesh.Resolve(), mesh);
    ASSERT_EQ(p.materials.size(), 2u);
    // The cut-off of 0.25 gives 2, which equals 0.5 / 0.25, where the plain reciprocal would be 4.
    // The material without the property gets 1.
    EXPECT_EQ(p.inverseAlphaCutoff, (std::vector<float>{2.0f, 1.0f}));
    EXPECT_EQ(p.originalMaterialColors[0], ColorRGBAf(0.5f, 0.25f, 0.1f, 1.0f));
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_NE(p.materials[i], nullptr);
        // The render data must hold new material objects, not the prefab's own, though with the
        // same shader.
        EXPECT_NE(p.materials[i], i == 0 ? first : noCutoff);
        EXPECT_EQ(p.materials[i]->GetHideFlags(), 13);
        EXPECT_EQ(p.materials[i]->GetShader(), i == 0 ? m_Bark : noCutoff->GetShader());
        EXPECT_EQ(p.imposterMaterials[i]->GetHideFlags(), 13);
        // The imposter copy takes the shader named by the "BillboardShader" tag, which in both
        // materials leads to m_Imposter.
        EXPECT_EQ(p.imposterMaterials[i]->GetShader(), m_Imposter);
    }
    EXPECT_FLOAT_EQ(p.treeHeight, 4.0f);
    EXPECT_FLOAT_EQ(p.treeVisibleHeight, 4.0f);
    // The width is expected as 1.9 although the box is 2 wide. The aspect below is built on this
    // reduced value: 1.9 / 4 = 0.475.
    EXPECT_FLOAT_EQ(p.treeWidth, 1.9f);
    EXPECT_FLOAT_EQ(p.treeAspect, 1.9f / 4.0f);
    // The 0.5 comes from SetPrototypes, which gives this bend factor to each prototype it builds.
    EXPECT_FLOAT_EQ(p.bendFactor, 0.5f);
    EXPECT_EQ(p.bounds.m_Extent, Vector3f(1.0f, 2.0f, 1.0f));

    // A refresh replaces the copies; the database's destruction takes them with it.
    const int copy = p.materials[0]->GetInstanceID();
    // The reference p is not used past this call, since the refresh replaces what it refers to.
    // The saved instance ID can still be looked up and must now resolve to null.
    Trees().RefreshPrototypes();
    EXPECT_EQ(PPtr<Tovak::Material>::FromInstanceID(copy).Resolve(), nullptr) << "old copies are destroyed";
}

TEST_F(TreeDatabaseTest, PrefabProblemsAreLoggedWithThePrefabAsContext)
{
    Tovak::Material* plain = MakeMaterial(MakeShader(TreeShaderText("Test/Plain")), ColorRGBAf(1, 1, 1, 1));
    struct Case
    {
        const char* label;
        Tovak::GameObject* prefab;
        std::string message;
        bool hasMesh;
        size_t materials;
    };
    // Here the filter component itself is left out, while the next prefab has a filter with a null
    // mesh. Both must end in the same message.
    Tovak::GameObject* noFilter = MakePrefab("No Filter", nullptr, {plain}, false, true);
    Tovak::GameObject* noMesh = MakePrefab("No Mesh", nullptr, {plain});
    Tovak::GameObject* noRenderer = MakePrefab("No Renderer", MakeBoxMesh(1, 1), {}, true, false);
    Tovak::GameObject* lostMaterial = MakePrefab("Lost Material", MakeBoxMesh(1, 1), {plain, nullptr});
    Tovak::GameObject* untagged = MakePrefab("Untagged", MakeBoxMesh(1, 1), {plain});
    // Three cases share this ending, so it speaks of the renderer even when the filter or its mesh
    // is what the prefab lacks.
    const std::string noRendererText = " couldn't be instanced because the prefab contains no valid mesh renderer";
    // The first four cases leave neither mesh nor materials. A lost material keeps the mesh but
    // drops the whole material list, the intact one included. The untagged shader is only
    // reported: mesh and material stay usable.
    const Case cases[] = {
        {"missing prefab", nullptr, "A tree couldn't be loaded because the prefab is missing", false, 0},
        {"no filter", noFilter, "The tree No Filter" + noRendererText, false, 0},
        {"no mesh", noMesh, "The tree No Mesh" + noRendererText, false, 0},
        {"no renderer", noRenderer, "The tree No Renderer" + noRendererText, false, 0},
        {"lost material", lostMaterial,
         "The tree Lost Material couldn't be instanced because one of the materials is missing", true, 0},
        {"untagged", untagged,
         "The tree Untagged must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work "
         "correctly.",
         true, 1},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the messages of earlier prefabs out of the count.
        LogCapture log;
        SetPrototypes({c.prefab});
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.label;
        EXPECT_EQ(entries[0].message, c.message) << c.label;
        EXPECT_EQ(entries[0].mode, kLogModeLog) << c.label;
        // With a null prefab there is no object to point to, so the context is 0.
        EXPECT_EQ(entries[0].objectInstanceID, c.prefab != nullptr ? c.prefab->GetInstanceID() : 0) << c.label;
        const TreeDatabase::Prototype& p = *Trees().GetRenderPrototypes()[0];
        EXPECT_EQ(p.mesh.Resolve() != nullptr, c.hasMesh) << c.label;
        EXPECT_EQ(p.materials.size(), c.materials) << c.label;
        // Untagged still gets both copies, the imposter one keeping the material's shader.
        EXPECT_EQ(p.imposterMaterials.size(), c.materials) << c.label;
        if (c.materials != 0)
        {
            EXPECT_EQ(p.imposterMaterials[0]->GetShader(), plain->GetShader()) << c.label;
        }
    }

    LogCapture log;
    // The last case left one prototype in place, so index 0 is in range and the error is about the
    // call itself.
    Trees().RemoveTreePrototype(0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "only implemented in editor");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
}

TEST_F(TreeDatabaseTest, AfterLoadRefreshValidatesTheFilesIndices)
{
    // The lists are filled directly, without SetTreePrototypes, so no render prototypes are built
    // and no index is checked until AfterLoad.
    Trees().GetTreePrototypes() = {TreePrototype{MakeTree(), 1.0f}};
    Trees().GetInstances() = {Instance(0.5f, 0.5f, 0), Instance(0.2f, 0.3f, 40), Instance(0.1f, 0.1f, -5)};
    m_Data->AfterLoad(0);
    // With a single prototype 0 is the only valid index, so both 40 and -5 end there.
    EXPECT_EQ(Trees().GetInstances()[0].index, 0);
    EXPECT_EQ(Trees().GetInstances()[1].index, 0);
    EXPECT_EQ(Trees().GetInstances()[2].index, 0);
    EXPECT_EQ(Trees().GetRenderPrototypes().size(), 1u);
}

class WindTest : public TreeTest
{
protected:
    // The object goes into m_Objects, so tear-down destroys it and its zone leaves the shared
    // manager before the next test. The default rotation is the identity, which makes a
    // directional zone blow along +z.
    WindZone* MakeZone(int mode, const Vector3f& position, const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        Tovak::GameObject* object = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        m_Objects.push_back(object);
        Transform* transform = object->QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        WindZone* zone = object->QueryComponent<WindZone>();
        zone->SetMode(mode);
        return zone;
    }
};

TEST_F(WindTest, ZonesCountWhileEnabledOnAnActiveObject)
{
    WindManager& manager = WindManager::GetInstance();
    // The manager is one instance for the whole run, so this zero also depends on earlier tests
    // having left no zone behind.
    EXPECT_EQ(manager.ComputeWindForce(AABB()), Vector4f(0, 0, 0, 0));
    WindZone* zone = MakeZone(kWindZoneDirectional, Vector3f(0, 0, 0));
    EXPECT_TRUE(zone->GetEnabled());
    EXPECT_FLOAT_EQ(zone->GetRadius(), 20.0f);
    EXPECT_FLOAT_EQ(zone->GetWindPulseFrequency(), 0.01f);
    EXPECT_EQ(manager.GetZoneCount(), 1);
    zone->SetEnabled(false);
    EXPECT_EQ(manager.GetZoneCount(), 0);
    zone->SetEnabled(true);
    zone->GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(manager.GetZoneCount(), 0);
    zone->GetGameObject()->Activate();
    EXPECT_EQ(manager.GetZoneCount(), 1);
    DestroyObjectImmediate(zone->GetGameObject(), true);
    // The object is already gone, and the fixture's TearDown would destroy it a second time if the
    // pointer stayed in the list.
    m_Objects.clear();
    EXPECT_EQ(manager.GetZoneCount(), 0);
}

TEST_F(WindTest, OppositeDirectionalZonesCancelButAddTurbulence)
{
    WindZone* forward = MakeZone(kWindZoneDirectional, Vector3f(0, 0, 0));
    // Half a turn about y points this zone along -z. Its different position must not matter for a
    // directional zone.
    WindZone* backward = MakeZone(kWindZoneDirectional, Vector3f(5, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI));
    const AABB bounds(Vector3f(3, 1, 7), Vector3f(1, 1, 1));
    const Vector4f one = forward->ComputeForce(bounds, 0.0f);
    EXPECT_GT(one.z, 0.0f);
    // The direction parts are signed and cancel, while w is the plain sum of both zones. The
    // comparisons allow 1e-5 because a half turn built from a float kPI is not exact.
    const Vector4f sum = WindManager::GetInstance().ComputeWindForce(bounds);
    EXPECT_NEAR(sum.x, 0.0f, 1e-5f);
    EXPECT_NEAR(sum.y, 0.0f, 1e-5f);
    EXPECT_NEAR(sum.z, 0.0f, 1e-5f);
    EXPECT_NEAR(sum.w, one.w + backward->ComputeForce(bounds, 0.0f).w, 1e-5f);
}

TEST_F(WindTest, PulseStaysWithinItsMagnitude)
{
    WindZone* zone = MakeZone(kWindZoneDirectional, Vector3f(0, 0, 0));
    // With a turbulence of 1 the w component is the pulse factor itself, so it can be compared
    // directly with the magnitude.
    zone->SetWindTurbulence(1.0f);
    zone->SetWindPulseMagnitude(0.8f);
    zone->SetWindPulseFrequency(0.37f);
    float low = kInf, high = -kInf;
    for (int step = 0; step < 4000; ++step)
    {
        // The sweep varies both inputs: time runs to about 2923, and the box moves through 97
        // places along x.
        const float t = static_cast<float>(step) * 0.731f;
        const float pulse = zone->ComputeForce(AABB(Vector3f(static_cast<float>(step % 97), 0, 3), Vector3f(1, 1, 1)), t).w;
        low = std::min(low, pulse);
        high = std::max(high, pulse);
    }
    // The bounds work out as 1 - 0.7992 = 0.2008 and 1 + 0.7992 = 1.7992. A pulse stuck at 1 would
    // satisfy both, which is why the last check asks for a low value under 0.8.
    EXPECT_GE(low, 1.0f - 0.999f * 0.8f);
    EXPECT_LE(high, 1.0f + 0.999f * 0.8f);
    EXPECT_LT(low, 0.8f) << "the sweep reaches well below 1";
}

TEST_F(WindTest, SphericalZonesAttenuateAndDegenerateOnesGiveNothingOrNoDirection)
{
    WindZone* zone = MakeZone(kWindZoneSpherical, Vector3f(0, 0, 0));
    zone->SetRadius(10.0f);
    // Without a pulse, w shows the attenuation alone.
    zone->SetWindPulseMagnitude(0.0f);
    // 6 units out along x from the box: attenuation 1 - 36/100.
    const Vector4f near = zone->ComputeForce(AABB(Vector3f(7, 0, 0), Vector3f(1, 1, 1)), 0.0f);
    EXPECT_NEAR(near.w, 0.64f, 1e-5f);
    // The push is aimed from the zone at (7, 0.5, 0), whose length is sqrt(49.25), about 7.018.
    // That leaves x at 0.64 * 7 / 7.018, about 0.638.
    EXPECT_NEAR(near.x, 0.64f * 7.0f / std::sqrt(49.0f + 0.25f), 1e-5f);
    EXPECT_GT(near.y, 0.0f) << "aimed at half the extent above the centre";
    // The nearest face is 11 units away, past the radius of 10. The formula would give 1 - 121/100
    // = -0.21, and the zone must return zero instead of a reversed wind.
    EXPECT_EQ(zone->ComputeForce(AABB(Vector3f(12, 0, 0), Vector3f(1, 1, 1)), 0.0f), Vector4f(0, 0, 0, 0));

    // Radius 0: -infinity outside, NaN when the box holds the zone.
    zone->SetRadius(0.0f);
    EXPECT_EQ(zone->ComputeForce(AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1)), 0.0f), Vector4f(0, 0, 0, 0));
    // Here the distance is 0 as well, so the division is 0/0. NaN compares false with any number,
    // so a simple test for a negative attenuation would let it through.
    EXPECT_EQ(zone->ComputeForce(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0f), Vector4f(0, 0, 0, 0));

    // The zone at the reference point pushes nowhere, its turbulence still counts.
    zone->SetRadius(10.0f);
    // Half the extent above the centre of this box is exactly the origin, where the zone stands,
    // so the direction has no length to normalise. The box holds the zone, so the distance is 0
    // and the attenuation is the full 1.
    const Vector4f still = zone->ComputeForce(AABB(Vector3f(0, -0.5f, 0), Vector3f(1, 1, 1)), 0.0f);
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_EQ(still.y, 0.0f);
    EXPECT_EQ(still.z, 0.0f);
    EXPECT_FLOAT_EQ(still.w, 1.0f);
}

TEST_F(WindTest, TreeComponentReplacesTheRenderersBlockWithTheWind)
{
    Tovak::GameObject* tree = MakeTree("Wind Tree");
    AddComponentByName(*tree, "Tree", nullptr);
    Tree* component = tree->QueryComponent<Tree>();
    ASSERT_NE(component, nullptr);
    // The object has to list this message among those it handles once the component is added.
    EXPECT_NE(tree->GetSupportedMessages() & kWillRenderObjectSupported, 0);
    MeshRenderer* renderer = tree->QueryComponent<MeshRenderer>();
    FastPropertyName other;
    other.Init("_Other");
    // This foreign property must be gone after the message, which tells replacing the block from
    // merging into it.
    renderer->GetCustomProperties().AddFloat(other, 3.0f);

    MessageData data;
    // The message is sent by hand, since no camera draws the tree here.
    tree->SendMessage(kOnWillRenderObject, data);
    const MaterialPropertyBlock* block = renderer->GetCustomPropertiesPtr();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->GetProperties().size(), 1u);
    // Without zones the property is still set, as four zeros, so the shader does not keep an older
    // wind.
    EXPECT_EQ(BlockProperty(block, "_Wind"), (std::vector<float>{0, 0, 0, 0}));

    MakeZone(kWindZoneDirectional, Vector3f(0, 0, 0));
    tree->SendMessage(kOnWillRenderObject, data);
    // The block is fetched again after the second message instead of reusing the earlier pointer.
    const std::vector<float> wind = BlockProperty(renderer->GetCustomPropertiesPtr(), "_Wind");
    ASSERT_EQ(wind.size(), 4u);
    EXPECT_GT(wind[2], 0.0f);
    EXPECT_GT(wind[3], 0.0f);
}
} // namespace
