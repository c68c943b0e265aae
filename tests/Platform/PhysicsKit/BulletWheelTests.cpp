// Our wheel model: its scalar laws, and wheels on Bullet actors (behaviour with tolerances).
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/KitWheelModel.h"
#include "Platform/PhysicsKit/NxWheelShape.h"

#include "Platform/PhysicsKit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Tests the wheel model on two levels: its force and speed formulas against numbers worked out by
// hand, then wheel shapes on a Bullet cart with loose tolerances. The fixture steps its scene in
// fixed ticks of 0.02 s, and its cart helper attaches four wheels and keeps pointers to them in a
// fixed order. Tests set motor, brake or steering on those pointers, step the scene, then read
// contacts and axle speeds that the step has worked out. A change that affects ground contact
// therefore mostly needs another step before it can be seen.
constexpr float kPi = 3.1415927f;

// Takes the extremum's slip and value, the asymptote's slip and value, then the stiffness, which
// scales the values. With 1, 20000, 2, 10000 and 0.5 the peak is 0.5 x 20000 = 10000 at slip 1.
NxTireFunctionDesc Curve(float es, float ev, float as, float av, float k)
{
    NxTireFunctionDesc f;
    f.extremumSlip = es;
    f.extremumValue = ev;
    f.asymptoteSlip = as;
    f.asymptoteValue = av;
    f.stiffnessFactor = k;
    return f;
}
} // namespace

TEST(WheelModel, TireFunctionRisesToTheExtremumThenSettlesOnTheAsymptote)
{
    const NxTireFunctionDesc f = Curve(1, 20000, 2, 10000, 0.5f);
    // The curve climbs from 0 to 10000 at slip 1, falls to 5000 at slip 2 and stays there. Slip
    // 1.5 is midway down at 7500. The function works on the size of the slip, so -0.5 gives the
    // same positive 5000 as 0.5.
    const struct
    {
        float slip;
        float value;
    } cases[] = {{0, 0}, {0.5f, 5000}, {1, 10000}, {1.5f, 7500}, {2, 5000}, {9, 5000}, {-0.5f, 5000}};
    for (const auto& c : cases)
        EXPECT_NEAR(TireFunctionValue(f, c.slip), c.value, 0.5f) << c.slip;
    // The forces' signs: a wheel ahead of the ground drives on, a sideways slide is resisted.
    EXPECT_GT(LongitudinalTireForce(f, 0.5f), 0.0f);
    EXPECT_LT(LongitudinalTireForce(f, -0.5f), 0.0f);
    EXPECT_LT(LateralTireForce(f, 0.5f), 0.0f);
    EXPECT_EQ(LateralTireForce(f, 0.0f), 0.0f);
    // An extremum at slip 0 starts at its value; equal slips have no middle part.
    EXPECT_NEAR(TireFunctionValue(Curve(0, 3, 0, 1, 1), 0.0f), 1.0f, 1e-6f);
    // Slip 1 is halfway between the extremum at 0 and the asymptote at 2, so the value is halfway
    // from 3 to 1.
    EXPECT_NEAR(TireFunctionValue(Curve(0, 3, 2, 1, 1), 1.0f), 2.0f, 1e-6f);
}

TEST(WheelModel, SlipsSuspensionAndAxle)
{
    // Slips over max(|forward speed|, 1).
    EXPECT_NEAR(LongitudinalSlip(10, 0.5f, 4), 0.25f, 1e-6f);
    // The rim moves at 1 x 0.5 = 0.5 over ground that stands still. The divisor's lower bound of 1
    // keeps the slip at 0.5 where dividing by the ground speed would blow up.
    EXPECT_NEAR(LongitudinalSlip(1, 0.5f, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(LateralSlip(2, -8), 0.25f, 1e-6f);
    EXPECT_NEAR(LateralSlip(0.5f, 0.1f), 0.5f, 1e-6f);

    // With a travel of 0.2 and a target of 0.5 the spring is at rest at a compression of 0.1. At
    // 0.15 it pushes with 1000 x 0.05 = 50, and a closing speed of 1 adds 100 from the damper.
    NxSpringDesc spring;
    spring.spring = 1000;
    spring.damper = 100;
    spring.targetValue = 0.5f;
    // The law itself without a step.
    EXPECT_NEAR(SuspensionForce(spring, 0.2f, 0.15f, 0.0f, 0.0f, 1.0f), 50.0f, 1e-3f);
    EXPECT_NEAR(SuspensionForce(spring, 0.2f, 0.15f, 1.0f, 0.0f, 1.0f), 150.0f, 1e-3f);
    // Never a pull.
    EXPECT_EQ(SuspensionForce(spring, 0.2f, 0.0f, -1.0f, 0.0f, 1.0f), 0.0f);
    // Over a step the push is what the law gives at its end: the compression speed it leaves
    // (1 - F dt m^-1) and the compression it reaches (x + dt v) satisfy the law again.
    const float dt = 0.02f;
    const float inverseMass = 0.5f;
    // Worked by hand: the speed left is 1 - 0.01 F, so F = 50 + 120 (1 - 0.01 F), which gives F =
    // 170 / 2.2, about 77.3. Solving for the end of the step keeps a stiff spring from
    // overshooting.
    const float force = SuspensionForce(spring, 0.2f, 0.15f, 1.0f, dt, inverseMass);
    const float speedAfter = 1.0f - force * dt * inverseMass;
    EXPECT_NEAR(force, 1000.0f * (0.15f + dt * speedAfter - 0.1f) + 100.0f * speedAfter, 1e-2f);
    // 170 is what the law would give if the push did not slow the compression at all, so the
    // solved force must stay below it.
    EXPECT_LT(force, 150.0f + 1000.0f * dt);

    // The limit is the force that just stops the slip within one step, speed / (dt x inverse
    // mass). For speed 2 that is 2 / 0.002 = 1000, so the force passes whole; for 0.5 it is 250,
    // and the sign is kept.
    EXPECT_NEAR(LimitToSlipSpeed(1000, 2, 0.02f, 0.1f), 1000.0f, 1e-3f);
    EXPECT_NEAR(LimitToSlipSpeed(-1000, 0.5f, 0.02f, 0.1f), -250.0f, 1e-3f);

    // Solid disc of mass 1 and radius 0.5: torque 1 for 0.5 s gives 4 rad/s.
    EXPECT_NEAR(StepAxleSpeed(0, 0.5f, 1, 0, 0, 0.5f, 1), 4.0f, 1e-5f);
    // The ground's reaction slows a driven wheel; the brake stops it, never turns it back.
    EXPECT_NEAR(StepAxleSpeed(4, 0.5f, 1, 0, 4, 0.5f, 1), 0.0f, 1e-5f);
    // The disc's inertia is 0.5 x 1 x 0.25 = 0.125. This brake could take off 100 x 0.5 / 0.125 =
    // 400 rad/s, yet the result must be exactly 0 and not a negative speed.
    EXPECT_NEAR(StepAxleSpeed(4, 0.5f, 0, 100, 0, 0.5f, 1), 0.0f, 0.0f);
    // Here the brake takes off only 1 x 0.125 / 0.125 = 1 rad/s, toward zero from the negative
    // side.
    EXPECT_NEAR(StepAxleSpeed(-4, 0.125f, 0, 1, 0, 0.5f, 1), -3.0f, 1e-5f);
}

TEST(WheelModel, DescriptorValidation)
{
    // The untouched descriptor has to be valid, otherwise the cases below would prove nothing
    // about the one value each of them spoils.
    EXPECT_TRUE(NxWheelShapeDesc().isValid());
    const struct
    {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*spoil)(NxWheelShapeDesc&);
    } cases[] = {
        {"zero radius", [](NxWheelShapeDesc& d) { d.radius = 0; }},
        {"zero inverse mass", [](NxWheelShapeDesc& d) { d.inverseWheelMass = 0; }},
        {"negative travel", [](NxWheelShapeDesc& d) { d.suspensionTravel = -0.1f; }},
        {"negative brake", [](NxWheelShapeDesc& d) { d.brakeTorque = -1; }},
        {"infinite motor", [](NxWheelShapeDesc& d) { d.motorTorque = INFINITY; }},
        {"nan spring", [](NxWheelShapeDesc& d) { d.suspension.spring = NAN; }},
        {"negative curve member", [](NxWheelShapeDesc& d) { d.lateralTireForceFunction.extremumValue = -1; }},
        {"asymptote before extremum", [](NxWheelShapeDesc& d) { d.longitudalTireForceFunction.asymptoteSlip = 0.5f; }},
    };
    for (const auto& c : cases)
    {
        NxWheelShapeDesc desc;
        c.spoil(desc);
        EXPECT_FALSE(desc.isValid()) << c.name;
    }
    NxWheelShapeDesc zeroTravel;
    // These are limits that must stay allowed: a wheel without travel, and a negative motor
    // torque, which drives backwards. A negative brake torque is refused above.
    zeroTravel.suspensionTravel = 0;
    zeroTravel.motorTorque = -5;
    EXPECT_TRUE(zeroTravel.isValid());
}

namespace
{
// Gives each test a fresh SDK and scene, with helpers for a floor, a cart and stepping. The wheel
// pointers belong to the cart's shapes and are valid only while the cart exists.
class BulletWheels : public ::testing::Test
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
        // Matches the 0.02 s that the step helper simulates, so one call is one tick and 50 calls
        // make a second.
        m_Scene->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
    }
    void TearDown() override { m_SDK->release(); }

    NxActor* Floor()
    {
        NxBoxShapeDesc box;
        // Half sizes: the box is 1 high and centred at -0.5, which puts its top exactly at y = 0,
        // the height the tests reckon from.
        box.dimensions = NxVec3(200, 0.5f, 200);
        NxActorDesc desc;
        desc.globalPose.t = NxVec3(0, -0.5f, 0);
        desc.shapes.push_back(&box);
        return m_Scene->createActor(desc);
    }
    // Radius and travel together let the wheel reach 0.4 + 0.3 = 0.7 below its centre. The spring
    // is at rest at 0.3 x 0.5 = 0.15 of compression.
    static NxWheelShapeDesc Wheel(const NxVec3& position)
    {
        NxWheelShapeDesc wheel;
        wheel.localPose.t = position;
        wheel.radius = 0.4f;
        wheel.suspensionTravel = 0.3f;
        wheel.suspension.spring = 6000;
        wheel.suspension.damper = 600;
        wheel.suspension.targetValue = 0.5f;
        wheel.longitudalTireForceFunction = Curve(1, 20000, 2, 10000, 1);
        wheel.lateralTireForceFunction = Curve(1, 20000, 2, 10000, 1);
        wheel.wheelFlags = 6;
        return wheel;
    }
    // A 100 kg box of 2 x 0.5 x 4 m at height y, +z ahead, a wheel under each corner (front first).
    NxActor* Cart(float y, bool gravity = true)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(1, 0.25f, 2);
        NxBodyDesc body;
        body.mass = 100;
        body.flags = gravity ? 0 : NX_BF_DISABLE_GRAVITY;
        NxActorDesc desc;
        desc.body = &body;
        desc.globalPose.t = NxVec3(0, y, 0);
        desc.shapes.push_back(&box);
        NxActor* cart = m_Scene->createActor(desc);
        // Spreads a total mass of 100 over the box to get the inertia, before any wheel is
        // attached.
        cart->updateMassFromShapes(0, 100);
        // The order matters to callers: wheels 0 and 1 are the front pair at z = 1.5, the first of
        // each pair at x = -1. The pointers are appended, so a second cart's wheels would start at
        // index 4.
        for (const NxVec3& corner : {NxVec3(-1, -0.25f, 1.5f), NxVec3(1, -0.25f, 1.5f), NxVec3(-1, -0.25f, -1.5f),
                                     NxVec3(1, -0.25f, -1.5f)})
            m_Wheels.push_back(cart->createShape(Wheel(corner))->isWheel());
        return cart;
    }
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The results are fetched with waiting, so poses and contacts are up to date before
            // the next tick or any check.
            m_Scene->simulate(0.02f);
            m_Scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }
    static float Dot(const NxVec3& a, const NxVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static NxVec3 Ahead(NxActor& actor)
    {
        const NxMat33 m = actor.getGlobalPose().M;
        // The third column of the rotation is the cart's own +z axis in world space.
        return NxVec3(m.m[0][2], m.m[1][2], m.m[2][2]);
    }

    BulletPhysicsKit m_Kit;
    ReportCodeStream m_Stream;
    NxPhysicsSDK* m_SDK = nullptr;
    BulletScene* m_Scene = nullptr;
    std::vector<NxWheelShape*> m_Wheels;
};
} // namespace

TEST_F(BulletWheels, ACartRestsOnItsCompressedSuspensions)
{
    NxActor* floor = Floor();
    NxActor* cart = Cart(1.0f);
    Step(200);
    // Each spring carries about a quarter of the weight (the cart falls asleep still swaying a
    // little): 0.15 + 245 / 6000 of compression, the wheel centres 0.7 - 0.19 above the floor,
    // the box clear of it.
    EXPECT_NEAR(cart->getGlobalPosition().y, 0.76f, 0.03f);
    float carried = 0.0f;
    for (NxWheelShape* wheel : m_Wheels)
    {
        NxWheelContactData contact;
        // The contact must name the floor's own shape, so the pointers are compared.
        ASSERT_EQ(wheel->getContact(contact), floor->getShapes()[0]);
        carried += contact.contactForce;
        EXPECT_NEAR(contact.contactNormal.y, 1.0f, 1e-4f);
        EXPECT_NEAR(contact.contactPoint.y, 0.0f, 0.02f);
        EXPECT_NEAR(contact.longitudalDirection.z, 1.0f, 1e-3f);
        EXPECT_NEAR(contact.lateralDirection.x, 1.0f, 1e-3f);
        EXPECT_EQ(wheel->getWheelFlags(), 6u);
    }
    // The four wheels together hold up 100 x 9.81 = 981 N. The wide tolerance allows for the
    // swaying left when the cart falls asleep.
    EXPECT_NEAR(carried, 981.0f, 150.0f);
    EXPECT_NEAR(cart->getGlobalPosition().x, 0.0f, 0.01f);
    EXPECT_NEAR(cart->getGlobalPosition().z, 0.0f, 0.01f);
    EXPECT_TRUE(m_Stream.codes.empty());
}

TEST_F(BulletWheels, MotorDrivesTheCartAndTheBrakesStopIt)
{
    Floor();
    NxActor* cart = Cart(0.8f);
    // One second for the cart to settle on its springs before it is driven.
    Step(50);
    for (NxWheelShape* wheel : m_Wheels)
        wheel->setMotorTorque(100);
    // The settled cart may be asleep, and a sleeping body would not respond to the new torque.
    cart->wakeUp(0.4f);
    Step(50);
    const float speed = Dot(cart->getLinearVelocity(), Ahead(*cart));
    // Ideally four wheels with 100 / 0.4 = 250 N each push 100 kg to about 10 m/s in this second.
    // The bound is far lower, so it only asks for a real drive forward.
    EXPECT_GT(speed, 2.0f);
    EXPECT_GT(cart->getGlobalPosition().z, 1.0f);
    for (NxWheelShape* wheel : m_Wheels)
    {
        // Rolling: the axle turns with the ground speed.
        EXPECT_NEAR(wheel->getAxleSpeed() * 0.4f, speed, 0.5f);
        NxWheelContactData contact;
        ASSERT_NE(wheel->getContact(contact), nullptr);
        // A driven rim runs no slower than the ground, so its slip must not be negative.
        EXPECT_GE(contact.longitudalSlip, 0.0f);
    }
    for (NxWheelShape* wheel : m_Wheels)
    {
        // The motor is taken off first, so the brake works alone during the 3 s that follow.
        wheel->setMotorTorque(0);
        wheel->setBrakeTorque(1000);
    }
    Step(150);
    EXPECT_LT(std::fabs(Dot(cart->getLinearVelocity(), Ahead(*cart))), 0.05f);
    for (NxWheelShape* wheel : m_Wheels)
        EXPECT_NEAR(wheel->getAxleSpeed(), 0.0f, 0.05f);
    // Held up all the time.
    EXPECT_GT(cart->getGlobalPosition().y, 0.6f);
}

TEST_F(BulletWheels, SteeredFrontWheelsTurnThePath)
{
    Floor();
    NxActor* cart = Cart(0.8f);
    Step(50);
    for (NxWheelShape* wheel : m_Wheels)
        wheel->setMotorTorque(60);
    // 20 degrees in radians, about 0.349.
    const float steer = 20.0f / 360.0f * 2.0f * kPi;
    m_Wheels[0]->setSteerAngle(steer);
    m_Wheels[1]->setSteerAngle(steer);
    EXPECT_EQ(m_Wheels[0]->getSteerAngle(), steer);
    cart->wakeUp(0.4f);
    Step(150);
    const NxVec3 ahead = Ahead(*cart);
    // Measured from +z toward +x: 0 is straight ahead, and a positive steering angle must turn the
    // cart to positive headings.
    const float heading = std::atan2(ahead.x, ahead.z) * 180.0f / kPi;
    EXPECT_GT(heading, 10.0f);
    EXPECT_GT(cart->getGlobalPosition().x, 0.5f);
    EXPECT_GT(cart->getGlobalPosition().y, 0.6f);
}

TEST_F(BulletWheels, AWheelInTheAirSpinsUpAndIsNoSolid)
{
    NxActor* floor = Floor();
    // With gravity off the cart hangs at height 5, where wheels reaching 0.7 down find no ground.
    NxActor* cart = Cart(5.0f, false);
    const float mass = cart->getMass();
    const NxVec3 inertia = cart->getMassSpaceInertiaTensor();
    m_Wheels[0]->setMotorTorque(2);
    Step(10);
    NxWheelContactData contact;
    // A marker value: without ground the call returns null and must leave the caller's structure
    // untouched.
    contact.contactForce = 7;
    EXPECT_EQ(m_Wheels[0]->getContact(contact), nullptr);
    EXPECT_EQ(contact.contactForce, 7.0f);
    // Mass 1, radius 0.4: 2 N m for 0.2 s.
    EXPECT_NEAR(m_Wheels[0]->getAxleSpeed(), 2.0f * 0.2f * 2.0f / (0.4f * 0.4f), 0.01f);
    EXPECT_EQ(m_Wheels[1]->getAxleSpeed(), 0.0f);

    // Not hit by rays, no mass, its bounds the sphere round its centre.
    NxRaycastHit hit;
    NxRay ray;
    // At x = -1.3 the ray passes through the sphere of wheel 0, which spans -1.4 to -0.6, but
    // misses the box, whose side is at -1. Only a solid wheel could keep it from reaching the
    // floor.
    ray.orig = NxVec3(-1.3f, 10, 1.5f);
    ray.dir = NxVec3(0, -1, 0);
    EXPECT_EQ(m_Scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xffffffffu, 100.0f, 0), floor->getShapes()[0]);
    EXPECT_FALSE(m_Wheels[0]->raycast(ray, 100.0f, 0, hit, false));
    // The mass was first computed before the wheels were attached. Computing it again with them in
    // place must change neither mass nor inertia.
    cart->updateMassFromShapes(0, 100);
    EXPECT_EQ(cart->getMass(), mass);
    EXPECT_NEAR(cart->getMassSpaceInertiaTensor().y, inertia.y, 1e-3f);
    NxBounds3 bounds;
    m_Wheels[0]->getWorldBounds(bounds);
    // The wheel's centre is at x = -1 and z = 1.5; the radius of 0.4 gives the bounds -1.4 here
    // and 1.9 below.
    EXPECT_NEAR(bounds.min.x, -1.4f, 1e-4f);
    EXPECT_NEAR(bounds.max.y, 5.0f - 0.25f + 0.4f, 1e-4f);
    EXPECT_NEAR(bounds.max.z, 1.9f, 1e-4f);
}

TEST_F(BulletWheels, RefusedDescriptorsAndSettersReportInvalidParameter)
{
    NxActor* cart = Cart(5.0f, false);
    NxWheelShapeDesc bad = Wheel(NxVec3());
    bad.radius = -1;
    EXPECT_EQ(cart->createShape(bad), nullptr);
    // The box and four wheels; the refused shape must not have been added.
    EXPECT_EQ(cart->getNbShapes(), 5u);
    m_Wheels[0]->setBrakeTorque(-1);
    m_Wheels[0]->setInverseWheelMass(0);
    // The asymptote's slip of 1 lies before the extremum's 2, which makes the curve invalid.
    m_Wheels[0]->setLateralTireForceFunction(Curve(2, 1, 1, 1, 1));
    EXPECT_EQ(m_Stream.codes, (std::vector<int>{NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER, NXE_INVALID_PARAMETER,
                                                NXE_INVALID_PARAMETER}));
    // Each refused setter must leave the earlier value in place, here the brake's 0, the inverse
    // mass of 1 and the curve the cart helper set.
    EXPECT_EQ(m_Wheels[0]->getBrakeTorque(), 0.0f);
    EXPECT_EQ(m_Wheels[0]->getInverseWheelMass(), 1.0f);
    EXPECT_EQ(m_Wheels[0]->getLateralTireForceFunction().extremumSlip, 1.0f);
}

TEST_F(BulletWheels, AReleasedGroundLeavesTheWheelInTheAir)
{
    NxActor* floor = Floor();
    Cart(0.8f);
    Step(5);
    NxWheelContactData contact;
    ASSERT_NE(m_Wheels[0]->getContact(contact), nullptr);
    m_Scene->releaseActor(*floor);
    // No step runs between the release and this call, so the release itself must clear the stored
    // contact. A wheel that kept it would name a shape that no longer exists.
    EXPECT_EQ(m_Wheels[0]->getContact(contact), nullptr);
}

TEST_F(BulletWheels, TheGroundRayFollowsTheLayerTableAndPassesTriggersBy)
{
    NxActor* floor = Floor();
    NxBoxShapeDesc plate;
    // The plate is 0.1 thick around y = 0.3, so it lies between the wheel centres and the floor
    // and would be the nearer hit.
    plate.dimensions = NxVec3(5, 0.05f, 5);
    plate.group = 3;
    NxActorDesc plateDesc;
    plateDesc.globalPose.t = NxVec3(0, 0.3f, 0);
    plateDesc.shapes.push_back(&plate);
    NxActor* raised = m_Scene->createActor(plateDesc);
    // The wheel centres at 0.6, their rays reaching 0.7 down: past the plate to the floor.
    NxActor* cart = Cart(0.85f, false);
    // The wheels' group (0) does not meet group 3: the floor below is the ground.
    m_Scene->setGroupCollisionFlag(0, 3, false);
    // The ground is looked up during a step, so each change of the filters is followed by one
    // before the contact is read.
    Step(1);
    NxWheelContactData contact;
    EXPECT_EQ(m_Wheels[0]->getContact(contact), floor->getShapes()[0]);
    m_Scene->setGroupCollisionFlag(0, 3, true);
    Step(1);
    EXPECT_EQ(m_Wheels[0]->getContact(contact), raised->getShapes()[0]);
    // A trigger is passed by, and so is an ignored pair.
    raised->getShapes()[0]->setFlag(NX_TRIGGER_ENABLE, true);
    Step(1);
    EXPECT_EQ(m_Wheels[0]->getContact(contact), floor->getShapes()[0]);
    // The plate is still a trigger, so with the floor ignored for wheel 1 nothing is left for its
    // ray to find.
    m_Scene->setShapePairFlags(*m_Wheels[1], *floor->getShapes()[0], NX_IGNORE_PAIR);
    Step(1);
    EXPECT_EQ(m_Wheels[1]->getContact(contact), nullptr);
    EXPECT_TRUE(cart->isDynamic());
}
