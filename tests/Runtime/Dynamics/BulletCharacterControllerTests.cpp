// The character controller walking, climbing and falling over the Bullet kit.
#include "Runtime/Dynamics/CharacterController.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatMath.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Radius 0.5, height 2, skin 0.08: resting on the ground its centre is at 1.08.
constexpr float kRestHeight = 1.08f;

class BulletCharacterControllerTest : public PhysicsComponentTest
{
protected:
    BulletCharacterControllerTest() : PhysicsComponentTest(true) {}
    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        m_Time = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
        // Two settings are needed to make a step: the second leaves a delta of 0.02, which the
        // velocity test relies on.
        m_Time->SetTime(1.0);
        m_Time->SetTime(1.02);
    }
    void TearDown() override
    {
        // The slot is emptied before the manager is destroyed, so the context never holds a
        // pointer to a dead object.
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        PhysicsComponentTest::TearDown();
    }

    // The scale gives the full edge lengths, centred on position: a height of 1 at y = -0.5 puts
    // the top at 0. Layer, trigger flag and optional body are all set before the object is
    // activated.
    BoxCollider* Box(const Vector3f& position, const Vector3f& scale, float degreesAboutZ = 0.0f,
                     bool trigger = false, uint32_t layer = 0, bool withBody = false)
    {
        Transform* transform = MakeTransform("Box");
        transform->SetPosition(position);
        transform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), Deg2Rad(degreesAboutZ)));
        transform->SetLocalScale(scale);
        transform->GetGameObject()->SetLayer(layer);
        if (withBody)
            Attach<Rigidbody>(*transform->GetGameObject())->ResetDefaults();
        BoxCollider* box = Attach<BoxCollider>(*transform->GetGameObject());
        box->ResetDefaults();
        box->SetIsTrigger(trigger);
        transform->GetGameObject()->Activate();
        return box;
    }
    // The ground's top at y = 0.
    void Ground() { Box(Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40)); }
    // A ramp rising along +x from the ground at x0.
    void Ramp(float x0, float degrees)
    {
        const float a = Deg2Rad(degrees);
        const Vector3f along(std::cos(a), std::sin(a), 0);
        const Vector3f normal(-std::sin(a), std::cos(a), 0);
        // Half the length up the slope and half the thickness below it, so the top face's lower
        // edge lies exactly at (x0, 0). For x0 = 1 and 30 degrees, the centre is at about (5.58,
        // 2.07).
        Box(Vector3f(x0, 0, 0) + along * 5.0f - normal * 0.5f, Vector3f(10, 1, 20), degrees);
    }
    // The optional listener sits on the same object as the controller, so it receives the messages
    // sent there. The caller gets only a pointer to it.
    CharacterController* Player(const Vector3f& position, TestComponent** listener = nullptr)
    {
        Transform* transform = MakeTransform("Player");
        transform->SetPosition(position);
        if (listener != nullptr)
            *listener = Attach<TestComponent>(*transform->GetGameObject());
        auto* controller = Attach<CharacterController>(*transform->GetGameObject());
        controller->ResetDefaults();
        controller->SetRadius(0.5f);
        transform->GetGameObject()->Activate();
        return controller;
    }
    // The flags of all the moves, together.
    int Walk(CharacterController& controller, const Vector3f& step, int steps)
    {
        // The flags are combined because contact may come in just some of the steps; the last move
        // alone could miss it.
        int flags = 0;
        for (int i = 0; i < steps; ++i)
            flags |= controller.Move(step);
        return flags;
    }
    Vector3f At(CharacterController& controller) { return controller.GetTransform().GetPosition(); }

    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(BulletCharacterControllerTest, FallingOntoTheGroundSetsBelowAndStopsTheFall)
{
    Ground();
    // The centre has 1.92 to fall. The loop is capped at 200 moves so that a player who never
    // lands fails the test instead of hanging it.
    CharacterController* player = Player(Vector3f(0, 3, 0));
    for (int i = 0; i < 200 && !player->IsGrounded(); ++i)
        player->SimpleMove(Vector3f(0, 0, 0));
    EXPECT_TRUE(player->IsGrounded());
    EXPECT_EQ(player->GetVerticalSpeed(), 0.0f);
    EXPECT_NEAR(At(*player).y, kRestHeight, 0.02f);
}

TEST_F(BulletCharacterControllerTest, WalkingIntoAWallAtFortyFiveDegreesSlidesAlongIt)
{
    Ground();
    // The wall's face at x = 1.5.
    Box(Vector3f(2, 2, 0), Vector3f(1, 4, 40));
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    // Thirty steps ask for 3 units along both x and z. The wall stops x at 0.92, radius and skin
    // short of its face, while z must still cover the full 3.
    const int flags = Walk(*player, Vector3f(0.1f, 0, 0.1f), 30);
    EXPECT_TRUE(flags & kCollisionSides);
    EXPECT_NEAR(At(*player).x, 1.5f - 0.58f, 0.02f);
    EXPECT_NEAR(At(*player).z, 3.0f, 0.05f);
    EXPECT_NEAR(At(*player).y, kRestHeight, 0.02f);
}

TEST_F(BulletCharacterControllerTest, AStepBelowTheOffsetIsClimbed)
{
    Ground();
    // Its edge at x = 1.5, 0.2 high.
    Box(Vector3f(3, 0.1f, 0), Vector3f(3, 0.2f, 40));
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    // Forty steps of 0.05 make 2 units, which takes the centre past the edge at 1.5. The check on
    // x shows that climbing costs no forward distance.
    Walk(*player, Vector3f(0.05f, 0, 0), 40);
    EXPECT_NEAR(At(*player).y, kRestHeight + 0.2f, 0.03f);
    EXPECT_NEAR(At(*player).x, 2.0f, 0.02f);
    EXPECT_TRUE(player->IsGrounded());
}

TEST_F(BulletCharacterControllerTest, AStepAboveTheOffsetBlocksWithSides)
{
    Ground();
    // Centred at 0.2 and 0.4 high, so the top is at 0.4, twice the height of the step that is
    // climbed.
    Box(Vector3f(3, 0.2f, 0), Vector3f(3, 0.4f, 40));
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    const int flags = Walk(*player, Vector3f(0.05f, 0, 0), 40);
    EXPECT_TRUE(flags & kCollisionSides);
    EXPECT_NEAR(At(*player).y, kRestHeight, 0.03f);
    // The centre must stay more than a radius in front of the step's face at x = 1.5.
    EXPECT_LT(At(*player).x, 1.5f - 0.5f);
}

TEST_F(BulletCharacterControllerTest, AGentleRampIsClimbed)
{
    Ground();
    Ramp(1.0f, 30.0f);
    CharacterController* gentle = Player(Vector3f(0, kRestHeight, 0));
    // Three units of walking end about two past the ramp's foot, where a 30 degree slope has risen
    // by about 1.15. The bound of 0.8 leaves room for distance lost on the way up.
    Walk(*gentle, Vector3f(0.05f, 0, 0), 60);
    EXPECT_GT(At(*gentle).y, kRestHeight + 0.8f);
    EXPECT_TRUE(gentle->IsGrounded());
}

TEST_F(BulletCharacterControllerTest, ASteepRampBlocksWithSides)
{
    Ground();
    Ramp(1.0f, 60.0f);
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    // The slight downward part keeps pressing the player towards the ground while it pushes
    // against the slope.
    const int flags = Walk(*player, Vector3f(0.05f, -0.01f, 0), 60);
    EXPECT_TRUE(flags & kCollisionSides);
    // Two units up a 60 degree slope would rise by about 3.5, so these bounds allow only a small
    // ride up its foot.
    EXPECT_LT(At(*player).y, kRestHeight + 0.35f);
    EXPECT_LT(At(*player).x, 1.5f);
}

TEST_F(BulletCharacterControllerTest, AJumpIntoACeilingSetsAbove)
{
    Ground();
    // The ceiling's underside at 2.5.
    Box(Vector3f(0, 3, 0), Vector3f(4, 1, 4));
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    // The move asks for 1 unit, but the capsule's top with its skin meets the ceiling after 0.34,
    // leaving the centre at 1.42.
    EXPECT_TRUE(player->Move(Vector3f(0, 1, 0)) & kCollisionAbove);
    EXPECT_NEAR(At(*player).y, 2.5f - kRestHeight, 0.02f);
}

TEST_F(BulletCharacterControllerTest, ExcludedLayersTriggersAndCollisionsOffArePassedThrough)
{
    Ground();
    // Layer 8 is ignored against layer 0. The first wall is on layer 8 and the second is a
    // trigger, so each is passed for its own reason.
    m_Manager->IgnoreLayerCollision(0, 8, true);
    Box(Vector3f(1.5f, 1, 0), Vector3f(0.2f, 2, 40), 0.0f, false, 8);
    Box(Vector3f(3.0f, 1, 0), Vector3f(0.2f, 2, 40), 0.0f, true);
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    EXPECT_FALSE(Walk(*player, Vector3f(0.1f, 0, 0), 40) & kCollisionSides);
    // The full 40 x 0.1 was covered, through both walls.
    EXPECT_NEAR(At(*player).x, 4.0f, 0.02f);

    Box(Vector3f(5.5f, 1, 0), Vector3f(0.2f, 2, 40));
    player->SetDetectCollisions(false);
    // One move of 3 from x = 4 crosses the solid wall at 5.5. With detection off even the ground
    // sets no flag.
    player->Move(Vector3f(3, 0, 0));
    EXPECT_NEAR(At(*player).x, 7.0f, 0.02f);
    EXPECT_EQ(player->GetCollisionFlags(), 0);
}

TEST_F(BulletCharacterControllerTest, AMoveShorterThanTheMinimumDistanceDoesNothing)
{
    Ground();
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    // The kit's controller is called directly here, to choose the minimum distance of 0.1 for each
    // move.
    NxController* kit = player->GetKitController();
    const NxExtendedVec3 before = kit->getDebugPosition();
    // Starts at a value the move must overwrite, so the zero expected below can't be a leftover.
    uint32_t flags = 99;
    kit->move(NxVec3(0.05f, 0, 0), 0xffffffffu, 0.1f, flags, 1.0f, nullptr);
    EXPECT_EQ(flags, 0u);
    // Compared exactly: a skipped move must leave the position untouched, without even a small
    // correction.
    EXPECT_EQ(kit->getDebugPosition().x, before.x);
    kit->move(NxVec3(0.2f, 0, 0), 0xffffffffu, 0.1f, flags, 1.0f, nullptr);
    EXPECT_NEAR(kit->getDebugPosition().x, before.x + 0.2, 1e-4);
}

TEST_F(BulletCharacterControllerTest, StartingInsideABoxThePlayerIsPushedOut)
{
    Ground();
    // The box's face at x = 0.1, inside the capsule.
    Box(Vector3f(0.6f, 1, 0), Vector3f(1, 2, 4));
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    // A tiny move along z, parallel to the face, so the change in x comes from resolving the
    // overlap and not from the step.
    player->Move(Vector3f(0, 0, 0.01f));
    EXPECT_LT(At(*player).x, 0.1f - 0.5f);
}

TEST_F(BulletCharacterControllerTest, BodiesCollideWithTheControllerAndRaysHitIt)
{
    Ground();
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    m_Manager->SyncControllersToTransforms();
    RaycastHit hit;
    // Hits the capsule's side at about x = -0.5. The collider reported must be the controller
    // component itself.
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(-5, 1, 0), Vector3f(1, 0, 0)), 10.0f, hit, 0xffffffffu));
    EXPECT_EQ(hit.collider, player);

    // The capsule's actor is moved into a resting box, which is pushed away.
    BoxCollider* box = Box(Vector3f(2, 0.5f, 0), Vector3f(1, 1, 1), 0.0f, false, 0, true);
    // Lets the box settle before its starting place is read, so only the later push is measured.
    for (int i = 0; i < 10; ++i)
        m_Manager->FixedSimulationStep();
    const float start = box->GetTransform().GetPosition().x;
    // At x = 1.4 the capsule reaches to 1.9, about 0.4 into the box whose near face is at 1.5.
    player->GetKitController()->setPosition(NxExtendedVec3(1.4, kRestHeight, 0));
    for (int i = 0; i < 20; ++i)
    {
        m_Manager->SyncControllersToTransforms();
        m_Manager->FixedSimulationStep();
    }
    EXPECT_GT(box->GetTransform().GetPosition().x, start + 0.2f);
}

TEST_F(BulletCharacterControllerTest, VelocityIsTheMoveOverTheStepAndZeroWhenTimeStands)
{
    Ground();
    CharacterController* player = Player(Vector3f(0, kRestHeight, 0));
    player->Move(Vector3f(1, 0, 0));
    // One unit in 0.02 seconds is 50 per second. The tolerance of 0.5 on y allows 0.01 of vertical
    // correction in that step.
    EXPECT_NEAR(player->GetVelocity().x, 50.0f, 0.1f);
    EXPECT_NEAR(player->GetVelocity().y, 0.0f, 0.5f);
    // Setting the same time again makes the delta zero; the velocity must then be zero, not the
    // result of a division by it.
    m_Time->SetTime(1.02);
    player->Move(Vector3f(1, 0, 0));
    EXPECT_EQ(player->GetVelocity(), Vector3f(0, 0, 0));
}

TEST_F(BulletCharacterControllerTest, AnotherControllerIsAnObstacle)
{
    Ground();
    Player(Vector3f(2, kRestHeight, 0));
    CharacterController* walker = Player(Vector3f(0, kRestHeight, 0));
    const int flags = Walk(*walker, Vector3f(0.05f, 0, 0), 40);
    EXPECT_TRUE(flags & kCollisionSides);
    // The walker's grown capsule meets the other's actor capsule: 0.58 + 0.5 apart.
    EXPECT_NEAR(At(*walker).x, 2.0f - 1.08f, 0.02f);
}

TEST_F(BulletCharacterControllerTest, HittingAnotherControllerSendsNoHitMessage)
{
    // In the air, so that only the other controller and the wall are met.
    Player(Vector3f(2, 5, 0));
    TestComponent* listener = nullptr;
    CharacterController* walker = Player(Vector3f(0, 5, 0), &listener);
    auto hitMessages = [&] {
        int count = 0;
        // The comparison adds 1 for a matching message and 0 for any other.
        for (int id : listener->received)
            count += id == kOnControllerColliderHit.messageID;
        return count;
    };
    EXPECT_TRUE(Walk(*walker, Vector3f(0.05f, 0, 0), 40) & kCollisionSides);
    EXPECT_EQ(hitMessages(), 0);
    // A collider is reported to the same listener.
    Box(Vector3f(-3, 5, 0), Vector3f(1, 4, 4));
    // The walker starts near x = 0.92 and 3 units would take it to -2.08. The box's face at -2.5
    // stops it at about -1.92, so contact comes only in the last steps.
    EXPECT_TRUE(Walk(*walker, Vector3f(-0.05f, 0, 0), 60) & kCollisionSides);
    EXPECT_GT(hitMessages(), 0);
}
