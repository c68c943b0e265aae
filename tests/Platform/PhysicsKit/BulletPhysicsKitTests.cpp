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
        m_Scene = static_cast<BulletScene*>(m_SDK->createScene(desc));
        ASSERT_NE(m_Scene, nullptr);
        m_Scene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
    }
    void TearDown() override
    {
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

    m_Scene->simulate(2.5f);
    EXPECT_EQ(m_Scene->GetTickCount(), 1 + 3);
    EXPECT_NEAR(m_Scene->GetLastTickLength(), 2.5f / 3.0f, 1e-6f);

    // Zero time: no tick, one collision pass.
    m_Scene->simulate(0.0f);
    EXPECT_EQ(m_Scene->GetTickCount(), 4);
    EXPECT_EQ(m_Scene->GetCollisionPassCount(), 1);

    // More than the sub-step limit allows: at most eight ticks.
    m_Scene->simulate(20.0f);
    EXPECT_EQ(m_Scene->GetTickCount(), 4 + 8);
    EXPECT_FLOAT_EQ(m_Scene->GetLastTickLength(), 2.5f);

    // A bad step is refused and steps nothing.
    m_Scene->simulate(-1.0f);
    EXPECT_EQ(m_Scene->GetTickCount(), 12);
    EXPECT_EQ(m_Stream.codes, std::vector<int>{NXE_INVALID_PARAMETER});
}

TEST_F(BulletKit, WorldMemoryComesFromThePhysicsLabelSixteenByteAligned)
{
    EXPECT_FALSE(m_Scene->HasWorld());
    m_Allocator.blocks.clear();
    m_Scene->GetWorld();
    ASSERT_FALSE(m_Allocator.blocks.empty());
    BaseAllocator* physics = GetMemoryManager().GetAllocator(kMemPhysics);
    for (void* block : m_Allocator.blocks)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_EQ(GetMemoryManager().FindOwningAllocator(block), physics);
    }
}

TEST_F(BulletKit, GravityAndBounceThresholdReachTheWorld)
{
    m_Scene->setGravity(NxVec3(0.0f, -9.81f, 0.0f));
    btDiscreteDynamicsWorld& world = m_Scene->GetWorld();
    EXPECT_FLOAT_EQ(world.getGravity().y(), -9.81f);
    // The default bounce threshold, 2 stored as -2.
    EXPECT_FLOAT_EQ(world.getSolverInfo().m_restitutionVelocityThreshold, 2.0f);

    m_Scene->setGravity(NxVec3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(world.getGravity().z(), 3.0f);
    EXPECT_TRUE(m_SDK->setParameter(NX_BOUNCE_THRESHOLD, -0.5f));
    EXPECT_FLOAT_EQ(world.getSolverInfo().m_restitutionVelocityThreshold, 0.5f);

    // Non-finite values are refused and the previous ones kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_Scene->setGravity(NxVec3(nan, 0.0f, 0.0f));
    EXPECT_FALSE(m_SDK->setParameter(NX_BOUNCE_THRESHOLD, nan));
    EXPECT_FLOAT_EQ(world.getGravity().x(), 1.0f);
    EXPECT_FLOAT_EQ(world.getSolverInfo().m_restitutionVelocityThreshold, 0.5f);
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
        EXPECT_TRUE(m_SDK->setParameter(c.parameter, 0.375f));
        EXPECT_EQ(m_SDK->getParameter(c.parameter), 0.375f) << c.parameter;
    }
    // One SDK at a time.
    EXPECT_EQ(m_Kit.CreatePhysicsSDK(kPhysicsKitVersion, &m_Allocator, &m_Stream, NxPhysicsSDKDesc()), nullptr);
    // A height field without samples and a static actor without shapes are invalid parameters.
    EXPECT_EQ(m_SDK->createHeightField(NxHeightFieldDesc()), nullptr);
    EXPECT_EQ(m_Scene->createActor(NxActorDesc()), nullptr);
    EXPECT_EQ(m_Stream.codes, (std::vector<int>{NXE_INVALID_OPERATION, NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER}));
}
