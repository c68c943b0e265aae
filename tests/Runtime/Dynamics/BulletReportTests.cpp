// Contact and trigger reports and scene queries of the components over the Bullet kit.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Geometry/Ray.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// An infinite length leaves a ray or sweep without a far end; the tests pass a finite length where
// the cut-off itself is under test.
constexpr float kUnlimited = std::numeric_limits<float>::infinity();
// Layer masks carry one bit per layer, so all 32 bits admit everything. The tests drop a single
// layer by clearing its bit, as ~(1u << 2) does for layer 2.
constexpr uint32_t kEveryLayer = 0xffffffffu;

// Fixture for tests that let bodies really fall, touch and separate, then compare the messages
// sent. The order of names inside a step is part of the expectation, so the order in which a test
// makes its objects matters.
class BulletReportTest : public PhysicsComponentTest
{
protected:
    BulletReportTest() : PhysicsComponentTest(true) {}

    // Positions are in world space even with a parent: the sweep test places its children at y =
    // 10 under a body that is itself at y = 10. The supported mask decides which messages are
    // wanted: 2 alone brings enters without stays, 1 | 2 brings both.
    Party Make(const char* name, const Vector3f& position, bool withBody, int supported = 0,
               const Vector3f& scale = Vector3f(1, 1, 1), Transform* parent = nullptr, bool trigger = false)
    {
        return MakeParty(name, withBody, supported, parent, position, scale, trigger);
    }
    // The floor's top at y = 0.
    Party Ground(int supported = 0)
    {
        return Make("Ground", Vector3f(0, -0.5f, 0), false, supported, Vector3f(20, 1, 20));
    }
    // The messages of the steps, joined.
    std::string Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            m_Manager->FixedSimulationStep();
        // Taking the trace also empties it, so each call returns just the messages of its own
        // steps; the resting test relies on this when it compares 30 steps one by one.
        return TakeTrace();
    }
};

// Counts matches in a joined trace. Both sides of a pair get their own message, so one touch gives
// a count of 2 for its enter.
int Occurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes one character after the last match, not behind it, so overlapping matches
    // would count too; the message names used here cannot overlap themselves.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}
} // namespace

// Follows one pair through its whole life. The unit box starts with its underside at 0.7 - 0.5 =
// 0.2 above the floor.
TEST_F(BulletReportTest, ADroppedBoxEntersStaysWhileRestingAndExitsWhenLifted)
{
    Party ground = Ground();
    Party box = Make("Box", Vector3f(0, 0.7f, 0), true, 1 | 2);
    std::string trace;
    // Stops at the first step that sends anything, so the trace holds the step of first contact
    // alone. That step already carries a stay behind the enter, for both sides.
    for (int i = 0; i < 50 && trace.empty(); ++i)
        trace = Step();
    // The ground is the older actor: side 0.
    EXPECT_EQ(trace, "Ground.OnCollisionEnter;Box.OnCollisionEnter;Ground.OnCollisionStay;Box.OnCollisionStay;");
    // Comparing the whole string makes a missing stay, a second enter or an early exit fail, and
    // the index names the step.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(Step(), "Ground.OnCollisionStay;Box.OnCollisionStay;") << i;
    // Clearing the velocity makes the box start again from rest, high enough that it does not land
    // within the six steps that follow.
    box.body->SetPosition(Vector3f(0, 5, 0));
    box.body->SetVelocity(Vector3f());
    EXPECT_EQ(Step(), "Ground.OnCollisionExit;Box.OnCollisionExit;");
    EXPECT_EQ(Step(5), "");
    (void)ground;
}

TEST_F(BulletReportTest, EnterOnlyReceiversGetNoStay)
{
    Ground();
    Make("Box", Vector3f(0, 0.7f, 0), true, 2);
    // Sixty steps cover the fall and a long rest, so stays would have had many chances to show up.
    const std::string trace = Step(60);
    EXPECT_EQ(Occurrences(trace, "OnCollisionEnter"), 2);
    EXPECT_EQ(Occurrences(trace, "OnCollisionStay"), 0);
}

TEST_F(BulletReportTest, TheRecordNamesTheColliderThatTouched)
{
    Party ground = Ground(1);
    // The body's first collider sits high above the one that lands.
    Party body = Make("Body", Vector3f(0, 1.0f, 0), true, 1);
    // The centre offset puts this collider at y = 1 + 3 = 4, with its underside at 3.5, while the
    // foot made next has its underside at 0.6 - 0.5 = 0.1. Only the foot can reach the floor.
    body.box->SetCenter(Vector3f(0, 3, 0));
    Party foot = Make("Foot", Vector3f(0, 0.6f, 0), false, 0, Vector3f(1, 1, 1), body.transform);
    // The foot has no body of its own and must have joined its parent's. Without that the record
    // could not show that the body and the touching collider are told apart.
    ASSERT_EQ(foot.box->GetRigidbody(), body.body);
    std::vector<CollisionRecord> seen;
    // The record is copied while the message is being delivered, so the checks below do not depend
    // on how long the sender keeps it. The cast holds for this message's data only, hence the test
    // of the id first.
    ground.recorder->onMessage = [&](RecordingComponent& self, int id) {
        if (id == kOnCollisionEnter.messageID)
            seen.push_back(*static_cast<const CollisionRecord*>(self.receivedData.back().GetPointer()));
    };
    for (int i = 0; i < 60 && seen.empty(); ++i)
        Step();
    ASSERT_EQ(seen.size(), 1u);
    const CollisionRecord& record = seen[0];
    // The ground is the older actor: actor 0.
    EXPECT_EQ(record.body0ID, 0);
    // The ground has no rigidbody and so reports 0 as its body, while side 1 names the body that
    // owns the foot, not the foot's own object.
    EXPECT_EQ(record.body1ID, body.body->GetInstanceID());
    EXPECT_EQ(record.collider0ID, ground.box->GetInstanceID());
    EXPECT_EQ(record.collider1ID, foot.box->GetInstanceID());
    ASSERT_FALSE(record.contacts.empty());
    for (const ContactPointRecord& contact : record.contacts)
    {
        EXPECT_EQ(contact.collider1ID, foot.box->GetInstanceID());
        // From actor 1's shape towards actor 0's: the foot pushes down on the ground.
        EXPECT_NEAR(contact.normal.y, -1.0f, 1e-3f);
        EXPECT_NEAR(contact.point.y, 0.0f, 0.05f);
    }
}

TEST_F(BulletReportTest, ABodyFallingThroughATriggerEntersStaysAndExits)
{
    // The zone spans y from -0.5 to 0.5. The falling unit box starts at 2, touches it when its
    // centre is at 1 and has left it when the centre is below -1.
    Make("Zone", Vector3f(0, 0, 0), false, 0, Vector3f(4, 1, 4), nullptr, true);
    Make("Ball", Vector3f(0, 2, 0), true);
    std::string trace = Step(80);
    // rfind with position 0 can match at the very start alone, which makes this a test for a
    // prefix.
    EXPECT_EQ(trace.rfind("Zone.OnTriggerEnter;Ball.OnTriggerEnter;Zone.OnTriggerStay;Ball.OnTriggerStay;", 0), 0u);
    EXPECT_EQ(Occurrences(trace, "OnTriggerEnter"), 2);
    EXPECT_EQ(Occurrences(trace, "OnTriggerExit"), 2);
    // The opening step already holds two stays, so a larger count shows that at least one more
    // step was spent inside.
    EXPECT_GT(Occurrences(trace, "OnTriggerStay"), 2);
    // Nothing but stays between the enter and the exit, nothing after the exit.
    const size_t exit = trace.find("Zone.OnTriggerExit;Ball.OnTriggerExit;");
    ASSERT_NE(exit, std::string::npos);
    EXPECT_EQ(trace.substr(exit), "Zone.OnTriggerExit;Ball.OnTriggerExit;");
    EXPECT_EQ(Occurrences(trace.substr(0, exit), "Exit"), 0);
    EXPECT_EQ(Occurrences(trace, "OnCollision"), 0);
}

// Three separate reasons for silence are checked at x = 0, 10 and 20, far enough apart that the
// groups cannot touch each other.
TEST_F(BulletReportTest, TriggerPairsOfTriggersIgnoredLayersAndIgnoredPairsReportNothing)
{
    // Two overlapping triggers, one on a body.
    Make("ZoneA", Vector3f(0, 0, 0), false, 0, Vector3f(2, 2, 2), nullptr, true);
    Party moving = Make("ZoneB", Vector3f(0.5f, 0, 0), true, 0, Vector3f(1, 1, 1), nullptr, true);
    // Without gravity the two triggers keep overlapping, so the silence cannot come from one
    // having fallen away.
    moving.body->SetUseGravity(false);
    EXPECT_EQ(Step(3), "");

    // Layers kept apart by the matrix.
    m_Manager->IgnoreLayerCollision(8, 9, true);
    Party zone = Make("ZoneC", Vector3f(10, 0, 0), false, 0, Vector3f(2, 2, 2), nullptr, true);
    // The layer changes after the collider exists, so the filter has to follow it. No step may run
    // before both layers are set, or the overlapping pair would be reported.
    zone.transform->GetGameObject()->SetLayer(8);
    Party ball = Make("Ball", Vector3f(10, 0, 0), true);
    ball.body->SetUseGravity(false);
    ball.transform->GetGameObject()->SetLayer(9);
    EXPECT_EQ(Step(3), "");

    // An ignored pair: no trigger report, no contact; the box falls through the ground.
    Party ground = Make("Ground", Vector3f(20, -0.5f, 0), false, 1, Vector3f(4, 1, 4));
    Party box = Make("Box", Vector3f(20, 0.6f, 0), true, 1);
    // Ignoring works on single colliders and is set before the next step; the box starts only 0.1
    // above the ground.
    m_Manager->IgnoreCollision(*ground.box, *box.box, true);
    Party gate = Make("Gate", Vector3f(20, -3, 0), false, 0, Vector3f(4, 1, 4), nullptr, true);
    m_Manager->IgnoreCollision(*gate.box, *box.box, true);
    EXPECT_EQ(Step(60), "");
    // Below -5 the box has its top under -4.5 and is past both the ground and the gate, which ends
    // at -3.5. Silence alone would also fit a box that never moved.
    EXPECT_LT(box.transform->GetPosition().y, -5.0f);
}

TEST_F(BulletReportTest, RaysFindFarBoxesSkipTriggersWhenAskedAndDropWhatLiesBeyond)
{
    // The near face lies at 1000.5 - 0.5 = 1000, so the unlimited ray hits at 1000 and the one of
    // length 999 stops one unit short.
    Party far = Make("Far", Vector3f(0, 0, 1000.5f), false);
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(), Vector3f(0, 0, 1)), kUnlimited, hit, kEveryLayer));
    EXPECT_NEAR(hit.distance, 1000.0f, 1e-3f);
    EXPECT_EQ(hit.collider, far.box);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit.faceID, 0u);
    EXPECT_FALSE(m_Manager->Raycast(Ray(Vector3f(), Vector3f(0, 0, 1)), 999.0f, hit, kEveryLayer));
    EXPECT_TRUE(m_Manager->RaycastTest(Ray(Vector3f(), Vector3f(0, 0, 1)), kUnlimited, kEveryLayer));
    // ~1u clears the bit of layer 0, the layer that objects from Make are on.
    EXPECT_FALSE(m_Manager->RaycastTest(Ray(Vector3f(), Vector3f(0, 0, 1)), kUnlimited, ~1u));
    EXPECT_FALSE(m_Manager->RaycastTest(Ray(Vector3f(), Vector3f(0, 0, -1)), kUnlimited, kEveryLayer));

    m_Manager->SetRaycastsHitTriggers(false);
    Make("Hidden", Vector3f(5, 0, 0), false, 0, Vector3f(1, 1, 1), nullptr, true);
    EXPECT_FALSE(m_Manager->RaycastTest(Ray(Vector3f(), Vector3f(1, 0, 0)), kUnlimited, kEveryLayer));
    m_Manager->SetRaycastsHitTriggers(true);
    // Placed on the negative x axis, so the hidden trigger at +5, which now counts as well, cannot
    // answer this ray.
    Party seen = Make("Seen", Vector3f(-5, 0, 0), false, 0, Vector3f(1, 1, 1), nullptr, true);
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(), Vector3f(-1, 0, 0)), kUnlimited, hit, kEveryLayer));
    EXPECT_EQ(hit.collider, seen.box);

    // All hits: one per shape along the ray.
    Make("Near", Vector3f(0, 0, 10), false);
    // Two hits are Near and Far; the triggers at x = 5 and -5 lie off the z axis.
    const std::vector<RaycastHit>& all = m_Manager->RaycastAll(Ray(Vector3f(), Vector3f(0, 0, 1)), kUnlimited, kEveryLayer);
    EXPECT_EQ(all.size(), 2u);

    // Non-finite rays are refused by the kit and hit nothing.
    LogCapture log;
    // The capture starts just before this query, so a count of 1 means that this one refusal was
    // logged, and once.
    EXPECT_FALSE(m_Manager->RaycastTest(Ray(Vector3f(0, std::nanf(""), 0), Vector3f(0, 0, 1)), kUnlimited, kEveryLayer));
    EXPECT_EQ(log.Count(), 1u);
}

// The walls stand at z = 5, 7 and so on up to 263, all in the path of the sweep, so 130 could be
// hit and the limit of 128 has to act.
TEST_F(BulletReportTest, CapsuleSweepsCapTheirHitsAndReportStartOverlapsAtZero)
{
    for (int i = 0; i < 130; ++i)
        Make("Wall", Vector3f(0, 0, 5.0f + 2.0f * static_cast<float>(i)), false, 0, Vector3f(1, 1, 0.2f));
    const std::vector<RaycastHit>& hits =
        m_Manager->CapsuleCastAll(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.25f, Vector3f(0, 0, 1), kUnlimited,
                                  kEveryLayer);
    ASSERT_EQ(hits.size(), 128u);
    // The wall's front face is 0.1 before its centre and the capsule's surface 0.25 ahead of its
    // axis: 5 - 0.1 - 0.25 = 4.65. This also shows that the limit did not cost the nearest wall.
    EXPECT_NEAR(hits[0].distance, 5.0f - 0.1f - 0.25f, 0.02f);
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_LE(hits[i - 1].distance, hits[i].distance);
    RaycastHit hit;
    // Equal end points shrink the capsule to a sphere, which is accepted; here the distance is 5 -
    // 0.1 - 0.5 = 4.4.
    ASSERT_TRUE(m_Manager->CapsuleCast(Vector3f(), Vector3f(), 0.5f, Vector3f(0, 0, 1), kUnlimited, hit, kEveryLayer));
    EXPECT_NEAR(hit.distance, 5.0f - 0.1f - 0.5f, 0.02f);
    EXPECT_EQ(hit.u, 0.0f);

    // A box overlapping the start pose.
    Party inside = Make("Inside", Vector3f(30, 0, 0), false);
    // The sphere starts in the middle of the box. There is no first touch to measure, so the
    // distance is exactly 0 and the normal is the reversed sweep direction, (-1, 0, 0) for a sweep
    // along +x.
    ASSERT_TRUE(m_Manager->CapsuleCast(Vector3f(30, 0, 0), Vector3f(30, 0, 0), 0.2f, Vector3f(1, 0, 0), 10.0f, hit,
                                       kEveryLayer));
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.collider, inside.box);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);

    LogCapture log;
    EXPECT_FALSE(m_Manager->CapsuleCast(Vector3f(), Vector3f(), -1.0f, Vector3f(0, 0, 1), 10.0f, hit, kEveryLayer));
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(BulletReportTest, SpheresOverlapOnlyWhatTheyTouch)
{
    Party centre = Make("Centre", Vector3f(0, 0, 0), false);
    // The nearest corner is at (0.9, 0.9), about 1.27 from the origin. The bounding boxes of
    // sphere and box do overlap, so a test of bounds alone would wrongly count this one.
    Make("Corner", Vector3f(1.4f, 1.4f, 0), false);
    Party layered = Make("Layered", Vector3f(0, -1.2f, 0), false);
    layered.transform->GetGameObject()->SetLayer(2);
    const std::vector<Collider*>& found = m_Manager->OverlapSphere(Vector3f(), 1.0f, kEveryLayer);
    ASSERT_EQ(found.size(), 2u);
    // The order of overlaps is left open, so the colliders are searched for instead of being
    // compared by index.
    EXPECT_NE(std::find(found.begin(), found.end(), centre.box), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), layered.box), found.end());
    EXPECT_EQ(m_Manager->OverlapSphere(Vector3f(), 1.0f, ~(1u << 2)).size(), 1u);
    Make("Post", Vector3f(20, 0, 0), false);
    // The post's top is at 0.5 and the sphere's centre at 3, a gap of 2.5 that 2.6 bridges and 2.4
    // does not. For the capsule below, the lower end at 1 leaves 0.5, between 0.6 and 0.4.
    EXPECT_TRUE(m_Manager->CheckSphere(Vector3f(20, 3, 0), 2.6f, kEveryLayer));
    EXPECT_FALSE(m_Manager->CheckSphere(Vector3f(20, 3, 0), 2.4f, kEveryLayer));
    EXPECT_TRUE(m_Manager->CheckCapsule(Vector3f(20, 3, 0), Vector3f(20, 1, 0), 0.6f, kEveryLayer));
    EXPECT_FALSE(m_Manager->CheckCapsule(Vector3f(20, 3, 0), Vector3f(20, 1, 0), 0.4f, kEveryLayer));
}

TEST_F(BulletReportTest, BodySweepsMergeTheirCollidersHitsInFractionOrder)
{
    Party body = Make("Body", Vector3f(0, 10, 0), true);
    body.body->SetUseGravity(false);
    // Three colliders side by side in z, each facing a wall at its own distance in x.
    Make("Left", Vector3f(0, 10, -3), false, 0, Vector3f(1, 1, 1), body.transform);
    Make("Right", Vector3f(0, 10, 3), false, 0, Vector3f(1, 1, 1), body.transform);
    // Each gap is the distance of the centres less two half widths: 6 - 1 = 5 here, 4 - 1 = 3 and
    // 8 - 1 = 7 for the others. In the order the body's colliders were made that reads 5, 3, 7, so
    // the sorted result needs a merge.
    Party wall0 = Make("Wall0", Vector3f(6, 10, 0), false);
    Party wall1 = Make("Wall1", Vector3f(4, 10, -3), false);
    Party wall2 = Make("Wall2", Vector3f(8, 10, 3), false);
    ASSERT_EQ(body.body->GetActor()->getNbShapes(), 3u);
    const std::vector<RaycastHit>& hits = body.body->SweepTestAll(Vector3f(1, 0, 0), 20.0f);
    // Exactly three hits also means that the body's own colliders are not reported.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, wall1.box);
    EXPECT_EQ(hits[1].collider, wall0.box);
    EXPECT_EQ(hits[2].collider, wall2.box);
    EXPECT_NEAR(hits[0].distance, 3.0f, 0.05f);
    EXPECT_NEAR(hits[1].distance, 5.0f, 0.05f);
    EXPECT_NEAR(hits[2].distance, 7.0f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(body.body->SweepTest(Vector3f(1, 0, 0), kUnlimited, hit));
    EXPECT_EQ(hit.collider, wall1.box);
    EXPECT_FALSE(body.body->SweepTest(Vector3f(-1, 0, 0), 20.0f, hit));
}
