// The terrain collider over the Bullet kit: its height-field shape, its tree capsules and the
// texture coordinates of its hits.
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"

#include "Platform/PhysicsKit/Fake/FakeHeightFieldShape.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Terrain/TerrainDataRecorder.h"
#include "Runtime/Math/Vector2f.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr uint32_t kEveryLayer = 0xffffffffu;

class TerrainColliderTest : public PhysicsComponentTest
{
protected:
    TerrainColliderTest() : PhysicsComponentTest(true) {}
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        // The playing state is global, so it is saved here and put back in TearDown. It starts
        // switched off so that no tree colliders are made unless a test asks for them.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(false);
        m_Data = Make<TerrainData>();
        // 33 x 33 samples over 32 x 32 units, 10 high.
        m_Data->GetHeightmap().SetResolution(33);
        m_Data->GetHeightmap().SetSize(Vector3f(32.0f, 10.0f, 32.0f));
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        PhysicsComponentTest::TearDown();
    }

    TerrainCollider* MakeTerrain(const Vector3f& position, bool activate = true)
    {
        Transform* transform = MakeTransform("Terrain");
        transform->SetPosition(position);
        TerrainCollider* collider = Attach<TerrainCollider>(*transform->GetGameObject());
        collider->ResetDefaults();
        collider->SetTerrainData(m_Data);
        if (activate)
            transform->GetGameObject()->Activate();
        return collider;
    }
    // A prefab (never activated) with a capsule collider.
    GameObject* CapsulePrefab(float radius, float height, const Vector3f& center, int layer = 0)
    {
        Transform* transform = MakeTransform("Tree");
        CapsuleCollider* capsule = Attach<CapsuleCollider>(*transform->GetGameObject());
        capsule->ResetDefaults();
        capsule->SetRadius(radius);
        capsule->SetHeight(height);
        capsule->SetCenter(center);
        transform->GetGameObject()->SetLayer(static_cast<uint32_t>(layer));
        return transform->GetGameObject();
    }
    // The position is a fraction of the terrain's size: 0.5 in x on 32 units stands 16 units from
    // the terrain's corner. The index picks the prototype.
    static TreeInstance Tree(const Vector3f& position, int index, float widthScale = 1.0f, float heightScale = 1.0f)
    {
        TreeInstance tree;
        tree.position = position;
        tree.index = index;
        tree.widthScale = widthScale;
        tree.heightScale = heightScale;
        return tree;
    }
    // Where a ray straight down at (x, z) hits, and what.
    bool Down(float x, float z, RaycastHit& hit)
    {
        // The ray runs from y = 100 down to -900, so HeightAt can return -1000 for a miss without
        // it looking like a hit.
        return m_Manager->Raycast(Ray(Vector3f(x, 100, z), Vector3f(0, -1, 0)), 1000.0f, hit, kEveryLayer);
    }
    float HeightAt(float x, float z)
    {
        RaycastHit hit;
        return Down(x, z, hit) ? hit.point.y : -1000.0f;
    }
    void Raise(int x, int y, float value)
    {
        // The write is not delayed, so active colliders using this data have recreated their
        // shapes by the time it returns.
        ASSERT_TRUE(m_Data->GetHeightmap().SetHeights(x, y, 1, 1, &value, false));
    }

    NxScene& Scene() { return *GetPhysicsScene(); }

    TerrainData* m_Data = nullptr;
    bool m_WasPlaying = false;
};
} // namespace

TEST_F(TerrainColliderTest, StandsAtItsPositionIgnoringRotationAndScale)
{
    // Sample (1, 1) is raised to 10, which puts the peak at world (6, 11, 8). The slopes checked
    // below belong to cell (0, 0): local (0.75, 0.25) gives a quarter of 10 and (0.5, 0.5) half of
    // it.
    Raise(1, 1, 1.0f);
    TerrainCollider* terrain = MakeTerrain(Vector3f(5, 1, 7));
    ASSERT_NE(terrain->GetShape(), nullptr);
    EXPECT_EQ(terrain->GetCachedInvSize(), Vector3f(1.0f / 32.0f, 0.1f, 1.0f / 32.0f));
    Transform& transform = terrain->GetTransform();
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f * 0.5f));
    transform.SetLocalScale(Vector3f(2, 3, 2));
    // The first pass follows a change of rotation and scale only, the second a SetPosition with
    // both still in force.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_NEAR(HeightAt(5.75f, 7.25f), 1.0f + 2.5f, 1e-3f) << pass;
        EXPECT_NEAR(HeightAt(5.5f, 7.5f), 1.0f + 5.0f, 1e-3f);
        EXPECT_NEAR(HeightAt(6.0f, 8.0f), 1.0f + 10.0f, 1e-3f);
        EXPECT_NEAR(HeightAt(30.0f, 30.0f), 1.0f, 1e-3f);
        EXPECT_EQ(HeightAt(40.0f, 7.5f), -1000.0f);
        // A change of position moves it, rotation and scale still ignored.
        transform.SetPosition(Vector3f(5, 1, 7));
    }
    transform.SetPosition(Vector3f(0, 0, 0));
    EXPECT_EQ(terrain->GetShape()->getGlobalPose().t, NxVec3(0, 0, 0));
    EXPECT_NEAR(HeightAt(0.5f, 0.5f), 5.0f, 1e-3f);
}

TEST_F(TerrainColliderTest, HitTextureCoordinatesSpanTheTerrain)
{
    TerrainCollider* terrain = MakeTerrain(Vector3f(5, 1, 7));
    RaycastHit hit;
    // The point lies in the last of the 32 x 32 cells, on its diagonal, which counts as part of
    // the second triangle. Each cell has two faces, so this one is 2 * 1023 + 1 = 2047.
    ASSERT_TRUE(Down(5.0f + 31.999f, 7.0f + 31.999f, hit));
    ASSERT_EQ(hit.collider, terrain);
    const Vector2f near = CalculateRaycastTexCoord(hit.collider, hit.u, hit.v, hit.point, hit.faceID, 0);
    EXPECT_NEAR(near.x, 1.0f, 1e-4f);
    EXPECT_NEAR(near.y, 1.0f, 1e-4f);
    // The far cell's second triangle.
    EXPECT_EQ(hit.faceID, 2u * (31u * 32u + 31u) + 1u);
    // The collider's own ray cast names the triangle too.
    RaycastHit own;
    // Local (0.75, 0.25) has x above z and lies in the cell's first triangle; the second ray, at
    // (0.25, 0.75), meets the other one.
    ASSERT_TRUE(terrain->Raycast(Ray(Vector3f(5.75f, 50, 7.25f), Vector3f(0, -1, 0)), 100.0f, own));
    EXPECT_NEAR(own.point.y, 1.0f, 1e-4f);
    EXPECT_EQ(own.faceID, 0u);
    EXPECT_EQ(own.collider, terrain);
    ASSERT_TRUE(terrain->Raycast(Ray(Vector3f(5.25f, 50, 7.75f), Vector3f(0, -1, 0)), 100.0f, own));
    EXPECT_EQ(own.faceID, 1u);
    // For a terrain the hit point alone decides, so u, v and the face can be passed as 0. Here (37
    // - 5) / 32 and (39 - 7) / 32 are both 1, and the height plays no part.
    const Vector2f corner = CalculateRaycastTexCoord(terrain, 0, 0, Vector3f(37, 3, 39), 0, 0);
    EXPECT_EQ(corner, Vector2f(1.0f, 1.0f));
    const Vector2f middle = CalculateRaycastTexCoord(terrain, 0, 0, Vector3f(21, 0, 15), 0, 1);
    EXPECT_EQ(middle, Vector2f(0.5f, 0.25f));
}

TEST_F(TerrainColliderTest, ABodyComesToRestOnTheSurface)
{
    MakeTerrain(Vector3f(0, 0, 0));
    float plateau = 0.3f;
    std::vector<float> values(33 * 33, plateau);
    // The collider already exists, so this write also has to renew its shape before the ball
    // lands. The plateau is 0.3 * 10 = 3 high, and the ball of radius 0.5 rests with its centre
    // near 3.5.
    ASSERT_TRUE(m_Data->GetHeightmap().SetHeights(0, 0, 33, 33, values.data(), false));
    Party ball = MakeParty("Ball", true, 0, nullptr, Vector3f(10, 8, 12), Vector3f(1, 1, 1), false);
    for (int i = 0; i < 150; ++i)
        m_Manager->FixedSimulationStep();
    const float surface = m_Data->GetHeightmap().GetInterpolatedHeight(10.0f / 32.0f, 12.0f / 32.0f);
    EXPECT_NEAR(surface, 3.0f, 1e-3f);
    EXPECT_NEAR(ball.transform->GetPosition().y, surface + 0.5f, 0.06f);
}

TEST_F(TerrainColliderTest, OverlapsAndControllersMeetTheSurface)
{
    TerrainCollider* terrain = MakeTerrain(Vector3f(0, 0, 0));
    std::vector<float> values(33 * 33, 0.2f);
    ASSERT_TRUE(m_Data->GetHeightmap().SetHeights(0, 0, 33, 33, values.data(), false));
    // The plateau is 0.2 * 10 = 2 high. A sphere at 2.2 reaches down to 1.7 and touches it, while
    // one at 3.0 ends at 2.5 and does not.
    const std::vector<Collider*>& found = m_Manager->OverlapSphere(Vector3f(10, 2.2f, 10), 0.5f, kEveryLayer);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], terrain);
    EXPECT_TRUE(m_Manager->OverlapSphere(Vector3f(10, 3.0f, 10), 0.5f, kEveryLayer).empty());

    // A controller walking down onto the plateau stops on it: radius 0.5, height 2, skin 0.08.
    Transform* transform = MakeTransform("Player");
    transform->SetPosition(Vector3f(8, 5, 8));
    auto* player = Attach<CharacterController>(*transform->GetGameObject());
    player->ResetDefaults();
    player->SetRadius(0.5f);
    transform->GetGameObject()->Activate();
    // Forty moves ask for 8 units down and 2 along both x and z. The drop from 5 to 3.08, half the
    // height plus the skin above the plateau, is used up after about ten, and the rest must slide
    // along the ground for x to pass 9.
    for (int i = 0; i < 40; ++i)
        player->Move(Vector3f(0.05f, -0.2f, 0.05f));
    EXPECT_NEAR(transform->GetPosition().y, 2.0f + 1.08f, 0.05f);
    EXPECT_GT(transform->GetPosition().x, 9.0f);
}

TEST_F(TerrainColliderTest, TreesGetCapsulesFromTheirPrefabs)
{
    SetIsWorldPlaying(true);
    // The height of 0.8 is below twice the radius, which would leave -0.2 for the kit capsule's
    // straight part, since the kit counts height without the round ends. The shape gets 0.00001
    // instead.
    GameObject* pine = CapsulePrefab(0.5f, 0.8f, Vector3f(0.2f, 0.4f, 0.3f), 5);
    GameObject* boxy = MakeTransform("Boxy")->GetGameObject();
    Attach<BoxCollider>(*boxy)->ResetDefaults();
    m_Data->GetTreeDatabase().GetTreePrototypes() = {{pine}, {boxy}};
    // Of the four trees two get capsules: index 2 has no prototype and logs the one message, and
    // index 1, the box prefab, has no capsule and is passed over silently.
    m_Data->GetTreeDatabase().GetInstances() = {Tree(Vector3f(0.5f, 0.1f, 0.25f), 0), Tree(Vector3f(0.5f, 0, 0.5f), 2),
                                  Tree(Vector3f(0.1f, 0, 0.1f), 1), Tree(Vector3f(0.75f, 0, 0.5f), 0, -1.0f, 2.0f)};
    LogCapture log;
    TerrainCollider* terrain = MakeTerrain(Vector3f(100, 2, 50));
    EXPECT_EQ(log.Count("Prototype for tree missing."), 1u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].objectInstanceID, 0);
    ASSERT_EQ(terrain->GetTreeShapes().size(), 2u);

    NxShape* first = terrain->GetTreeShapes()[0];
    ASSERT_NE(first->isCapsule(), nullptr);
    EXPECT_FLOAT_EQ(first->isCapsule()->getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(first->isCapsule()->getHeight(), 0.00001f);
    EXPECT_EQ(first->getGroup(), 5);
    EXPECT_EQ(first->getUserData(), terrain);
    // Tree position (0.5, 0.1, 0.25) times the size (32, 10, 32) is (16, 1, 8); the terrain's
    // position and the capsule's centre are added to it.
    const NxVec3 a = first->getActor().getGlobalPosition();
    EXPECT_NEAR(a.x, 100 + 16 + 0.2f, 1e-4f);
    EXPECT_NEAR(a.y, 2 + 1 + 0.4f, 1e-4f);
    EXPECT_NEAR(a.z, 50 + 8 + 0.3f, 1e-4f);
    EXPECT_FALSE(first->getActor().isDynamic());

    // A mirrored tree keeps a positive radius; its centre offset flips in x and z.
    NxShape* mirrored = terrain->GetTreeShapes()[1];
    // A width scale of -1 acts on the radius by its absolute value. The height is 0.8 * 2 = 1.6
    // less two radii, and the centre rises to 0.4 * 2 = 0.8.
    EXPECT_FLOAT_EQ(mirrored->isCapsule()->getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(mirrored->isCapsule()->getHeight(), 1.6f - 1.0f);
    const NxVec3 b = mirrored->getActor().getGlobalPosition();
    EXPECT_NEAR(b.x, 100 + 24 - 0.2f, 1e-4f);
    EXPECT_NEAR(b.y, 2 + 0 + 0.8f, 1e-4f);
    EXPECT_NEAR(b.z, 50 + 16 - 0.3f, 1e-4f);

    // The trees go with the shape.
    terrain->SetEnabled(false);
    EXPECT_TRUE(terrain->GetTreeShapes().empty());
    EXPECT_EQ(Scene().getNbActors(), 0u);
}

TEST_F(TerrainColliderTest, NoTreesWhileTheWorldIsNotPlaying)
{
    m_Data->GetTreeDatabase().GetTreePrototypes() = {{CapsulePrefab(0.5f, 2.0f, Vector3f())}};
    m_Data->GetTreeDatabase().GetInstances() = {Tree(Vector3f(0.5f, 0, 0.5f), 0)};
    TerrainCollider* terrain = MakeTerrain(Vector3f());
    EXPECT_NE(terrain->GetShape(), nullptr);
    EXPECT_TRUE(terrain->GetTreeShapes().empty());
    // Playing is switched on first so that only the collider's own setting can keep the trees away
    // in the next check.
    SetIsWorldPlaying(true);
    terrain->SetCreateTreeColliders(false);
    terrain->Create(nullptr);
    EXPECT_TRUE(terrain->GetTreeShapes().empty());
    terrain->SetCreateTreeColliders(true);
    terrain->Create(nullptr);
    EXPECT_EQ(terrain->GetTreeShapes().size(), 1u);
}

TEST_F(TerrainColliderTest, HeightChangesRecreateEveryUsersShapeAndTrees)
{
    SetIsWorldPlaying(true);
    m_Data->GetTreeDatabase().GetTreePrototypes() = {{CapsulePrefab(0.5f, 2.0f, Vector3f())}};
    m_Data->GetTreeDatabase().GetInstances() = {Tree(Vector3f(0.5f, 0, 0.5f), 0)};
    // Both colliders share m_Data, so one change has to reach both shapes. They stand 100 units
    // apart in z, which makes z = 116 the second terrain's sample 16.
    TerrainCollider* one = MakeTerrain(Vector3f(0, 0, 0));
    TerrainCollider* two = MakeTerrain(Vector3f(0, 0, 100));
    ASSERT_EQ(one->GetTreeShapes().size(), 1u);
    // A second tree joins only through re-creation.
    m_Data->GetTreeDatabase().GetInstances().push_back(Tree(Vector3f(0.25f, 0, 0.25f), 0));
    Raise(16, 16, 0.5f);
    EXPECT_EQ(one->GetTreeShapes().size(), 2u);
    EXPECT_EQ(two->GetTreeShapes().size(), 2u);
    EXPECT_NEAR(HeightAt(16, 16), 5.0f, 1e-3f);
    EXPECT_NEAR(HeightAt(16, 116), 5.0f, 1e-3f);
    // Resolution and size changes too.
    m_Data->GetHeightmap().SetSize(Vector3f(64.0f, 20.0f, 64.0f));
    EXPECT_NEAR(HeightAt(32, 32), 10.0f, 1e-3f);
    EXPECT_NEAR(one->GetCachedInvSize().x, 1.0f / 64.0f, 1e-7f);
    // The new resolution keeps 2 units between samples, so the size grows to 128, and it clears
    // the heights. What the ray at (32, 32) hits at 1.0 is the top of a tree, half its height of 2
    // above the ground.
    m_Data->GetHeightmap().SetResolution(65);
    // The trees stand at a quarter and a half of the now 128 units; between them the ground is flat.
    EXPECT_NEAR(HeightAt(40, 40), 0.0f, 1e-3f);
    EXPECT_NEAR(HeightAt(32, 32), 1.0f, 1e-3f);
    // Each terrain has one ground actor and two tree actors, which makes 2 * 3 = 6; a higher count
    // would mean that actors survived a re-creation.
    EXPECT_NE(two->GetShape(), nullptr);
    // Two terrains with two trees each, and nothing left behind.
    EXPECT_EQ(Scene().getNbActors(), 6u);
}

TEST_F(TerrainColliderTest, AMaterialAboveTheSevenBitRangeKeepsItsCollider)
{
    PhysicMaterial* material = nullptr;
    // Indices rise as materials are made, so the loop stops once it is past the 127 that seven
    // bits can hold: 130 is 128 + 2.
    while (material == nullptr || material->GetMaterialIndex() < 130)
    {
        material = Make<PhysicMaterial>();
        material->ResetDefaults();
        material->AfterLoad(0);
    }
    ASSERT_EQ(material->GetMaterialIndex(), 130);
    m_Data->GetHeightmap().SetDefaultPhysicMaterial(material);
    LogCapture log;
    TerrainCollider* terrain = MakeTerrain(Vector3f());
    EXPECT_NE(terrain->GetShape(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_NEAR(HeightAt(3, 3), 0.0f, 1e-3f);
}

TEST_F(TerrainColliderTest, ATerrainTooFlatForTheKitEndsInTheCollidersError)
{
    // 0.003 / 32766 is below the kit's smallest height scale.
    m_Data->GetHeightmap().SetSize(Vector3f(32.0f, 0.003f, 32.0f));
    LogCapture log;
    TerrainCollider* terrain = MakeTerrain(Vector3f());
    EXPECT_EQ(terrain->GetShape(), nullptr);
    EXPECT_EQ(log.Count("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it."),
              1u);
    // 0.01 / 32766 is about 3.1e-7 and is accepted, while 0.003 / 32766, about 9.2e-8, was
    // refused.
    m_Data->GetHeightmap().SetSize(Vector3f(32.0f, 0.01f, 32.0f));
    terrain->Create(nullptr);
    EXPECT_NE(terrain->GetShape(), nullptr);
}

TEST_F(TerrainColliderTest, OnlyAnActiveEnabledColliderTakesItsTerrainData)
{
    Transform* transform = MakeTransform("Terrain");
    TerrainCollider* terrain = Attach<TerrainCollider>(*transform->GetGameObject());
    terrain->ResetDefaults();
    // Disabling comes before activation, so that activation cannot already have created a shape by
    // the time the data is set.
    terrain->SetEnabled(false);
    transform->GetGameObject()->Activate();
    terrain->SetTerrainData(m_Data);
    EXPECT_EQ(terrain->GetShape(), nullptr);
    EXPECT_EQ(HeightAt(3, 3), -1000.0f);
    // The heightmap does not bring it back to life either.
    Raise(3, 3, 0.5f);
    EXPECT_EQ(terrain->GetShape(), nullptr);
    terrain->SetEnabled(true);
    EXPECT_NE(terrain->GetShape(), nullptr);
    // Without terrain data: no shape and no message.
    LogCapture log;
    // Having no data is a normal state and stays silent, unlike the refused height scale of the
    // previous test, which logs an error.
    terrain->SetTerrainData(PPtr<TerrainData>());
    EXPECT_EQ(terrain->GetShape(), nullptr);
    terrain->Create(nullptr);
    EXPECT_EQ(terrain->GetShape(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(TerrainColliderTest, TerrainRemovalReleasesTheShapeOtherChangesDoNot)
{
    SetIsWorldPlaying(true);
    m_Data->GetTreeDatabase().GetTreePrototypes() = {{CapsulePrefab(0.5f, 2.0f, Vector3f())}};
    m_Data->GetTreeDatabase().GetInstances() = {Tree(Vector3f(0.5f, 0, 0.5f), 0)};
    TerrainCollider* terrain = MakeTerrain(Vector3f());
    GameObject& gameObject = *terrain->GetGameObject();
    // 257 contains the bit of 256 and still changes nothing: the shape goes when the flags are
    // exactly 256, not when that bit is set among others.
    for (int flags : {1, 4, 257, 0})
    {
        MessageData data = MessageData::Int(flags);
        gameObject.SendMessage(kOnTerrainChanged, data);
        EXPECT_NE(terrain->GetShape(), nullptr) << flags;
    }
    MessageData removed = MessageData::Int(256);
    gameObject.SendMessage(kOnTerrainChanged, removed);
    EXPECT_EQ(terrain->GetShape(), nullptr);
    EXPECT_TRUE(terrain->GetTreeShapes().empty());
    EXPECT_EQ(Scene().getNbActors(), 0u);
    // Out of the heightmap's users: height changes leave it alone.
    Raise(1, 1, 1.0f);
    EXPECT_EQ(terrain->GetShape(), nullptr);
}

TEST_F(TerrainColliderTest, FieldsFollowTheColliderOnesAndReadBack)
{
    TerrainCollider* written = MakeTerrain(Vector3f(), false);
    // ResetDefaults leaves tree colliders on, as the tree tests rely on, so false is the setting
    // that differs from the default in the stored record.
    written->SetCreateTreeColliders(false);
    TerrainCollider* read = Make<TerrainCollider>();
    const std::vector<uint8_t> bytes = WriteObject(*written);
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
    EXPECT_EQ(read->GetTerrainData(), m_Data);
    EXPECT_FALSE(read->GetCreateTreeColliders());
}

// Over the recording kit: what the collider asks of the kit.
class TerrainColliderDescTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        m_Data = Make<TerrainData>();
        m_Data->GetHeightmap().SetResolution(65);
        // The sizes differ in x and z, giving 128 / 64 = 2 and 64 / 64 = 1 unit between samples,
        // so swapped row and column scales would show.
        m_Data->GetHeightmap().SetSize(Vector3f(128.0f, 30.0f, 64.0f));
    }
    TerrainData* m_Data = nullptr;
};

TEST_F(TerrainColliderDescTest, TheShapeDescriptorCarriesTheHeightmapsScalesAndMaterial)
{
    // The cases must stay in rising order, because materials are numbered as they are created and
    // a passed index does not come back. The high bits are the index without its low seven: 300 is
    // 256 + 44, and 44 goes into the samples. For 0 no material is set at all.
    const struct
    {
        int materialIndex;
        NxMaterialIndex highBits;
    } cases[] = {{0, 0}, {5, 0}, {127, 0}, {130, 128}, {300, 256}};
    for (const auto& c : cases)
    {
        PhysicMaterial* material = nullptr;
        while (material == nullptr || material->GetMaterialIndex() < c.materialIndex)
        {
            material = Make<PhysicMaterial>();
            material->ResetDefaults();
            material->AfterLoad(0);
        }
        // From the second case on the field already exists with the previous material in its
        // samples, so it has to be rebuilt before the collider is made.
        m_Data->GetHeightmap().SetDefaultPhysicMaterial(c.materialIndex == 0 ? nullptr : material);
        // As the terrain data's after-load step does.
        m_Data->GetHeightmap().RebuildHeightField();
        Transform* transform = MakeTransform("Terrain");
        TerrainCollider* terrain = Attach<TerrainCollider>(*transform->GetGameObject());
        terrain->ResetDefaults();
        terrain->SetTerrainData(m_Data);
        transform->GetGameObject()->Activate();
        ASSERT_NE(terrain->GetShape(), nullptr) << c.materialIndex;
        auto* shape = dynamic_cast<FakeHeightFieldShape*>(terrain->GetShape());
        ASSERT_NE(shape, nullptr);
        const NxHeightFieldShapeDesc& desc = shape->GetDesc();
        EXPECT_EQ(desc.heightField, m_Data->GetHeightmap().PeekHeightField());
        EXPECT_FLOAT_EQ(desc.heightScale, 30.0f / 32766.0f);
        EXPECT_FLOAT_EQ(desc.rowScale, 2.0f);
        EXPECT_FLOAT_EQ(desc.columnScale, 1.0f);
        EXPECT_EQ(desc.materialIndexHighBits, c.highBits) << c.materialIndex;
        EXPECT_EQ(desc.holeMaterial, 1);
        EXPECT_EQ(desc.meshFlags, 1u);
        EXPECT_EQ(desc.userData, terrain);
        // The field's samples carry the low seven bits.
        const NxHeightFieldSample sample = m_Data->GetHeightmap().PeekHeightField()->getSample(3, 4);
        EXPECT_EQ(sample.materialIndex1, c.materialIndex & 127);
        terrain->SetEnabled(false);
    }
}

TEST_F(TerrainColliderDescTest, ARefusedTreeActorTakesEveryTreeWithIt)
{
    SetIsWorldPlaying(true);
    Transform* prefab = MakeTransform("Tree");
    Attach<CapsuleCollider>(*prefab->GetGameObject())->ResetDefaults();
    m_Data->GetTreeDatabase().GetTreePrototypes() = {{prefab->GetGameObject()}};
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0, 0.5f);
    // Three trees compete for a single place: the terrain's own actor uses the first of the two
    // the kit will grant.
    m_Data->GetTreeDatabase().GetInstances() = {tree, tree, tree};
    Transform* transform = MakeTransform("Terrain");
    TerrainCollider* terrain = Attach<TerrainCollider>(*transform->GetGameObject());
    terrain->ResetDefaults();
    terrain->SetTerrainData(m_Data);
    // The terrain's own actor and one tree; the second tree is refused.
    m_Kit.actorsBeforeFailure = 2;
    LogCapture log;
    transform->GetGameObject()->Activate();
    // Playing is global and this fixture does not restore it itself, so it is switched off before
    // an assertion can end the test early.
    SetIsWorldPlaying(false);
    EXPECT_NE(terrain->GetShape(), nullptr);
    EXPECT_TRUE(terrain->GetTreeShapes().empty());
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Could not create tree colliders. Maybe there are more Trees then the physics kit can handle?");
    EXPECT_EQ(entries[0].objectInstanceID, 0);
    // The three creations are the ground, the first tree and the refused second; the third tree is
    // not tried. The single release takes back the first tree and leaves the ground.
    EXPECT_EQ(m_Kit.Count("NxScene::createActor"), 3);
    EXPECT_EQ(m_Kit.Count("NxScene::releaseActor"), 1);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(), 1u);
}
