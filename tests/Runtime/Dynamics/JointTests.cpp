// The joint components over the recording kit: frames, break values, the record conversions,
// the live-joint setters and the serialized forms.
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/SpringJoint.h"

#include "Platform/PhysicsKit/Fake/FakeJoints.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Tovak::FixedJoint;
using Tovak::HingeJoint;
using Tovak::Joint;
using Tovak::SpringJoint;

namespace
{
// Follows fixed, hinge and spring joints from component values to the descriptors and calls the
// recording kit receives. Created and Loaded fetch the last descriptor passed at creation or
// reload, while Live reaches the fake joint itself, whose state, angle and velocity a test can
// script. Values are set in AddToInactive's callback when they must be present at creation, and
// through setters afterwards to test the live joint. Changing the actor pair needs a new joint;
// other descriptor changes reload the existing one. Further tests cover a missing body, a refusal
// by the kit, a break during simulation and the serialized field order.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Compares with a small tolerance, since frames pass through rotations and inverses; the label
// tells table cases apart.
void ExpectVec(const NxVec3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

float Dot(const NxVec3& a, const NxVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Adds typed access to what the recording kit captured. The descriptor type asked for must match
// the joint kind: hinges use the revolute descriptor, springs the distance one, and fixed joints
// the D6 one.
class JointTest : public PhysicsComponentTest
{
protected:
    // The downcast holds because this fixture keeps the base's default, the recording kit, whose
    // scene is the fake one.
    FakeScene& Scene() { return *static_cast<FakeScene*>(GetPhysicsScene()); }

    Party Body(const char* name, const Vector3f& position = Vector3f(), const Vector3f& scale = Vector3f(1, 1, 1),
               bool withBody = true)
    {
        return MakeParty(name, withBody, 0, nullptr, position, scale, false);
    }
    // Returns the newest creation since the calls were last cleared. A wrong descriptor type makes
    // any_cast throw, while no creation at all fails the expectation and gives a default
    // descriptor.
    template <class Desc>
    Desc Created()
    {
        const auto calls = m_Kit.Calls("NxScene::createJoint");
        EXPECT_FALSE(calls.empty());
        return calls.empty() ? Desc() : std::any_cast<Desc>(calls.back().desc);
    }
    // Like Created, but for the newest reload of an existing joint. It shows what was sent, even
    // if the kit then refused it.
    template <class Desc>
    Desc Loaded()
    {
        const auto calls = m_Kit.Calls("NxJoint::loadFromDesc");
        EXPECT_FALSE(calls.empty());
        return calls.empty() ? Desc() : std::any_cast<Desc>(calls.back().desc);
    }
    // Call this only while the component has a kit joint of the given kind, and do not use the
    // reference once that joint has been released.
    template <class Fake>
    Fake& Live(Joint& joint)
    {
        auto* live = dynamic_cast<Fake*>(joint.GetKitJoint());
        EXPECT_NE(live, nullptr);
        return *live;
    }
};

// Each case builds a hinge and compares both local frames. Slot 0 is the joint's own body; slot 1
// is the connected body, or the world when there is none. In the world case, a body at (5, 0, 0)
// with anchor (0, 1, 0) gives (5, 1, 0) in slot 1. With a connected body at (0, 3, 0), the same
// anchor seen from there is (0, 1 - 3, 0) = (0, -2, 0). Scale multiplies the anchor, and a zero
// axis falls back to x.
TEST_F(JointTest, LocalFramesFollowTheAnchorAxisAndBodies)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        Vector3f scale;
        Vector3f anchor;
        Vector3f axis;
        bool connected;
        bool connectedActive;
        NxVec3 anchor0;
        NxVec3 anchor1;
        NxVec3 axis0;
    };
    const Case cases[] = {
        {"world", Vector3f(5, 0, 0), Vector3f(1, 1, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0), false, false,
         NxVec3(0, 1, 0), NxVec3(5, 1, 0), NxVec3(1, 0, 0)},
        {"scaled", Vector3f(), Vector3f(2, 2, 2), Vector3f(0, 1, 0), Vector3f(0, 0, 1), false, false, NxVec3(0, 2, 0),
         NxVec3(0, 2, 0), NxVec3(0, 0, 1)},
        {"zero axis", Vector3f(), Vector3f(1, 1, 1), Vector3f(0, 1, 0), Vector3f(0, 0, 0), false, false,
         NxVec3(0, 1, 0), NxVec3(0, 1, 0), NxVec3(1, 0, 0)},
        {"on the axis line", Vector3f(), Vector3f(1, 1, 1), Vector3f(2, 0, 0), Vector3f(1, 0, 0), false, false,
         NxVec3(2, 0, 0), NxVec3(2, 0, 0), NxVec3(1, 0, 0)},
        {"connected", Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0), true, true,
         NxVec3(0, 1, 0), NxVec3(0, -2, 0), NxVec3(1, 0, 0)},
        // An inactive connected body is the world, frames included.
        {"inactive connected", Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0), true,
         false, NxVec3(0, 1, 0), NxVec3(0, 1, 0), NxVec3(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Party own = Body(c.name, c.position, c.scale);
        Party other = Body("other", Vector3f(0, 3, 0));
        // Done before the joint is created, so the joint never sees this body as active.
        if (!c.connectedActive)
            other.transform->GetGameObject()->Deactivate(0);
        auto* joint = AddToInactive<HingeJoint>(own, [&](HingeJoint& j) {
            j.SetAnchor(c.anchor);
            j.SetAxis(c.axis);
            if (c.connected)
                j.SetConnectedBody(other.body);
        });
        ASSERT_NE(joint->GetKitJoint(), nullptr) << c.name;
        const auto desc = Created<NxRevoluteJointDesc>();
        ExpectVec(desc.localAnchor[0], c.anchor0.x, c.anchor0.y, c.anchor0.z, c.name);
        ExpectVec(desc.localAnchor[1], c.anchor1.x, c.anchor1.y, c.anchor1.z, c.name);
        ExpectVec(desc.localAxis[0], c.axis0.x, c.axis0.y, c.axis0.z, c.name);
        // The normal's direction is left open; it only has to be of unit length and perpendicular
        // to the axis. The case with the anchor on the axis line checks that this holds even when
        // the anchor gives no sideways direction.
        EXPECT_NEAR(Dot(desc.localNormal[0], desc.localNormal[0]), 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(Dot(desc.localNormal[0], desc.localAxis[0]), 0.0f, 1e-5f) << c.name;
        EXPECT_EQ(desc.actor[0], own.body->GetActor()) << c.name;
        EXPECT_EQ(desc.actor[1], c.connectedActive ? other.body->GetActor() : nullptr) << c.name;
        // The kit joint carries a pointer back to its component.
        EXPECT_EQ(desc.userData, joint) << c.name;
    }
}

TEST_F(JointTest, ConnectedBodiesAreRebuiltWhenSetAndNeverTheOwnBody)
{
    Party own = Body("own");
    Party other = Body("other", Vector3f(0, 3, 0));
    auto* joint = AddToInactive<FixedJoint>(own, [&](FixedJoint& j) { j.SetConnectedBody(own.body); });
    // The own body was set as the connected one; the consistency check must clear it, as a joint
    // needs two different ends.
    joint->CheckConsistency();
    EXPECT_EQ(joint->GetConnectedBody(), nullptr);

    joint->SetConnectedBody(other.body);
    // Going from the world to a real body changes the actor pair, so this is read from a creation
    // and not from a reload.
    EXPECT_EQ(Created<NxD6JointDesc>().actor[1], other.body->GetActor());
    // The same body again still rebuilds the descriptor.
    m_Kit.ClearCalls();
    joint->SetConnectedBody(other.body);
    EXPECT_EQ(m_Kit.Count("NxJoint::loadFromDesc"), 1);

    // A connected body that is gone counts as none: a new joint to the world.
    DestroySingleObject(other.body);
    Forget(other.body);
    m_Kit.ClearCalls();
    // The destroyed body turns the second actor back into the world, which again calls for a
    // release and a new creation.
    joint->ApplyDescriptor();
    EXPECT_EQ(m_Kit.Count("NxScene::releaseJoint"), 1);
    EXPECT_EQ(Created<NxD6JointDesc>().actor[1], nullptr);
}

TEST_F(JointTest, MovedBodiesKeepTheFramesReadBackEvenOutsideTheSimulatingState)
{
    for (NxJointState state : {NX_JS_SIMULATING, NX_JS_UNBOUND})
    {
        Party own = Body("own", Vector3f(0, 0, 0));
        auto* joint = AddToInactive<HingeJoint>(own, [](HingeJoint& j) { j.SetAnchor(Vector3f(0, 1, 0)); });
        Live<FakeRevoluteJoint>(*joint).scriptedState = state;
        // Moved after creation. Frames recomputed now would put the world anchor at (4, 1, 0); the
        // reload must keep (0, 1, 0), or reapplying the descriptor would shift the joint to
        // wherever the bodies have drifted.
        own.transform->SetPosition(Vector3f(4, 0, 0));
        m_Kit.ClearCalls();
        joint->ApplyDescriptor();
        EXPECT_EQ(m_Kit.Count("NxScene::createJoint"), 0);
        ExpectVec(Loaded<NxRevoluteJointDesc>().localAnchor[1], 0, 1, 0, "state " + std::to_string(state));
        // Only the anchor setter recomputes, and only the anchors.
        joint->SetAnchor(Vector3f(0, 2, 0));
        // The new anchor is taken from the body's present place: (4, 0, 0) + (0, 2, 0) = (4, 2,
        // 0).
        const auto moved = Loaded<NxRevoluteJointDesc>();
        ExpectVec(moved.localAnchor[1], 4, 2, 0, "setter");
        ExpectVec(moved.localAxis[0], 1, 0, 0, "setter");
    }
}

TEST_F(JointTest, BreakValuesReachTheKitAsItsLargestFloat)
{
    Party own = Body("own");
    auto* joint = AddToInactive<FixedJoint>(own);
    const auto desc = Created<NxD6JointDesc>();
    EXPECT_EQ(desc.maxForce, FLT_MAX);
    EXPECT_EQ(desc.maxTorque, FLT_MAX);
    // The component itself keeps infinity; the replacement is made on the way to the kit.
    EXPECT_EQ(joint->GetBreakForce(), kInfinity);

    // Set before the calls are cleared, so its own setBreakable call is not counted below.
    joint->SetBreakTorque(20.0f);
    m_Kit.ClearCalls();
    joint->SetBreakForce(kInfinity);
    const auto calls = m_Kit.Calls("NxJoint::setBreakable");
    ASSERT_EQ(calls.size(), 1u);
    // Both values go out in a single call, force first, then torque.
    EXPECT_EQ(calls[0].args, (std::vector<double>{FLT_MAX, 20.0}));
    joint->SetBreakTorque(kInfinity);
    // Only the value just set is replaced: the stored force stays +infinity.
    EXPECT_EQ(m_Kit.Calls("NxJoint::setBreakable").back().args, (std::vector<double>{kInfinity, FLT_MAX}));
}

// Limits, motor speed and spring target are given in degrees and sent in radians. In the second
// case the limits are crossed, 60 and 20, so 20 degrees (0.349) becomes the low end and brings its
// own bounce of 0.2. In the third they are equal and nothing is exchanged: the low end keeps 0.1.
TEST_F(JointTest, HingeRecordsAreConvertedToRadiansAndOrdered)
{
    struct Case
    {
        JointLimits limits;
        float low, high, lowBounce;
    };
    const Case cases[] = {
        {{-45, 0.1f, 0, 45, 0.2f, 0}, -0.7853982f, 0.7853982f, 0.1f},
        {{60, 0.1f, 0, 20, 0.2f, 0}, 0.34906587f, 1.0471976f, 0.2f},
        {{10, 0.1f, 0, 10, 0.2f, 0}, 0.17453294f, 0.17453294f, 0.1f},
    };
    for (const Case& c : cases)
    {
        Party own = Body("own");
        auto* joint = AddToInactive<HingeJoint>(own, [&](HingeJoint& j) {
            j.SetLimits(c.limits);
            j.SetUseLimits(true);
            j.SetMotor(JointMotor{90, 5, 1});
            j.SetSpring(JointSpring{3, 4, 180});
        });
        const auto desc = Created<NxRevoluteJointDesc>();
        EXPECT_FLOAT_EQ(desc.limit.low.value, c.low);
        EXPECT_FLOAT_EQ(desc.limit.high.value, c.high);
        EXPECT_FLOAT_EQ(desc.limit.low.restitution, c.lowBounce);
        EXPECT_EQ(desc.limit.low.hardness, 0.0f);
        // Only the limit flag is set, although motor and spring are filled in too: the values are
        // sent whether or not their feature is on.
        EXPECT_EQ(desc.flags, uint32_t(NX_RJF_LIMIT_ENABLED));
        // A motor speed of 90 degrees per second is pi / 2 radians per second.
        EXPECT_FLOAT_EQ(desc.motor.velTarget, 1.5707964f);
        EXPECT_EQ(desc.motor.maxForce, 5.0f);
        EXPECT_EQ(desc.motor.freeSpin, 1);
        EXPECT_FLOAT_EQ(desc.spring.targetValue, 3.1415927f);
        EXPECT_EQ(desc.spring.spring, 3.0f);
        // The component keeps what it was given.
        EXPECT_EQ(joint->GetLimits().min, c.limits.min);
    }
}

TEST_F(JointTest, HingeSettersActOnTheLiveJoint)
{
    Party own = Body("own");
    auto* joint = AddToInactive<HingeJoint>(own);
    EXPECT_EQ(Created<NxRevoluteJointDesc>().flags, 0u);
    auto& live = Live<FakeRevoluteJoint>(*joint);
    // Set behind the component's back, so the setters can be seen to start from the joint's
    // present flags. Turning the motor on adds 2 to 5, giving 7; turning limits off removes 1,
    // giving 6. The bit worth 4 survives both.
    live.setFlags(5);
    joint->SetUseMotor(true);
    EXPECT_EQ(live.getFlags(), 7u);
    joint->SetUseLimits(false);
    EXPECT_EQ(live.getFlags(), 6u);

    joint->SetMotor(JointMotor{180, 2, 0});
    m_Kit.ClearCalls();
    joint->SetLimits(JointLimits{-10, 0, 0, 10, 0, 0});
    // Setting limits must be followed by sending the motor again, in this order and with nothing
    // else in between.
    ASSERT_EQ(m_Kit.Calls().size(), 2u);
    EXPECT_EQ(m_Kit.Calls()[0].name, "NxJoint::setLimits");
    EXPECT_EQ(m_Kit.Calls()[1].name, "NxJoint::setMotor");
    // The motor speed set earlier, 180 degrees per second, comes back as pi.
    EXPECT_FLOAT_EQ(float(m_Kit.Calls()[1].args[0]), 3.1415927f);

    // The kit reports radians, and the getters turn them into degrees with the sign kept.
    live.scriptedAngle = 3.1415927f / 2;
    live.scriptedVelocity = -3.1415927f;
    EXPECT_FLOAT_EQ(joint->GetAngle(), 90.0f);
    EXPECT_FLOAT_EQ(joint->GetVelocity(), -180.0f);
    // Deactivation releases the kit joint, so the reference taken above must not be used from here
    // on. Without a joint, both getters answer zero.
    own.transform->GetGameObject()->Deactivate(0);
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(joint->GetAngle(), 0.0f);
    EXPECT_EQ(joint->GetVelocity(), 0.0f);
}

TEST_F(JointTest, SpringJointsStartWithTheirDefaultsAndOrderTheirDistances)
{
    Party own = Body("own");
    auto* joint = AddToInactive<SpringJoint>(own);
    auto desc = Created<NxDistanceJointDesc>();
    EXPECT_EQ(desc.minDistance, 0.0f);
    EXPECT_EQ(desc.maxDistance, 0.5f);
    EXPECT_EQ(desc.spring.spring, 2.0f);
    EXPECT_FLOAT_EQ(desc.spring.damper, 0.2f);
    EXPECT_EQ(desc.flags, 7u);

    // After this the minimum of 5 exceeds the maximum of 3. The kit gets them exchanged, as 3 and
    // 5, while the component returns what was set.
    joint->SetMaxDistance(3.0f);
    joint->SetMinDistance(5.0f);
    desc = Loaded<NxDistanceJointDesc>();
    EXPECT_EQ(desc.minDistance, 3.0f);
    EXPECT_EQ(desc.maxDistance, 5.0f);
    EXPECT_EQ(joint->GetMinDistance(), 5.0f);
    joint->SetDamper(1.5f);
    desc = Loaded<NxDistanceJointDesc>();
    EXPECT_EQ(desc.spring.damper, 1.5f);
    // A reload caused by another field must order the distances again, since the component still
    // holds them crossed.
    EXPECT_EQ(desc.minDistance, 3.0f);
    // A refused value leaves the live joint as it was, with the kit's report only.
    joint->SetSpring(-1.0f);
    auto& live = Live<FakeDistanceJoint>(*joint);
    EXPECT_EQ(live.GetDesc().spring.spring, 2.0f);
    // The getter returns the stored value, which can differ from what the live joint is running
    // with.
    EXPECT_EQ(joint->GetSpring(), -1.0f);
}

TEST_F(JointTest, FixedJointsLockEverythingAndUseAScriptAnchorWithoutSavingIt)
{
    Party own = Body("own");
    // Fixed joints take an anchor from code like the other kinds, although it is left out of their
    // serialized fields, as the end of this test shows.
    auto* joint = AddToInactive<FixedJoint>(own, [](FixedJoint& j) { j.SetAnchor(Vector3f(0, 0.5f, 0)); });
    const auto desc = Created<NxD6JointDesc>();
    // A fixed joint is a D6 joint with all six motions locked.
    for (NxD6JointMotion motion :
         {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        EXPECT_EQ(motion, NX_D6JOINT_MOTION_LOCKED);
    EXPECT_EQ(desc.projectionDistance, 0.1f);
    EXPECT_EQ(desc.flags, 0u);
    ExpectVec(desc.localAnchor[0], 0, 0.5f, 0, "anchor");
    TypeTree root;
    GenerateTypeTree(*joint, root);
    EXPECT_EQ(TypeTree::FindChildByPath(root, "m_Anchor"), nullptr);
}

TEST_F(JointTest, AJointWithoutItsOwnRigidbodyLogsAndCreatesNothing)
{
    Party own = Body("Lonely", Vector3f(), Vector3f(1, 1, 1), false);
    // Must exist before the joint is added, because the message is logged during that call.
    LogCapture log;
    auto* joint = AddToInactive<HingeJoint>(own);
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(m_Kit.Count("NxScene::createJoint"), 0);
    EXPECT_EQ(log.Count("Joint on 'Lonely' needs a Rigidbody on its own game object."), 1u);
    // The entry names the joint component as its source, not the game object.
    EXPECT_EQ(log.Entries().back().objectInstanceID, joint->GetInstanceID());
    // Setters only store.
    m_Kit.ClearCalls();
    joint->SetUseMotor(true);
    joint->SetAnchor(Vector3f(1, 2, 3));
    // The value is kept even though there is no joint to send it to.
    EXPECT_TRUE(joint->GetUseMotor());
    EXPECT_EQ(m_Kit.Calls().size(), 0u);
}

TEST_F(JointTest, AKitRefusalLeavesNoJointAndTheComponentItsValues)
{
    Party own = Body("own");
    auto* joint = AddToInactive<HingeJoint>(own, [](HingeJoint& j) {
        // The bounce of 2 is what the kit refuses. It does so although limits are not switched on,
        // since the values are part of the descriptor either way.
        j.SetLimits(JointLimits{0, 2.0f, 0, 10, 0, 0});
    });
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(joint->GetLimits().minBounce, 2.0f);
}

TEST_F(JointTest, ABreakSendsOnJointBreakOnceAndDestroysTheComponent)
{
    Party own = MakeParty("own", true, 3, nullptr, Vector3f(), Vector3f(1, 1, 1), false);
    auto* joint = AddToInactive<HingeJoint>(own);
    // Taken while the component still exists. After the break the pointer dangles, so the later
    // check looks the object up by this id.
    const int id = joint->GetInstanceID();
    Forget(joint);
    // The break is only queued here; it is delivered during the next simulation step.
    Scene().QueueJointBreak(12.0f, *joint->GetKitJoint());
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(TakeTrace(), "own.OnJointBreak;");
    EXPECT_EQ(PPtrToObject<HingeJoint>(id), nullptr);
    // The kit joint must go along with the component, or it would keep a pointer to a destroyed
    // object.
    EXPECT_EQ(Scene().getNbJoints(), 0u);
    // A further step must bring no second message.
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(TakeTrace(), "");
}

TEST_F(JointTest, TypeTreesListTheFieldsInOrder)
{
    Party own = Body("own");
    const std::vector<std::string> lead = {"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis"};
    const std::vector<std::string> trail = {"m_BreakForce", "m_BreakTorque"};
    struct Case
    {
        Object* joint;
        std::vector<std::string> names;
    };
    // All three joints sit on the same game object. Fixed joints list neither anchor nor axis, and
    // spring joints list an anchor but no axis.
    const Case cases[] = {
        {Attach<FixedJoint>(*own.transform->GetGameObject()),
         {"m_GameObject", "m_ConnectedBody", "m_BreakForce", "m_BreakTorque"}},
        {Attach<HingeJoint>(*own.transform->GetGameObject()),
         {"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis", "m_UseSpring", "m_Spring", "m_UseMotor",
          "m_Motor", "m_UseLimits", "m_Limits", "m_BreakForce", "m_BreakTorque"}},
        {Attach<SpringJoint>(*own.transform->GetGameObject()),
         {"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Spring", "m_Damper", "m_MinDistance", "m_MaxDistance",
          "m_BreakForce", "m_BreakTorque"}},
    };
    for (const Case& c : cases)
    {
        TypeTree root;
        GenerateTypeTree(*c.joint, root);
        std::vector<std::string> names;
        for (const TypeTree& child : root.m_Children)
            names.push_back(child.m_Name);
        EXPECT_EQ(names, c.names) << root.m_Type;
    }
    TypeTree hinge;
    GenerateTypeTree(*cases[1].joint, hinge);
    EXPECT_EQ(TypeTree::FindChildByPath(hinge, "m_ConnectedBody")->m_Type, "PPtr<Rigidbody>");
    // Stored as an int and not a bool, so its width in the data is that of an int.
    EXPECT_EQ(TypeTree::FindChildByPath(hinge, "m_Motor.freeSpin")->m_Type, "int");
    EXPECT_EQ(TypeTree::FindChildByPath(hinge, "m_Motor.freeSpin")->m_MetaFlag & 256, 256);
    const TypeTree* limits = TypeTree::FindChildByPath(hinge, "m_Limits");
    // Guards the access to the last child. The limits record is initialised with six values, but
    // only four are serialized.
    ASSERT_EQ(limits->m_Children.size(), 4u);
    EXPECT_EQ(limits->m_Children.back().m_Name, "maxBounce");
    // Aligned because the spring record's floats follow the single-byte bool.
    EXPECT_EQ(TypeTree::FindChildByPath(hinge, "m_UseSpring")->m_MetaFlag & kAlignBytesFlag, kAlignBytesFlag);
}

} // namespace
