// The cloth components over the recording kit: properties, pausing, the random accelerations,
// the buffers the renderer reads, and the interactive cloth's re-creation rules.
#include "Runtime/Dynamics/InteractiveCloth.h"

#include "Platform/PhysicsKit/KitCloth.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Math/RandomGenerator.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

using Tovak::InteractiveCloth;

namespace
{
// A square of two triangles; with seams, vertex 3 repeats vertex 0's position (different UV).
void FillQuad(Mesh& mesh, bool seam, bool normals = true)
{
    // Four corners of a unit square in the xz plane, cut along the diagonal between vertices 1 and
    // 2. Tests that script kit states use this numbering.
    std::vector<Vector3f> points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    std::vector<Vector2f> uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::vector<uint16_t> triangles = {0, 2, 1, 1, 2, 3};
    if (seam)
    {
        // The fifth vertex, index 4, lies on vertex 0 but has its own UV. The first triangle then
        // starts at 4, so welding joins 4 with 0 while drawing has to keep them apart.
        points.push_back({0, 0, 0});
        uvs.push_back({0.5f, 0.5f});
        triangles = {4, 2, 1, 1, 2, 3};
    }
    mesh.SetVertices(points.data(), static_cast<uint32_t>(points.size()));
    if (normals)
    {
        // All normals point up. Leaving them out is how the failure test gets a mesh that cloth
        // cannot use properly.
        std::vector<Vector3f> up(points.size(), Vector3f(0, 1, 0));
        mesh.SetNormals(up.data(), static_cast<uint32_t>(up.size()));
    }
    mesh.SetUV(0, uvs.data(), static_cast<uint32_t>(uvs.size()));
    mesh.SetTrianglesU16(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, false);
}

// Adds the behaviour managers and a fixed random seed to the base fixture. Cloths live on the
// recording kit, where a test scripts the next simulated state and reads back the calls.
class ClothTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        CreateBehaviourManagers();
        // The generator is shared by all cloths, so without a new seed the expected numbers would
        // depend on which tests ran before.
        Tovak::Cloth::ReseedRandomGenerator(1);
    }
    void TearDown() override
    {
        // This is not the mirror of SetUp: the base is torn down while the behaviour managers
        // still exist, and they go last.
        PhysicsComponentTest::TearDown();
        DestroyBehaviourManagers();
    }
    Mesh* MakeMesh(bool seam, bool normals = true)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->ResetDefaults();
        FillQuad(*mesh, seam, normals);
        return mesh;
    }
    // An active interactive cloth on the mesh (null: none).
    InteractiveCloth* MakeCloth(Mesh* mesh, float tearFactor = 0.0f)
    {
        Transform* transform = MakeTransform("Cloth");
        GameObject& gameObject = *transform->GetGameObject();
        // While the object is inactive, attaching and filling in the component creates nothing in
        // the kit. The mesh and tear factor are thus known before the one creation at activation.
        gameObject.Deactivate(0);
        auto* cloth = Attach<InteractiveCloth>(gameObject);
        cloth->ResetDefaults();
        // Written straight into the fields, as loaded data would be, so no setter runs, logs or
        // asks for a wake-up.
        cloth->m_Mesh = mesh;
        cloth->m_TearFactor = tearFactor;
        // Activation loads the component, which creates the kit cloth.
        gameObject.Activate();
        return cloth;
    }
    // The cast holds because this fixture's kit makes FakeCloth objects. The result is null if
    // creation was refused, so tests check for that before using it.
    FakeCloth* Kit(InteractiveCloth& cloth) { return static_cast<FakeCloth*>(cloth.GetKitCloth()); }
};
} // namespace

// Pins the start of the sequence for seed 1. Any change to the seeding or to the order of
// operations would shift all the random accelerations that follow.
TEST(ClothRandom, TheGeneratorFollowsTheXorshiftFormulas)
{
    RandomGenerator random(1);
    EXPECT_EQ(random.Next(), 3690984874u);
    EXPECT_EQ(random.Next(), 2346916618u);
    EXPECT_EQ(random.Next(), 2899782266u);
}

TEST_F(ClothTest, SettersClampLogAndForwardWithTheirFlags)
{
    LogCapture log;
    InteractiveCloth* cloth = MakeCloth(MakeMesh(false));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    NxCloth& kit = *cloth->GetKitCloth();

    // Cleared first, so that finding it set further down proves that the setters asked for the
    // wake-up.
    cloth->m_NeedsWakeUp = false;
    cloth->SetBendingStiffness(-1.0f);
    EXPECT_EQ(cloth->m_BendingStiffness, 0.0f);
    EXPECT_EQ(log.Count("value must be greater than or equal to 0"), 1u);
    EXPECT_EQ(kit.getFlags() & NX_CLF_BENDING, 0u);
    // Out of range values are brought to the nearest end and logged, here 2 to 1 and before that
    // -1 to 0. The kit's bending flag is on just when the stiffness is not zero.
    cloth->SetBendingStiffness(2.0f);
    EXPECT_EQ(cloth->m_BendingStiffness, 1.0f);
    EXPECT_EQ(log.Count("value must be smaller than or equal to 1"), 1u);
    EXPECT_NE(kit.getFlags() & NX_CLF_BENDING, 0u);
    EXPECT_TRUE(cloth->m_NeedsWakeUp);

    cloth->SetDamping(0.5f);
    EXPECT_NE(kit.getFlags() & NX_CLF_DAMPING, 0u);
    EXPECT_EQ(kit.getDampingCoefficient(), 0.5f);
    // Zero is not allowed at all here, and with no nearest legal value a fixed one takes its
    // place: 0.2 for the thickness, 1 for the stretching stiffness below.
    cloth->SetThickness(0.0f);
    EXPECT_EQ(cloth->m_Thickness, 0.2f);
    EXPECT_EQ(log.Count("value must be greater than 0"), 1u);
    cloth->SetStretchingStiffness(0.0f);
    EXPECT_EQ(cloth->m_StretchingStiffness, 1.0f);
    // The count runs over the whole test: one message from the thickness, one from here. The "or
    // equal to 0" text of the bending message does not match this shorter string.
    EXPECT_EQ(log.Count("value must be greater than 0"), 2u);
    // One property feeds two kit values, the thickness against others and the one used for self
    // collision, which must stay the same.
    cloth->SetThickness(0.3f);
    EXPECT_EQ(kit.getThickness(), 0.3f);
    EXPECT_EQ(kit.getSelfCollisionThickness(), 0.3f);
    cloth->SetUseGravity(false);
    EXPECT_EQ(kit.getFlags() & NX_CLF_GRAVITY, 0u);
    cloth->SetSelfCollision(true);
    EXPECT_NE(kit.getFlags() & NX_CLF_SELFCOLLISION, 0u);

    // An unchanged value does not ask for a wake-up.
    cloth->m_NeedsWakeUp = false;
    cloth->SetSelfCollision(true);
    EXPECT_FALSE(cloth->m_NeedsWakeUp);
}

TEST_F(ClothTest, PausingSleepsAndOnlyUndoesItsOwnSleep)
{
    InteractiveCloth* cloth = MakeCloth(MakeMesh(false));
    FakeCloth* kit = Kit(*cloth);
    ASSERT_NE(kit, nullptr);
    // Disabling counts as one pause. The cloth is put to sleep and taken out of the simulation by
    // flags, while the kit object itself stays alive.
    cloth->SetEnabled(false);
    EXPECT_EQ(cloth->GetPauseCount(), 1);
    EXPECT_TRUE(kit->isSleeping());
    EXPECT_NE(kit->getFlags() & (NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION), 0u);
    cloth->SetEnabled(true);
    EXPECT_EQ(cloth->GetPauseCount(), 0);
    EXPECT_FALSE(kit->isSleeping());
    EXPECT_EQ(kit->getFlags() & (NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION), 0u);

    // Asleep by the kit's own account: not woken by the component.
    kit->setSleeping(true);
    // The kit had put the cloth to sleep before the pause began. m_PutToSleep stays false to
    // remember that, so ending the pause must not wake it.
    cloth->AdjustActiveCount(true);
    EXPECT_FALSE(cloth->m_PutToSleep);
    m_Kit.ClearCalls();
    cloth->AdjustActiveCount(false);
    EXPECT_TRUE(kit->isSleeping());
    EXPECT_EQ(m_Kit.Count("NxCloth::wakeUp"), 0);
}

TEST_F(ClothTest, EveryFixedStepDrawsThreeNumbersAndClearsTheWakeRequest)
{
    InteractiveCloth* cloth = MakeCloth(MakeMesh(false));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // The random acceleration is zero in this first part, so the kit receives exactly the external
    // one, yet the three numbers are drawn all the same.
    cloth->m_ExternalAcceleration = Vector3f(0, 1, 0);
    cloth->FixedUpdate();
    EXPECT_EQ(cloth->GetKitCloth()->getExternalAcceleration(), NxVec3(0, 1, 0));
    // A second generator with the same seed is moved on by three draws. If its fourth number
    // equals the shared generator's next one, the step used exactly three.
    RandomGenerator expected(1);
    for (int i = 0; i < 3; ++i)
        expected.Next();
    EXPECT_EQ(Tovak::Cloth::GetRandomGenerator().Next(), expected.Next());

    // The first draw of RangeFloat(-1, 1) after seeding.
    Tovak::Cloth::ReseedRandomGenerator(1);
    // Only x has a random range. The value agrees with the generator's first number for seed 1:
    // the low 23 bits of 3690984874 are 8385962, or 0.999685 of their range, and 1 - 2 * 0.999685
    // is about -0.99937.
    cloth->m_RandomAcceleration = Vector3f(1, 0, 0);
    cloth->FixedUpdate();
    EXPECT_NEAR(cloth->GetKitCloth()->getExternalAcceleration().x, -0.99936914f, 1e-6f);

    // Without a kit cloth the request is still cleared.
    cloth->Cleanup();
    // A request left standing here would otherwise wake the next kit cloth for a reason long past.
    cloth->m_NeedsWakeUp = true;
    cloth->FixedUpdate();
    EXPECT_FALSE(cloth->m_NeedsWakeUp);
}

TEST_F(ClothTest, BuffersOfDistinctAndSeamedMeshes)
{
    InteractiveCloth* plain = MakeCloth(MakeMesh(false));
    // Without duplicates the simulated vertices can be drawn directly, so no map is needed and the
    // active buffer is the simulation's own.
    EXPECT_TRUE(plain->m_VertexMap.empty());
    EXPECT_EQ(plain->m_NumRenderVertices, 4u);
    EXPECT_EQ(plain->m_ActiveVertices, &plain->m_SimVertices);

    InteractiveCloth* seamed = MakeCloth(MakeMesh(true));
    ASSERT_NE(seamed->GetKitCloth(), nullptr);
    // Five mesh vertices weld to four simulated ones. Drawing still needs five because of the
    // differing UV, so the renderer reads a buffer of its own.
    EXPECT_EQ(seamed->m_NumSimVertices, 4u);
    EXPECT_EQ(seamed->m_NumRenderVertices, 5u);
    EXPECT_EQ(seamed->m_ActiveVertices, &seamed->m_RenderVertices);
    FakeCloth* kit = Kit(*seamed);
    // Positions, indices and parents, in that order. The indices are in welded numbering, hence 0
    // in the first corner where the mesh has 4.
    kit->scripted = FakeCloth::ScriptedState{{NxVec3(0, -1, 0), NxVec3(1, -1, 0), NxVec3(0, -1, 1), NxVec3(1, -1, 1)},
                                             {0, 2, 1, 1, 2, 3},
                                             {}};
    // The fake kit hands the scripted state over when results are fetched; SyncMeshBuffers then
    // spreads it to the render vertices. Called the other way round, the sync would copy the old
    // positions.
    GetPhysicsScene()->fetchResults(NX_RIGID_BODY_FINISHED, true);
    seamed->SyncMeshBuffers();
    // Render vertex 4 is the seam duplicate of welded vertex 0.
    EXPECT_EQ(seamed->m_RenderVertices[4].y, -1.0f);
    EXPECT_EQ(seamed->m_RenderVertices[0].y, -1.0f);
}

TEST_F(ClothTest, TheLayoutDecisionComparesWithTheFirstVertexOfEachGroup)
{
    // A, A'' (same position and UV as A), B: no separate layout is needed.
    Mesh* duplicate = Make<Mesh>();
    // Vertices 0 and 1 agree in position, normal and UV, so four mesh vertices become three welded
    // ones and those three are enough for drawing.
    duplicate->ResetDefaults();
    const Vector3f points[4] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const Vector2f uvs[4] = {{0, 0}, {0, 0}, {1, 0}, {0, 1}};
    const Vector3f up[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    const uint16_t triangles[6] = {0, 3, 2, 1, 3, 2};
    duplicate->SetVertices(points, 4);
    duplicate->SetNormals(up, 4);
    duplicate->SetUV(0, uvs, 4);
    duplicate->SetTrianglesU16(triangles, 6, 0, false);
    InteractiveCloth* cloth = MakeCloth(duplicate);
    EXPECT_TRUE(cloth->m_VertexMap.empty());
    EXPECT_EQ(cloth->m_NumRenderVertices, 3u);

    // A seam on the low-numbered duplicate (vertex 1 below W = 3) is found.
    Mesh* seam = Make<Mesh>();
    seam->ResetDefaults();
    // Only vertex 1 differs from before. All four vertices now have to be drawn, and the map has
    // one entry for each of them.
    const Vector2f seamUVs[4] = {{0, 0}, {0.5f, 0.5f}, {1, 0}, {0, 1}};
    seam->SetVertices(points, 4);
    seam->SetNormals(up, 4);
    seam->SetUV(0, seamUVs, 4);
    seam->SetTrianglesU16(triangles, 6, 0, false);
    InteractiveCloth* seamed = MakeCloth(seam);
    EXPECT_EQ(seamed->m_VertexMap.size(), 4u);
    EXPECT_EQ(seamed->m_NumRenderVertices, 4u);
}

TEST_F(ClothTest, BuildFailuresAreReported)
{
    LogCapture log;
    InteractiveCloth* flat = MakeCloth(MakeMesh(false, false));
    EXPECT_EQ(log.Count("Cloth simulation requires normals!"), 1u);
    // The cloth is still made, but its normals are filled with zeros so that no buffer holds
    // undefined values.
    for (const Vector3f& n : flat->m_SimNormals)
        EXPECT_EQ(n, Vector3f(0, 0, 0));

    // 40 000 distinct vertices, tearable: twice that cannot be numbered in 16 bits.
    Mesh* large = Make<Mesh>();
    large->ResetDefaults();
    large->SetName("Large");
    std::vector<Vector3f> points;
    std::vector<uint16_t> triangles;
    // A grid of 200 by 200 points keeps all positions distinct, so welding cannot bring the number
    // down. A tearable cloth reserves double, 80000, and 16-bit indices end at 65535.
    for (uint32_t i = 0; i < 40000; ++i)
        points.push_back(Vector3f(static_cast<float>(i % 200), 0, static_cast<float>(i / 200)));
    // i + 2 is computed as int and cannot wrap. The last start is 39996, so the counter itself
    // also stays well inside 16 bits.
    for (uint16_t i = 0; i + 2 < 40000; i += 3)
        triangles.insert(triangles.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    large->SetVertices(points.data(), 40000);
    large->SetTrianglesU16(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, false);
    InteractiveCloth* refused = MakeCloth(large, 0.5f);
    EXPECT_EQ(refused->GetKitCloth(), nullptr);
    EXPECT_EQ(log.Count("Cloth mesh 'Large' has too many vertices for cloth simulation."), 1u);
    // A refusal must leave nothing half built: no kit cloth and no reserved buffers.
    EXPECT_TRUE(refused->m_SimVertices.empty());
}

TEST_F(ClothTest, ScriptedTearingGrowsTheRenderSideAndCopiesTheParents)
{
    InteractiveCloth* cloth = MakeCloth(MakeMesh(true), 0.5f);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // A tearable cloth reserves twice its four welded vertices, for positions as well as parents,
    // because tearing adds vertices while it runs.
    EXPECT_EQ(cloth->m_SimVertices.size(), 8u);
    EXPECT_EQ(cloth->m_ParentIndices.size(), 8u);
    EXPECT_NE(cloth->GetKitCloth()->getFlags() & NX_CLF_TEARABLE, 0u);
    // Welded vertex 1 splits: the copy (4) takes over the second triangle's corner.
    FakeCloth* kit = Kit(*cloth);
    // The fifth position repeats vertex 1, the fourth index changes from 1 to 4, and the last
    // parent entry says that vertex 4 came from vertex 1. The sync needs that entry to find which
    // attributes to copy.
    kit->scripted = FakeCloth::ScriptedState{
        {NxVec3(0, 0, 0), NxVec3(1, 0, 0), NxVec3(0, 0, 1), NxVec3(1, 0, 1), NxVec3(1, 0, 0)},
        {0, 2, 1, 4, 2, 3},
        {0, 1, 2, 3, 1}};
    GetPhysicsScene()->fetchResults(NX_RIGID_BODY_FINISHED, true);
    cloth->SyncMeshBuffers();
    EXPECT_TRUE(cloth->m_IsTeared);
    EXPECT_EQ(cloth->m_NumSimVertices, 5u);
    // The seam already made five render vertices out of four, and the tear adds one on each side:
    // five simulated, six drawn.
    EXPECT_EQ(cloth->m_NumRenderVertices, 6u);
    // The torn render vertex (5) took the UV of welded vertex 1's render vertex.
    EXPECT_EQ(cloth->m_UV[5].x, cloth->m_UV[1].x);
    EXPECT_EQ(cloth->m_UV[5].y, cloth->m_UV[1].y);
    // The re-pointed corner draws the torn render vertex.
    EXPECT_EQ(cloth->m_RenderIndices[3], 5u);
    // The corner at the seam keeps its own render vertex 4; only corners that the tear re-pointed
    // may change.
    EXPECT_EQ(cloth->m_RenderIndices[0], 4u);
    // Pressure stays off on a torn cloth.
    cloth->SetPressure(1.0f);
    // The value is kept in the field although the kit does not get it.
    EXPECT_EQ(cloth->m_Pressure, 1.0f);
    EXPECT_EQ(cloth->GetKitCloth()->getFlags() & NX_CLF_PRESSURE, 0u);
}

TEST_F(ClothTest, InteractiveClothReCreatesOnlyWhenItMust)
{
    InteractiveCloth* cloth = MakeCloth(MakeMesh(false));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->m_SimVertices.size(), 4u);
    EXPECT_TRUE(cloth->m_ParentIndices.empty());
    EXPECT_EQ(cloth->GetKitCloth()->getFlags() & NX_CLF_TEARABLE, 0u);

    m_Kit.ClearCalls();
    cloth->SetDensity(1.0f);
    EXPECT_EQ(m_Kit.Count("NxScene::createCloth"), 0);
    // Going from 0 to 0.5 turns tearing on, which needs the doubled buffers and the parent list,
    // so the kit cloth has to be made anew.
    cloth->SetTearFactor(0.5f);
    EXPECT_EQ(m_Kit.Count("NxScene::createCloth"), 1);
    EXPECT_EQ(cloth->m_SimVertices.size(), 8u);
    // Tearing is already on, so the new factor can be set in place. The kit's value is one higher
    // than the component's: 0.7 arrives as 1.7.
    cloth->SetTearFactor(0.7f);
    EXPECT_EQ(m_Kit.Count("NxScene::createCloth"), 1);
    ASSERT_EQ(m_Kit.Count("NxCloth::setTearFactor"), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(m_Kit.Calls("NxCloth::setTearFactor")[0].args[0]), 1.7f);
    // Setting the mesh it already has must not cost a re-creation; the count is still the one from
    // the tear factor.
    cloth->SetMesh(cloth->m_Mesh);
    EXPECT_EQ(m_Kit.Count("NxScene::createCloth"), 1);
}

TEST_F(ClothTest, AttachmentsAndForces)
{
    Party anchor = MakeParty("Anchor", false, 0, nullptr, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    InteractiveCloth* cloth = MakeCloth(MakeMesh(false));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // Added straight to the stored list after creation, so nothing is attached yet; the entry
    // takes effect when the cloth is next created.
    cloth->m_AttachedColliders.push_back(ClothAttachment{anchor.box, true, false});
    cloth->AttachToCollider(anchor.box, true, false);
    EXPECT_EQ(m_Kit.Count("NxCloth::attachToShape"), 1);
    // The two bools are not in the same order in both places: true, false gives 2 through the call
    // and 1 through the stored entry. That is how the check after the re-creation can tell which
    // attachment came back.
    EXPECT_EQ(m_Kit.Calls("NxCloth::attachToShape")[0].args[0], 2.0);
    // Re-creation drops the runtime attachment and makes the serialized one again.
    m_Kit.ClearCalls();
    // Turns tearing on and thereby forces a new kit cloth, which starts without attachments.
    cloth->SetTearFactor(1.0f);
    ASSERT_EQ(m_Kit.Count("NxCloth::attachToShape"), 1);
    EXPECT_EQ(m_Kit.Calls("NxCloth::attachToShape")[0].args[0], 1.0);

    // Paused by a hidden renderer: the force arrives without waking.
    cloth->AdjustActiveCount(true);
    // Cleared after the pause has begun, so only calls made on behalf of the force are counted.
    m_Kit.ClearCalls();
    cloth->AddForceAtPosition(Vector3f(0, 10, 0), Vector3f(0, 0, 0), 1.0f, kForceModeImpulse);
    EXPECT_EQ(m_Kit.Count("NxCloth::wakeUp"), 0);
    ASSERT_EQ(m_Kit.Count("NxCloth::addDirectedForceAtPos"), 1);
    EXPECT_EQ(m_Kit.Calls("NxCloth::addDirectedForceAtPos")[0].args[7], 1.0);
}

TEST_F(ClothTest, DetachDropsTheColliderAndAsksForAWakeUp)
{
    Party anchor = MakeParty("Anchor", false, 0, nullptr, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    InteractiveCloth* cloth = MakeCloth(MakeMesh(false));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    cloth->AttachToCollider(anchor.box, false, false);
    m_Kit.ClearCalls();
    cloth->m_NeedsWakeUp = false;
    // Null is ignored: no kit call and no request for a wake-up, since nothing has changed.
    cloth->DetachFromCollider(nullptr);
    EXPECT_EQ(m_Kit.Count("NxCloth::detachFromShape"), 0);
    EXPECT_FALSE(cloth->m_NeedsWakeUp);
    cloth->DetachFromCollider(anchor.box);
    EXPECT_EQ(m_Kit.Count("NxCloth::detachFromShape"), 1);
    EXPECT_TRUE(cloth->m_NeedsWakeUp);
}

TEST_F(ClothTest, AfterLoadPushesThePropertiesThenCreatesOrCleansUp)
{
    InteractiveCloth* cloth = MakeCloth(MakeMesh(false));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // Fields changed behind the setters' backs reach the existing kit cloth, the interactive
    // cloth's own first, then the shared ones, without a re-creation.
    cloth->m_Friction = 0.25f;
    // The value differs from the thickness the cloth was created with, so finding it in the kit
    // proves that AfterLoad pushed it.
    cloth->m_Thickness = 0.35f;
    cloth->m_NeedsWakeUp = false;
    m_Kit.ClearCalls();
    // Loading over an active cloth must keep the kit object, otherwise the simulated state would
    // be lost.
    cloth->AfterLoad(0);
    EXPECT_EQ(m_Kit.Count("NxScene::createCloth"), 0);
    EXPECT_EQ(cloth->GetKitCloth()->getFriction(), 0.25f);
    EXPECT_EQ(cloth->GetKitCloth()->getThickness(), 0.35f);
    EXPECT_TRUE(cloth->m_NeedsWakeUp);
    // Other kit calls may lie between these two, so the list is filtered down to the pair whose
    // order matters.
    std::vector<std::string> order;
    for (const auto& call : m_Kit.Calls())
        if (call.name == "NxCloth::setFriction" || call.name == "NxCloth::setThickness")
            order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string>{"NxCloth::setFriction", "NxCloth::setThickness"}));

    // A disabled component is paused once, however often it is loaded.
    cloth->SetEnabled(false);
    // The pause from SetEnabled is already counted. If loading added another, enabling the
    // component once would not bring the count back to 0 and the cloth would stay asleep.
    cloth->AfterLoad(0);
    EXPECT_EQ(cloth->GetPauseCount(), 1);
    EXPECT_TRUE(cloth->GetKitCloth()->isSleeping());

    // Inactive: the kit cloth goes and every counter is zero.
    cloth->GetGameObject()->Deactivate(0);
    EXPECT_EQ(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->m_NumSimVertices + cloth->m_NumRenderVertices + cloth->m_NumSimIndices, 0u);
    // Loading follows the active state: on an inactive object it must not bring the kit cloth
    // back.
    cloth->AfterLoad(0);
    EXPECT_EQ(cloth->GetKitCloth(), nullptr);
}

namespace
{
// Adds a skinned renderer to the cloth fixture, because a skinned cloth takes its targets from
// skinned vertices and writes the simulated ones back into the same buffer.
class SkinnedClothTest : public ClothTest
{
protected:
    // An active skinned cloth on a skinned renderer of the mesh; the renderer's transform is the
    // root.
    Tovak::SkinnedCloth* MakeSkinned(Mesh* mesh, Transform** root = nullptr)
    {
        // The renderer with its mesh is attached before the cloth, and the object stays inactive
        // until both are ready, so creation at activation finds everything it needs.
        Transform* transform = MakeTransform("Skin");
        GameObject& gameObject = *transform->GetGameObject();
        gameObject.Deactivate(0);
        auto* renderer = Attach<SkinnedMeshRenderer>(gameObject);
        renderer->SetMesh(mesh);
        auto* cloth = Attach<Tovak::SkinnedCloth>(gameObject);
        cloth->ResetDefaults();
        gameObject.Activate();
        if (root != nullptr)
            *root = transform;
        return cloth;
    }
    // Gives the position of the first call with this name, or -1. As -1 is smaller than any index,
    // a test must check that a call exists before it compares the order of two.
    int CallIndex(const char* name)
    {
        const auto& calls = m_Kit.Calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
};
} // namespace

TEST_F(SkinnedClothTest, CreationPutsTheClothInAClothSceneAndTheRendererPointsAtIt)
{
    Tovak::SkinnedCloth* cloth = MakeSkinned(MakeMesh(true));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    SkinnedMeshRenderer* renderer = cloth->GetGameObject()->QueryComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(renderer->GetCloth(), cloth);
    // Skinned cloth lives in a scene other than the shared physics scene, and its collision is
    // switched off there.
    EXPECT_NE(&cloth->GetKitCloth()->getScene(), GetPhysicsScene());
    EXPECT_NE(cloth->GetKitCloth()->getFlags() & NX_CLF_DISABLE_COLLISION, 0u);
    // Welded, the map kept, no render layout or attributes of its own.
    EXPECT_EQ(cloth->m_NumSimVertices, 4u);
    // Five mesh vertices map onto four simulated ones. The map stays because skinned data arrives,
    // and is written back, per mesh vertex.
    EXPECT_EQ(cloth->m_VertexMap.size(), 5u);
    EXPECT_EQ(cloth->m_ActiveVertices, &cloth->m_SimVertices);
    EXPECT_TRUE(cloth->m_UV.empty());
    // One set of coefficients per simulated vertex, not per mesh vertex, so there are four; each
    // starts with the default values.
    ASSERT_EQ(cloth->m_Coefficients.size(), 4u);
    EXPECT_EQ(cloth->m_Coefficients[3].maxDistance, 0.05f);
    EXPECT_EQ(cloth->m_Coefficients[3].collisionSphereRadius, 0.5f);
    // Disabling lets go of the renderer; cleanup too.
    cloth->SetEnabled(false);
    EXPECT_EQ(renderer->GetCloth(), nullptr);
}

TEST_F(SkinnedClothTest, SkinnedBuffersTeleportFirstAndTheLastSharingVertexWins)
{
    Tovak::SkinnedCloth* cloth = MakeSkinned(MakeMesh(true));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // Position, normal, tangent per vertex; vertex 4 shares welded vertex 0.
    struct Skinned
    {
        // Interleaved like a skinning output. The cloth receives pointers to the first position,
        // normal and tangent, with the size of the whole struct as the step between vertices.
        Vector3f position, normal;
        Vector4f tangent;
    };
    std::vector<Skinned> buffer(5);
    for (int i = 0; i < 5; ++i)
        buffer[i] = {Vector3f(float(i), 1, 0), Vector3f(0, 1, 0), Vector4f(1, 0, 0, -1)};
    m_Kit.ClearCalls();
    cloth->SetUpSkinnedBuffers(&buffer[0].position, &buffer[0].normal, &buffer[0].tangent, sizeof(Skinned));
    ASSERT_GE(CallIndex("NxCloth::setPositions"), 0);
    // Just after creation the vertices are first placed on the skinned pose and then held to it.
    // Without the first step the cloth would have to race there from its rest shape.
    EXPECT_LT(CallIndex("NxCloth::setPositions"), CallIndex("NxCloth::setConstrainPositions"));
    EXPECT_GE(CallIndex("NxCloth::setConstrainNormals"), 0);
    auto* kit = static_cast<KitCloth*>(cloth->GetKitCloth());
    // The x value of each vertex is its index. Vertices 0 and 4 both write to welded vertex 0, and
    // the later one, 4, remains.
    EXPECT_EQ(kit->SkinPositions()[0].x, 4.0f);
    EXPECT_EQ(kit->Positions()[0].x, 4.0f);
    m_Kit.ClearCalls();
    cloth->SetUpSkinnedBuffers(&buffer[0].position, nullptr, nullptr, sizeof(Skinned));
    // The teleport was spent by the first call, and a null pointer for the normals simply leaves
    // out the normal targets.
    EXPECT_EQ(m_Kit.Count("NxCloth::setPositions"), 0);
    EXPECT_EQ(m_Kit.Count("NxCloth::setConstrainNormals"), 0);
    // The cloth keeps the caller's pointers for writing back, so the buffer has to outlive its use
    // by the cloth.
    EXPECT_EQ(cloth->m_OutVertices, &buffer[0].position);
    EXPECT_EQ(cloth->m_OutNormals, nullptr);

    // Another vertex count re-creates.
    Mesh* mesh = cloth->m_Mesh.Resolve();
    // The same mesh object goes from five vertices to four. The cloth notices by the count alone,
    // when the next buffers are set up, and the map shrinks with it.
    mesh->Clear(false);
    FillQuad(*mesh, false);
    m_Kit.ClearCalls();
    cloth->SetUpSkinnedBuffers(&buffer[0].position, nullptr, nullptr, sizeof(Skinned));
    EXPECT_EQ(m_Kit.Count("NxScene::createCloth"), 1);
    EXPECT_EQ(cloth->m_VertexMap.size(), 4u);
}

TEST_F(SkinnedClothTest, CoefficientsReachTheKitFadedAndGrowWithDefaults)
{
    Tovak::SkinnedCloth* cloth = MakeSkinned(MakeMesh(false));
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    auto* kit = static_cast<KitCloth*>(cloth->GetKitCloth());
    std::vector<ClothConstrainCoefficients> values(4, ClothConstrainCoefficients{0.4f, 0.1f, 0.2f, 0.3f});
    cloth->m_FadeValue = 1.0f;
    cloth->SetCoefficients(values.data());
    EXPECT_EQ(kit->SkinLimits()[2], (std::array<float, 4>{0.4f, 0.1f, 0.2f, 0.3f}));
    cloth->m_FadeValue = 0.5f;
    // The fade scales the maximum distance alone: 0.4 * 0.5 = 0.2, with the other three unchanged.
    // The stored coefficients stay unscaled, so applying them again does not shrink them further.
    cloth->ApplyCoefficients();
    EXPECT_EQ(kit->SkinLimits()[2], (std::array<float, 4>{0.2f, 0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(cloth->m_Coefficients[2].maxDistance, 0.4f);

    // Fading: a fade time of 0 jumps at the next late update; reaching 0 with target 0 disables.
    cloth->SetEnabledFading(false, 0.0f);
    // The fade request alone changes no value; the late update does, and it also switches the
    // component off once 0 is reached.
    cloth->LateUpdate();
    EXPECT_EQ(cloth->m_FadeValue, 0.0f);
    EXPECT_FALSE(cloth->GetEnabled());
    // Enabling takes effect at once, but the fade starts from 0 over two seconds. The skin has
    // moved on in the meantime, so a teleport is asked for as well.
    cloth->SetEnabledFading(true, 2.0f);
    EXPECT_TRUE(cloth->GetEnabled());
    EXPECT_EQ(cloth->m_FadeValue, 0.0f);
    EXPECT_EQ(cloth->m_FadeTime, 2.0f);
    EXPECT_TRUE(cloth->m_NeedsTeleport);
}

TEST_F(SkinnedClothTest, WriteBackTurnsIntoTheRootsSpaceAndNoTimeMeansNoMotionTerms)
{
    Transform* root = nullptr;
    Tovak::SkinnedCloth* cloth = MakeSkinned(MakeMesh(false), &root);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    struct Skinned
    {
        Vector3f position, normal;
        Vector4f tangent;
    };
    std::vector<Skinned> buffer(4, Skinned{Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector4f(1, 0, 0, -1)});
    cloth->SetUpSkinnedBuffers(&buffer[0].position, &buffer[0].normal, &buffer[0].tangent, sizeof(Skinned));
    // The root turned a quarter about y: positions, normals and tangents come back turned by
    // its inverse, from the x axis onto the z axis; tangent w stays.
    root->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI * 0.5f));
    // The stored pointers from the set-up are the target, so the results appear in the buffer
    // itself.
    cloth->WriteBack();
    for (const Skinned& s : buffer)
    {
        EXPECT_NEAR(s.position.x, 0.0f, 1e-5f);
        // Only the size along z is fixed here; the normal and tangent must then share the
        // position's sign, which shows that all three were turned the same way.
        EXPECT_NEAR(std::fabs(s.position.z), 1.0f, 1e-5f);
        EXPECT_NEAR(s.normal.z, s.position.z, 1e-5f);
        EXPECT_NEAR(s.tangent.z, s.position.z, 1e-5f);
        EXPECT_EQ(s.tangent.w, -1.0f);
    }

    // Without a time manager the frame delta is 0: a moved root adds nothing.
    cloth->m_ExternalAcceleration = Vector3f(0, 2, 0);
    // The last position must survive a frame without time. If it were updated, the move of 5 would
    // be lost to the next frame that has a delta.
    const Vector3f last = cloth->m_LastPosition;
    root->SetPosition(Vector3f(5, 0, 0));
    cloth->LateUpdate();
    EXPECT_EQ(cloth->GetKitCloth()->getExternalAcceleration(), NxVec3(0, 2, 0));
    EXPECT_EQ(cloth->m_LastPosition, last);
}

TEST_F(SkinnedClothTest, RootMotionAndFadesFollowTheFrameDelta)
{
    auto* time = NewTestObject<TimeManager>();
    SetManagerInContext(kTimeManager, time);
    time->ResetTime();
    time->SetTimeScale(1.0f);
    // A capture rate of 50 frames fixes the delta at 1 / 50 = 0.02, whatever the real time between
    // updates.
    time->SetCaptureFramerate(50);
    Transform* root = nullptr;
    Tovak::SkinnedCloth* cloth = MakeSkinned(MakeMesh(false), &root);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // With value and target both at full, no fade runs during the frames that measure the motion.
    cloth->m_FadeValue = cloth->m_FadeTarget = 1.0f;
    // The root moves at 1 m/s along x: a drag of velocity scale x |v| x (-v), and after the first
    // frame no acceleration term.
    for (int frame = 0; frame < 3; ++frame)
    {
        // The clock goes first, then the root moves, then the cloth looks at both. Moving by 0.02
        // in a frame of 0.02 makes the speed 1.
        time->Update();
        ASSERT_NEAR(time->GetDeltaTime(), 0.02f, 1e-6f);
        root->SetPosition(root->GetPosition() + Vector3f(0.02f, 0, 0));
        cloth->LateUpdate();
    }
    const NxVec3 a = cloth->GetKitCloth()->getExternalAcceleration();
    // A speed of 1 with a velocity scale of 0.5 gives -0.5. By the third frame the speed no longer
    // changes, so the acceleration term has gone.
    EXPECT_NEAR(a.x, -0.5f, 1e-3f);
    EXPECT_NEAR(a.y, 0.0f, 1e-4f);

    // Fading out over 0.1 s from full: about five frames of 0.02 (float steps may leave a last
    // sliver for a sixth), then disabled at 0.
    cloth->SetEnabledFading(false, 0.1f);
    // Each frame takes off 0.02 / 0.1 = 0.2, so four frames leave 0.2 and the component must still
    // be enabled.
    for (int frame = 0; frame < 4; ++frame)
    {
        time->Update();
        cloth->LateUpdate();
    }
    EXPECT_TRUE(cloth->GetEnabled());
    EXPECT_NEAR(cloth->m_FadeValue, 0.2f, 1e-4f);
    for (int frame = 0; frame < 2 && cloth->GetEnabled(); ++frame)
    {
        time->Update();
        cloth->LateUpdate();
    }
    EXPECT_FALSE(cloth->GetEnabled());
    EXPECT_EQ(cloth->m_FadeValue, 0.0f);
    // Empties the slot in the context again, as other tests here count on having no time manager
    // and thus a delta of 0.
    SetManagerInContext(kTimeManager, nullptr);
}
