// Report dispatch and scene queries of the physics manager, against the recording kit's scripted
// reports and answers.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/Rigidbody.h"

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Stands for an unbounded query distance; the query test pins down what the kit gets in its place,
// which is the largest float for rays and 1000000 for sweeps.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// Contacts, triggers and joint breaks are queued on the fake scene by hand, then a simulation step
// turns them into messages, which the tests read back as one trace string.
class PhysicsReportTest : public PhysicsComponentTest
{
protected:
    // The cast is unchecked, so it holds only while the base fixture runs on the fake kit.
    FakeScene& Scene() { return *static_cast<FakeScene*>(GetPhysicsScene()); }

    void SetUp() override
    {
        PhysicsComponentTest::SetUp();
        // Collision entries in the expected traces end in 0 or 1, the side of the contact pair
        // that received the message.
        m_TraceSides = true;
    }
    // Every party starts with the same default position and a scale of one, so the tests that need
    // distance move the transform afterwards.
    Party Make(const char* name, bool withBody, Transform* parent = nullptr, int supported = 3)
    {
        return MakeParty(name, withBody, supported, parent, Vector3f(), Vector3f(1, 1, 1), false);
    }
    // A scripted contact of the two colliders' shapes with one point.
    void QueueContact(Collider& a, Collider& b, uint32_t events, const NxVec3& normal = NxVec3(0, 1, 0))
    {
        NxContactPoint point;
        point.shapes[0] = a.GetShape();
        point.shapes[1] = b.GetShape();
        point.normal = normal;
        m_Points.push_back(point);
        NxContactPair pair;
        // The actors come from the shapes, so a child collider that belongs to its parent's body
        // yields the body's actor.
        pair.actors[0] = &a.GetShape()->getActor();
        pair.actors[1] = &b.GetShape()->getActor();
        // Points at the stored element and not at the local point, which is gone by the time a
        // simulation step reads the pair.
        pair.points = &m_Points.back();
        pair.pointCount = 1;
        Scene().QueueContact(pair, events);
    }
    std::string Trace() { return TakeTrace(); }

    // A deque leaves existing elements in place on push_back, so pairs queued earlier keep valid
    // point pointers. A vector could reallocate and leave them dangling.
    std::deque<NxContactPoint> m_Points;
};
} // namespace

TEST_F(PhysicsReportTest, MessagesGoOutTriggersFirstThenContactsByEventAndSide)
{
    Party a = Make("A", true);
    Party b = Make("B", true);
    Party zone = Make("Zone", false);
    zone.box->SetIsTrigger(true);
    struct Case
    {
        uint32_t events;
        const char* expected;
    };
    // The last row sets all three events at once: exit goes out before stay, and both sides get
    // one event before the next event begins.
    const Case cases[] = {
        {NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH,
         "A.OnCollisionEnter0;B.OnCollisionEnter1;A.OnCollisionStay0;B.OnCollisionStay1;"},
        {NX_NOTIFY_ON_END_TOUCH, "A.OnCollisionExit0;B.OnCollisionExit1;"},
        {NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH,
         "A.OnCollisionEnter0;B.OnCollisionEnter1;A.OnCollisionExit0;B.OnCollisionExit1;A.OnCollisionStay0;"
         "B.OnCollisionStay1;"},
    };
    for (const Case& c : cases)
    {
        QueueContact(*a.box, *b.box, c.events);
        m_Manager->FixedSimulationStep();
        EXPECT_EQ(Trace(), c.expected) << c.events;
    }

    // Joint breaks come last, whatever order the kit reported in.
    Forget(b.recorder);
    // The recorder itself plays the joint's component. Dispatching the break destroys that
    // component, so the fixture has to forget it first.
    FakeJoint joint(Scene(), b.recorder);
    // Queued in the reverse of the expected dispatch order, so the trace can't come out right by
    // merely following the queue.
    Scene().QueueJointBreak(5.0f, joint);
    QueueContact(*a.box, *b.box, NX_NOTIFY_ON_START_TOUCH);
    Scene().QueueTrigger(*zone.box->GetShape(), *a.box->GetShape(), NX_TRIGGER_ON_ENTER);
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(Trace(), "Zone.OnTriggerEnter;A.OnTriggerEnter;A.OnCollisionEnter0;B.OnCollisionEnter1;B.OnJointBreak;");
    EXPECT_FALSE(IsImmediateDestructionBlocked());
    // Stay for any status but enter and leave.
    Scene().QueueTrigger(*zone.box->GetShape(), *a.box->GetShape(), NX_TRIGGER_ON_STAY);
    // Stay and leave for the same pair in one step are dispatched as two separate events, in the
    // order they were queued.
    Scene().QueueTrigger(*zone.box->GetShape(), *a.box->GetShape(), NX_TRIGGER_ON_LEAVE);
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(Trace(), "Zone.OnTriggerStay;A.OnTriggerStay;Zone.OnTriggerExit;A.OnTriggerExit;");
}

TEST_F(PhysicsReportTest, TriggersReachTheBodyNotTheChildColliderAndStaticSidesTheirCollider)
{
    Party body = Make("Body", true);
    Party child = Make("Child", false, body.transform);
    // The child has no body of its own, so its collider joins the parent's. The expectations below
    // depend on this.
    ASSERT_EQ(child.box->GetRigidbody(), body.body);
    Party zone = Make("Zone", false);
    zone.box->SetIsTrigger(true);
    Scene().QueueTrigger(*zone.box->GetShape(), *child.box->GetShape(), NX_TRIGGER_ON_ENTER);
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(Trace(), "Zone.OnTriggerEnter;Body.OnTriggerEnter;");
    // The parameters are the other party's collider.
    EXPECT_EQ(zone.recorder->receivedData.back().GetObject(), child.box);
    EXPECT_EQ(body.recorder->receivedData.back().GetObject(), zone.box);

    // A contact of the child's collider with a static one: the record names the colliders that
    // touched, and the static side is its collider's game object.
    Party ground = Make("Ground", false);
    QueueContact(*child.box, *ground.box, NX_NOTIFY_ON_START_TOUCH);
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(Trace(), "Body.OnCollisionEnter0;Ground.OnCollisionEnter1;");
}

TEST_F(PhysicsReportTest, RecordsNameTheTouchingCollidersAndTheRelativeVelocity)
{
    Party body = Make("Body", true);
    Party child = Make("Child", false, body.transform);
    Party ground = Make("Ground", false);
    // The velocity is compared exactly after a step, so gravity must not add to it.
    body.body->SetUseGravity(false);
    body.body->SetVelocity(Vector3f(1, -2, 0));
    QueueContact(*child.box, *ground.box, NX_NOTIFY_ON_TOUCH);
    CollisionRecord seen;
    // The record is copied during the callback. Both sides call this handler and the second call
    // overwrites the first, so the checks see what the ground's side received: body 0 is still the
    // body, meaning the record isn't swapped for side 1.
    onMessage = [&](RecordingComponent& self, int) {
        seen = *static_cast<const CollisionRecord*>(self.receivedData.back().GetPointer());
    };
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(seen.body0ID, body.body->GetInstanceID());
    EXPECT_EQ(seen.body1ID, 0);
    // Not the body's first collider: the one that touched.
    EXPECT_EQ(seen.collider0ID, child.box->GetInstanceID());
    EXPECT_EQ(seen.collider1ID, ground.box->GetInstanceID());
    // The static side contributes no velocity, so (1, -2, 0) minus zero leaves the body's own
    // velocity, sign included.
    EXPECT_EQ(seen.relativeVelocity, Vector3f(1, -2, 0));
    ASSERT_EQ(seen.contacts.size(), 1u);
    EXPECT_EQ(seen.contacts[0].normal, Vector3f(0, 1, 0));

    // Deleted shapes are named by nobody; without points each actor's first shape stands in.
    NxContactPoint deleted;
    deleted.shapes[0] = child.box->GetShape();
    deleted.shapes[1] = ground.box->GetShape();
    // Both shape pointers stay filled in, so the zero collider IDs expected below can only come
    // from these flags.
    deleted.flags = 8 | 16;
    NxContactPair pair;
    pair.actors[0] = &child.box->GetShape()->getActor();
    pair.actors[1] = &ground.box->GetShape()->getActor();
    pair.points = &deleted;
    pair.pointCount = 1;
    Scene().QueueContact(pair, NX_NOTIFY_ON_TOUCH);
    // The same pair is reused with no points. This relies on the first queued contact keeping its
    // count of 1, since records[0] must still have a contact.
    pair.pointCount = 0;
    Scene().QueueContact(pair, NX_NOTIFY_ON_END_TOUCH);
    std::vector<CollisionRecord> records;
    onMessage = [&](RecordingComponent& self, int) {
        records.push_back(*static_cast<const CollisionRecord*>(self.receivedData.back().GetPointer()));
    };
    m_Manager->FixedSimulationStep();
    // Two contacts reach two sides each: entries 0 and 1 belong to the stay, 2 and 3 to the exit.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].contacts[0].collider0ID, 0);
    EXPECT_EQ(records[0].contacts[0].collider1ID, 0);
    // The child's collider touched, but without points the record falls back to the body's own
    // box, the first shape of that actor.
    EXPECT_EQ(records[2].collider0ID, body.box->GetInstanceID());
    EXPECT_EQ(records[2].collider1ID, ground.box->GetInstanceID());
}

TEST_F(PhysicsReportTest, JointBreaksMessageActiveJointsAndDestroyThemAll)
{
    Party a = Make("A", false);
    Party b = Make("B", false);
    Party zone = Make("Zone", false);
    zone.box->SetIsTrigger(true);
    TestComponent* jointA = Attach<TestComponent>(*a.transform->GetGameObject());
    TestComponent* jointB = Attach<TestComponent>(*b.transform->GetGameObject());
    // The step destroys both components, so the fixture must let go of them beforehand.
    Forget(jointA);
    Forget(jointB);
    // IDs are taken while the joints exist; after the step the pointers can't be used, and only a
    // lookup by ID can show that they are gone.
    const int idA = jointA->GetInstanceID();
    const int idB = jointB->GetInstanceID();
    FakeJoint kitA(Scene(), jointA);
    FakeJoint kitB(Scene(), jointB);
    // A trigger handler deactivates B's game object earlier in the same step.
    onMessage = [&](RecordingComponent& self, int id) {
        // Triggers are dispatched before joint breaks, so B is already inactive when its break
        // record comes up. It gets no message, yet its joint is still destroyed.
        if (&self == zone.recorder && id == kOnTriggerEnter.messageID)
            b.transform->GetGameObject()->Deactivate(kNormalDeactivate);
    };
    Scene().QueueJointBreak(7.5f, kitA);
    Scene().QueueJointBreak(3.0f, kitB);
    Scene().QueueTrigger(*zone.box->GetShape(), *a.box->GetShape(), NX_TRIGGER_ON_ENTER);
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(Trace(), "Zone.OnTriggerEnter;A.OnTriggerEnter;A.OnJointBreak;");
    // The message carries the break value that was queued for this joint, 7.5, and not the 3.0 of
    // the other one.
    EXPECT_EQ(a.recorder->receivedData.back().GetFloat(), 7.5f);
    EXPECT_EQ(PPtrToObject<TestComponent>(idA), nullptr);
    EXPECT_EQ(PPtrToObject<TestComponent>(idB), nullptr);

    // A joint gone before its record is dispatched is skipped silently.
    TestComponent* jointC = Attach<TestComponent>(*a.transform->GetGameObject());
    Forget(jointC);
    FakeJoint kitC(Scene(), jointC);
    Scene().QueueJointBreak(1.0f, kitC);
    // Collects the report without dispatching it, which leaves a gap in which the joint can be
    // destroyed while its record is still pending.
    m_Manager->SimulateImmediate(0.0f);
    ASSERT_EQ(m_Manager->GetJointBreakRecords().size(), 1u);
    DestroyObjectImmediate(jointC);
    LogCapture log;
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(PhysicsReportTest, ImmediateDestructionIsRefusedInsideTheCallbacks)
{
    Party a = Make("A", true);
    Party b = Make("B", false);
    LogCapture log;
    // Runs once per side of the contact, so the refusal is logged twice for the single queued
    // contact.
    onMessage = [&](RecordingComponent&, int) { DestroyObjectImmediate(b.box); };
    QueueContact(*a.box, *b.box, NX_NOTIFY_ON_START_TOUCH);
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(log.Count("Destroying object immediately is not permitted during physics trigger and contact callbacks. "
                        "You must use Destroy instead."),
              2u);
    EXPECT_NE(PPtrToObject<BoxCollider>(b.box->GetInstanceID()), nullptr);
    EXPECT_FALSE(IsImmediateDestructionBlocked());
}

TEST_F(PhysicsReportTest, APauseKeepsOneRecordPerPairAndSkipsWhatWasDestroyedMeanwhile)
{
    Party a = Make("A", true);
    Party b = Make("B", false);
    Party zone = Make("Zone", false);
    zone.box->SetIsTrigger(true);
    // A hundred simulations without a dispatch, as in a pause: the records pile up until the next
    // fixed step sends them.
    for (int frame = 0; frame < 100; ++frame)
    {
        QueueContact(*a.box, *b.box, frame == 0 ? NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH : NX_NOTIFY_ON_TOUCH);
        Scene().QueueTrigger(*zone.box->GetShape(), *a.box->GetShape(),
                             frame == 0 ? NX_TRIGGER_ON_ENTER : NX_TRIGGER_ON_STAY);
        m_Manager->SimulateImmediate(0.0f);
    }
    ASSERT_EQ(m_Manager->GetCollisionRecords().size(), 1u);
    // Events of later frames are merged into the pair's existing record, so the start from frame 0
    // survives the 99 stays that follow.
    EXPECT_EQ(m_Manager->GetCollisionRecords()[0].events, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH);
    // Triggers merge by status as well as by pair: one enter and one stay remain out of 100
    // reports.
    EXPECT_EQ(m_Manager->GetTriggerRecords().size(), 2u);

    // The static collider goes during the pause: its side and its trigger records are skipped.
    Forget(b.box);
    DestroyObjectImmediate(b.box);
    m_Manager->FixedSimulationStep();
    // A still hears about the contact although B's collider is gone; only B's side is missing.
    EXPECT_EQ(Trace(), "Zone.OnTriggerEnter;A.OnTriggerEnter;Zone.OnTriggerStay;A.OnTriggerStay;A.OnCollisionEnter0;"
                       "A.OnCollisionStay0;");
    // A fixed step's own records are not merged.
    QueueContact(*a.box, *zone.box, NX_NOTIFY_ON_TOUCH);
    // The same pair with the same event, twice in one step, must give two full rounds of messages.
    QueueContact(*a.box, *zone.box, NX_NOTIFY_ON_TOUCH);
    m_Manager->FixedSimulationStep();
    EXPECT_EQ(Trace(), "A.OnCollisionStay0;Zone.OnCollisionStay1;A.OnCollisionStay0;Zone.OnCollisionStay1;");
}

TEST_F(PhysicsReportTest, QueriesReachTheKitWithTheirDistancesFlagsAndMasks)
{
    Party target = Make("Target", false);
    target.transform->SetPosition(Vector3f(0, 0, 10));
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));

    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(ray, kNoLimit, hit, 0xffffffffu));
    EXPECT_EQ(hit.collider, target.box);
    // The target's centre is at z = 10 and its box reaches 0.5 towards the origin, so the ray hits
    // at 9.5. The limit of 5 further down therefore misses.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-5f);
    FakePhysicsKit::Call call = m_Kit.Calls("NxScene::raycastClosestShape").back();
    EXPECT_EQ(call.args[7], static_cast<double>(std::numeric_limits<float>::max()));
    EXPECT_EQ(call.args[8], static_cast<double>(NX_RAYCAST_ALL_HINTS));
    EXPECT_FALSE(m_Manager->Raycast(ray, 5.0f, hit, 0xffffffffu));
    // The target is on layer 0: a mask without bit 0 misses it, and the mask 1 below finds it.
    EXPECT_FALSE(m_Manager->RaycastTest(ray, kNoLimit, ~1u));
    EXPECT_TRUE(m_Manager->RaycastAny(ray, kNoLimit, 1u));
    EXPECT_EQ(m_Kit.Calls("NxScene::raycastAnyShape").back().args[6], 1.0);

    // Kept as a reference because RaycastAll reuses its result storage: the missing ray below
    // empties this same vector. Callers that need the hits past the next query must copy them.
    const std::vector<RaycastHit>& all = m_Manager->RaycastAll(ray, kNoLimit, 0xffffffffu);
    ASSERT_EQ(all.size(), 1u);
    m_Manager->RaycastAll(Ray(Vector3f(5, 0, 0), Vector3f(0, 0, 1)), kNoLimit, 0xffffffffu);
    EXPECT_TRUE(all.empty());

    // Sweeps: +infinity is 1000000 units; one hit with flags 3, at most 128 with 11.
    Scene().scriptedSweepHits.resize(130);
    for (size_t i = 0; i < 130; ++i)
    {
        // The kit's t is a fraction of the sweep, which the manager scales by the distance: 0.25 *
        // 1000000 = 250000 here, and 0.25 * 8 = 2 for the bounded sweep below.
        Scene().scriptedSweepHits[i].t = 0.25f;
        Scene().scriptedSweepHits[i].hitShape = target.box->GetShape();
        Scene().scriptedSweepHits[i].faceID = 3;
    }
    ASSERT_TRUE(m_Manager->CapsuleCast(Vector3f(), Vector3f(0, 1, 0), 0.5f, Vector3f(0, 0, 1), kNoLimit, hit,
                                       0xffffffffu));
    call = m_Kit.Calls("NxScene::linearCapsuleSweep").back();
    EXPECT_EQ(call.args[9], 1000000.0);
    EXPECT_EQ(call.args[10], 3.0);
    EXPECT_EQ(call.args[11], 1.0);
    EXPECT_EQ(hit.distance, 250000.0f);
    EXPECT_EQ(hit.collider, target.box);
    EXPECT_EQ(hit.faceID, 3u);
    EXPECT_EQ(hit.u, 0.0f);
    const std::vector<RaycastHit>& swept =
        m_Manager->CapsuleCastAll(Vector3f(), Vector3f(), 0.5f, Vector3f(0, 0, 1), 8.0f, 4u);
    EXPECT_EQ(swept.size(), 128u);
    EXPECT_EQ(swept[0].distance, 2.0f);
    call = m_Kit.Calls("NxScene::linearCapsuleSweep").back();
    EXPECT_EQ(call.args[9], 8.0);
    EXPECT_EQ(call.args[10], 11.0);
    EXPECT_EQ(call.args[11], 128.0);
    EXPECT_EQ(call.args[12], 4.0);

    // The body's sweeps: the whole actor, no user data or callback.
    Party mover = Make("Mover", true);
    // The actor sweep draws on the same scripted hits as the capsule sweeps above.
    ASSERT_TRUE(mover.body->SweepTest(Vector3f(1, 0, 0), kNoLimit, hit));
    call = m_Kit.Calls("NxActor::linearSweep").back();
    EXPECT_EQ(call.object, mover.body->GetActor());
    EXPECT_EQ(call.args, (std::vector<double>{1000000.0, 0, 0, 3, 1, 0, 0}));
    EXPECT_EQ(hit.distance, 250000.0f);
    EXPECT_EQ(mover.body->SweepTestAll(Vector3f(0, 2, 0), 3.0f).size(), 128u);
    // The direction isn't normalized: (0, 2, 0) times 3 gives a motion of 6 units. The hit
    // distance still scales with the argument alone, 0.25 * 3 = 0.75 and not 1.5.
    EXPECT_EQ(m_Kit.Calls("NxActor::linearSweep").back().args, (std::vector<double>{0, 6, 0, 11, 128, 0, 0}));
    EXPECT_EQ(mover.body->SweepTestAll(Vector3f(0, 2, 0), 3.0f)[0].distance, 0.75f);
}

TEST_F(PhysicsReportTest, OverlapSphereKeepsOnlyTheCandidatesThatTouch)
{
    Party near = Make("Near", false);
    Party corner = Make("Corner", false);
    // Its bounds reach the sphere's bounds at a corner; the shape stays out of the sphere.
    corner.transform->SetPosition(Vector3f(1.4f, 1.4f, 0));
    const std::vector<Collider*>& found = m_Manager->OverlapSphere(Vector3f(0, 0, 0), 1.0f, 0xffffffffu);
    EXPECT_EQ(found, (std::vector<Collider*>{near.box}));
    FakePhysicsKit::Call call = m_Kit.Calls("NxScene::overlapSphereShapes").back();
    // Inexact mode through the report, no shape array.
    EXPECT_EQ(call.args[5], 0.0);
    EXPECT_EQ(call.args[7], 0.0);
    // Both boxes came back as candidates and each had the exact shape test, which dropped the
    // corner one.
    EXPECT_EQ(m_Kit.Count("NxShape::checkOverlapSphere"), 2);
    EXPECT_TRUE(m_Manager->CheckSphere(Vector3f(0, 0, 0), 1.0f, 0xffffffffu));
    // This sphere covers z from 4 to 6, while both boxes end at z = 0.5.
    EXPECT_FALSE(m_Manager->CheckSphere(Vector3f(0, 0, 5), 1.0f, 0xffffffffu));
    // The capsule runs along z through the origin, so it passes straight through the near box
    // although both its ends lie far outside.
    EXPECT_TRUE(m_Manager->CheckCapsule(Vector3f(0, 0, 5), Vector3f(0, 0, -5), 0.1f, 0xffffffffu));
}
