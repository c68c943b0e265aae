// Constant forces in the fixed-update list, over the recording kit and over Bullet.
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Math/FloatMath.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Checks which force calls constant forces send to the recording kit, and how a body moves under
// them over Bullet. Make builds an object and activates it last, once its components are set up.
// FixedStep runs the fixed behaviour manager, which applies the forces; the Bullet test then steps
// the simulation to turn them into velocity. The behaviour managers are created after the base
// set-up and outlive the base teardown.
class ConstantForceTest : public PhysicsComponentTest
{
protected:
    explicit ConstantForceTest(bool overBullet = false) : PhysicsComponentTest(overBullet) {}
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        CreateBehaviourManagers();
    }
    void TearDown() override
    {
        PhysicsComponentTest::TearDown();
        DestroyBehaviourManagers();
    }
    // A constant force on an active object, with a body when asked.
    ConstantForce* Make(bool withBody, Rigidbody** body = nullptr)
    {
        Transform* transform = MakeTransform("Pushed");
        if (withBody)
        {
            Rigidbody* made = Attach<Rigidbody>(*transform->GetGameObject());
            made->ResetDefaults();
            // Without gravity, the velocity in the Bullet test comes from the constant force
            // alone.
            made->SetUseGravity(false);
            if (body != nullptr)
                *body = made;
            Attach<BoxCollider>(*transform->GetGameObject())->ResetDefaults();
        }
        auto* force = Attach<ConstantForce>(*transform->GetGameObject());
        force->ResetDefaults();
        transform->GetGameObject()->Activate();
        return force;
    }
    void FixedStep() { GetFixedBehaviourManager().Update(); }
};

class BulletConstantForceTest : public ConstantForceTest
{
protected:
    BulletConstantForceTest() : ConstantForceTest(true) {}
};
} // namespace

TEST_F(ConstantForceTest, ZeroVectorsStillWakeTheBodyEveryStep)
{
    Make(true);
    m_Kit.ClearCalls();
    FixedStep();
    FixedStep();
    const char* calls[] = {"NxActor::addForce", "NxActor::addLocalForce", "NxActor::addTorque",
                           "NxActor::addLocalTorque"};
    for (const char* call : calls)
    {
        ASSERT_EQ(m_Kit.Count(call), 2) << call;
        // The zero vector, then the force mode and the wake flag; the final 1 keeps the body
        // awake.
        const std::vector<double> expected = {0, 0, 0, 0, 1};
        EXPECT_EQ(m_Kit.Calls(call)[0].args, expected) << call;
    }
    // In the order force, relative force, torque, relative torque.
    std::vector<std::string> order;
    for (const FakePhysicsKit::Call& call : m_Kit.Calls())
        if (call.name.rfind("NxActor::add", 0) == 0)
            order.push_back(call.name);
    // Only the first step's four calls are compared; the counts asserted above guarantee that many
    // entries.
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
              (std::vector<std::string>(std::begin(calls), std::end(calls))));
}

TEST_F(ConstantForceTest, DisabledAppliesNothingAndReenablingResumesAtTheNextStep)
{
    ConstantForce* force = Make(true);
    force->m_Force = Vector3f(1, 2, 3);
    force->SetEnabled(false);
    m_Kit.ClearCalls();
    FixedStep();
    EXPECT_EQ(m_Kit.Count("NxActor::addForce"), 0);
    force->SetEnabled(true);
    FixedStep();
    // Exactly one call, so enabling by itself applies nothing and the missed step is not made up.
    ASSERT_EQ(m_Kit.Count("NxActor::addForce"), 1);
    EXPECT_EQ(m_Kit.Calls("NxActor::addForce")[0].args, (std::vector<double>{1, 2, 3, 0, 1}));
}

TEST_F(ConstantForceTest, KinematicBodiesAndObjectsWithoutBodyGetNothing)
{
    Rigidbody* body = nullptr;
    Make(true, &body);
    body->SetIsKinematic(true);
    Make(false);
    m_Kit.ClearCalls();
    FixedStep();
    EXPECT_EQ(m_Kit.Count("NxActor::addForce"), 0);
    EXPECT_EQ(m_Kit.Count("NxActor::addLocalTorque"), 0);
}

TEST_F(BulletConstantForceTest, TheRelativeForceFollowsTheBodysRotation)
{
    Rigidbody* body = nullptr;
    ConstantForce* force = Make(true, &body);
    // A quarter turn about z carries local x onto world y, so a force wrongly applied in world
    // space would show up in velocity.x.
    body->GetBodyTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI * 0.5f));
    force->m_RelativeForce = Vector3f(10, 0, 0);
    for (int i = 0; i < 10; ++i)
    {
        // The force must be added before each simulation step that is to use it.
        FixedStep();
        m_Manager->FixedSimulationStep();
    }
    const Vector3f velocity = body->GetVelocity();
    EXPECT_GT(velocity.y, 0.5f);
    EXPECT_NEAR(velocity.x, 0.0f, 0.05f);
}
