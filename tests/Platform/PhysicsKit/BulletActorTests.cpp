#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include "Platform/PhysicsKit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class BulletActors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SDK = m_Kit.CreatePhysicsSDK(kPhysicsKitVersion, nullptr, &m_Stream, NxPhysicsSDKDesc());
        ASSERT_NE(m_SDK, nullptr);
        NxSceneDesc desc;
        desc.flags = 0;
        desc.gravity = NxVec3(0, -9.81f, 0);
        m_Scene = static_cast<BulletScene*>(m_SDK->createScene(desc));
        ASSERT_NE(m_Scene, nullptr);
        m_Scene->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
        m_Scene->getMaterialFromIndex(0)->loadFromDesc(Friction(0.6f));
    }
    void TearDown() override { m_SDK->release(); }

    static NxMaterialDesc Friction(float friction, NxCombineMode mode = NX_CM_AVERAGE)
    {
        NxMaterialDesc desc;
        desc.dynamicFriction = friction;
        desc.staticFriction = friction;
        desc.frictionCombineMode = mode;
        return desc;
    }
    // A static floor whose top is y = 0, turned about z.
    NxActor* Floor(float degrees = 0.0f, NxMaterialIndex material = 0)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(50, 0.5f, 50);
        box.materialIndex = material;
        NxActorDesc desc;
        const float half = degrees * 3.14159265f / 360.0f;
        desc.globalPose.M = NxQuatToMat33(NxQuat(0, 0, std::sin(half), std::cos(half)));
        desc.globalPose.t = NxMul(desc.globalPose.M, NxVec3(0, -0.5f, 0));
        desc.shapes.push_back(&box);
        return m_Scene->createActor(desc);
    }
    NxActor* Box(const NxVec3& position, const NxMat33& rotation = NxMat33(), NxMaterialIndex material = 0,
                 bool kinematic = false)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        box.materialIndex = material;
        NxBodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = NxVec3(1, 1, 1);
        body.flags = kinematic ? NX_BF_KINEMATIC : 0;
        NxActorDesc desc;
        desc.body = &body;
        desc.globalPose.t = position;
        desc.globalPose.M = rotation;
        desc.shapes.push_back(&box);
        NxActor* actor = m_Scene->createActor(desc);
        actor->updateMassFromShapes(0.0f, 1.0f);
        return actor;
    }
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Scene->simulate(0.02f);
            m_Scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    BulletPhysicsKit m_Kit;
    ReportCodeStream m_Stream;
    NxPhysicsSDK* m_SDK = nullptr;
    BulletScene* m_Scene = nullptr;
};

NxMat33 AboutZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return NxQuatToMat33(NxQuat(0, 0, std::sin(half), std::cos(half)));
}
} // namespace

TEST_F(BulletActors, ADroppedBoxRestsOnTheFloorAndSleeps)
{
    Floor();
    NxActor* box = Box(NxVec3(0, 1.5f, 0));
    Step(100);
    EXPECT_NEAR(box->getGlobalPosition().y, 0.5f, 0.01f);
    EXPECT_TRUE(box->isSleeping());
    box->addForce(NxVec3(0, 1, 0), NX_FORCE, true);
    EXPECT_FALSE(box->isSleeping());
}

TEST_F(BulletActors, DampingIsAppliedOncePerStepWithoutClamp)
{
    for (float drag : {10.0f, 60.0f})
    {
        NxActor* box = Box(NxVec3(0, 10, 0));
        box->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
        box->setLinearDamping(drag);
        box->setLinearVelocity(NxVec3(10, 0, 0));
        Step(1);
        EXPECT_NEAR(box->getLinearVelocity().x, drag == 10.0f ? 8.0f : 0.0f, 1e-4f) << drag;
        m_Scene->releaseActor(*box);
    }
}

TEST_F(BulletActors, FrictionHoldsOrSlidesOnASlope)
{
    // tan 20 degrees is 0.364.
    const NxMaterialIndex slippery = m_Scene->createMaterial(Friction(0.2f))->getMaterialIndex();
    const NxMaterialIndex ice = m_Scene->createMaterial(Friction(0.1f))->getMaterialIndex();
    const NxMaterialIndex grippy = m_Scene->createMaterial(Friction(0.5f, NX_CM_MAX))->getMaterialIndex();
    struct Case
    {
        NxMaterialIndex box;
        NxMaterialIndex floor;
        bool slides;
    };
    // The last pair averages to 0.3 but takes the larger friction.
    for (const Case& c : {Case{0, 0, false}, Case{slippery, slippery, true}, Case{grippy, ice, false}})
    {
        NxActor* floor = Floor(20.0f, c.floor);
        NxActor* box = Box(NxMul(AboutZ(20.0f), NxVec3(0, 0.5f, 0)), AboutZ(20.0f), c.box);
        const NxVec3 start = box->getGlobalPosition();
        Step(50);
        const NxVec3 end = box->getGlobalPosition();
        const float moved = std::hypot(end.x - start.x, end.y - start.y);
        EXPECT_EQ(moved > 0.1f, c.slides) << c.box << " moved " << moved;
        m_Scene->releaseActor(*box);
        m_Scene->releaseActor(*floor);
    }
}

TEST_F(BulletActors, FrozenAxesKinematicMovesAndIgnoredPairs)
{
    Floor();
    NxActor* frozen = Box(NxVec3(-5, 3, 0));
    frozen->raiseBodyFlag(NX_BF_FROZEN_POS_Y);

    NxActor* platform = Box(NxVec3(5, 0.5f, 0), NxMat33(), 0, true);
    NxActor* rider = Box(NxVec3(5, 1.5f, 0));

    NxActor* a = Box(NxVec3(0, 3, 0));
    NxActor* b = Box(NxVec3(0, 3.5f, 0));
    m_Scene->setShapePairFlags(*a->getShapes()[0], *b->getShapes()[0], NX_IGNORE_PAIR);
    Step(25);
    for (int i = 1; i <= 50; ++i)
    {
        platform->moveGlobalPosition(NxVec3(5 + 0.02f * i, 0.5f, 0));
        Step(1);
    }
    EXPECT_NEAR(frozen->getGlobalPosition().y, 3.0f, 1e-4f);
    EXPECT_NEAR(rider->getGlobalPosition().x, 6.0f, 0.1f);
    // Passed through each other and both rest on the floor.
    EXPECT_NEAR(a->getGlobalPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(b->getGlobalPosition().y, 0.5f, 0.05f);
}

TEST_F(BulletActors, BodyStateSurvivesAMoveBetweenScenes)
{
    NxActor* box = Box(NxVec3(0, 10, 0));
    box->setLinearVelocity(NxVec3(3, 0, 0));
    NxBodyDesc body;
    ASSERT_TRUE(box->saveBodyToDesc(body));
    NxActorDesc desc;
    desc.body = &body;
    desc.globalPose = box->getGlobalPose();
    m_Scene->releaseActor(*box);
    NxActor* again = m_Scene->createActor(desc);
    EXPECT_FLOAT_EQ(again->getLinearVelocity().x, 3.0f);
    EXPECT_FLOAT_EQ(again->getMass(), 1.0f);
    // Kinematic bodies refuse velocities with a report.
    again->raiseBodyFlag(NX_BF_KINEMATIC);
    again->setLinearVelocity(NxVec3(1, 0, 0));
    EXPECT_FALSE(m_Stream.codes.empty());
}

TEST_F(BulletActors, AShapeRaycastGivesTheDistanceFromTheOrigin)
{
    NxActor* box = Box(NxVec3(0, 10, 0));
    NxRay ray;
    ray.orig = NxVec3(0, 10, -5);
    ray.dir = NxVec3(0, 0, 1);
    NxRaycastHit hit;
    ASSERT_TRUE(box->getShapes()[0]->raycast(ray, 3.4028235e38f, 0xffffffffu, hit, false));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(hit.shape, box->getShapes()[0]);
    EXPECT_FALSE(box->getShapes()[0]->raycast(ray, 4.0f, 0xffffffffu, hit, false));
}

// A body given a unit tensor and a centre by hand before it had a shape (as the rigid body does)
// takes both from its first shape, and stays where it is while its mass frame moves.
TEST_F(BulletActors, MassFromShapesReplacesHandSetValuesAndKeepsThePose)
{
    NxBodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = NxVec3(1, 1, 1);
    NxActorDesc desc;
    desc.body = &body;
    desc.globalPose.t = NxVec3(0, 5, 0);
    NxActor* actor = m_Scene->createActor(desc);
    ASSERT_NE(actor, nullptr);
    actor->setCMassOffsetLocalPosition(NxVec3(0, 0, 0));
    actor->setMassSpaceInertiaTensor(NxVec3(1, 1, 1));

    NxBoxShapeDesc box;
    box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    box.localPose.t = NxVec3(0, -1.5f, 0);
    ASSERT_NE(actor->createShape(box), nullptr);
    ASSERT_TRUE(actor->updateMassFromShapes(0.0f, 1.0f));
    const NxVec3 inertia = actor->getMassSpaceInertiaTensor();
    for (float axis : {inertia.x, inertia.y, inertia.z})
        EXPECT_NEAR(axis, 1.0f / 6.0f, 1e-4f);
    EXPECT_NEAR(actor->getCMassLocalPosition().y, -1.5f, 1e-5f);
    EXPECT_NEAR(actor->getGlobalPose().t.y, 5.0f, 1e-5f);
    EXPECT_NEAR(actor->getCMassGlobalPosition().y, 3.5f, 1e-5f);
}
