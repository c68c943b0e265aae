/*
 * Exercises rigid bodies of the Bullet-backed physics kit through the Nx interfaces. The fixture
 * creates an SDK and one scene with a fixed 0.02 s step; tests build floors and boxes with its
 * helpers, advance time with Step and compare poses, velocities and hits with values worked out by
 * hand. Errors the kit reports land in m_Stream. Other tests cover mass taken from shapes, the
 * switch between a directly held shape and a compound, and rays that must answer alike when
 * repeated.
 */
#include "Platform/PhysicsKit/Bullet/BulletActor.h"
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include "Platform/PhysicsKit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
        // Step simulates the same 0.02 s, so each of its rounds is one fixed sub-step and step
        // counts convert directly to time: 50 steps are one second.
        m_Scene->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
        // Material 0 is what the helpers use by default, so shapes without a material of their own
        // get friction 0.6.
        m_Scene->getMaterialFromIndex(0)->loadFromDesc(Friction(0.6f));
    }
    void TearDown() override { m_SDK->release(); }

    // Static and dynamic friction are set alike, so whether a body holds or slides depends on one
    // number per material.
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
        // Dimensions are half extents: the slab is 100 wide and 1 thick.
        box.dimensions = NxVec3(50, 0.5f, 50);
        box.materialIndex = material;
        NxActorDesc desc;
        // A quaternion takes half the angle, hence 360 instead of 180: 20 degrees become about
        // 0.1745 radians.
        const float half = degrees * 3.14159265f / 360.0f;
        desc.globalPose.M = NxQuatToMat33(NxQuat(0, 0, std::sin(half), std::cos(half)));
        // The centre is moved half a thickness along the turned down axis, so the top face passes
        // through the origin at any angle.
        desc.globalPose.t = NxMul(desc.globalPose.M, NxVec3(0, -0.5f, 0));
        desc.shapes.push_back(&box);
        return m_Scene->createActor(desc);
    }
    // Makes a unit cube centred at position. The inertia in the body descriptor is a starting
    // value; updateMassFromShapes then derives it from the cube for a total mass of 1.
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
    // Each simulate is paired with a blocking fetchResults, so the poses are up to date when Step
    // returns.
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

// Gives the same rotation as Floor for the same angle, so a box can be laid flat on a tilted
// floor.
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
    // Two seconds in all. Falling one metre takes about 0.45 s, which leaves roughly 1.5 s to
    // settle and fall asleep.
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
        // Without gravity and contacts, damping is the one thing that changes the velocity during
        // the step.
        box->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
        box->setLinearDamping(drag);
        box->setLinearVelocity(NxVec3(10, 0, 0));
        Step(1);
        // The velocity is scaled by 1 - drag * 0.02. Drag 10 gives 10 * 0.8 = 8. Drag 60 would
        // give a factor of -0.2, and the body must stop at 0 instead of turning back at -2.
        EXPECT_NEAR(box->getLinearVelocity().x, drag == 10.0f ? 8.0f : 0.0f, 1e-4f) << drag;
        // The next round places its box at the same spot, so this one has to be gone by then.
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
        // A box slides when the combined friction is below the slope's 0.364. The default pair has
        // 0.6 and holds; the slippery pair has 0.2 and slides.
        NxMaterialIndex box;
        NxMaterialIndex floor;
        bool slides;
    };
    // The last pair averages to 0.3 but takes the larger friction.
    for (const Case& c : {Case{0, 0, false}, Case{slippery, slippery, true}, Case{grippy, ice, false}})
    {
        NxActor* floor = Floor(20.0f, c.floor);
        // Half a unit along the floor's turned normal puts the box's lower face exactly on the
        // slope, so no drop disturbs the measurement.
        NxActor* box = Box(NxMul(AboutZ(20.0f), NxVec3(0, 0.5f, 0)), AboutZ(20.0f), c.box);
        const NxVec3 start = box->getGlobalPosition();
        Step(50);
        const NxVec3 end = box->getGlobalPosition();
        const float moved = std::hypot(end.x - start.x, end.y - start.y);
        // With friction 0.2 the pull down the slope is about 9.81 * (0.342 - 0.188) = 1.5 m/s², or
        // some 0.75 m in the one second simulated, well past the 0.1 limit.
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

    // The kinematic platform's top is at y = 1, where the rider's lower face starts.
    NxActor* platform = Box(NxVec3(5, 0.5f, 0), NxMat33(), 0, true);
    NxActor* rider = Box(NxVec3(5, 1.5f, 0));

    NxActor* a = Box(NxVec3(0, 3, 0));
    NxActor* b = Box(NxVec3(0, 3.5f, 0));
    // The two boxes overlap by half a unit at the start, so the pair must be ignored before the
    // first step or the contact would push them apart.
    m_Scene->setShapePairFlags(*a->getShapes()[0], *b->getShapes()[0], NX_IGNORE_PAIR);
    // Half a second lets the rider settle before the platform moves. The falling pair is still in
    // the air and lands during the loop below.
    Step(25);
    for (int i = 1; i <= 50; ++i)
    {
        // 0.02 per 0.02 s step is 1 m/s, ending at x = 6. Friction 0.6 speeds the rider up at
        // about 5.9 m/s², so it lags by roughly 1 / (2 * 5.9) = 0.085 before it keeps pace, which
        // the 0.1 tolerance covers.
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
    // Mass and velocity are read out while the actor still exists. The pose is not part of the
    // body descriptor and is copied separately.
    ASSERT_TRUE(box->saveBodyToDesc(body));
    NxActorDesc desc;
    desc.body = &body;
    desc.globalPose = box->getGlobalPose();
    m_Scene->releaseActor(*box);
    // The new actor has no shape, so its mass can come from nothing but the saved body. No step
    // runs before the checks, so gravity cannot alter the velocity.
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
    // The ray starts at z = -5 and the near face is at z = -0.5, so the distance is 4.5. The cast
    // below is limited to 4.0 and stops short of that face.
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
    // The shape sits 1.5 below the actor's origin, so the mass centre has to move away from the
    // hand-set zero.
    box.localPose.t = NxVec3(0, -1.5f, 0);
    ASSERT_NE(actor->createShape(box), nullptr);
    // Density 0 with a total mass of 1 asks for that mass, whatever the volume.
    ASSERT_TRUE(actor->updateMassFromShapes(0.0f, 1.0f));
    const NxVec3 inertia = actor->getMassSpaceInertiaTensor();
    // A solid cube of side 1 and mass 1 has inertia (1 + 1) / 12 = 1/6 about each axis.
    for (float axis : {inertia.x, inertia.y, inertia.z})
        EXPECT_NEAR(axis, 1.0f / 6.0f, 1e-4f);
    EXPECT_NEAR(actor->getCMassLocalPosition().y, -1.5f, 1e-5f);
    EXPECT_NEAR(actor->getGlobalPose().t.y, 5.0f, 1e-5f);
    // The actor stays at y = 5 while its mass centre is 1.5 lower, at 3.5.
    EXPECT_NEAR(actor->getCMassGlobalPosition().y, 3.5f, 1e-5f);
}

// A one-box body holds its box without a compound; the pair rules still hold between two such
// bodies: the layer table, the collision-off flag, ignore pairs. A second shape, a trigger or an
// offset pose brings the compound back.
TEST_F(BulletActors, OneShapeBodiesHoldTheirShapeAndKeepThePairRules)
{
    Floor();
    auto* lower = static_cast<BulletActor*>(Box(NxVec3(-3, 0.5f, 0)));
    // Upper boxes start 0.1 above the lower ones. They come to rest at 1.5 when the pair collides
    // and drop to the floor at 0.5 when it does not.
    auto* upper = static_cast<BulletActor*>(Box(NxVec3(-3, 1.6f, 0)));
    ASSERT_EQ(lower->GetDirectShape(), lower->getShapes()[0]);
    ASSERT_EQ(upper->GetDirectShape(), upper->getShapes()[0]);
    Box(NxVec3(0, 0.5f, 0));
    NxActor* offUpper = Box(NxVec3(0, 1.6f, 0));
    offUpper->raiseActorFlag(NX_AF_DISABLE_COLLISION);
    NxActor* layerLower = Box(NxVec3(3, 0.5f, 0));
    NxActor* layerUpper = Box(NxVec3(3, 1.6f, 0));
    layerLower->getShapes()[0]->setGroup(5);
    layerUpper->getShapes()[0]->setGroup(6);
    // This turns off the pair of groups 5 and 6 alone. The floor is in neither group, so both
    // boxes still land on it.
    m_Scene->setGroupCollisionFlag(5, 6, false);
    NxActor* ignoredLower = Box(NxVec3(6, 0.5f, 0));
    NxActor* ignoredUpper = Box(NxVec3(6, 1.6f, 0));
    m_Scene->setShapePairFlags(*ignoredLower->getShapes()[0], *ignoredUpper->getShapes()[0], NX_IGNORE_PAIR);
    Step(100);
    // Stacked where the pair meets; fallen through (and through the floor too, for the body that
    // collides with nothing) where it does not.
    EXPECT_NEAR(upper->getGlobalPosition().y, 1.5f, 0.05f);
    EXPECT_LT(offUpper->getGlobalPosition().y, 0.0f);
    EXPECT_NEAR(layerUpper->getGlobalPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(ignoredUpper->getGlobalPosition().y, 0.5f, 0.05f);

    NxSphereShapeDesc sphere;
    sphere.radius = 0.25f;
    ASSERT_NE(lower->createShape(sphere), nullptr);
    EXPECT_EQ(lower->GetDirectShape(), nullptr);
    // Removing the sphere leaves one plain box again, so the actor must go back to holding it
    // directly.
    lower->releaseShape(*lower->getShapes()[1]);
    EXPECT_EQ(lower->GetDirectShape(), lower->getShapes()[0]);
    lower->getShapes()[0]->setFlag(NX_TRIGGER_ENABLE, true);
    EXPECT_EQ(lower->GetDirectShape(), nullptr);
    lower->getShapes()[0]->setFlag(NX_TRIGGER_ENABLE, false);
    NxMat34 offset;
    offset.t = NxVec3(0, 0.25f, 0);
    // The upper box still has its single shape in the direct form, so the offset is the one reason
    // for the change to a compound here.
    upper->getShapes()[0]->setLocalPose(offset);
    EXPECT_EQ(upper->GetDirectShape(), nullptr);
}

namespace
{
// Gathers the hits of a raycastAllShapes call. Hits are appended, so each cast needs a fresh
// collector for its count to mean anything.
struct CollectedHits : NxUserRaycastReport
{
    bool onHit(const NxRaycastHit& hit) override
    {
        hits.push_back(hit);
        // Returning true asks for further hits; false would end the report after this one.
        return true;
    }
    std::vector<NxRaycastHit> hits;
};
} // namespace

// Rays answer the same before and after the scene copies its unchanged trees for them, and the
// copy follows a moved box at once.
TEST_F(BulletActors, RaysAnswerAlikeThroughTheTreesAndTheirCopy)
{
    std::vector<NxActor*> boxes;
    for (int i = 0; i < 60; ++i)
    {
        NxBoxShapeDesc box;
        // Widths cycle through three values and each box is turned a little further about y, so
        // the rays meet varied faces and normals.
        box.dimensions = NxVec3(0.5f + 0.1f * (i % 3), 0.5f, 0.4f);
        NxActorDesc desc;
        const float half = 0.1f * i;
        desc.globalPose.M = NxQuatToMat33(NxQuat(0, std::sin(half), 0, std::cos(half)));
        // Eight boxes in x, four rows in y, then a second layer in z. Box 45 lands in column 5,
        // row 45 / 8 % 4 = 1 and layer 1, at (15, 2, 3).
        desc.globalPose.t = NxVec3(3.0f * (i % 8), 2.0f * (i / 8 % 4), 3.0f * (i / 32));
        desc.shapes.push_back(&box);
        boxes.push_back(m_Scene->createActor(desc));
    }
    // The ray depends on i alone, so calling this again with the same number repeats exactly the
    // same ray.
    auto cast = [&](int i, NxRaycastHit& hit, CollectedHits& all) {
        NxRay ray;
        ray.orig = NxVec3(-5.0f, 0.1f * (i % 70), 0.05f * (i % 90));
        ray.dir = NxVec3(1.0f, 0.01f * (i % 7) - 0.03f, 0.02f * (i % 5));
        const float length = std::sqrt(ray.dir.x * ray.dir.x + ray.dir.y * ray.dir.y + ray.dir.z * ray.dir.z);
        // The direction is made unit length so that hit distances are in world units and the limit
        // of 1000 holds for every ray.
        ray.dir = NxVec3(ray.dir.x / length, ray.dir.y / length, ray.dir.z / length);
        NxShape* shape = m_Scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xffffffffu, 1000.0f, 0);
        m_Scene->raycastAllShapes(ray, all, NX_ALL_SHAPES, 0xffffffffu, 1000.0f, 0);
        return shape;
    };
    constexpr int kRays = 200;
    std::vector<NxShape*> first(kRays);
    std::vector<NxRaycastHit> firstHits(kRays);
    std::vector<size_t> firstAll(kRays);
    int hits = 0;
    for (int i = 0; i < kRays; ++i)
    {
        CollectedHits all;
        first[i] = cast(i, firstHits[i], all);
        firstAll[i] = all.hits.size();
        hits += first[i] != nullptr ? 1 : 0;
    }
    // Requires more than 50 of the 200 rays to hit, so the comparison below cannot pass on misses
    // alone.
    ASSERT_GT(hits, kRays / 4);
    for (int i = 0; i < kRays; ++i)
    {
        NxRaycastHit hit;
        CollectedHits all;
        // Nothing has moved since the first pass, so the same shape must come back, whichever
        // structure answers the query.
        ASSERT_EQ(cast(i, hit, all), first[i]) << i;
        EXPECT_EQ(all.hits.size(), firstAll[i]) << i;
        if (first[i] == nullptr)
            continue;
        EXPECT_NEAR(hit.distance, firstHits[i].distance, 1e-4f) << i;
        EXPECT_NEAR(hit.worldNormal.x, firstHits[i].worldNormal.x, 1e-4f) << i;
        EXPECT_NEAR(hit.worldNormal.y, firstHits[i].worldNormal.y, 1e-4f) << i;
        EXPECT_NEAR(hit.worldNormal.z, firstHits[i].worldNormal.z, 1e-4f) << i;
    }
    // The box the first ray meets goes away: the next ray meets what lies behind it.
    ASSERT_NE(first[0], nullptr);
    NxActor& moved = first[0]->getActor();
    // There is no simulate call between the move and the next cast, so the new pose must count for
    // rays right away.
    moved.setGlobalPosition(NxVec3(0, 100, 0));
    NxRaycastHit hit;
    CollectedHits all;
    NxShape* behind = cast(0, hit, all);
    EXPECT_NE(behind, first[0]);
    // Ray 0 may find nothing once the box is gone. If it does hit something, that must lie farther
    // away than the removed box did.
    if (behind != nullptr)
    {
        EXPECT_GT(hit.distance, firstHits[0].distance);
    }
}
