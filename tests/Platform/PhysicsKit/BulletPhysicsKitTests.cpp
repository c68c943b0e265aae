/*
 * Checks the SDK and scene of the Bullet kit without any bodies: how time is split into ticks,
 * where the world's memory comes from, which settings reach Bullet, and how material pairs are
 * combined. The fixture makes one SDK with a recording allocator and a report stream, and one
 * scene whose Bullet world is built only on demand. Tests change settings through the kit's
 * interface, then read the result from the Bullet world or the scene's counters. Refused calls are
 * checked twice, by the kept old value and by the exact list of report codes.
 */
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include "Platform/PhysicsKit/KitTestSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/PhysicsKitAllocator.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// The engine's allocator, noting every block it hands out.
class CountingAllocator : public PhysicsKitAllocator
{
public:
    // Passes the request on and records the address. Only malloc is overridden, so the list is not
    // trimmed when a block is freed.
    void* malloc(size_t size) override
    {
        void* block = PhysicsKitAllocator::malloc(size);
        blocks.push_back(block);
        return block;
    }
    std::vector<void*> blocks;
};

class BulletKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SDK = m_Kit.CreatePhysicsSDK(kPhysicsKitVersion, &m_Allocator, &m_Stream, NxPhysicsSDKDesc());
        ASSERT_NE(m_SDK, nullptr);
        NxSceneDesc desc;
        desc.flags = 0;
        // The tests need the Bullet scene's own counters, world and pair materials, which the
        // general scene interface does not offer.
        m_Scene = static_cast<BulletScene*>(m_SDK->createScene(desc));
        ASSERT_NE(m_Scene, nullptr);
        // Ticks of at most 1 s and at most 8 of them in one step; the tick test's numbers rest on
        // this.
        m_Scene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
    }
    void TearDown() override
    {
        // gtest calls TearDown even when an assertion in SetUp failed, so the SDK may be null
        // here. It is released before the allocator and stream it was given are destroyed with the
        // fixture.
        if (m_SDK != nullptr)
            m_SDK->release();
    }

    BulletPhysicsKit m_Kit;
    CountingAllocator m_Allocator;
    ReportCodeStream m_Stream;
    NxPhysicsSDK* m_SDK = nullptr;
    BulletScene* m_Scene = nullptr;
};
} // namespace

TEST_F(BulletKit, StepsSplitTheTimeIntoEqualTicksWithinTheSubStepLimit)
{
    m_Scene->simulate(0.02f);
    EXPECT_EQ(m_Scene->GetTickCount(), 1);
    EXPECT_FLOAT_EQ(m_Scene->GetLastTickLength(), 0.02f);

    // 2.5 s does not fit into two ticks of 1 s, so it takes three equal ones of 0.833 s rather
    // than two full ones and a remainder.
    m_Scene->simulate(2.5f);
    EXPECT_EQ(m_Scene->GetTickCount(), 1 + 3);
    EXPECT_NEAR(m_Scene->GetLastTickLength(), 2.5f / 3.0f, 1e-6f);

    // Zero time: no tick, one collision pass.
    m_Scene->simulate(0.0f);
    EXPECT_EQ(m_Scene->GetTickCount(), 4);
    // The four ticks before did not add to this counter; it counts only the pass made for zero
    // time.
    EXPECT_EQ(m_Scene->GetCollisionPassCount(), 1);

    // More than the sub-step limit allows: at most eight ticks.
    m_Scene->simulate(20.0f);
    // Ticks of 1 s would need 20. The limit of 8 wins, and each tick grows to 20 / 8 = 2.5 s, so
    // the whole time is still simulated.
    EXPECT_EQ(m_Scene->GetTickCount(), 4 + 8);
    EXPECT_FLOAT_EQ(m_Scene->GetLastTickLength(), 2.5f);

    // A bad step is refused and steps nothing.
    m_Scene->simulate(-1.0f);
    EXPECT_EQ(m_Scene->GetTickCount(), 12);
    // One code for the whole test: the zero step and the overlong step are valid and report
    // nothing.
    EXPECT_EQ(m_Stream.codes, std::vector<int>{NXE_INVALID_PARAMETER});
}

TEST_F(BulletKit, WorldMemoryComesFromThePhysicsLabelSixteenByteAligned)
{
    EXPECT_FALSE(m_Scene->HasWorld());
    // Drops what the SDK and scene took in SetUp, so that the blocks checked below come from
    // building the world.
    m_Allocator.blocks.clear();
    m_Scene->GetWorld();
    ASSERT_FALSE(m_Allocator.blocks.empty());
    BaseAllocator* physics = GetMemoryManager().GetAllocator(kMemPhysics);
    for (void* block : m_Allocator.blocks)
    {
        // Bullet's vector types may be loaded with aligned SIMD instructions, which need 16-byte
        // addresses.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_EQ(GetMemoryManager().FindOwningAllocator(block), physics);
    }
}

TEST_F(BulletKit, GravityAndBounceThresholdReachTheWorld)
{
    // Gravity is set before the world is asked for, so building the world must pick it up. The
    // later calls test the other way, a change passed on to a world that already exists.
    m_Scene->setGravity(NxVec3(0.0f, -9.81f, 0.0f));
    btDiscreteDynamicsWorld& world = m_Scene->GetWorld();
    EXPECT_FLOAT_EQ(world.getGravity().y(), -9.81f);
    // The default bounce threshold, 2 stored as -2.
    EXPECT_FLOAT_EQ(world.getSolverInfo().m_restitutionVelocityThreshold, 2.0f);

    m_Scene->setGravity(NxVec3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(world.getGravity().z(), 3.0f);
    EXPECT_TRUE(m_SDK->setParameter(NX_BOUNCE_THRESHOLD, -0.5f));
    // The kit stores the threshold as a negative speed and Bullet takes a positive one, so -0.5
    // arrives as 0.5.
    EXPECT_FLOAT_EQ(world.getSolverInfo().m_restitutionVelocityThreshold, 0.5f);

    // Non-finite values are refused and the previous ones kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_Scene->setGravity(NxVec3(nan, 0.0f, 0.0f));
    EXPECT_FALSE(m_SDK->setParameter(NX_BOUNCE_THRESHOLD, nan));
    EXPECT_FLOAT_EQ(world.getGravity().x(), 1.0f);
    EXPECT_FLOAT_EQ(world.getSolverInfo().m_restitutionVelocityThreshold, 0.5f);
    // The refused value must be kept out of the SDK's own store as well as out of Bullet.
    EXPECT_FLOAT_EQ(m_SDK->getParameter(NX_BOUNCE_THRESHOLD), -0.5f);
    EXPECT_EQ(m_Stream.codes, (std::vector<int>{NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER}));
}

TEST_F(BulletKit, ParametersStartAtTheKitDefaultsAndReturnWhatWasStored)
{
    struct Case
    {
        NxParameter parameter;
        float initial;
    };
    // The sleep limits are squares of speeds: 0.15 squared is 0.0225 and 0.14 squared is 0.0196.
    const Case cases[] = {{NX_SKIN_WIDTH, 0.025f},
                          {NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.0225f},
                          {NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0.0196f},
                          {NX_BOUNCE_THRESHOLD, -2.0f},
                          {NX_MAX_ANGULAR_VELOCITY, 7.0f},
                          {NX_CONTINUOUS_CD, 0.0f},
                          {NX_CCD_EPSILON, 0.01f},
                          {NX_ASYNCHRONOUS_MESH_CREATION, 0.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(m_SDK->getParameter(c.parameter), c.initial) << c.parameter;
        // 0.375 is 3/8 and exact in binary, so the value read back can be compared for strict
        // equality.
        EXPECT_TRUE(m_SDK->setParameter(c.parameter, 0.375f));
        EXPECT_EQ(m_SDK->getParameter(c.parameter), 0.375f) << c.parameter;
    }
    // One SDK at a time.
    EXPECT_EQ(m_Kit.CreatePhysicsSDK(kPhysicsKitVersion, &m_Allocator, &m_Stream, NxPhysicsSDKDesc()), nullptr);
    // A height field without samples and a static actor without shapes are invalid parameters.
    EXPECT_EQ(m_SDK->createHeightField(NxHeightFieldDesc()), nullptr);
    EXPECT_EQ(m_Scene->createActor(NxActorDesc()), nullptr);
    // The codes stand in call order: the second SDK first, then the height field and the actor.
    // The parameter loop above must have added none.
    EXPECT_EQ(m_Stream.codes, (std::vector<int>{NXE_INVALID_OPERATION, NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER}));
}

// Contacts take their friction and restitution from the scene's memo of material pairs; it must
// answer as the materials do on a table of combine modes and flags, and follow every change,
// release and reuse of a material index.
TEST_F(BulletKit, PairMaterialsAnswerAsTheMaterialsAndFollowTheirChanges)
{
    BulletScene& scene = *m_Scene;
    struct Material
    {
        float friction;
        float restitution;
        NxCombineMode frictionMode;
        NxCombineMode restitutionMode;
        uint32_t flags;
    };
    const Material table[] = {
        {0.6f, 0.0f, NX_CM_AVERAGE, NX_CM_AVERAGE, 0},
        {0.2f, 0.9f, NX_CM_MIN, NX_CM_MAX, 0},
        {1.5f, 0.5f, NX_CM_MULTIPLY, NX_CM_MULTIPLY, 0},
        {0.4f, 1.0f, NX_CM_MAX, NX_CM_MIN, NX_MF_DISABLE_FRICTION},
        {0.0f, 0.3f, NX_CM_AVERAGE, NX_CM_MAX, 0},
    };
    // Entry 0 is the scene's default material, so table row n ends up at position n + 1. For
    // example, indices[3] is the row with friction 1.5.
    std::vector<NxMaterialIndex> indices = {0};
    for (const Material& m : table)
    {
        NxMaterialDesc desc;
        desc.dynamicFriction = m.friction;
        desc.staticFriction = m.friction;
        desc.restitution = m.restitution;
        desc.frictionCombineMode = m.frictionMode;
        desc.restitutionCombineMode = m.restitutionMode;
        desc.flags = m.flags;
        NxMaterial* material = scene.createMaterial(desc);
        ASSERT_NE(material, nullptr);
        indices.push_back(material->getMaterialIndex());
    }
    indices.push_back(200); // no material: the default one
    // Compares the memo with a fresh combination for every ordered pair, so a/b and b/a are both
    // covered. It runs again after each change because a stale entry shows only when the same pair
    // is asked for again.
    auto expectAllPairs = [&](const char* when) {
        for (int round = 0; round < 2; ++round) // the second round reads the memo
        {
            for (NxMaterialIndex a : indices)
            {
                for (NxMaterialIndex b : indices)
                {
                    const BulletScene::PairMaterial general = BulletScene::CombineMaterials(scene, a, b);
                    const BulletScene::PairMaterial kept = scene.GetPairMaterial(a, b);
                    EXPECT_EQ(general.friction, kept.friction) << when << " " << a << "/" << b;
                    EXPECT_EQ(general.restitution, kept.restitution) << when << " " << a << "/" << b;
                }
            }
        }
    };
    expectAllPairs("made");
    const BulletScene::PairMaterial mixed = scene.GetPairMaterial(indices[2], indices[3]);
    // Friction pairs a min row with a multiply row: 0.2 x 1.5 = 0.3, where min would give 0.2.
    // Restitution pairs max with multiply and yields 0.9, not 0.45.
    EXPECT_FLOAT_EQ(mixed.friction, 0.2f * 1.5f) << "multiply outranks min";
    EXPECT_FLOAT_EQ(mixed.restitution, 0.9f) << "max outranks multiply";
    // Without the flag, the max mode would give 0.6 here, the larger of 0.4 and 0.6.
    EXPECT_EQ(scene.GetPairMaterial(indices[4], indices[1]).friction, 0.0f) << "one side disables friction";

    // Four kinds of change on four materials, each after the memo was filled. The last one alters
    // the default material, so it must also show in pairs with index 200.
    scene.getMaterialFromIndex(indices[1])->setDynamicFriction(0.9f);
    scene.getMaterialFromIndex(indices[2])->setRestitutionCombineMode(NX_CM_MAX);
    scene.getMaterialFromIndex(indices[4])->setFlags(0);
    scene.getMaterialFromIndex(0)->setRestitution(0.25f);
    expectAllPairs("changed");
    // With the flag cleared the max mode decides again, between 0.4 and the new 0.9.
    EXPECT_FLOAT_EQ(scene.GetPairMaterial(indices[4], indices[1]).friction, 0.9f);

    scene.releaseMaterial(*scene.getMaterialFromIndex(indices[3]));
    expectAllPairs("released");
    NxMaterialDesc reused;
    reused.dynamicFriction = 0.05f;
    reused.restitution = 0.7f;
    // The freed index has to be handed out again, or the checks below would not cover reuse at
    // all.
    ASSERT_EQ(scene.createMaterial(reused)->getMaterialIndex(), indices[3]);
    expectAllPairs("reused");
    // The material that held this index before gave 1.5 x 1.5 = 2.25 against itself, so an entry
    // left over from it would stand out.
    EXPECT_FLOAT_EQ(scene.GetPairMaterial(indices[3], indices[3]).friction, 0.05f);
}
