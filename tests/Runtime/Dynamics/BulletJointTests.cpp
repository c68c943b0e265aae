// The joint components over the Bullet kit, with tolerances.
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/SpringJoint.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternionf.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

using Tovak::ConfigurableJoint;
using Tovak::FixedJoint;
using Tovak::HingeJoint;
using Tovak::SpringJoint;

namespace
{

// Joins boxes with one kind of joint at a time, runs fixed steps of 0.02 seconds and compares the
// bodies' resting places, angles or speeds with the joint's settings. Tolerances are needed
// because the solver approaches limits and targets rather than meeting them exactly.
class BulletJointTest : public PhysicsComponentTest
{
protected:
    BulletJointTest() : PhysicsComponentTest(true) {}

    Party Box(const char* name, const Vector3f& position, int supported = 0)
    {
        return MakeParty(name, true, supported, nullptr, position, Vector3f(1, 1, 1), false);
    }
    // The joint is configured through setup, and on return its kit joint must exist, so a test can
    // step at once.
    template <class T>
    T* AddJoint(Party& party, const std::function<void(T&)>& setup = {})
    {
        T* joint = AddToInactive<T>(party, setup);
        EXPECT_NE(joint->GetKitJoint(), nullptr);
        return joint;
    }
    void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
            m_Manager->FixedSimulationStep();
    }
};

TEST_F(BulletJointTest, ABoxHungFromAFixedJointStaysPut)
{
    Party box = Box("Box", Vector3f(0, 5, 0));
    // No connected body is set, so the joint holds the box to the world. Without it, 100 steps or
    // 2 seconds of falling would take the box far below its place.
    AddJoint<FixedJoint>(box);
    Step(100);
    EXPECT_NEAR(box.transform->GetPosition().y, 5.0f, 0.01f);
    EXPECT_NEAR(box.transform->GetPosition().x, 0.0f, 0.01f);
}

TEST_F(BulletJointTest, AHingeStopsAtItsLimit)
{
    // Pivot one unit to the box's left: gravity swings it down until the limit holds it.
    Party box = Box("Box", Vector3f(0, 5, 0));
    auto* hinge = AddJoint<HingeJoint>(box, [](HingeJoint& h) {
        h.SetAnchor(Vector3f(-1, 0, 0));
        h.SetAxis(Vector3f(0, 0, 1));
        h.SetLimits(JointLimits{-45, 0, 0, 45, 0, 0});
        h.SetUseLimits(true);
    });
    Step(200);
    // The sign depends on the sense of the swing, which isn't under test, so only the size is
    // compared.
    EXPECT_NEAR(std::fabs(hinge->GetAngle()), 45.0f, 1.0f);
    // The centre is one unit from the pivot, so at 45 degrees it hangs about 0.71 lower, near
    // 4.29.
    EXPECT_LT(box.transform->GetPosition().y, 5.0f);
}

TEST_F(BulletJointTest, AHingeMotorReachesItsTargetAndFreeSpinDoesNotBrake)
{
    Party wheel = Box("Wheel", Vector3f(0, 5, 0));
    // Without gravity the motor alone decides the speed.
    wheel.body->SetUseGravity(false);
    auto* hinge = AddJoint<HingeJoint>(wheel, [](HingeJoint& h) {
        h.SetAxis(Vector3f(0, 1, 0));
        h.SetMotor(JointMotor{90, 1000, 0});
        h.SetUseMotor(true);
    });
    Step(50);
    EXPECT_NEAR(hinge->GetVelocity(), 90.0f, 4.5f);
    // Angle and velocity agree in sense.
    const float before = hinge->GetAngle();
    Step(1);
    const float turned = hinge->GetAngle() - before;
    // One step of 0.02 seconds at 90 degrees per second should add 1.8 degrees, with the same sign
    // as the velocity.
    EXPECT_NEAR(turned > 180.0f ? turned - 360.0f : turned, 90.0f * 0.02f, 0.2f);

    // Same target and force, but the last field now turns free spin on.
    hinge->SetMotor(JointMotor{90, 1000, 1});
    // Below the kit's default largest angular velocity of 7 rad/s.
    wheel.body->SetAngularVelocity(Vector3f(0, 6.0f, 0));
    Step(5);
    // 6 rad/s is about 344 degrees per second, far above the target of 90. A braking motor would
    // pull it down towards 90 within these steps; free spin must keep it above 330.
    EXPECT_GT(hinge->GetVelocity(), 330.0f);
}

TEST_F(BulletJointTest, ASpringJointKeepsItsBodiesWithinItsMaximum)
{
    Party anchor = Box("Anchor", Vector3f(0, 5, 0));
    // A kinematic anchor isn't moved by gravity or by the weight pulling on it.
    anchor.body->SetIsKinematic(true);
    Party weight = Box("Weight", Vector3f(0, 5, 0));
    auto* spring = AddJoint<SpringJoint>(weight, [&](SpringJoint& s) {
        s.SetConnectedBody(anchor.body);
        s.SetSpring(10000.0f);
        s.SetDamper(100.0f);
        s.SetMaxDistance(1.5f);
    });
    Step(150);
    const float distance = Magnitude(weight.transform->GetPosition() - anchor.transform->GetPosition());
    EXPECT_LT(distance, 1.5f + 0.01f);
    // Both bodies start at the same point, so the lower bound shows that the weight really dropped
    // and wasn't simply held in place.
    EXPECT_GT(distance, 1.0f);
    (void)spring;
}

TEST_F(BulletJointTest, AConfigurableJointStopsAtItsLinearLimit)
{
    Party box = Box("Box", Vector3f(0, 5, 0));
    box.body->SetUseGravity(false);
    AddJoint<ConfigurableJoint>(box, [](ConfigurableJoint& j) {
        j.SetXMotion(kJointMotionLimited);
        j.SetYMotion(kJointMotionLocked);
        j.SetZMotion(kJointMotionLocked);
        j.SetLinearLimit(SoftJointLimit{0.5f, 0, 0, 0});
    });
    // Unhindered, 100 steps at this speed would cover 6 units. The limit allows 0.5 either way
    // from the start.
    box.body->SetVelocity(Vector3f(-3, 0, 0));
    Step(100);
    EXPECT_NEAR(box.transform->GetPosition().x, -0.5f, 0.02f);
    EXPECT_NEAR(box.transform->GetPosition().y, 5.0f, 0.02f);
}

TEST_F(BulletJointTest, AFixedJointBreaksUnderAHeavyBoxOnceAndTheComponentGoes)
{
    Party box = Box("Box", Vector3f(0, 5, 0), 3);
    // At ordinary gravity the weight is about 49, well over the break force of 10, so a single
    // step is enough.
    box.body->SetMass(5.0f);
    auto* joint = AddJoint<FixedJoint>(box, [](FixedJoint& j) { j.SetBreakForce(10.0f); });
    // Taken while the joint still exists: the break destroys the component, and from then on only
    // a lookup by ID may be used, which must give null.
    const int id = joint->GetInstanceID();
    Forget(joint);
    float force = 0.0f;
    // Runs when the message arrives and keeps the force it carried, which must exceed the break
    // force.
    onMessage = [&](RecordingComponent& self, int) {
        force = self.receivedData.back().GetFloat();
    };
    Step(1);
    EXPECT_EQ(TakeTrace(), "Box.OnJointBreak;");
    EXPECT_GT(force, 10.0f);
    EXPECT_EQ(PPtrToObject<FixedJoint>(id), nullptr);
    // More steps must bring no second message, and the box, now free, falls.
    Step(10);
    EXPECT_EQ(TakeTrace(), "");
    EXPECT_LT(box.transform->GetPosition().y, 5.0f);
}

} // namespace

// Projection of the angle turns the body back within its angular limits after the step: locked
// axes to zero, a limited one to its limit. The body starts turned out of its limits, which the
// solver alone corrects only in part within one step.
TEST_F(BulletJointTest, AngularProjectionTurnsTheBodyBackWithinItsLimits)
{
    // Runs the same setup with or without projection and returns the turn and tilt in degrees
    // after one step. The boxes stand 20 units apart, so the second can't touch the first.
    auto turnedOut = [&](int projectionMode) {
        Party box = Box(projectionMode == 0 ? "Free" : "Projected", Vector3f(projectionMode * 10.0f, 5, 0));
        box.body->SetUseGravity(false);
        AddJoint<ConfigurableJoint>(box, [&](ConfigurableJoint& j) {
            j.SetXMotion(kJointMotionLocked);
            j.SetYMotion(kJointMotionLocked);
            j.SetZMotion(kJointMotionLocked);
            j.SetAngularXMotion(kJointMotionLocked);
            j.SetAngularYMotion(kJointMotionLocked);
            j.SetAngularZMotion(kJointMotionLimited);
            j.SetAngularZLimit(SoftJointLimit{30, 0, 0, 0});
            j.SetProjectionMode(projectionMode);
            j.SetProjectionAngle(5.0f);
        });
        // The tilt of 40 about x applies first, then the turn of 60 about z. The measures below
        // would read 60 and 40 here, against limits of 30 and 0.
        box.body->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), Deg2Rad(60.0f)) *
                              AxisAngleToQuaternion(Vector3f(1, 0, 0), Deg2Rad(40.0f)));
        Step(1);
        const Quaternionf rotation = box.transform->GetRotation();
        const Vector3f right = RotateVectorByQuaternion(rotation, Vector3f(1, 0, 0));
        // The cosine is capped at 1 because rounding may push it slightly over, and acos would
        // then return NaN.
        const Vector3f forward = RotateVectorByQuaternion(rotation, Vector3f(0, 0, 1));
        // The turn about z, and how far the z axis left its place.
        return std::pair<float, float>(std::atan2(right.y, right.x) * 57.29578f,
                                       std::acos(std::min(1.0f, forward.z)) * 57.29578f);
    };
    const auto [freeTurn, freeTilt] = turnedOut(0);
    // The control case: turn beyond the limit plus tilt starts at 30 + 40 = 70, and more than 2
    // must remain. Otherwise the solver alone would explain the result below.
    EXPECT_GT(std::fabs(freeTurn) - 30.0f + freeTilt, 2.0f) << freeTurn << " " << freeTilt;
    const auto [turn, tilt] = turnedOut(2);
    // The turn ends at its limit, not at zero, while the locked tilt goes back to zero.
    EXPECT_NEAR(turn, 30.0f, 0.5f);
    EXPECT_LT(tilt, 0.5f);
}
