// The character controller over the recording kit: what it asks of the kit and how it places
// its transform.
#include "Runtime/Dynamics/CharacterController.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Adds a clock to the base fixture, because velocity and gravity in the controller depend on the
// frame delta. Kit answers are scripted through m_Kit and its recorded calls are read back, so no
// real collision takes place.
class CharacterControllerTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        m_Time = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
        // Every test starts with a delta of 0.02, the value behind the worked numbers for velocity
        // and fall.
        SetDeltaTime(0.02);
    }
    void TearDown() override
    {
        // The context lets go of the manager before it is destroyed, so nothing can fetch a dead
        // clock while the base tears down the rest.
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        PhysicsComponentTest::TearDown();
    }
    void SetDeltaTime(double delta)
    {
        // The delta comes from the distance between two successive times. The first call moves on
        // by a full second and the second by the wanted delta, so from 0 the calls are 1.0 and
        // 1.02; a delta of 0 repeats the time and gives a stopped clock.
        m_Now += 1.0;
        m_Time->SetTime(m_Now);
        m_Now += delta;
        m_Time->SetTime(m_Now);
    }

    // An active controller at the position; with a listener for the hit messages when asked.
    CharacterController* Make(const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1),
                              TestComponent** listener = nullptr)
    {
        // The order matters: pose, scale, listener and defaults are in place before Activate,
        // which creates the kit controller from them. Setting them later would add recorded calls
        // or another creation.
        Transform* transform = MakeTransform("Player");
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        if (listener != nullptr)
            *listener = Attach<TestComponent>(*transform->GetGameObject());
        auto* controller = Attach<CharacterController>(*transform->GetGameObject());
        controller->ResetDefaults();
        transform->GetGameObject()->Activate();
        return controller;
    }
    NxCapsuleControllerDesc LastDesc() const
    {
        // Needs at least one creation since the calls were last cleared, as back() on an empty
        // list is undefined. The cast throws if the recorded description is of another type.
        return std::any_cast<NxCapsuleControllerDesc>(m_Kit.Calls("NxControllerManager::createController").back().desc);
    }
    // Builds a contact as met when moving along +x: the surface faces back along -x, and x serves
    // both as the place and as the length travelled. Different x values keep two scripted hits
    // apart.
    static NxControllerShapeHit Hit(NxShape* shape, float x)
    {
        NxControllerShapeHit hit;
        hit.shape = shape;
        hit.worldPos = NxExtendedVec3(x, 0.0, 0.0);
        hit.worldNormal = NxVec3(-1, 0, 0);
        hit.dir = NxVec3(1, 0, 0);
        hit.length = x;
        return hit;
    }
    int HitMessages(const TestComponent& listener) const
    {
        // The listener also records messages that have nothing to do with hits, so the size of its
        // list is no use; each comparison adds 0 or 1.
        int count = 0;
        for (int id : listener.received)
            count += id == kOnControllerColliderHit.messageID;
        return count;
    }

    TimeManager* m_Time = nullptr;
    // Runs on through the whole test and is never set back, so repeated calls of SetDeltaTime keep
    // handing out growing times.
    double m_Now = 0.0;
};
} // namespace

// The kit radius is the radius times the larger of the x and z scales; the kit height is the
// cylinder alone, the scaled height less twice the radius. For scale (2, 1, 0.5) that gives 0.3 *
// 2 = 0.6 and 2 - 1.2 = 0.8.
TEST_F(CharacterControllerTest, ScaledDimensionsFollowTheLossyScaleWithFloors)
{
    struct Case
    {
        // The first three members after the scale pair up as input and result: radius and height
        // go into the setters, kitRadius and kitHeight are what the kit should get. In the third
        // case 0.2 - 0.6 is negative and becomes the floor; in the fourth 2 - 2 * (-0.5) = 3.
        Vector3f scale;
        float radius;
        float height;
        float kitRadius;
        float kitHeight;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0.3f, 2.0f, 0.3f, 1.4f},
        {Vector3f(2, 1, 0.5f), 0.3f, 2.0f, 0.6f, 0.8f},
        // The height falls below twice the radius: the cylinder is the floor.
        {Vector3f(1, 0.1f, 1), 0.3f, 2.0f, 0.3f, 0.00001f},
        // A negative radius floors the kit radius; the cylinder uses the unclamped one.
        {Vector3f(1, 1, 1), -0.5f, 2.0f, 0.00001f, 3.0f},
    };
    for (const Case& c : cases)
    {
        CharacterController* controller = Make(Vector3f(0, 0, 0), c.scale);
        controller->SetRadius(c.radius);
        controller->SetHeight(c.height);
        float radius = 0, height = 0;
        controller->GetScaledDimensions(radius, height);
        EXPECT_NEAR(radius, c.kitRadius, 1e-6f) << c.scale.x << "," << c.scale.y;
        EXPECT_NEAR(height, c.kitHeight, 1e-5f) << c.scale.x << "," << c.scale.y;
    }
}

TEST_F(CharacterControllerTest, CreationDescribesTheCapsuleAndTakesItsShape)
{
    CharacterController* controller = Make(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    const NxCapsuleControllerDesc desc = LastDesc();
    EXPECT_EQ(desc.upDirection, NX_Y);
    EXPECT_EQ(desc.climbingMode, CLIMB_CONSTRAINED);
    // The kit takes the slope limit as a cosine, not as an angle: 45 degrees become about 0.707.
    EXPECT_NEAR(desc.slopeLimit, std::cos(45.0 * M_PI / 180.0), 1e-6);
    EXPECT_FLOAT_EQ(desc.skinWidth, 0.08f);
    EXPECT_FLOAT_EQ(desc.stepOffset, 0.3f);
    EXPECT_FLOAT_EQ(desc.radius, 0.3f);
    // The description holds the cylinder's height, 2 - 2 * 0.3 = 1.4, not the component's full
    // height.
    EXPECT_FLOAT_EQ(desc.height, 1.4f);
    EXPECT_EQ(desc.interactionFlag, NXIF_INTERACTION_USE_FILTER);
    EXPECT_EQ(desc.userData, controller);
    EXPECT_DOUBLE_EQ(desc.position.y, 2.0);
    ASSERT_NE(controller->GetShape(), nullptr);
    // Both the controller and its shape carry the component as user data, so a hit on either can
    // be led back to it.
    EXPECT_EQ(controller->GetShape()->getUserData(), controller);
    EXPECT_EQ(controller->GetShape(), controller->GetKitController()->getActor()->getShapes()[0]);
    EXPECT_EQ(m_Kit.Calls("NxController::setCollision").back().args[0], 1.0);

    // Past 90 degrees the cosine is clamped at 0; the controller is made again where it stands.
    m_Kit.ClearCalls();
    // The cosine of 120 degrees is -0.5, which is raised to 0. The kit cannot take a new slope
    // limit in place here, so the old controller is released and another created.
    controller->SetSlopeLimit(120.0f);
    EXPECT_EQ(m_Kit.Count("NxControllerManager::releaseController"), 1);
    EXPECT_EQ(LastDesc().slopeLimit, 0.0f);
    // The silent setter leaves the kit controller where it was. The creation that SetCenter causes
    // must therefore read the transform itself: y is 6 plus the centre's 1, or 7.
    controller->GetTransform().SetPositionWithoutNotification(Vector3f(5, 6, 7));
    controller->SetCenter(Vector3f(0, 1, 0));
    // Two creations since the calls were cleared: one for the slope limit and one for the centre.
    EXPECT_EQ(m_Kit.Count("NxControllerManager::createController"), 2);
    EXPECT_DOUBLE_EQ(LastDesc().position.x, 5.0);
    EXPECT_DOUBLE_EQ(LastDesc().position.y, 7.0);
    EXPECT_EQ(controller->GetKitController()->getUserData(), controller);
}

TEST_F(CharacterControllerTest, MovePassesTheLayerRowAndPlacesTheTransformOnTheNewCentre)
{
    CharacterController* controller = Make(Vector3f(0, 0, 0));
    controller->SetCenter(Vector3f(0, 1, 0));
    controller->GetGameObject()->SetLayer(3);
    m_Manager->IgnoreLayerCollision(3, 5, true);
    // The scripted flags are what the fake kit answers to the next moves; Move must hand them back
    // unchanged and IsGrounded must find the bit for below.
    m_Kit.scriptedMoveFlags = kCollisionBelow | kCollisionSides;
    m_Kit.ClearCalls();
    EXPECT_EQ(controller->Move(Vector3f(1, 0, 0)), kCollisionBelow | kCollisionSides);
    const FakePhysicsKit::Call move = m_Kit.Calls("NxController::move").back();
    EXPECT_EQ(move.args[0], 1.0);
    // The mask is the controller's row of the layer matrix: layer 3 ignores layer 5, so bit 5 is
    // the one missing. Recorded arguments are doubles, which hold any 32-bit value exactly.
    EXPECT_EQ(static_cast<uint32_t>(move.args[3]), 0xffffffffu & ~(1u << 5));
    EXPECT_EQ(move.args[4], 0.0);
    EXPECT_EQ(move.args[5], 1.0);
    EXPECT_EQ(move.args[6], 0.0);
    EXPECT_EQ(m_Kit.Count("NxController::reportSceneChanged"), 1);
    EXPECT_TRUE(controller->IsGrounded());
    // The world centre (the kit's position) is one above the transform.
    EXPECT_NEAR(controller->GetTransform().GetPosition().x, 1.0f, 1e-6f);
    // The kit controller sits at (1, 1, 0), and taking off the centre of 1 leaves the transform at
    // height 0.
    EXPECT_NEAR(controller->GetTransform().GetPosition().y, 0.0f, 1e-6f);
    // No notification came back to the controller: the kit was not teleported.
    EXPECT_EQ(m_Kit.Count("NxController::setPosition"), 0);
    // Velocity is the distance covered over the frame delta: 1 / 0.02 = 50.
    EXPECT_NEAR(controller->GetVelocity().x, 50.0f, 1e-3f);

    // A stopped clock: no velocity, not the displacement.
    SetDeltaTime(0.0);
    // With a delta of 0 that division has no answer, so the velocity must be zero, neither
    // infinite nor left over from the last move.
    controller->Move(Vector3f(1, 0, 0));
    EXPECT_EQ(controller->GetVelocity(), Vector3f(0, 0, 0));
}

TEST_F(CharacterControllerTest, WithoutControllerAMoveDoesNothing)
{
    CharacterController* controller = Make(Vector3f(0, 0, 0));
    // Disabling releases the kit controller. Move has to cope with its absence and return 0,
    // meaning no contact, while the transform stays put.
    controller->SetEnabled(false);
    EXPECT_EQ(controller->GetKitController(), nullptr);
    m_Kit.ClearCalls();
    EXPECT_EQ(controller->Move(Vector3f(1, 0, 0)), 0);
    EXPECT_EQ(m_Kit.Count("NxController::move"), 0);
    EXPECT_EQ(controller->GetTransform().GetPosition(), Vector3f(0, 0, 0));
}

TEST_F(CharacterControllerTest, EachHitRecordIsOneMessageOnlyWhenSomethingListens)
{
    TestComponent* listener = nullptr;
    CharacterController* listened = Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1), &listener);
    Party wall = MakeParty("Wall", false, 0, nullptr, Vector3f(3, 0, 0), Vector3f(1, 1, 1), false);
    // Two records on the same shape must not be merged: each one makes its own message.
    m_Kit.scriptedMoveHits = {Hit(wall.box->GetShape(), 1.0f), Hit(wall.box->GetShape(), 2.0f)};
    listened->Move(Vector3f(1, 0, 0));
    EXPECT_EQ(HitMessages(*listener), 2);
    for (size_t i = 0; i < listener->received.size(); ++i)
    {
        // Read as "if it is the hit message, its data is a managed object". Other messages in the
        // list may carry other data, and received and receivedData run in step, index by index.
        const bool hit = listener->received[i] == kOnControllerColliderHit.messageID;
        EXPECT_TRUE(!hit || listener->receivedData[i].type == kMessageDataManagedObject);
    }

    // A second, deaf controller records nothing.
    CharacterController* deaf = Make(Vector3f(0, 5, 0));
    deaf->Move(Vector3f(1, 0, 0));
    EXPECT_EQ(HitMessages(*listener), 2);
}

// Checks a handler that pulls the kit controller away in the middle of Move. The caller still gets
// the flags of the kit's move, but none of the component's own state may be written afterwards.
TEST_F(CharacterControllerTest, AHandlerThatDisablesTheControllerGetsTheFlagsAndNothingMoves)
{
    TestComponent* listener = nullptr;
    CharacterController* controller = Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1), &listener);
    Party wall = MakeParty("Wall", false, 0, nullptr, Vector3f(3, 0, 0), Vector3f(1, 1, 1), false);
    // Airborne with some fall, and known flags.
    m_Kit.scriptedMoveFlags = kCollisionSides;
    // Touching only the sides leaves the controller airborne, so this call builds up a downward
    // speed. That gives the later checks values that differ from the defaults.
    controller->SimpleMove(Vector3f(0, 0, 0));
    const float fall = controller->GetVerticalSpeed();
    ASSERT_LT(fall, 0.0f);
    const Vector3f before = controller->GetTransform().GetPosition();

    // Disabling inside the first message releases the kit controller while a second hit is still
    // waiting; that second one must not be sent.
    listener->onMessage = [&](RecordingComponent&, int id) {
        if (id == kOnControllerColliderHit.messageID)
            controller->SetEnabled(false);
    };
    m_Kit.scriptedMoveHits = {Hit(wall.box->GetShape(), 1.0f), Hit(wall.box->GetShape(), 2.0f)};
    m_Kit.scriptedMoveFlags = kCollisionBelow;
    // The result says below while the stored flags still say sides: the difference shows which of
    // the two the aborted move reached.
    EXPECT_EQ(controller->Move(Vector3f(1, 0, 0)), kCollisionBelow);
    EXPECT_EQ(HitMessages(*listener), 1);
    EXPECT_EQ(controller->GetCollisionFlags(), kCollisionSides);
    EXPECT_EQ(controller->GetVerticalSpeed(), fall);
    EXPECT_EQ(controller->GetTransform().GetPosition(), before);
}

TEST_F(CharacterControllerTest, DestroyImmediateIsRefusedInsideTheHitMessage)
{
    TestComponent* listener = nullptr;
    CharacterController* controller = Make(Vector3f(0, 0, 0), Vector3f(1, 1, 1), &listener);
    Party wall = MakeParty("Wall", false, 0, nullptr, Vector3f(3, 0, 0), Vector3f(1, 1, 1), false);
    bool blocked = false;
    // The state is read from inside the handler because the block lasts only while the message is
    // being delivered; after Move it has to be lifted again.
    listener->onMessage = [&](RecordingComponent&, int) { blocked = IsImmediateDestructionBlocked(); };
    m_Kit.scriptedMoveHits = {Hit(wall.box->GetShape(), 1.0f)};
    controller->Move(Vector3f(1, 0, 0));
    EXPECT_TRUE(blocked);
    EXPECT_FALSE(IsImmediateDestructionBlocked());
}

TEST_F(CharacterControllerTest, SyncPutsTheWorldCentreOnTheKitWithoutNotifyingTheController)
{
    CharacterController* controller = Make(Vector3f(0, 0, 0));
    controller->SetCenter(Vector3f(0, 1, 0));
    // Moves the kit controller behind the component's back. The sync must then bring the transform
    // to that place less the centre: (4, 5 - 1, 6).
    controller->GetKitController()->setPosition(NxExtendedVec3(4, 5, 6));
    m_Kit.ClearCalls();
    m_Manager->SyncControllersToTransforms();
    EXPECT_EQ(m_Kit.Count("NxControllerManager::updateControllers"), 1);
    EXPECT_EQ(controller->GetTransform().GetPosition(), Vector3f(4, 4, 6));
    // A notified controller would have teleported its kit controller.
    EXPECT_EQ(m_Kit.Count("NxController::setPosition"), 0);
    // The controller does listen for transform changes, so the missing setPosition call above
    // proves that the sync held the notification back, not that nobody would have reacted.
    EXPECT_TRUE(GetMessageHandler().IsSupported(CharacterController::GetClassIDStatic(),
                                                kOnTransformChanged.messageID));
}

TEST_F(CharacterControllerTest, TeleportResetsTheFallAndRotationAloneChangesNothing)
{
    CharacterController* controller = Make(Vector3f(0, 0, 0));
    controller->SimpleMove(Vector3f(0, 0, 0));
    ASSERT_LT(controller->GetVerticalSpeed(), 0.0f);
    m_Kit.ClearCalls();
    // The capsule stays upright whatever the transform's rotation, so nothing is sent to the kit
    // and the fall goes on.
    controller->GetTransform().SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.0f));
    EXPECT_EQ(m_Kit.Count("NxController::setPosition"), 0);
    EXPECT_EQ(m_Kit.Count("NxController::setRadius"), 0);
    EXPECT_LT(controller->GetVerticalSpeed(), 0.0f);

    // An ordinary position change is a teleport: one setPosition with the new place, and the speed
    // gathered by falling is dropped.
    controller->GetTransform().SetPosition(Vector3f(7, 8, 9));
    ASSERT_EQ(m_Kit.Count("NxController::setPosition"), 1);
    EXPECT_EQ(m_Kit.Calls("NxController::setPosition")[0].args, (std::vector<double>{7, 8, 9}));
    EXPECT_EQ(controller->GetVerticalSpeed(), 0.0f);

    // A scale change reaches the kit as new dimensions: the radius becomes 0.3 * 2 = 0.6.
    controller->GetTransform().SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_NEAR(m_Kit.Calls("NxController::setRadius").back().args[0], 0.6, 1e-6);
}

// The centre offset is scaled too, so y is 2 + 1 * 3 = 5. The half size is 0.3 * 3 = 0.9 on all
// axes; the height plays no part in these bounds.
TEST_F(CharacterControllerTest, WorldBoundsAreACubeOfTheRadiusTimesTheLargestScale)
{
    CharacterController* controller = Make(Vector3f(1, 2, 3), Vector3f(1, 3, 2));
    controller->SetCenter(Vector3f(0, 1, 0));
    const AABB bounds = controller->GetWorldBounds();
    EXPECT_NEAR(bounds.m_Center.y, 5.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.x, 0.9f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.y, 0.9f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extent.z, 0.9f, 1e-5f);
}

TEST_F(CharacterControllerTest, SimpleMoveInTheAirKeepsTheLastGroundedSpeed)
{
    CharacterController* controller = Make(Vector3f(0, 0, 0));
    m_Kit.scriptedMoveFlags = kCollisionBelow;
    EXPECT_TRUE(controller->SimpleMove(Vector3f(2, 0, 0)));
    // The kit now reports no contact. This second call still starts from the ground and takes the
    // given speed, but ends in the air; from then on that speed is kept.
    m_Kit.scriptedMoveFlags = 0;
    EXPECT_FALSE(controller->SimpleMove(Vector3f(2, 0, 0)));
    m_Kit.ClearCalls();
    // Airborne: the given speed is ignored, gravity accumulates.
    controller->SimpleMove(Vector3f(-5, 0, 9));
    const FakePhysicsKit::Call move = m_Kit.Calls("NxController::move").back();
    EXPECT_NEAR(move.args[0], 2.0 * 0.02, 1e-6);
    EXPECT_NEAR(move.args[2], 0.0, 1e-6);
    // Two steps of gravity, about -0.392: the first call ended on the ground, so only the two
    // after it add up. Times the delta of 0.02 this gives the vertical part of the move.
    EXPECT_NEAR(controller->GetVerticalSpeed(), -9.81f * 0.02f * 2.0f, 1e-4f);
    EXPECT_NEAR(move.args[1], controller->GetVerticalSpeed() * 0.02, 1e-6);
}

TEST_F(CharacterControllerTest, ResetForOwnerFitsTheMeshBoundsElseTakesTheDefaults)
{
    CharacterController* bare = Make(Vector3f(0, 0, 0));
    bare->ResetForOwner();
    // With no mesh to fit, the radius is 0.5 and not the 0.3 that ResetDefaults leaves, so the two
    // resets are not interchangeable.
    EXPECT_EQ(bare->GetRadius(), 0.5f);
    EXPECT_EQ(bare->GetHeight(), 2.0f);

    Transform* transform = MakeTransform("Mesh owner");
    Mesh* mesh = NewTestObject<Mesh>();
    mesh->ResetDefaults();
    // The reach is centre plus extent: 0.3 in x, 0.25 + 0.6 = 0.85 in z, and a top of 0.5 + 1 =
    // 1.5. The offset of the centre therefore counts towards radius and height.
    mesh->SetBounds(AABB(Vector3f(0.0f, 0.5f, 0.25f), Vector3f(0.3f, 1.0f, 0.6f)));
    Attach<MeshFilter>(*transform->GetGameObject())->SetSharedMeshFromMesh(mesh);
    auto* fitted = Attach<CharacterController>(*transform->GetGameObject());
    fitted->ResetDefaults();
    fitted->ResetForOwner();
    EXPECT_FLOAT_EQ(fitted->GetRadius(), 0.85f); // the larger of x and z reach
    EXPECT_FLOAT_EQ(fitted->GetHeight(), 3.0f);  // twice the top
    DestroySingleObject(mesh);
}
