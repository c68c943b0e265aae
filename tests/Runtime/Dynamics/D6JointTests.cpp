// The character and configurable joints over the recording kit: what reaches the kit's D6
// descriptor, the read-change-load setters and direct targets.
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/SpringJoint.h"

#include "Platform/PhysicsKit/Fake/FakeJoints.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Tovak::CharacterJoint;
using Tovak::ConfigurableJoint;

namespace
{

// Checks what character and configurable joints hand to the kit's D6 joint, and that their fields
// survive serialization. The tests change a component, then compare its getters, which keep values
// as given in degrees, with the descriptor that Held reads from the live fake, which is in radians
// and ordered. Limit, motion and drive setters load a whole new descriptor, target setters go
// straight to the live joint, and swapping the bodies releases the joint and creates another. Call
// counts tell these routes apart, so the recorded calls are cleared just before the step being
// measured.
class D6JointTest : public PhysicsComponentTest
{
protected:
    // Gives each party a Rigidbody and unit scale, so anchors reach the kit unscaled.
    Party Body(const char* name, const Vector3f& position = Vector3f())
    {
        return MakeParty(name, true, 0, nullptr, position, Vector3f(1, 1, 1), false);
    }
    // The descriptor the kit holds now.
    NxD6JointDesc Held(Tovak::Joint& joint)
    {
        // The cast gives null both for a missing kit joint and for one of another kind. The
        // expectation then fails, and a default descriptor lets the test run on without a null
        // access.
        auto* live = dynamic_cast<FakeD6Joint*>(joint.GetKitJoint());
        EXPECT_NE(live, nullptr);
        return live != nullptr ? live->GetDesc() : NxD6JointDesc();
    }
};

TEST_F(D6JointTest, ACharacterJointAfterResetLocksTranslationAndLimitsRotation)
{
    Party own = Body("own");
    // Turned before the joint exists, so that the target rotation checked below differs from the
    // identity.
    own.transform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f));
    auto* joint = AddToInactive<CharacterJoint>(own);
    const NxD6JointDesc desc = Held(*joint);
    EXPECT_EQ(desc.xMotion, NX_D6JOINT_MOTION_LOCKED);
    EXPECT_EQ(desc.zMotion, NX_D6JOINT_MOTION_LOCKED);
    EXPECT_EQ(desc.twistMotion, NX_D6JOINT_MOTION_LIMITED);
    // The defaults are in degrees: swing 1 is 40, swing 2 is 0, and twist runs from -20 to 70. For
    // example, 40 * pi / 180 = 0.698.
    EXPECT_FLOAT_EQ(desc.swing1Limit.value, 0.69813174f);
    EXPECT_EQ(desc.swing2Limit.value, 0.0f);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.value, -0.34906587f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.value, 1.2217306f);
    EXPECT_EQ(desc.flags, uint32_t(NX_D6JOINT_SLERP_DRIVE));
    // No drive type is chosen, yet the spring and force limit are still filled in, so choosing a
    // type later is enough to start the drive.
    EXPECT_EQ(desc.slerpDrive.driveType, 0u);
    EXPECT_EQ(desc.slerpDrive.spring, 50.0f);
    EXPECT_EQ(desc.swingDrive.forceLimit, 20.0f);
    // After creation the target is the body's world rotation, handed straight to the kit.
    const Quaternionf world = own.transform->GetRotation();
    EXPECT_NEAR(joint->GetTargetRotation().y, world.y, 1e-6f);
    EXPECT_NEAR(joint->GetTargetRotation().w, world.w, 1e-6f);
    // One direct call at creation; a second would mean the target is sent twice.
    EXPECT_EQ(m_Kit.Count("NxJoint::setDriveOrientation"), 1);
}

TEST_F(D6JointTest, CharacterLimitsAreClampedOnLoadAndOrderedOnlyForTheKit)
{
    Party own = Body("own");
    auto* joint = AddToInactive<CharacterJoint>(own);
    joint->SetLowTwistLimit(SoftJointLimit{-200, 0, 0, 0});
    joint->SetHighTwistLimit(SoftJointLimit{250, 0, 0, 0});
    joint->SetSwing1Limit(SoftJointLimit{-5, 0, 0, 0});
    joint->SetSwing2Limit(SoftJointLimit{200, 0, 0, 0});
    // Twist limits must end within -180 to 180 and swing limits within 0 to 180, so each of the
    // four values above is pulled to its nearest bound.
    joint->CheckConsistency();
    EXPECT_EQ(joint->GetLowTwistLimit().limit, -180.0f);
    EXPECT_EQ(joint->GetHighTwistLimit().limit, 180.0f);
    EXPECT_EQ(joint->GetSwing1Limit().limit, 0.0f);
    EXPECT_EQ(joint->GetSwing2Limit().limit, 180.0f);

    // The high limit of -10 now lies below the low limit of 30. The kit must get -10 degrees
    // (-0.1745) as low and 30 degrees (0.5236) as high, and each bounce travels with its angle:
    // 0.25 was given with -10, so it arrives on the low side.
    joint->SetHighTwistLimit(SoftJointLimit{-10, 0.25f, 0, 0});
    joint->SetLowTwistLimit(SoftJointLimit{30, 0.5f, 0, 0});
    const NxD6JointDesc desc = Held(*joint);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.value, -0.17453294f);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.restitution, 0.25f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.value, 0.5235988f);
    // Ordering works on the kit's copy; the component still returns the crossed pair.
    EXPECT_EQ(joint->GetLowTwistLimit().limit, 30.0f);
    EXPECT_EQ(joint->GetHighTwistLimit().limit, -10.0f);
}

TEST_F(D6JointTest, CharacterTargetsNeedAKitJointAndTheDriveModeReachesTheKit)
{
    Party own = Body("own");
    // On an inactive object the joint component has no kit joint yet, which is the state the next
    // target setter is tested in.
    own.transform->GetGameObject()->Deactivate(0);
    auto* joint = Attach<CharacterJoint>(*own.transform->GetGameObject());
    joint->ResetDefaults();
    joint->SetTargetRotation(Quaternionf(0, 1, 0, 0));
    // The rotation passed in has w = 0, so a w of 1 shows that it was dropped and the identity
    // kept.
    EXPECT_EQ(joint->GetTargetRotation().w, 1.0f);
    // Unlike the target, the drive is stored without a kit joint and is sent when activation
    // creates one.
    joint->SetRotationDrive(JointDrive{kJointDrivePosition, 10, 1, 100});
    own.transform->GetGameObject()->Activate();
    EXPECT_EQ(Held(*joint).slerpDrive.driveType, 1u);
    // One rotation drive fills both the slerp and the twist drive of the descriptor.
    EXPECT_EQ(Held(*joint).twistDrive.spring, 10.0f);

    // A zero rotation is taken as the identity.
    joint->SetTargetRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(joint->GetTargetRotation().w, 1.0f);
    m_Kit.ClearCalls();
    joint->SetTargetAngularVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(m_Kit.Count("NxJoint::setDriveAngularVelocity"), 1);
    EXPECT_EQ(Held(*joint).driveAngularVelocity, NxVec3(1, 2, 3));
    // The velocity already shows in the live descriptor, so it got there by the direct call and
    // not by a reload.
    EXPECT_EQ(m_Kit.Count("NxJoint::loadFromDesc"), 0);
}

TEST_F(D6JointTest, AConfigurableJointAfterResetConstrainsNothing)
{
    Party own = Body("own");
    auto* joint = AddToInactive<ConfigurableJoint>(own);
    const NxD6JointDesc desc = Held(*joint);
    for (NxD6JointMotion motion :
         {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        EXPECT_EQ(motion, NX_D6JOINT_MOTION_FREE);
    // The default projection angle is 5 degrees, and 5 * pi / 180 = 0.08727.
    EXPECT_FLOAT_EQ(desc.projectionAngle, 0.087266468f);
    EXPECT_FLOAT_EQ(desc.projectionDistance, 0.1f);
    EXPECT_EQ(desc.xDrive.forceLimit, FLT_MAX);
    EXPECT_EQ(desc.slerpDrive.driveType, 0u);
    // The slerp flag is off by default here, while a character joint has it on.
    EXPECT_EQ(desc.flags, 0u);
}

TEST_F(D6JointTest, ConfigurableFieldsReachTheKitByTheirRules)
{
    Party own = Body("own");
    auto* joint = AddToInactive<ConfigurableJoint>(own);
    // Angular x limits become the kit's twist limits, ordered as for the character joint: 30 and
    // -10 arrive as -10 and 30 degrees.
    joint->SetLowAngularXLimit(SoftJointLimit{30, 0, 0, 0});
    joint->SetHighAngularXLimit(SoftJointLimit{-10, 0, 0, 0});
    NxD6JointDesc desc = Held(*joint);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.value, -0.17453294f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.value, 0.5235988f);
    EXPECT_EQ(joint->GetLowAngularXLimit().limit, 30.0f);

    // Pairs of mode and expected descriptor flags. The out-of-range mode 7 must give the same flag
    // as 1 and never reach the kit as raw bits.
    for (const auto& [mode, flags] : std::vector<std::pair<int, uint32_t>>{{1, 1}, {0, 0}, {7, 1}})
    {
        joint->SetRotationDriveMode(mode);
        EXPECT_EQ(Held(*joint).flags, flags) << mode;
    }
    // One change re-sends every field: a limit and a drive set while broken survive the next one.
    joint->SetLinearLimit(SoftJointLimit{2.5f, 0, 0, 0});
    joint->SetXMotion(kJointMotionLimited);
    desc = Held(*joint);
    EXPECT_EQ(desc.linearLimit.value, 2.5f);
    EXPECT_EQ(desc.xMotion, NX_D6JOINT_MOTION_LIMITED);
    auto* live = dynamic_cast<FakeD6Joint*>(joint->GetKitJoint());
    // A broken joint must not be loaded again, so the drive set next is only stored in the
    // component.
    live->scriptedState = NX_JS_BROKEN;
    m_Kit.ClearCalls();
    joint->SetXDrive(JointDrive{kJointDriveVelocity, 1, 2, 3});
    EXPECT_EQ(m_Kit.Count("NxJoint::loadFromDesc"), 0);
    // Leaving the broken state lets the next setter load, and that load must also carry the drive
    // stored meanwhile.
    live->scriptedState = NX_JS_UNBOUND;
    joint->SetYMotion(kJointMotionLocked);
    desc = Held(*joint);
    EXPECT_EQ(desc.xDrive.driveType, 2u);
    EXPECT_EQ(desc.yMotion, NX_D6JOINT_MOTION_LOCKED);
    // The limits from the start of the test are still there, which shows that the descriptor is
    // filled from the component's fields and not only from the last change.
    EXPECT_EQ(desc.twistLimit.high.value, 0.5235988f);

    // An unnormalised target passes unchanged, without a descriptor load.
    m_Kit.ClearCalls();
    joint->SetTargetRotation(Quaternionf(0, 0, 2, 2));
    EXPECT_EQ(Held(*joint).driveOrientation, NxQuat(0, 0, 2, 2));
    EXPECT_EQ(m_Kit.Count("NxJoint::loadFromDesc"), 0);
}

TEST_F(D6JointTest, WorldSpaceAxesStayPutAndSwappedBodiesPutTheWorldFirst)
{
    Party own = Body("own", Vector3f(1, 0, 0));
    own.transform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    // The axis and anchor are set in the callback so that they are in place when the joint is
    // created.
    auto* joint = AddToInactive<ConfigurableJoint>(own, [](ConfigurableJoint& j) {
        j.SetAxis(Vector3f(0, 0, 1));
        j.SetAnchor(Vector3f(0, 1, 0));
    });
    joint->SetConfiguredInWorldSpace(true);
    NxD6JointDesc desc = Held(*joint);
    // World z stays world z in the world slot; the anchor follows the body.
    EXPECT_NEAR(desc.localAxis[1].z, 1.0f, 1e-5f);
    EXPECT_NEAR(desc.localAnchor[1].x, 1.0f, 1e-5f);
    EXPECT_NEAR(desc.localAnchor[1].y, 1.0f, 1e-5f);
    // The body is turned 90 degrees about y, so world z seen from the body is -x. The anchor stays
    // body-relative: (1, 0, 0) plus the turned (0, 1, 0) gives (1, 1, 0) in the world.
    EXPECT_NEAR(desc.localAxis[0].x, -1.0f, 1e-5f);

    m_Kit.ClearCalls();
    joint->SetSwapBodies(true);
    // Swapping changes which actor sits in which slot, so the joint is replaced and not reloaded.
    EXPECT_EQ(m_Kit.Count("NxScene::releaseJoint"), 1);
    EXPECT_EQ(m_Kit.Count("NxScene::createJoint"), 1);
    desc = Held(*joint);
    EXPECT_EQ(desc.actor[0], nullptr);
    EXPECT_EQ(desc.actor[1], own.body->GetActor());
    // The frames move with their slots: slot 1 now holds the body's own anchor (0, 1, 0), and slot
    // 0 the world point (1, 1, 0).
    EXPECT_NEAR(desc.localAnchor[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(desc.localAnchor[0].x, 1.0f, 1e-5f);
    // An anchor change keeps the swapped arrangement.
    joint->SetAnchor(Vector3f(0, 2, 0));
    desc = Held(*joint);
    EXPECT_NEAR(desc.localAnchor[1].y, 2.0f, 1e-5f);
    EXPECT_NEAR(desc.localAnchor[0].y, 2.0f, 1e-5f);
    EXPECT_EQ(desc.actor[1], own.body->GetActor());
}

TEST_F(D6JointTest, TypeTreesListTheFieldsInOrder)
{
    Party own = Body("own");
    GameObject& go = *own.transform->GetGameObject();
    TypeTree character;
    GenerateTypeTree(*Attach<CharacterJoint>(go), character);
    std::vector<std::string> names;
    for (const TypeTree& child : character.m_Children)
        names.push_back(child.m_Name);
    // The whole list is compared, so a field added, renamed or moved fails here; the serialized
    // layout depends on this order.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis", "m_SwingAxis",
                                               "m_LowTwistLimit", "m_HighTwistLimit", "m_Swing1Limit",
                                               "m_Swing2Limit", "m_BreakForce", "m_BreakTorque"}));
    TypeTree configurable;
    GenerateTypeTree(*Attach<ConfigurableJoint>(go), configurable);
    std::vector<const TypeTree*> children;
    for (const TypeTree& child : configurable.m_Children)
        children.push_back(&child);
    // Stops the test before the fixed indices below could run past the end. Those indices pin
    // positions, so a field inserted earlier shifts them.
    ASSERT_EQ(children.size(), 34u);
    EXPECT_EQ(children[4]->m_Name, "m_SecondaryAxis");
    EXPECT_EQ(children[31]->m_Name, "m_SwapBodies");
    // The flag pads the stream after the bool, so that the float that follows starts on an aligned
    // offset.
    EXPECT_EQ(children[31]->m_MetaFlag & kAlignBytesFlag, kAlignBytesFlag);
    EXPECT_EQ(children[32]->m_Name, "m_BreakForce");
    const TypeTree* drive = TypeTree::FindChildByPath(configurable, "m_XDrive");
    EXPECT_EQ(drive->m_Type, "JointDrive");
    EXPECT_EQ(drive->m_Version, 2);
    EXPECT_EQ(TypeTree::FindChildByPath(configurable, "m_LinearLimit")->m_Type, "SoftJointLimit");
}

} // namespace

namespace
{

// Every joint kind written with its connected body and read back into a fresh component.
TEST_F(D6JointTest, EveryJointKindRoundTripsWithItsConnectedBody)
{
    Party own = Body("own");
    Party other = Body("other", Vector3f(0, 2, 0));
    GameObject& go = *own.transform->GetGameObject();
    // With the object inactive, the joints attached below stay plain data and build no kit joints.
    go.Deactivate(0);
    // Writes one component and reads the data into a second of the same type. The connected body
    // must come back as the very same object, so the stored reference has to resolve. Break torque
    // is left alone to show that infinity survives as well.
    auto roundTrip = [&](auto* written, auto* read) {
        written->SetConnectedBody(other.body);
        written->SetBreakForce(12.5f);
        ReadObject(WriteObject(*written), *read);
        EXPECT_EQ(read->GetConnectedBody(), other.body) << written->GetClassID();
        EXPECT_EQ(read->GetBreakForce(), 12.5f) << written->GetClassID();
        EXPECT_EQ(read->GetBreakTorque(), std::numeric_limits<float>::infinity()) << written->GetClassID();
    };
    auto* hinge = Attach<Tovak::HingeJoint>(go);
    // The two ends get different angles and bounces, so fields read in the wrong order would show.
    hinge->SetLimits(JointLimits{-30, 0.5f, 0, 60, 0.25f, 0});
    hinge->SetMotor(JointMotor{45, 3, 1});
    hinge->SetUseSpring(true);
    auto* hingeRead = Attach<Tovak::HingeJoint>(go);
    roundTrip(hinge, hingeRead);
    EXPECT_EQ(hingeRead->GetLimits().max, 60.0f);
    EXPECT_EQ(hingeRead->GetLimits().maxBounce, 0.25f);
    EXPECT_EQ(hingeRead->GetMotor().freeSpin, 1);
    EXPECT_TRUE(hingeRead->GetUseSpring());

    auto* spring = Attach<Tovak::SpringJoint>(go);
    spring->ResetDefaults();
    spring->SetAnchor(Vector3f(1, 2, 3));
    auto* springRead = Attach<Tovak::SpringJoint>(go);
    roundTrip(spring, springRead);
    EXPECT_EQ(springRead->GetAnchor(), Vector3f(1, 2, 3));
    // Never set here, so this is the default from ResetDefaults carried through the data.
    EXPECT_EQ(springRead->GetMaxDistance(), 0.5f);

    // The order in which the two arguments are attached is unspecified, which does no harm as both
    // start out alike.
    roundTrip(Attach<Tovak::FixedJoint>(go), Attach<Tovak::FixedJoint>(go));

    auto* character = Attach<CharacterJoint>(go);
    character->ResetDefaults();
    character->SetSwingAxis(Vector3f(0, 0, 1));
    auto* characterRead = Attach<CharacterJoint>(go);
    roundTrip(character, characterRead);
    EXPECT_EQ(characterRead->GetSwingAxis(), Vector3f(0, 0, 1));
    // Serialized in degrees: the 70 here is the 1.2217 radians the kit receives.
    EXPECT_EQ(characterRead->GetHighTwistLimit().limit, 70.0f);

    auto* configurable = Attach<ConfigurableJoint>(go);
    configurable->ResetDefaults();
    configurable->SetAngularZMotion(kJointMotionLocked);
    configurable->SetSlerpDrive(JointDrive{kJointDrivePosition, 7, 8, 9});
    configurable->SetSwapBodies(true);
    auto* configurableRead = Attach<ConfigurableJoint>(go);
    roundTrip(configurable, configurableRead);
    // Index 5 is the angular z motion set above.
    EXPECT_EQ(configurableRead->GetMotion(5), int(kJointMotionLocked));
    EXPECT_EQ(configurableRead->GetSlerpDrive().maximumForce, 9.0f);
    EXPECT_TRUE(configurableRead->GetSwapBodies());
    EXPECT_EQ(configurableRead->GetProjectionAngle(), 5.0f);
}

} // namespace
