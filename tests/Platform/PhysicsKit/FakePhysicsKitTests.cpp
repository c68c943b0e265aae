/*
 * Treats the fake physics kit as a store: what goes in through scene, material and actor calls
 * must read back, and a refused call must leave the old state in place. The fixture builds one SDK
 * and one scene per test, with the SDK reporting to a stream that gathers error codes. The test's
 * refusals run in a fixed order, because its last check compares the whole list of codes.
 */
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"

#include "Platform/PhysicsKit/KitTestSupport.h"
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

class FakeKitStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SDK = m_Kit.CreatePhysicsSDK(kPhysicsKitVersion, nullptr, &m_Stream, NxPhysicsSDKDesc());
        m_Scene = static_cast<FakeScene*>(m_SDK->createScene(NxSceneDesc()));
        ASSERT_NE(m_Scene, nullptr);
    }
    void TearDown() override { m_SDK->release(); }

    FakePhysicsKit m_Kit;
    ReportCodeStream m_Stream;
    NxPhysicsSDK* m_SDK = nullptr;
    FakeScene* m_Scene = nullptr;
};
} // namespace

TEST_F(FakeKitStore, StoresWhatItIsGivenAndRefusesBadInputKeepingTheOldState)
{
    NxMaterialDesc desc;
    desc.dynamicFriction = 0.3f;
    desc.restitution = 0.7f;
    desc.frictionCombineMode = NX_CM_MAX;
    NxMaterial* material = m_Scene->createMaterial(desc);
    ASSERT_NE(material, nullptr);
    // The scene already holds a material at index 0, so the first one created gets 1.
    EXPECT_EQ(material->getMaterialIndex(), 1);
    NxMaterialDesc bad = desc;
    // A restitution of 1.5 is refused both by loading and by creating, and the 0.7 stored earlier
    // must survive.
    bad.restitution = 1.5f;
    material->loadFromDesc(bad);
    EXPECT_EQ(m_Scene->createMaterial(bad), nullptr);
    NxMaterialDesc saved;
    material->saveToDesc(saved);
    EXPECT_EQ(saved.restitution, 0.7f);
    EXPECT_EQ(saved.frictionCombineMode, NX_CM_MAX);
    // A released index is handed out again; material 0 cannot be released.
    m_Scene->releaseMaterial(*material);
    EXPECT_EQ(m_Scene->getMaterialFromIndex(1), nullptr);
    EXPECT_EQ(m_Scene->createMaterial(desc)->getMaterialIndex(), 1);
    m_Scene->releaseMaterial(*m_Scene->getMaterialFromIndex(0));
    EXPECT_NE(m_Scene->getMaterialFromIndex(0), nullptr);

    m_Scene->setGroupCollisionFlag(2, 9, false);
    EXPECT_FALSE(m_Scene->getGroupCollisionFlag(9, 2));
    // Group 32 is out of range; reading group 31 afterwards would expose a store that clamped the
    // index instead of refusing it.
    m_Scene->setGroupCollisionFlag(32, 1, false);
    EXPECT_TRUE(m_Scene->getGroupCollisionFlag(31, 1));

    NxActor* actor = m_Scene->createActor(NxActorDesc());
    ASSERT_NE(actor, nullptr);
    FakeShape a(*actor, nullptr);
    FakeShape b(*actor, nullptr);
    // A shape pair has no order: flags set for (a, b) must be found under (b, a).
    m_Scene->setShapePairFlags(a, b, NX_IGNORE_PAIR);
    EXPECT_EQ(m_Scene->getShapePairFlags(b, a), static_cast<uint32_t>(NX_IGNORE_PAIR));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    actor->setGlobalPosition(NxVec3(1, 2, 3));
    actor->setGlobalPosition(NxVec3(nan, 0, 0));
    EXPECT_EQ(actor->getGlobalPosition(), NxVec3(1, 2, 3));
    // The zero timestep refuses the whole call, so the method passed with it is dropped too.
    m_Scene->setTiming(0.0f, 8, NX_TIMESTEP_VARIABLE);
    float maxTimestep = 0.0f;
    uint32_t maxIter = 0;
    NxTimeStepMethod method = NX_TIMESTEP_VARIABLE;
    m_Scene->getTiming(maxTimestep, maxIter, method);
    EXPECT_EQ(maxTimestep, 1.0f / 60.0f);
    EXPECT_EQ(method, NX_TIMESTEP_FIXED);
    EXPECT_FALSE(m_SDK->setParameter(NX_PARAMS_NUM_VALUES, 1.0f));

    // Every refusal reports an invalid parameter or operation, never the debug code.
    EXPECT_EQ(m_Stream.codes, (std::vector<int>{NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER, NXE_INVALID_OPERATION,
                                                NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER,
                                                NXE_INVALID_PARAMETER}));
}
