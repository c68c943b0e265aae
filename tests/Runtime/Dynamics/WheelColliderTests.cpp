// The wheel collider over the recording kit (what reaches the kit shape, the stored fields, the
// serialized form) and over Bullet (a wheeled cart on the ground).
#include "Runtime/Dynamics/WheelCollider.h"

#include "Platform/PhysicsKit/Fake/FakeWheelShape.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The float one step below 0.4f. Recorded wake arguments are compared with it exactly, so writing
// 0.4f here would make the comparisons fail.
constexpr float kWake = 0.39999998f;

// Compares exactly, not within a tolerance, and with EXPECT rather than ASSERT, so one failing run
// shows every field that differs; the label tells which curve it was.
void ExpectCurve(const WheelFrictionCurve& c, float es, float ev, float as, float av, float k, const char* what)
{
    EXPECT_EQ(c.extremumSlip, es) << what;
    EXPECT_EQ(c.extremumValue, ev) << what;
    EXPECT_EQ(c.asymptoteSlip, as) << what;
    EXPECT_EQ(c.asymptoteValue, av) << what;
    EXPECT_EQ(c.stiffnessFactor, k) << what;
}

// Keeps the base's default of the recording kit, so the tests can read from m_Kit what a wheel
// sent to its shape and actor.
class WheelColliderTest : public PhysicsComponentTest
{
protected:
    // An inactive object (with a body when asked) and a new wheel on it, reset as the editor
    // resets a new component.
    WheelCollider* NewWheel(const char* name, bool body, const Vector3f& scale = Vector3f(1, 1, 1),
                            const AABB* meshBounds = nullptr)
    {
        // The object stays inactive on return, so a test can still change settings before it calls
        // Activate(), which is when the shape gets built.
        Transform* transform = MakeTransform(name);
        transform->SetLocalScale(scale);
        Tovak::GameObject& gameObject = *transform->GetGameObject();
        if (body)
            Attach<Rigidbody>(gameObject)->ResetDefaults();
        // The mesh has to be in place before the wheel is reset below, because the reset wheel
        // takes its centre, radius and suspension distance from these bounds.
        if (meshBounds != nullptr)
        {
            Mesh* mesh = NewTestObject<Mesh>();
            mesh->ResetDefaults();
            mesh->SetBounds(*meshBounds);
            MeshFilter* filter = Attach<MeshFilter>(gameObject);
            filter->ResetDefaults();
            filter->SetSharedMeshFromMesh(mesh);
        }
        auto* wheel = Attach<WheelCollider>(gameObject);
        wheel->ResetDefaults();
        wheel->ResetForOwner();
        return wheel;
    }
    // Needs a wheel that already has its shape, so callers assert GetShape() first. Call it again
    // after the wheel was disabled and enabled: that builds a new shape, and an earlier reference
    // would not follow.
    FakeWheelShape& Kit(WheelCollider& wheel)
    {
        auto* shape = dynamic_cast<FakeWheelShape*>(wheel.GetShape());
        EXPECT_NE(shape, nullptr);
        return *shape;
    }
    // Arguments of the latest wake since the last ClearCalls(). With no wake the result is empty,
    // which compares unequal to {kWake} and so fails the test with a readable message.
    std::vector<double> LastWake()
    {
        const auto calls = m_Kit.Calls("NxActor::wakeUp");
        return calls.empty() ? std::vector<double>() : calls.back().args;
    }
};
} // namespace

TEST_F(WheelColliderTest, ANewWheelTakesItsSizeFromTheBoundsElseTheDefaults)
{
    WheelCollider* bare = NewWheel("bare", false);
    EXPECT_EQ(bare->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(bare->GetRadius(), 1.0f);
    // A tenth of the radius: 1 gives 0.1 here, and 0.4 gives 0.04 for the sized wheel below.
    EXPECT_FLOAT_EQ(bare->GetSuspensionDistance(), 0.1f);
    EXPECT_EQ(bare->GetSuspensionSpring().spring, 1.0f);
    EXPECT_EQ(bare->GetSuspensionSpring().damper, 0.0f);
    EXPECT_EQ(bare->GetSuspensionSpring().targetPosition, 0.0f);
    EXPECT_EQ(bare->GetMass(), 1.0f);
    ExpectCurve(bare->GetForwardFriction(), 1, 20000, 2, 10000, 1, "forward");
    ExpectCurve(bare->GetSidewaysFriction(), 1, 20000, 2, 10000, 1, "sideways");

    // Centre, then half sizes. The three half sizes differ so that the radius shows its source:
    // 0.4 is the y one, neither the largest nor the smallest.
    const AABB bounds(Vector3f(0, 0.2f, 0.1f), Vector3f(0.3f, 0.4f, 0.5f));
    WheelCollider* sized = NewWheel("sized", false, Vector3f(1, 1, 1), &bounds);
    EXPECT_EQ(sized->GetCenter(), Vector3f(0, 0.2f, 0.1f));
    EXPECT_FLOAT_EQ(sized->GetRadius(), 0.4f);
    EXPECT_FLOAT_EQ(sized->GetSuspensionDistance(), 0.04f);

    // The constructor's curves are the kit's tire defaults.
    auto* fresh = NewTestObject<WheelCollider>();
    // Without a reset the curve has tiny values and a huge stiffness. The products equal those of
    // a reset wheel: 0.02 × 1000000 = 20000 × 1, and 0.01 × 1000000 = 10000 × 1.
    ExpectCurve(fresh->GetForwardFriction(), 1, 0.02f, 2, 0.01f, 1000000, "constructed");
    DestroySingleObject(fresh);
}

TEST_F(WheelColliderTest, TheKitShapeGetsTheScaledSizesAndTheStoredSettings)
{
    struct Case
    {
        float scaleY;
        float radius;
        float kitRadius;
    };
    // Sizes scale by the absolute y scale: 0.5 × |-2| = 1.0 for the radius and 0.25 × 2 = 0.5 for
    // the travel. A zero scale would give zero sizes, which are raised to 0.00001. The x scale of
    // 3 is there to show that it plays no part.
    for (const Case& c : {Case{-2, 0.5f, 1.0f}, Case{0, 0.5f, 0.00001f}})
    {
        WheelCollider* wheel = NewWheel("scaled", true, Vector3f(3, c.scaleY, 1));
        wheel->SetRadius(c.radius);
        wheel->SetSuspensionDistance(0.25f);
        JointSpring spring;
        spring.spring = 50;
        spring.damper = 5;
        spring.targetPosition = 0.5f;
        wheel->SetSuspensionSpring(spring);
        // A zero mass would have no inverse. It is stored as 0.00001 instead, so the kit gets 1 /
        // 0.00001 = 100000, checked below within 1 because of float rounding.
        wheel->SetMass(0);
        EXPECT_FLOAT_EQ(wheel->GetMass(), 0.00001f);
        // All settings above were made without a shape, so the values checked below come from the
        // stored fields through the descriptor.
        wheel->GetGameObject()->Activate();
        ASSERT_NE(wheel->GetShape(), nullptr);
        const NxWheelShapeDesc& desc = Kit(*wheel).GetDesc();
        EXPECT_FLOAT_EQ(desc.radius, c.kitRadius) << c.scaleY;
        EXPECT_FLOAT_EQ(desc.suspensionTravel, c.scaleY == 0 ? 0.00001f : 0.5f) << c.scaleY;
        EXPECT_EQ(desc.suspension.targetValue, 0.5f);
        EXPECT_EQ(desc.suspension.spring, 50.0f);
        EXPECT_NEAR(desc.inverseWheelMass, 100000.0f, 1.0f);
        EXPECT_EQ(desc.wheelFlags, 6u);
        EXPECT_EQ(desc.materialIndex, 2);
        EXPECT_EQ(desc.lateralTireForceFunction.extremumValue, 20000.0f);
        EXPECT_EQ(desc.motorTorque, 0.0f);
        // On the body's actor.
        EXPECT_EQ(wheel->GetRigidbody(), wheel->GetGameObject()->QueryComponent<Rigidbody>());
    }
}

TEST_F(WheelColliderTest, EverySetterReachesTheLiveShapeAndWakesTheBody)
{
    WheelCollider* wheel = NewWheel("live", true);
    wheel->GetGameObject()->Activate();
    ASSERT_NE(wheel->GetShape(), nullptr);
    // One row per setter: the kit call it must cause, the action, and the leading arguments
    // expected. The actions capture by reference, so the wheel, spring and curve must outlive the
    // table.
    struct Case
    {
        const char* call;
        std::function<void()> set;
        std::vector<double> args;
    };
    JointSpring spring = wheel->GetSuspensionSpring();
    WheelFrictionCurve curve = wheel->GetForwardFriction();
    // Several rows write back the value the wheel already has. A setter that skipped unchanged
    // values would fail here, since each must still reach the kit and wake the body.
    const std::vector<Case> cases = {
        {"NxWheelShape::setRadius", [&] { wheel->SetRadius(wheel->GetRadius()); }, {1.0}},
        {"NxWheelShape::setSuspensionTravel", [&] { wheel->SetSuspensionDistance(0.5f); }, {0.5}},
        {"NxWheelShape::setSuspension", [&] { wheel->SetSuspensionSpring(spring); }, {1, 0, 0}},
        {"NxWheelShape::setLongitudalTireForceFunction", [&] { wheel->SetForwardFriction(curve); },
         {1, 20000, 2, 10000, 1}},
        {"NxWheelShape::setLateralTireForceFunction", [&] { wheel->SetSidewaysFriction(curve); },
         {1, 20000, 2, 10000, 1}},
        {"NxWheelShape::setInverseWheelMass", [&] { wheel->SetMass(wheel->GetMass()); }, {1.0}},
        {"NxWheelShape::setMotorTorque", [&] { wheel->SetMotorTorque(3); }, {3.0}},
        {"NxWheelShape::setBrakeTorque", [&] { wheel->SetBrakeTorque(4); }, {4.0}},
        {"NxShape::setLocalPose", [&] { wheel->SetCenter(Vector3f(0, 1, 0)); }, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so the single call and the wake found afterwards belong to this
        // setter alone.
        m_Kit.ClearCalls();
        c.set();
        const auto calls = m_Kit.Calls(c.call);
        ASSERT_EQ(calls.size(), 1u) << c.call;
        // Only the listed arguments are compared; a call that records more than these still
        // passes.
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_NEAR(calls[0].args[i], c.args[i], 1e-5) << c.call << " " << i;
        EXPECT_EQ(LastWake(), std::vector<double>{kWake}) << c.call;
    }
    EXPECT_EQ(wheel->GetMotorTorque(), 3.0f);
    EXPECT_EQ(wheel->GetBrakeTorque(), 4.0f);

    // Steering in degrees, the axle in revolutions per minute.
    wheel->SetSteerAngle(30);
    // 30 × π / 180 = 0.5236 radians on the kit's side, turned back into degrees by the getter.
    EXPECT_NEAR(Kit(*wheel).getSteerAngle(), 0.52359879f, 1e-7f);
    EXPECT_NEAR(wheel->GetSteerAngle(), 30.0f, 1e-5f);
    // 2π radians per second is one turn per second, hence 60 per minute.
    Kit(*wheel).setAxleSpeed(2.0f * 3.1415927f);
    EXPECT_NEAR(wheel->GetRpm(), 60.0f, 1e-4f);

    // A rebuilt shape starts again with no torques and no steering.
    wheel->SetEnabled(false);
    // Steering, torque and axle speed were all non-zero on the old shape, so the zeros below show
    // that the wheel keeps no copy of them to hand to the new one.
    wheel->SetEnabled(true);
    ASSERT_NE(wheel->GetShape(), nullptr);
    EXPECT_EQ(wheel->GetSteerAngle(), 0.0f);
    EXPECT_EQ(wheel->GetMotorTorque(), 0.0f);
    EXPECT_EQ(wheel->GetRpm(), 0.0f);
    // A scale change resizes it.
    m_Kit.ClearCalls();
    wheel->GetTransform().SetLocalScale(Vector3f(1, 2, 1));
    ASSERT_FALSE(m_Kit.Calls("NxWheelShape::setRadius").empty());
    // Stored radius 1 × y scale 2. Only the last call counts, as the change may resize the shape
    // more than once.
    EXPECT_EQ(m_Kit.Calls("NxWheelShape::setRadius").back().args, std::vector<double>{2.0});
}

TEST_F(WheelColliderTest, GroundHitComesFromTheKitContact)
{
    WheelCollider* wheel = NewWheel("grounded", true);
    wheel->GetGameObject()->Activate();
    ASSERT_NE(wheel->GetShape(), nullptr);
    // No query meets a wheel.
    NxRay ray;
    // Runs down through the origin with a reach of 100, with all shape kinds and every group bit
    // set, so the query's own filter can't be the reason for the miss.
    ray.orig = NxVec3(0, 5, 0);
    ray.dir = NxVec3(0, -1, 0);
    EXPECT_FALSE(GetPhysicsScene()->raycastAnyShape(ray, NX_ALL_SHAPES, 0xffffffffu, 100.0f));
    WheelHit hit;
    // A marker value: a failed GetGroundHit() must leave the caller's hit untouched, so 42 has to
    // survive.
    hit.force = 42;
    EXPECT_FALSE(wheel->GetGroundHit(hit));
    EXPECT_FALSE(wheel->IsGrounded());
    EXPECT_EQ(hit.force, 42.0f);

    Party ground = MakeParty("ground", false, 0, nullptr, Vector3f(), Vector3f(1, 1, 1), false);
    // The two directions and the two slips differ, so swapping longitudal and lateral would show:
    // longitudal must arrive as forward, lateral as sideways, with the sign of the slip kept.
    NxWheelContactData contact;
    contact.contactPoint = NxVec3(1, 2, 3);
    contact.contactNormal = NxVec3(0, 1, 0);
    contact.longitudalDirection = NxVec3(0, 0, 1);
    contact.lateralDirection = NxVec3(1, 0, 0);
    contact.contactForce = 9;
    contact.longitudalSlip = 0.25f;
    contact.lateralSlip = -0.5f;
    Kit(*wheel).ScriptContact(ground.box->GetShape(), contact);
    EXPECT_TRUE(wheel->IsGrounded());
    ASSERT_TRUE(wheel->GetGroundHit(hit));
    EXPECT_EQ(hit.point, Vector3f(1, 2, 3));
    EXPECT_EQ(hit.normal, Vector3f(0, 1, 0));
    EXPECT_EQ(hit.forwardDir, Vector3f(0, 0, 1));
    EXPECT_EQ(hit.sidewaysDir, Vector3f(1, 0, 0));
    EXPECT_EQ(hit.force, 9.0f);
    EXPECT_EQ(hit.forwardSlip, 0.25f);
    EXPECT_EQ(hit.sidewaysSlip, -0.5f);
    // The contact names only a kit shape; the wheel has to lead it back to the collider component
    // that owns it.
    EXPECT_EQ(hit.collider, ground.box);
}

TEST_F(WheelColliderTest, WithoutABodyThereIsNoShapeAndTheTorquesAreLost)
{
    // Made before the activation, because that is when the wheel logs its complaint.
    LogCapture log;
    WheelCollider* wheel = NewWheel("alone", false);
    wheel->GetGameObject()->Activate();
    EXPECT_EQ(wheel->GetShape(), nullptr);
    ASSERT_EQ(log.Count("WheelCollider requires an attached Rigidbody to function."), 1u);
    const auto entries = log.Entries();
    EXPECT_EQ(entries.back().objectInstanceID, wheel->GetInstanceID());
    // From here on no call may reach the kit. The radius is a stored field and reads back as 2,
    // while torques and steering live only on the shape and read as 0.
    m_Kit.ClearCalls();
    wheel->SetMotorTorque(5);
    wheel->SetSteerAngle(10);
    wheel->SetRadius(2);
    EXPECT_EQ(wheel->GetRadius(), 2.0f);
    EXPECT_EQ(wheel->GetMotorTorque(), 0.0f);
    EXPECT_EQ(wheel->GetBrakeTorque(), 0.0f);
    EXPECT_EQ(wheel->GetSteerAngle(), 0.0f);
    EXPECT_EQ(wheel->GetRpm(), 0.0f);
    EXPECT_FALSE(wheel->IsGrounded());
    WheelHit hit;
    EXPECT_FALSE(wheel->GetGroundHit(hit));
    EXPECT_TRUE(m_Kit.Calls().empty());
}

TEST_F(WheelColliderTest, ATriggerFlagIsClearedAndABadDescriptorGivesNoShape)
{
    WheelCollider* wheel = NewWheel("trigger", true);
    // Setting the flag is allowed on the inactive wheel; by the time the shape exists, both the
    // component and the descriptor have lost it.
    wheel->SetIsTrigger(true);
    wheel->GetGameObject()->Activate();
    ASSERT_NE(wheel->GetShape(), nullptr);
    EXPECT_FALSE(wheel->GetIsTrigger());
    EXPECT_EQ(Kit(*wheel).GetDesc().shapeFlags & NX_TRIGGER_ENABLE, 0u);

    LogCapture log;
    WheelFrictionCurve bad = wheel->GetSidewaysFriction();
    // The asymptote slip of 0.5 now lies before the extremum slip of 1, which makes the curve
    // illegal. Disabling and enabling then forces a new shape from it, and that attempt leaves
    // none.
    bad.asymptoteSlip = 0.5f;
    wheel->SetSidewaysFriction(bad);
    wheel->SetEnabled(false);
    wheel->SetEnabled(true);
    EXPECT_EQ(wheel->GetShape(), nullptr);
    EXPECT_EQ(log.Count("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it."),
              1u);
}

TEST_F(WheelColliderTest, SerializedFieldsAndAfterLoad)
{
    WheelCollider* wheel = NewWheel("saved", true);
    TypeTree root;
    GenerateTypeTree(*wheel, root);
    std::vector<std::string> names;
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Name);
    // The comparison covers order as well as names, so moving a field in the transfer code fails
    // here too.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Center", "m_Radius", "m_SuspensionDistance",
                                               "m_SuspensionSpring", "m_Mass", "m_ForwardFriction",
                                               "m_SidewaysFriction", "m_Enabled"}));
    EXPECT_EQ(root.m_Type, "WheelCollider");
    const TypeTree* curve = TypeTree::FindChildByPath(root, "m_ForwardFriction");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_Type, "WheelFrictionCurve");
    // Bit 2048 is expected on the curve's last child and not on the curve itself, whereas the
    // suspension spring carries it on its own node.
    EXPECT_EQ(curve->m_MetaFlag & 2048, 0);
    ASSERT_EQ(curve->m_Children.size(), 5u);
    EXPECT_EQ(curve->m_Children.back().m_Name, "stiffnessFactor");
    EXPECT_EQ(curve->m_Children.back().m_MetaFlag & 2048, 2048);
    EXPECT_EQ(TypeTree::FindChildByPath(root, "m_SuspensionSpring")->m_MetaFlag & 2048, 2048);
    // 257 is 256 + 1, and both bits must be set.
    EXPECT_EQ(TypeTree::FindChildByPath(root, "m_Enabled")->m_MetaFlag & 257, 257);

    // After a load the stored settings reach the shape again, in field order.
    wheel->GetGameObject()->Activate();
    // Activation has just sent calls of its own; they are dropped so that the list holds only what
    // AfterLoad() sends.
    m_Kit.ClearCalls();
    wheel->AfterLoad(0);
    std::vector<std::string> order;
    for (const auto& call : m_Kit.Calls())
        if (call.name.rfind("NxWheelShape::", 0) == 0 || call.name == "NxShape::setLocalPose")
            order.push_back(call.name);
    // The mass goes to the shape last, after both friction curves, although it is serialized
    // before them.
    EXPECT_EQ(order, (std::vector<std::string>{"NxShape::setLocalPose", "NxWheelShape::setRadius",
                                               "NxWheelShape::setSuspensionTravel", "NxWheelShape::setSuspension",
                                               "NxWheelShape::setLongitudalTireForceFunction",
                                               "NxWheelShape::setLateralTireForceFunction",
                                               "NxWheelShape::setInverseWheelMass"}));
}

namespace
{
// Passing true keeps the recording kit from being installed, so m_Kit sees no calls and Kit()
// can't be used: checks here go through the components and the simulated motion.
class BulletWheelColliderTest : public PhysicsComponentTest
{
protected:
    BulletWheelColliderTest() : PhysicsComponentTest(true) {}
};
} // namespace

TEST_F(BulletWheelColliderTest, ACartRestsOnItsWheelsAndTheHitNamesTheGround)
{
    // One unit high and centred at -0.5, so its top lies at y = 0.
    Party floor = MakeParty("floor", false, 0, nullptr, Vector3f(0, -0.5f, 0), Vector3f(100, 1, 100), false);
    // The box before the body: a body made before any solid shape keeps the kit's unit inertia
    // (a thin 100 kg cart that turns like a 1 kg one), so the box comes first.
    Transform* cart = MakeTransform("cart");
    cart->SetPosition(Vector3f(0, 1, 0));
    auto* box = Attach<BoxCollider>(*cart->GetGameObject());
    box->ResetDefaults();
    box->SetSize(Vector3f(2, 0.5f, 4));
    auto* body = Attach<Rigidbody>(*cart->GetGameObject());
    body->ResetDefaults();
    body->SetMass(100);
    // The body is active before any wheel is added, since a wheel without a body gets no shape.
    // The wheels sit on child objects and use the cart's body.
    cart->GetGameObject()->Activate();
    std::vector<WheelCollider*> wheels;
    // Mounts at the height of the box's underside (0.5 / 2 = 0.25 below its centre), on its side
    // faces and 0.5 inside its front and back ends.
    for (const Vector3f& corner :
         {Vector3f(-1, -0.25f, 1.5f), Vector3f(1, -0.25f, 1.5f), Vector3f(-1, -0.25f, -1.5f), Vector3f(1, -0.25f, -1.5f)})
    {
        Transform* holder = MakeTransform("wheel", cart);
        holder->SetPosition(Vector3f(0, 1, 0) + corner);
        auto* wheel = Attach<WheelCollider>(*holder->GetGameObject());
        wheel->ResetDefaults();
        wheel->SetRadius(0.4f);
        wheel->SetSuspensionDistance(0.3f);
        JointSpring spring;
        spring.spring = 6000;
        spring.damper = 600;
        spring.targetPosition = 0.5f;
        wheel->SetSuspensionSpring(spring);
        holder->GetGameObject()->Activate();
        ASSERT_NE(wheel->GetShape(), nullptr);
        wheels.push_back(wheel);
    }
    // Lets the cart drop and its suspension settle before the height is measured.
    for (int i = 0; i < 150; ++i)
        m_Manager->FixedSimulationStep();
    // The height fits the spring balance with gravity at 9.81. Half of the 0.3 travel puts the
    // axle 0.15 below its mount, and a quarter of the weight, about 245, presses a 6000 spring by
    // 0.04. So 0.4 + 0.15 - 0.04 + 0.25 = 0.76.
    EXPECT_NEAR(cart->GetPosition().y, 0.76f, 0.05f);
    for (WheelCollider* wheel : wheels)
    {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_EQ(hit.collider, floor.box);
        // A loose lower bound: at rest each wheel carries about 245.
        EXPECT_GT(hit.force, 100.0f);
        EXPECT_TRUE(wheel->IsGrounded());
    }
    // Set once and kept by the shape through all the steps below; positive torque has to drive the
    // cart towards +z and give a positive axle speed.
    for (WheelCollider* wheel : wheels)
        wheel->SetMotorTorque(100);
    for (int i = 0; i < 50; ++i)
        m_Manager->FixedSimulationStep();
    EXPECT_GT(cart->GetPosition().z, 0.5f);
    EXPECT_GT(wheels[0]->GetRpm(), 10.0f);
}
