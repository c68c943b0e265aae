/*
 * Tests the physics components (colliders, rigid bodies, physic materials) by what they send to
 * the kit beneath them. Most tests build an inactive game object, attach and configure components,
 * activate it, and then read the resulting shape, actor or material back or count the calls
 * recorded in m_Kit. The order matters: shapes and actors come into being on activation, so
 * settings made earlier arrive with the creation and later ones show up as separate calls. Tests
 * clear the recorded calls just before the step they measure, so that set-up traffic is not
 * counted. Two tests near the end run the same components over Bullet with real simulation steps,
 * and the last ones cover damaged input: a missing transform and out-of-range enum values.
 */
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform/TransformTestSupport.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "tests/Runtime/Serialize/TransferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Converts the kit vector first, so that kit results can be compared with engine vectors in one
// call. The tolerance is for values that went through scaling or normalising; results that must
// match more tightly use the gtest float macros.
bool NearNx(const NxVec3& a, const Vector3f& b, float epsilon = 0.0001f)
{
    return Near(FromNx(a), b, epsilon);
}

class ColliderTest : public PhysicsComponentTest
{
protected:
    // An inactive game object with a transform, then the component.
    template <class T>
    T* Add(Transform& transform)
    {
        // ResetDefaults runs straight after attaching, so each test starts from the default values
        // and states just the settings it depends on. A setter called before this point would risk
        // being overwritten.
        T* component = Attach<T>(*transform.GetGameObject());
        component->ResetDefaults();
        return component;
    }
    // Inside the fixture this name hides the global Object class, so tests that need the class
    // must write ::Object. The scale is applied while the object is still inactive, so the first
    // shape is already created at the scaled size.
    Transform* Object(const char* name, Transform* parent = nullptr, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Transform* transform = MakeTransform(name, parent);
        transform->SetLocalScale(scale);
        return transform;
    }
    // Kept apart from Add so that a test can choose when shapes and actors are created, and in
    // which order parents and children become active.
    static void Activate(Transform& transform) { transform.GetGameObject()->Activate(); }

    FakeActor& ActorOf(Collider& collider) { return static_cast<FakeActor&>(collider.GetShape()->getActor()); }
};
} // namespace

TEST_F(ColliderTest, KitSizesFollowTheLossyScale)
{
    Transform* boxObject = Object("box", nullptr, Vector3f(1, -2, 0.5f));
    auto* box = Add<BoxCollider>(*boxObject);
    // The kit takes half extents, scaled per axis by the absolute scale: (2, 4, 6) halves to (1,
    // 2, 3), and scale (1, -2, 0.5) makes that (1, 4, 1.5). The negative Y scale must not give a
    // negative extent.
    box->SetSize(Vector3f(2, 4, 6));
    Activate(*boxObject);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_TRUE(NearNx(box->GetShape()->isBox()->getDimensions(), Vector3f(1, 4, 1.5f)));

    struct SphereCase
    {
        float radius;
        Vector3f scale;
        float expected;
    };
    // A sphere cannot be stretched, so the largest scale axis decides: 0.5 under (1, 3, 2) gives
    // 0.5 * 3 = 1.5. A radius of 0 is raised to 0.00001, so the kit still receives a positive
    // size.
    for (const SphereCase& c : {SphereCase{0.5f, Vector3f(1, 3, 2), 1.5f}, SphereCase{0.0f, Vector3f(1, 1, 1), 0.00001f}})
    {
        Transform* t = Object("sphere", nullptr, c.scale);
        auto* sphere = Add<SphereCollider>(*t);
        sphere->SetRadius(c.radius);
        Activate(*t);
        ASSERT_NE(sphere->GetShape(), nullptr);
        EXPECT_FLOAT_EQ(sphere->GetShape()->isSphere()->getRadius(), c.expected) << c.radius;
    }

    struct CapsuleCase
    {
        float radius;
        float height;
        int direction;
        Vector3f scale;
        float kitRadius;
        float kitHeight;
    };
    // The component's height includes both caps, while the kit wants the cylinder between them:
    // height minus twice the radius. Height 1 with radius 0.5 leaves 0, which is raised to
    // 0.00001; height 3 leaves 2. In the last row the X scale of 2 makes the radius 1, so 3 - 2 *
    // 1 = 1 remains.
    const CapsuleCase capsules[] = {
        {0.5f, 1.0f, 1, Vector3f(1, 1, 1), 0.5f, 0.00001f},
        {0.5f, 3.0f, 1, Vector3f(1, 1, 1), 0.5f, 2.0f},
        // Height from Y, radius from max(X, Z), whatever the direction.
        {0.5f, 3.0f, 0, Vector3f(2, 1, 1), 1.0f, 1.0f},
    };
    for (const CapsuleCase& c : capsules)
    {
        Transform* t = Object("capsule", nullptr, c.scale);
        auto* capsule = Add<CapsuleCollider>(*t);
        capsule->SetRadius(c.radius);
        capsule->SetHeight(c.height);
        capsule->SetDirection(c.direction);
        Activate(*t);
        ASSERT_NE(capsule->GetShape(), nullptr);
        EXPECT_FLOAT_EQ(capsule->GetShape()->isCapsule()->getRadius(), c.kitRadius) << c.height;
        EXPECT_FLOAT_EQ(capsule->GetShape()->isCapsule()->getHeight(), c.kitHeight) << c.height;
    }
}

// The kit's capsule height depends on the radius, so a radius change has to update both values on
// the live shape. With total height 3, moving the radius to 1 leaves 3 - 2 * 1 = 1; updating the
// radius alone would keep a cylinder computed from the old one.
TEST_F(ColliderTest, CapsuleRadiusChangeAlsoRefreshesTheCylinderHeight)
{
    Transform* t = Object("capsule");
    auto* capsule = Add<CapsuleCollider>(*t);
    capsule->SetHeight(3.0f);
    Activate(*t);
    capsule->SetRadius(1.0f);
    EXPECT_FLOAT_EQ(capsule->GetShape()->isCapsule()->getRadius(), 1.0f);
    EXPECT_FLOAT_EQ(capsule->GetShape()->isCapsule()->getHeight(), 1.0f);
}

TEST_F(ColliderTest, CcdSkeletonSitsInTheShapeFrameAtTheScaledSize)
{
    Transform* t = Object("box", nullptr, Vector3f(2, 2, 2));
    auto* body = Add<Rigidbody>(*t);
    // Set before activation, so the shape is created with its skeleton from the start and needs no
    // rebuild.
    body->SetCollisionDetectionMode(kContinuousDynamicCollision);
    auto* box = Add<BoxCollider>(*t);
    box->SetCenter(Vector3f(0, 1, 0));
    Activate(*t);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_TRUE(box->GetShape()->getFlag(NX_SF_DYNAMIC_DYNAMIC_CCD));
    auto* skeleton = static_cast<KitCCDSkeleton*>(box->GetShape()->getCCDSkeleton());
    ASSERT_NE(skeleton, nullptr);
    // One point for each corner of the box, and three indices for each of its twelve triangles,
    // which makes 36.
    ASSERT_EQ(skeleton->points.size(), 8u);
    EXPECT_EQ(skeleton->triangles.size(), 36u);
    // Half extents 1 under scale 2, times 0.5; no centre offset.
    for (const NxVec3& p : skeleton->points)
    {
        EXPECT_FLOAT_EQ(std::fabs(p.x), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(p.y), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(p.z), 0.5f);
    }
    // Pins the corner order as well as the size. The triangle indices refer to points by position,
    // so reordering the points without the indices would change the mesh.
    EXPECT_TRUE(NearNx(skeleton->points[0], Vector3f(0.5f, -0.5f, -0.5f)));
    // The shape's local pose holds the scaled centre.
    EXPECT_TRUE(NearNx(box->GetShape()->getLocalPose().t, Vector3f(0, 2, 0)));
    // The skeleton is a kit object separate from the shape, so cleaning up the collider must
    // release it too, and exactly once.
    box->Cleanup();
    EXPECT_EQ(m_Kit.Count("NxPhysicsSDK::releaseCCDSkeleton"), 1);
}

// A collider joins the body of the nearest ancestor that has one and is active. Otherwise it gets
// an actor of its own.
TEST_F(ColliderTest, AttachmentFollowsTheNearestActiveBody)
{
    Transform* parent = Object("parent");
    auto* body = Add<Rigidbody>(*parent);
    Transform* child = Object("child", parent);
    auto* box = Add<BoxCollider>(*child);
    // The parent goes first so that the body's actor exists when the child's collider looks for
    // something to attach to.
    Activate(*parent);
    Activate(*child);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), body);
    EXPECT_EQ(&box->GetShape()->getActor(), body->GetActor());

    // Disable and enable: released and made again on the body.
    box->SetEnabled(false);
    EXPECT_EQ(box->GetShape(), nullptr);
    // The actor is the body's and outlives the collider's shape, so disabling must take the shape
    // off it rather than release the actor.
    EXPECT_EQ(body->GetActor()->getNbShapes(), 0u);
    box->SetEnabled(true);
    EXPECT_EQ(box->GetRigidbody(), body);

    // A collider below an inactive body gets its own static actor.
    Transform* inactiveParent = Object("inactive parent");
    // This body is attached but its object is not activated, so it has no actor that could take
    // the collider's shape.
    Add<Rigidbody>(*inactiveParent);
    Transform* other = Object("other", inactiveParent);
    auto* otherBox = Add<BoxCollider>(*other);
    Activate(*other);
    ASSERT_NE(otherBox->GetShape(), nullptr);
    EXPECT_EQ(otherBox->GetRigidbody(), nullptr);
    EXPECT_FALSE(otherBox->GetShape()->getActor().isDynamic());
}

TEST_F(ColliderTest, InactiveOrDisabledCollidersGetNoShape)
{
    Transform* t = Object("inactive");
    auto* box = Add<BoxCollider>(*t);
    // Toggling the enabled flag on an inactive object must not create a shape; being enabled and
    // being active are both required.
    box->SetEnabled(false);
    box->SetEnabled(true);
    EXPECT_EQ(box->GetShape(), nullptr);

    // A body that activates re-creates the colliders below it, except disabled ones and those of
    // inactive children.
    Transform* parent = Object("parent");
    auto* body = Add<Rigidbody>(*parent);
    Transform* disabledChild = Object("disabled", parent);
    auto* disabled = Add<BoxCollider>(*disabledChild);
    // This child is activated before its parent's body and then disabled, so its shape is already
    // gone when the body looks for colliders. The other child stays enabled but inactive. Each
    // therefore fails exactly one of the two conditions.
    Activate(*disabledChild);
    disabled->SetEnabled(false);
    Transform* inactiveChild = Object("inactive child", parent);
    auto* inactive = Add<BoxCollider>(*inactiveChild);
    Activate(*parent);
    EXPECT_EQ(disabled->GetShape(), nullptr);
    EXPECT_EQ(inactive->GetShape(), nullptr);
    EXPECT_EQ(body->GetActor()->getNbShapes(), 0u);
}

TEST_F(ColliderTest, TriggerFlagsFollowTheRaycastSetting)
{
    // The raycast-disabling flag needs both conditions: the collider is a trigger and the manager
    // does not let raycasts hit triggers. Turning the trigger off clears the flag under either
    // setting, because an ordinary collider must stay visible to raycasts.
    for (bool raycastsHitTriggers : {false, true})
    {
        m_Manager->SetRaycastsHitTriggers(raycastsHitTriggers);
        Transform* t = Object("trigger");
        auto* box = Add<BoxCollider>(*t);
        box->SetIsTrigger(true);
        Activate(*t);
        ASSERT_NE(box->GetShape(), nullptr);
        EXPECT_TRUE(box->GetShape()->getFlag(NX_TRIGGER_ENABLE));
        EXPECT_EQ(box->GetShape()->getFlag(NX_SF_DISABLE_RAYCASTING), !raycastsHitTriggers);
        box->SetIsTrigger(false);
        EXPECT_FALSE(box->GetShape()->getFlag(NX_TRIGGER_ENABLE));
        EXPECT_FALSE(box->GetShape()->getFlag(NX_SF_DISABLE_RAYCASTING));
    }
}

// The group is chosen from the value passed to SupportedMessagesDidChange and is not equal to it:
// 1 gives group 2, 2 gives group 1, and 0 returns the actor to group 0. The order of the calls
// shows that each change replaces the previous group.
TEST_F(ColliderTest, StaticColliderGroupFollowsTheCollisionMessages)
{
    Transform* t = Object("static");
    auto* box = Add<BoxCollider>(*t);
    Activate(*t);
    NxActor& actor = box->GetShape()->getActor();
    box->SupportedMessagesDidChange(1);
    EXPECT_EQ(actor.getGroup(), 2);
    box->SupportedMessagesDidChange(2);
    EXPECT_EQ(actor.getGroup(), 1);
    box->SupportedMessagesDidChange(0);
    EXPECT_EQ(actor.getGroup(), 0);
}

TEST_F(ColliderTest, BodySettingsReachTheKit)
{
    Transform* t = Object("body");
    auto* body = Add<Rigidbody>(*t);
    auto* box = Add<BoxCollider>(*t);
    Activate(*t);
    // The stored constraints are masked: 255 has bits 0 to 7 set, and 126 keeps bits 1 to 6. The
    // two flag checks that follow make sure that the extra bits do not spill into the gravity or
    // kinematic settings.
    body->SetConstraints(255);
    EXPECT_EQ(body->GetConstraints(), 126);
    EXPECT_FALSE(body->GetActor()->readBodyFlag(NX_BF_DISABLE_GRAVITY));
    EXPECT_FALSE(body->GetActor()->readBodyFlag(NX_BF_KINEMATIC));

    // The applied mode again rebuilds nothing.
    m_Kit.ClearCalls();
    body->SetCollisionDetectionMode(kDiscreteCollision);
    EXPECT_EQ(m_Kit.Count("NxActor::createShape"), 0);
    // Changing the mode to a continuous one needs a skeleton on the shape, so the shape is created
    // again. A shape pointer taken before this call would be stale, which is why the next check
    // asks the collider for it anew.
    body->SetCollisionDetectionMode(kContinuousCollision);
    EXPECT_EQ(m_Kit.Count("NxActor::createShape"), 1);
    EXPECT_NE(box->GetShape()->getCCDSkeleton(), nullptr);

    m_Kit.ClearCalls();
    body->SetUseGravity(false);
    EXPECT_EQ(m_Kit.Count("NxActor::wakeUp"), 0);
    // Switching gravity on must wake the body, since a sleeping one would otherwise hang in place.
    // Switching it off needs no wake, hence the count of 0 before and 1 after.
    body->SetUseGravity(true);
    ASSERT_EQ(m_Kit.Count("NxActor::wakeUp"), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(m_Kit.Calls("NxActor::wakeUp")[0].args[0]), 0.4f);
}

TEST_F(ColliderTest, KinematicBodiesTeleportThenMoveAndIgnoreForces)
{
    Transform* t = Object("kinematic");
    auto* body = Add<Rigidbody>(*t);
    body->SetIsKinematic(true);
    Activate(*t);
    // Drops the calls made by activation, so the list below holds exactly what SetPosition sends.
    m_Kit.ClearCalls();
    body->SetPosition(Vector3f(1, 2, 3));
    std::vector<std::string> names;
    for (const FakePhysicsKit::Call& call : m_Kit.Calls())
        names.push_back(call.name);
    // The order is part of the check. The body is first placed at the target, then the same target
    // is given as its kinematic move, so an earlier pending move cannot pull it away from the new
    // position.
    EXPECT_EQ(names, (std::vector<std::string>{"NxActor::setGlobalPosition", "NxActor::moveGlobalPosition"}));
    EXPECT_EQ(m_Kit.Calls()[1].args, (std::vector<double>{1, 2, 3}));

    m_Kit.ClearCalls();
    // Forces have no meaning for a kinematic body, so the component must filter them itself. The
    // empty call list proves that they are not merely ignored further down by the kit.
    body->AddForce(Vector3f(1, 0, 0), kForceModeForce);
    body->AddTorque(Vector3f(1, 0, 0), kForceModeImpulse);
    body->AddExplosionForce(10.0f, Vector3f(0, 0, 0), 5.0f, 0.0f, kForceModeForce);
    EXPECT_TRUE(m_Kit.Calls().empty());
}

TEST_F(ColliderTest, ExplosionForceFallOffAndDirection)
{
    Transform* t = Object("body");
    // The expected directions below rely on a default box centred on the origin, which reaches
    // from -0.5 to 0.5 on each axis.
    t->SetPosition(Vector3f(0, 0, 0));
    auto* body = Add<Rigidbody>(*t);
    Add<BoxCollider>(*t);
    Activate(*t);
    struct Case
    {
        Vector3f position;
        float radius;
        Vector3f force;
    };
    const Case cases[] = {
        // Radius 0: no fall-off; the closest point of the box is (-0.5, 0, 0).
        {Vector3f(-10, 0, 0), 0.0f, Vector3f(5, 0, 0)},
        // Inside the bounds: straight up at full force.
        {Vector3f(0.1f, 0, 0), 2.0f, Vector3f(0, 5, 0)},
    };
    for (const Case& c : cases)
    {
        m_Kit.ClearCalls();
        body->AddExplosionForce(5.0f, c.position, c.radius, 0.0f, kForceModeImpulse);
        const auto calls = m_Kit.Calls("NxActor::addForceAtPos");
        ASSERT_EQ(calls.size(), 1u);
        // The first three arguments are the force. For the blast at x = -10 it points from there
        // towards the closest point at x = -0.5, so it is +X at the full 5, since radius 0
        // switches the fall-off off. From inside the bounds there is no such direction, so up is
        // used.
        EXPECT_TRUE(Near(Vector3f(calls[0].args[0], calls[0].args[1], calls[0].args[2]), c.force));
    }
}

TEST_F(ColliderTest, MassFromShapesSkipsTriggersAndStopsAfterExplicitProperties)
{
    Transform* t = Object("body");
    auto* body = Add<Rigidbody>(*t);
    auto* trigger = Add<BoxCollider>(*t);
    // With a trigger as its single collider the body has no shape to take a mass distribution
    // from. SetMass must then leave the kit's shape-based computation alone and fall back to a
    // centre of mass at zero and an inertia tensor of (1, 1, 1).
    trigger->SetIsTrigger(true);
    Activate(*t);
    m_Kit.ClearCalls();
    body->SetMass(3.0f);
    EXPECT_EQ(m_Kit.Count("NxActor::updateMassFromShapes"), 0);
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    EXPECT_TRUE(NearNx(body->GetActor()->getCMassLocalPosition(), Vector3f(0, 0, 0)));
    EXPECT_TRUE(NearNx(body->GetActor()->getMassSpaceInertiaTensor(), Vector3f(1, 1, 1)));

    // The shape now counts towards the mass, so the distribution is computed once. The calls were
    // last cleared before SetMass and the count was 0 there, so this single call comes from the
    // trigger change.
    trigger->SetIsTrigger(false);
    EXPECT_EQ(m_Kit.Count("NxActor::updateMassFromShapes"), 1);

    // An explicit centre of mass turns the automatic computation off. A later SetMass may change
    // the mass alone; recomputing from shapes, or setting the offset again, would overwrite what
    // the user chose.
    body->SetCenterOfMass(Vector3f(0, 1, 0));
    m_Kit.ClearCalls();
    body->SetMass(2.0f);
    EXPECT_EQ(m_Kit.Count("NxActor::setMass"), 1);
    EXPECT_EQ(m_Kit.Count("NxActor::updateMassFromShapes"), 0);
    EXPECT_EQ(m_Kit.Count("NxActor::setCMassOffsetLocalPosition"), 0);
}

TEST_F(ColliderTest, RefusedActorsLogAndLeaveSafeDefaults)
{
    LogCapture log;
    // Must be set before activation, which is when the actors are asked for.
    m_Kit.failCreateActor = true;
    Transform* t = Object("body");
    auto* body = Add<Rigidbody>(*t);
    auto* box = Add<BoxCollider>(*t);
    Activate(*t);
    EXPECT_EQ(body->GetActor(), nullptr);
    EXPECT_EQ(box->GetShape(), nullptr);
    const auto entries = log.Entries();
    const std::string text = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
    // The body and the collider each ask for an actor and each fail, so the same text has to
    // appear twice, told apart by the instance ID of the component it belongs to.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
        return e.message == text && e.objectInstanceID == body->GetInstanceID();
    }));
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
        return e.message == text && e.objectInstanceID == box->GetInstanceID();
    }));
    // Without an actor the getters must answer with fixed defaults instead of reading through a
    // null pointer, and the setters must do nothing. The velocity set below therefore still reads
    // back as zero.
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
    EXPECT_TRUE(body->IsSleeping());
    EXPECT_TRUE(body->GetDetectCollisions());
    EXPECT_TRUE(body->GetUseConeFriction());
    body->AddForce(Vector3f(1, 0, 0), kForceModeForce);
    body->SetVelocity(Vector3f(1, 0, 0));
    EXPECT_TRUE(Near(body->GetVelocity(), Vector3f(0, 0, 0)));
}

TEST_F(ColliderTest, IllegalSizesGiveNoShape)
{
    LogCapture log;
    Transform* t = Object("box");
    auto* box = Add<BoxCollider>(*t);
    // NaN fails every ordered comparison, so it can slip through a plain minimum-size clamp. It
    // has to be detected separately, before the shape reaches the kit.
    box->SetSize(Vector3f(std::nanf(""), 1, 1));
    Activate(*t);
    EXPECT_EQ(box->GetShape(), nullptr);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries()[0].message,
              "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.");
    EXPECT_EQ(log.Entries()[0].objectInstanceID, box->GetInstanceID());
}

TEST_F(ColliderTest, IgnoreCollisionSetsThePairFlag)
{
    Transform* a = Object("a");
    Transform* b = Object("b");
    auto* boxA = Add<BoxCollider>(*a);
    auto* boxB = Add<BoxCollider>(*b);
    {
        LogCapture log;
        // Neither object is active yet, so there are no shapes whose pair flag could be set. The
        // call must log one message and return. The inner scope ends the capture before the valid
        // calls begin.
        m_Manager->IgnoreCollision(*boxA, *boxB, true);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
    }
    Activate(*a);
    Activate(*b);
    NxScene& scene = *GetPhysicsScene();
    m_Manager->IgnoreCollision(*boxA, *boxB, true);
    // The shapes are passed in the opposite order from the call above, because the flag belongs to
    // the unordered pair.
    EXPECT_EQ(scene.getShapePairFlags(*boxB->GetShape(), *boxA->GetShape()), static_cast<uint32_t>(NX_IGNORE_PAIR));
    m_Manager->IgnoreCollision(*boxA, *boxB, false);
    EXPECT_EQ(scene.getShapePairFlags(*boxA->GetShape(), *boxB->GetShape()), 0u);
}

TEST_F(ColliderTest, WorldBoundsWithoutShapeAreAPointAtThePosition)
{
    Transform* t = Object("box");
    t->SetPosition(Vector3f(1, 2, 3));
    auto* sphere = Add<SphereCollider>(*t);
    // The object stays inactive, so there is no shape to ask for bounds. The result is centred on
    // the transform with zero extent.
    const AABB bounds = sphere->GetWorldBounds();
    EXPECT_TRUE(Near(bounds.m_Center, Vector3f(1, 2, 3)));
    EXPECT_TRUE(Near(bounds.m_Extent, Vector3f(0, 0, 0)));
    // Changing a setting without a shape must store the value and not create a shape as a side
    // effect.
    sphere->SetCenter(Vector3f(0, 1, 0));
    EXPECT_EQ(sphere->GetShape(), nullptr);
}

TEST_F(ColliderTest, PhysicMaterialsDriveTheirKitMaterial)
{
    auto* material = Make<PhysicMaterial>();
    material->ResetDefaults();
    material->SetName("Ice");
    // This is done before AfterLoad, so 1.5 stands in for an out-of-range value coming from a
    // file; AfterLoad brings it down to 1.
    material->SetBounciness(1.5f);
    material->AfterLoad(0);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_GE(material->GetMaterialIndex(), 3);
    NxMaterialDesc desc;
    material->GetKitMaterial()->saveToDesc(desc);
    // Loaded values are clamped; set ones reach the kit as they are (which refuses 1.5).
    EXPECT_FLOAT_EQ(desc.restitution, 1.0f);

    struct Case
    {
        Vector3f direction;
        bool anisotropic;
        Vector3f stored;
    };
    // A direction this short (length 0.05) counts as no direction: the material stays isotropic
    // and zero is stored. A longer one is normalised, so (0, 2, 0) is stored as (0, 1, 0) and the
    // anisotropic flag is set.
    for (const Case& c : {Case{Vector3f(0.05f, 0, 0), false, Vector3f(0, 0, 0)},
                          Case{Vector3f(0, 2, 0), true, Vector3f(0, 1, 0)}})
    {
        material->SetFrictionDirection2(c.direction);
        material->GetKitMaterial()->saveToDesc(desc);
        EXPECT_EQ((desc.flags & NX_MF_ANISOTROPIC) != 0, c.anisotropic);
        EXPECT_TRUE(NearNx(desc.dirOfAnisotropy, c.stored));
    }

    Transform* t = Object("owner");
    auto* box = Add<BoxCollider>(*t);
    // Asking for an instance of a shared material copies it for this collider and adds a suffix to
    // the name. Asking again with that copy returns the same object, so repeated access neither
    // piles up copies nor lengthens the name. A null material gives a copy of the defaults.
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(material, box);
    Own(copy);
    EXPECT_STREQ(copy->GetName(), "Ice (Instance)");
    EXPECT_EQ(PhysicMaterial::GetInstantiatedMaterial(copy, box), copy);
    PhysicMaterial* fallback = PhysicMaterial::GetInstantiatedMaterial(nullptr, box);
    Own(fallback);
    EXPECT_STREQ(fallback->GetName(), "Default (Instance)");
    EXPECT_FLOAT_EQ(fallback->GetDynamicFriction(), 0.4f);
    EXPECT_FLOAT_EQ(fallback->GetStaticFriction(), 0.4f);

    box->SetMaterial(PPtr<PhysicMaterial>(material));
    // The shape refers to its material by index, so the material needs its kit counterpart, made
    // earlier in this test, before the shape is created.
    Activate(*t);
    EXPECT_EQ(box->GetShape()->getMaterial(), material->GetMaterialIndex());
}

TEST_F(ColliderTest, DefaultMaterialFrictionsDoNotRefreshMaterialZero)
{
    auto* material = Make<PhysicMaterial>();
    material->ResetDefaults();
    material->AfterLoad(0);
    m_Manager->SetDefaultMaterial(PPtr<PhysicMaterial>(material));
    // Index 0 is the scene's default material. It is read from the scene, not through the
    // component, to see which setters push their values into it.
    NxMaterial& zero = *GetPhysicsScene()->getMaterialFromIndex(0);
    NxMaterialDesc before;
    zero.saveToDesc(before);
    material->SetDynamicFriction(0.9f);
    material->SetStaticFriction(0.8f);
    NxMaterialDesc after;
    zero.saveToDesc(after);
    EXPECT_FLOAT_EQ(after.dynamicFriction, before.dynamicFriction);
    EXPECT_FLOAT_EQ(after.staticFriction, before.staticFriction);
    // Bounciness refreshes the whole of material zero and not just its own value, so the dynamic
    // friction of 0.9 set earlier arrives here as well.
    material->SetBounciness(0.5f);
    zero.saveToDesc(after);
    EXPECT_FLOAT_EQ(after.restitution, 0.5f);
    EXPECT_FLOAT_EQ(after.dynamicFriction, 0.9f);
    // Puts an empty reference back, so the manager no longer points to a material that belongs to
    // this test.
    m_Manager->SetDefaultMaterial(PPtr<PhysicMaterial>());
}

TEST_F(ColliderTest, MaterialsSurviveASceneRebuild)
{
    auto* material = Make<PhysicMaterial>();
    material->ResetDefaults();
    material->SetBounciness(0.25f);
    material->AfterLoad(0);
    // Kit materials belong to a scene, so each must be made again in the new one and its values
    // carried over. The pointer is asked for again below because the one from the old scene is no
    // longer usable.
    m_Manager->RecreateScene();
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_EQ(&material->GetKitMaterial()->getScene(), GetPhysicsScene());
    NxMaterialDesc desc;
    material->GetKitMaterial()->saveToDesc(desc);
    EXPECT_FLOAT_EQ(desc.restitution, 0.25f);
}

TEST_F(ColliderTest, RaycastAgainstTheColliderAlone)
{
    Transform* t = Object("box");
    auto* box = Add<BoxCollider>(*t);
    RaycastHit hit;
    const Ray ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1));
    // Without a shape there is nothing to hit, so the answer is false and not a failure.
    EXPECT_FALSE(box->Raycast(ray, 100.0f, hit));
    Activate(*t);
    m_Kit.ClearCalls();
    // An infinite length is cut to the largest finite float before it reaches the kit, as the
    // recorded argument shows below. The ray starts at z = -5 and the near face lies at z = -0.5,
    // which gives the distance 4.5.
    ASSERT_TRUE(box->Raycast(ray, std::numeric_limits<float>::infinity(), hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_TRUE(Near(hit.point, Vector3f(0, 0, -0.5f)));
    const auto calls = m_Kit.Calls("NxShape::raycast");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(static_cast<float>(calls[0].args[0]), std::numeric_limits<float>::max());
    EXPECT_EQ(calls[0].args[2], 0.0);
    // The face is 4.5 away, so a ray of length 4 must stop short of it.
    EXPECT_FALSE(box->Raycast(ray, 4.0f, hit));
}

TEST_F(ColliderTest, TypeTreesListTheFieldsInOrderWithTheirVersions)
{
    // ::Object needs the global qualifier because the plain name means the fixture's helper here.
    struct Case
    {
        ::Object* object;
        int version;
        std::vector<std::string> names;
    };
    Transform* t = Object("owner");
    auto* material = Make<PhysicMaterial>();
    const std::vector<std::string> collider = {"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled"};
    // Builds a collider's expected list from the shared fields followed by its own. The base
    // fields come first in the stored order, so a change to them affects each collider row at
    // once.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> names = collider;
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    // The field order and the version number are part of the stored format. The object is not
    // activated, so this concerns the fields alone. The checks after the loop pick rows 0 and 3 by
    // index, so new rows belong at the end.
    const Case cases[] = {
        {Add<BoxCollider>(*t), 2, with({"m_Size", "m_Center"})},
        {Add<SphereCollider>(*t), 2, with({"m_Radius", "m_Center"})},
        {Add<CapsuleCollider>(*t), 1, with({"m_Radius", "m_Height", "m_Direction", "m_Center"})},
        {Add<CharacterController>(*t),
         2,
         with({"m_Height", "m_Radius", "m_SlopeLimit", "m_StepOffset", "m_SkinWidth", "m_MinMoveDistance", "m_Center"})},
        {Add<ConstantForce>(*t), 1, {"m_GameObject", "m_Enabled", "m_Force", "m_RelativeForce", "m_Torque", "m_RelativeTorque"}},
        {Add<Rigidbody>(*t),
         2,
         {"m_GameObject", "m_Mass", "m_Drag", "m_AngularDrag", "m_UseGravity", "m_IsKinematic", "m_Interpolate",
          "m_Constraints", "m_CollisionDetection"}},
        {material,
         1,
         {"m_Name", "dynamicFriction", "staticFriction", "bounciness", "frictionCombine", "bounceCombine",
          "frictionDirection2", "dynamicFriction2", "staticFriction2"}},
    };
    for (const Case& c : cases)
    {
        TypeTree root;
        GenerateTypeTree(*c.object, root);
        std::vector<std::string> names;
        for (const TypeTree& child : root.m_Children)
            names.push_back(child.m_Name);
        EXPECT_EQ(names, c.names) << root.m_Type;
        EXPECT_EQ(root.m_Version, c.version) << root.m_Type;
    }
    TypeTree box;
    GenerateTypeTree(*cases[0].object, box);
    EXPECT_NE(TypeTree::FindChildByPath(box, "m_Material.m_FileID"), nullptr);
    EXPECT_EQ(TypeTree::FindChildByPath(box, "m_Material")->m_Type, "PPtr<PhysicMaterial>");
    EXPECT_EQ(TypeTree::FindChildByPath(box, "m_Enabled")->m_MetaFlag & 0x1, 0x1);
    TypeTree controller;
    GenerateTypeTree(*cases[3].object, controller);
    EXPECT_EQ(TypeTree::FindChildByPath(controller, "m_SkinWidth")->m_MetaFlag, 2048);
    EXPECT_EQ(TypeTree::FindChildByPath(controller, "m_MinMoveDistance")->m_MetaFlag, 0);
}

TEST_F(ColliderTest, MaterialsStoredAsBouncynessReadAsBounciness)
{
    // The lookup goes from the present field name to the set of older names that are accepted for
    // it. Without this entry, data stored under the old spelling would lose its value.
    const std::set<std::string>* renames = GetFieldRenames("PhysicMaterial", "bounciness");
    ASSERT_NE(renames, nullptr);
    EXPECT_EQ(renames->count("bouncyness"), 1u);
}

TEST_F(ColliderTest, ABodyWithSixHundredCollidersReleasesAndRehomesThemAll)
{
    Transform* root = Object("Root");
    auto* body = Add<Rigidbody>(*root);
    std::vector<BoxCollider*> boxes;
    // Activated before the parts exist, so each box joins this body as it becomes active, and the
    // actor ends up with 600 shapes.
    Activate(*root);
    for (int i = 0; i < 600; ++i)
    {
        Transform* part = Object("Part", root);
        boxes.push_back(Add<BoxCollider>(*part));
        Activate(*part);
    }
    ASSERT_EQ(body->GetActor()->getNbShapes(), 600u);
    BaseAllocator* temporary = GetMemoryManager().GetAllocator(kMemDefaultTemp);
    const uint32_t used = temporary != nullptr ? temporary->GetUsedBytes() : 0;
    // Too many for the stack list: the temporary allocator holds them while they move.
    body->ReleaseActor(true);
    EXPECT_EQ(body->GetActor(), nullptr);
    for (BoxCollider* box : boxes)
    {
        ASSERT_NE(box->GetShape(), nullptr);
        EXPECT_FALSE(box->GetShape()->getActor().isDynamic());
        EXPECT_EQ(box->GetRigidbody(), nullptr);
    }
    if (temporary != nullptr)
    {
        // The usage is back where it was before the release, so the temporary list was freed
        // again.
        EXPECT_EQ(temporary->GetUsedBytes(), used);
    }
}

TEST_F(ColliderTest, PerBodyKitSettingsPassUncheckedAndTheKitRefusesBadCounts)
{
    Transform* t = Object("Body");
    auto* body = Add<Rigidbody>(*t);
    Add<BoxCollider>(*t);
    Activate(*t);
    m_Kit.ClearCalls();
    body->SetMaxAngularVelocity(3.0f);
    body->SetSleepVelocity(0.2f);
    body->SetSleepAngularVelocity(0.3f);
    body->SetSolverIterationCount(9);
    EXPECT_EQ(body->GetMaxAngularVelocity(), 3.0f);
    EXPECT_EQ(body->GetSleepVelocity(), 0.2f);
    EXPECT_EQ(body->GetSleepAngularVelocity(), 0.3f);
    EXPECT_EQ(body->GetSolverIterationCount(), 9);
    LogCapture log;
    // The component passes these on unchecked: together with the valid 9 that makes three kit
    // calls. The kit rejects both, logging once each, and the count stays at 9.
    body->SetSolverIterationCount(0);
    body->SetSolverIterationCount(-2);
    EXPECT_EQ(body->GetSolverIterationCount(), 9);
    EXPECT_EQ(m_Kit.Count("NxActor::setSolverIterationCount"), 3);
    EXPECT_EQ(log.Count(), 2u);

    // v + w x r about the centre of mass.
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(1, 0, 0));
    // Worked out: w = (0, 0, 2) and r = (0, 1, 0) give w x r = (-2, 0, 0), and adding v = (1, 0,
    // 0) gives (-1, 0, 0).
    body->SetAngularVelocity(Vector3f(0, 0, 2));
    EXPECT_TRUE(Near(body->GetPointVelocity(Vector3f(0, 1, 0)), Vector3f(-1, 0, 0), 1e-5f));
    // Away from the origin the two kinds of point differ. Taken as an offset, (0, 1, 0) gives the
    // same result as before; read as a world point, r would be (-5, 1, 0) and the velocity (-1,
    // -10, 0).
    t->SetPosition(Vector3f(5, 0, 0));
    EXPECT_TRUE(Near(body->GetRelativePointVelocity(Vector3f(0, 1, 0)), Vector3f(-1, 0, 0), 1e-5f));
}

namespace
{
// The same components over the Bullet kit.
class BulletBodyTest : public PhysicsComponentTest
{
protected:
    // The argument selects the Bullet kit. Steps are really simulated here, so these tests check
    // motion and state where the ones above check recorded calls.
    BulletBodyTest() : PhysicsComponentTest(true) {}
};
} // namespace

TEST_F(BulletBodyTest, ABodyDeactivatedInFlightResumesWithItsVelocity)
{
    Transform* t = MakeTransform("body");
    t->SetPosition(Vector3f(0, 10, 0));
    auto* body = Attach<Rigidbody>(*t->GetGameObject());
    body->ResetDefaults();
    auto* box = Attach<BoxCollider>(*t->GetGameObject());
    box->ResetDefaults();
    t->GetGameObject()->Activate();
    ASSERT_NE(body->GetActor(), nullptr);
    ASSERT_EQ(box->GetRigidbody(), body);
    // Without gravity the velocity stays along X, so it can be compared with 5 after the step and
    // again after the pause.
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(5, 0, 0));
    m_Manager->FixedSimulationStep();
    EXPECT_GT(t->GetPosition().x, 0.05f);

    t->GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(body->IsInScene());
    EXPECT_EQ(box->GetShape(), nullptr);
    // Coming back must restore the velocity and the gravity setting, not the defaults, and must
    // attach the box once: a shape count of 2 would mean that the old shape had stayed on the
    // actor.
    t->GetGameObject()->Activate();
    EXPECT_TRUE(body->IsInScene());
    EXPECT_EQ(box->GetRigidbody(), body);
    EXPECT_NEAR(body->GetVelocity().x, 5.0f, 1e-4f);
    EXPECT_FALSE(body->GetUseGravity());
    EXPECT_EQ(body->GetActor()->getNbShapes(), 1u);
}

TEST_F(BulletBodyTest, TheBodysOwnAngularLimitAndSleepThresholdsApply)
{
    Transform* t = MakeTransform("body");
    auto* body = Attach<Rigidbody>(*t->GetGameObject());
    body->ResetDefaults();
    Attach<BoxCollider>(*t->GetGameObject())->ResetDefaults();
    t->GetGameObject()->Activate();
    body->SetUseGravity(false);
    body->SetMaxAngularVelocity(2.0f);
    // Far above the limit of 2. The check follows a simulation step, after which the speed must
    // have come down to the body's own limit.
    body->SetAngularVelocity(Vector3f(0, 50, 0));
    m_Manager->FixedSimulationStep();
    EXPECT_NEAR(Magnitude(body->GetAngularVelocity()), 2.0f, 1e-3f);
    body->SetSleepVelocity(0.5f);
    body->SetSleepAngularVelocity(0.25f);
    EXPECT_FLOAT_EQ(body->GetSleepVelocity(), 0.5f);
    EXPECT_FLOAT_EQ(body->GetSleepAngularVelocity(), 0.25f);
    body->SetVelocity(Vector3f(0, 0, 3));
    // This stays below the limit of 2, so it is not cut. For the point one unit along X, w x r =
    // (0, 1, 0) x (1, 0, 0) = (0, 0, -1), which added to v = (0, 0, 3) gives (0, 0, 2).
    body->SetAngularVelocity(Vector3f(0, 1, 0));
    const Vector3f point = t->GetPosition() + Vector3f(1, 0, 0);
    EXPECT_TRUE(Near(body->GetPointVelocity(point), Vector3f(0, 0, 2), 1e-4f));
    // The state moves with the body between the scenes.
    t->GetGameObject()->Deactivate(kNormalDeactivate);
    t->GetGameObject()->Activate();
    EXPECT_FLOAT_EQ(body->GetMaxAngularVelocity(), 2.0f);
    EXPECT_FLOAT_EQ(body->GetSleepVelocity(), 0.5f);
}

// A damaged level can leave a physics component on a game object without a Transform: it is
// refused with one error naming the game object, and nothing reads the missing transform.
TEST_F(ColliderTest, PhysicsComponentsWithoutATransformAreRefused)
{
    LogCapture log;
    GameObject* broken = MakeGameObject("Broken Tower");
    auto* box = Attach<BoxCollider>(*broken);
    box->ResetDefaults();
    auto* sphere = Attach<SphereCollider>(*broken);
    sphere->ResetDefaults();
    auto* wheel = Attach<WheelCollider>(*broken);
    wheel->ResetDefaults();
    auto* body = Attach<Rigidbody>(*broken);
    body->ResetDefaults();
    // Drops anything logged while attaching and resetting, so the total of 4 below counts
    // activation alone.
    log.Clear();
    broken->Activate();
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    EXPECT_EQ(wheel->GetShape(), nullptr);
    EXPECT_EQ(body->GetActor(), nullptr);
    for (const char* kind : {"BoxCollider", "SphereCollider", "WheelCollider", "Rigidbody"})
        EXPECT_EQ(log.Count(std::string(kind) +
                            " on game object 'Broken Tower' is refused: the game object has no Transform."),
                  1u)
            << kind;
    EXPECT_EQ(log.Count(), 4u);

    // Whatever a script asks of them afterwards finds no transform and says nothing more.
    box->SetSize(Vector3f(2, 2, 2));
    box->SetEnabled(false);
    box->SetEnabled(true);
    wheel->SetRadius(2.0f);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_TRUE(Near(box->GetWorldBounds().m_Center, Vector3f(0, 0, 0)));
    Vector3f point;
    float distance = 0.0f;
    // The bounds collapse to a point at the origin, which is therefore the closest point. The
    // distance returned is squared: 3 * 3 + 4 * 4 = 25.
    sphere->ClosestPointOnBounds(Vector3f(3, 4, 0), point, distance);
    EXPECT_TRUE(Near(point, Vector3f(0, 0, 0)));
    EXPECT_FLOAT_EQ(distance, 25.0f);
    EXPECT_TRUE(Near(sphere->GetGlobalCenter(), sphere->GetCenter()));
    EXPECT_TRUE(Near(body->GetPosition(), Vector3f(0, 0, 0)));
    EXPECT_EQ(log.Count(), 4u);
}

// Combine modes come from files as integers: only the kit's four become its enum; others are
// refused with a line naming the field, and Average is used.
TEST_F(ColliderTest, PhysicMaterialCombineModesOutOfRangeAreRefused)
{
    // Produces the stored bytes of a material that differs from another call's result just in its
    // two combine modes. This lets the test find the fields without knowing the layout.
    const auto write = [this](int friction, int bounce) {
        auto* material = Make<PhysicMaterial>();
        material->ResetDefaults();
        material->SetName("Mud");
        material->SetFrictionCombine(friction);
        material->SetBounceCombine(bounce);
        VectorCacheWriter writer(4096);
        BinaryWriteTransfer transfer;
        transfer.Init(&writer);
        material->TransferBinaryWrite(transfer);
        transfer.CompleteWriting();
        return writer.Bytes();
    };
    // The two fields are where these writes differ.
    ByteVector bytes = write(1, 2);
    const ByteVector plain = write(0, 0);
    ASSERT_EQ(bytes.size(), plain.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != plain[i])
            changed.push_back(i);
    // The small values 1 and 2 differ from 0 in one byte each. On a little-endian platform that is
    // the first byte of the integer, so the index found is also where the whole field starts and
    // the copies below can write all four bytes.
    ASSERT_EQ(changed.size(), 2u);
    const int32_t friction = 7;
    const int32_t bounce = -1;
    std::memcpy(&bytes[changed[0]], &friction, sizeof(friction));
    std::memcpy(&bytes[changed[1]], &bounce, sizeof(bounce));

    LogCapture log;
    // This material is given no name here, so the 'Mud' in the messages comes from the bytes it
    // reads. The name must be read by the time the modes are reported.
    auto* material = Make<PhysicMaterial>();
    BlockedBytes blocked(bytes, 64);
    MemoryCacherReadBlocks reader = blocked.Reader();
    BinaryReadTransfer read;
    read.Init(&reader, 0, bytes.size());
    material->TransferBinaryRead(read);
    material->AfterLoad(1);
    EXPECT_EQ(material->GetFrictionCombine(), 0);
    EXPECT_EQ(material->GetBounceCombine(), 0);
    EXPECT_EQ(log.Count("PhysicMaterial 'Mud': frictionCombine 7 is out of range (0 to 3); using Average."), 1u);
    EXPECT_EQ(log.Count("PhysicMaterial 'Mud': bounceCombine -1 is out of range (0 to 3); using Average."), 1u);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    NxMaterialDesc desc;
    material->GetKitMaterial()->saveToDesc(desc);
    EXPECT_EQ(desc.frictionCombineMode, NX_CM_AVERAGE);
    EXPECT_EQ(desc.restitutionCombineMode, NX_CM_AVERAGE);

    // 3 is the highest valid mode and passes silently, while 4 is refused and reads back as 0. The
    // setter thus applies the same range as loading, and its one message brings the total to 3.
    material->SetFrictionCombine(3);
    EXPECT_EQ(material->GetFrictionCombine(), 3);
    material->SetBounceCombine(4);
    EXPECT_EQ(material->GetBounceCombine(), 0);
    EXPECT_EQ(log.Count(), 3u);
}
