// The agent component: its fields and clamps, the crowd parameters it gives, joining and leaving
// the crowd, and following the crowd's position.
#include "External/NavLib/Crowd/Source/Crowd.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/NavMesh/CrowdManager.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "TestSupport/LogCapture.h"
#include "tests/External/NavLib/NavMeshFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Gives each case a crowd manager and a playing world. A case that needs placed agents first calls
// FloorForTheCrowd, or hands the crowd its own mesh, and only then PlacedAgent, because joining
// fails while the crowd has no mesh. Step then moves the crowd on, and the results are read from
// the component, its transform or the crowd's own record of the agent.
class NavMeshAgentTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // The transform handler has to be in the message tables before a case moves an agent's
        // transform; otherwise the crowd agent would not follow.
        EnsureAgentMessages();
        CreateCrowdManager();
        // Agents are placed only in a playing world, which a case of another suite may have
        // stopped.
        SetIsWorldPlaying(true);
    }
    // The class's "OnTransformChanged" handler, which the player registers with the class init
    // callbacks: the tables are built again with it beside the test components' callbacks.
    static void EnsureAgentMessages()
    {
        // The tables outlive a single case, so the registration runs once per process and not once
        // per SetUp.
        static bool registered = false;
        if (registered)
            return;
        registered = true;
        // The tables are built from the callbacks registered so far, so both registrations come
        // before InitializeMessageHandlers.
        RegisterTestMessageCallbacks();
        InitializeNavMeshAgentClass();
        InitializeMessageHandlers();
    }
    void TearDown() override
    {
        // The settings object belongs to the case that made it; clearing the slot keeps the next
        // case from finding it in the context.
        SetManagerInContext(kNavMeshSettings, nullptr);
        // The crowd goes before the base fixture cleans up, so agents that are still placed at the
        // end of a case see their crowd destroyed first.
        DestroyCrowdManager();
        GameObjectTest::TearDown();
        // A case may have stopped the world; the next suite finds it playing.
        SetIsWorldPlaying(true);
    }
    // An 8 x 8 floor of unit quads handed to the crowd.
    NavMesh* FloorForTheCrowd()
    {
        // The order matters: the data is set, AfterLoad turns it into the runtime mesh, and only
        // then can GetNavMesh be handed to the crowd. The floor covers 0 to 8 in x and z, so a
        // point such as (40, 0, 40) is far outside it.
        NavMesh* navMesh = Make<NavMesh>();
        navMesh->SetMeshData(WriteNavMeshTileSet(NavTileSetOf(16.0f, {NavQuadGridTile(8, 8, 1.0f, 0, 0)})));
        navMesh->AfterLoad(0);
        NavMeshSettings* settings = Make<NavMeshSettings>();
        settings->SetNavMesh(navMesh);
        SetManagerInContext(kNavMeshSettings, settings);
        GetCrowdManager()->SetNavMesh(navMesh->GetNavMesh(), nullptr);
        return navMesh;
    }
    // An agent placed on the floor at (x, 0, z).
    NavMeshAgent* PlacedAgent(float x, float z)
    {
        // The point must lie on or close to the mesh. The check does not stop the case, so a
        // failure here also explains later ones that use the crowd index.
        NavMeshAgent* agent = MakeAgent(Vector3f(x, 0.0f, z));
        agent->AddToUpdateLists();
        EXPECT_TRUE(agent->IsPlaced());
        return agent;
    }
    static Transform& TransformOf(NavMeshAgent& agent)
    {
        return *static_cast<Transform*>(agent.GetGameObject()->QueryTransform());
    }
    // Needs a placed agent, since the crowd index is -1 otherwise. The result refers to the
    // crowd's own record, so a reference kept across Step shows the new values.
    static const CrowdAgent& CrowdAgentOf(NavMeshAgent& agent)
    {
        return *GetCrowdManager()->GetCrowd()->GetAgent(agent.GetCrowdIndex());
    }
    // With the default step, 30 steps are one simulated second, so Step(150) runs five.
    static void Step(int steps, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < steps; ++i)
            GetCrowdManager()->UpdateWithDeltaTime(dt);
    }
    // Position and scale are set before the agent is attached, so no transform message reaches it
    // while it is being set up. The agent is not in the crowd yet; that takes AddToUpdateLists or
    // enabling it.
    NavMeshAgent* MakeAgent(const Vector3f& position, const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f))
    {
        GameObject* gameObject = MakeGameObject("Walker");
        Transform* transform = Attach<Transform>(*gameObject);
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        return Attach<NavMeshAgent>(*gameObject);
    }
};
} // namespace

// Checks a fresh agent that never joins a crowd: its defaults, the order in which its fields are
// stored, and the clamps of its setters. Index -1, polygon 0xFFFFFFFF and infinity are the values
// for no crowd agent, no target and nothing known yet.
TEST_F(NavMeshAgentTest, DefaultsClampsAndStoredOrder)
{
    NavMeshAgent* agent = Make<NavMeshAgent>();
    EXPECT_EQ(agent->GetRadius(), 0.5f);
    EXPECT_EQ(agent->GetHeight(), 2.0f);
    EXPECT_EQ(agent->GetSpeed(), 3.5f);
    EXPECT_EQ(agent->GetAngularSpeed(), 120.0f);
    EXPECT_EQ(agent->GetAcceleration(), 8.0f);
    EXPECT_EQ(agent->GetObstacleAvoidanceType(), 4);
    EXPECT_EQ(agent->GetWalkableMask(), 0xFFFFFFFFu);
    EXPECT_EQ(agent->GetCrowdIndex(), -1);
    EXPECT_EQ(agent->GetTargetPolygon(), 0xFFFFFFFFu);
    EXPECT_EQ(agent->GetStateFlags(), NavMeshAgent::kUpdatePosition | NavMeshAgent::kUpdateRotation);
    EXPECT_EQ(agent->GetHeading(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(agent->GetDestinationField().x, std::numeric_limits<float>::infinity());

    TypeTree tree;
    // Writes the field layout into the tree without a file. Only the top-level children are listed
    // below, so the inner fields of m_GameObject do not appear.
    TypeTreeTransfer transfer(tree, 0, agent, static_cast<int>(sizeof(NavMeshAgent)));
    agent->TransferTypeTree(transfer);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    // The vectors are compared in order, so a moved field fails just as a renamed or retyped one
    // does.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Radius:float",
                                               "m_Speed:float", "m_Acceleration:float", "m_AngularSpeed:float",
                                               "m_StoppingDistance:float", "m_AutoTraverseOffMeshLink:bool",
                                               "m_AutoRepath:bool", "m_Height:float", "m_BaseOffset:float",
                                               "m_WalkableMask:UInt32", "m_ObstacleAvoidanceType:int"}));

    // NaN compares false with every number, so a plain range check can let it through. Here it
    // must land on the lower bound, 0 for the speed and 0.00001 for the height.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    agent->SetSpeed(-5.0f);
    EXPECT_EQ(agent->GetSpeed(), 0.0f);
    agent->SetSpeed(1e20f);
    EXPECT_EQ(agent->GetSpeed(), 1e15f);
    agent->SetSpeed(nan);
    EXPECT_EQ(agent->GetSpeed(), 0.0f) << "a speed that is not a number stops the agent";
    agent->SetRadius(0.0f);
    EXPECT_EQ(agent->GetRadius(), 0.00001f);
    agent->SetHeight(nan);
    EXPECT_EQ(agent->GetHeight(), 0.00001f);
    agent->SetObstacleAvoidanceType(9);
    EXPECT_EQ(agent->GetObstacleAvoidanceType(), 7) << "the crowd has sets 0 to 7";
    agent->SetObstacleAvoidanceType(-3);
    EXPECT_EQ(agent->GetObstacleAvoidanceType(), 0);
}

// The scale is (2, 1, 3). The radius takes the larger of the x and z scales, 0.5 * 3 = 1.5, and
// the height takes the y scale, 2 * 1 = 2. Speed and acceleration are passed on unscaled.
TEST_F(NavMeshAgentTest, CrowdParametersFollowTheScale)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(0, 0, 0), Vector3f(2.0f, 1.0f, 3.0f));
    CrowdAgentParams params;
    agent->FillAgentParams(params);
    EXPECT_FLOAT_EQ(params.radius, 1.5f);
    EXPECT_FLOAT_EQ(params.height, 2.0f);
    EXPECT_EQ(params.maxSpeed, 3.5f);
    EXPECT_EQ(params.maxAcceleration, 8.0f);
    EXPECT_EQ(params.updateFlags, 4 | 8 | 16 | 2 | 32);
    EXPECT_EQ(params.obstacleAvoidanceType, 4);
    // The cast is needed because userData holds the address of the CrowdMember base, which need
    // not be the address of the agent itself.
    EXPECT_EQ(params.userData, static_cast<CrowdMember*>(agent));
    agent->SetObstacleAvoidanceType(0);
    agent->FillAgentParams(params);
    // Avoidance type 0 clears flag 2, which was set with the default type 4.
    EXPECT_EQ(params.updateFlags & 2, 0);
}

// Takes the conditions for joining one at a time. A stopped world refuses without a log, a missing
// mesh and a distant position each log their own message, and only then does the same agent join.
// The second half covers the ways out of the crowd and back in.
TEST_F(NavMeshAgentTest, JoiningNeedsPlayAMeshAndANearbyPolygon)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2.5f, 0.0f, 2.5f));
    // AddToUpdateLists may also run while the world is not playing, so this refusal has to stay
    // silent.
    SetIsWorldPlaying(false);
    {
        LogCapture log;
        agent->AddToUpdateLists();
        EXPECT_FALSE(agent->IsPlaced());
        EXPECT_EQ(log.Count(), 0u);
    }
    SetIsWorldPlaying(true);
    {
        LogCapture log;
        agent->AddToUpdateLists();
        EXPECT_FALSE(agent->IsPlaced());
        EXPECT_EQ(log.Count("Failed to create agent because there is no valid NavMesh"), 1u);
    }
    NavMesh* navMesh = FloorForTheCrowd();
    {
        LogCapture log;
        // The floor ends at 8, so (40, 0, 40) has no polygon within reach. This agent never takes
        // a crowd slot.
        NavMeshAgent* far = MakeAgent(Vector3f(40.0f, 0.0f, 40.0f));
        far->AddToUpdateLists();
        EXPECT_FALSE(far->IsPlaced());
        EXPECT_EQ(log.Count("Failed to create agent because it is not close enough to the NavMesh"), 1u);
    }
    // The layers are in the context only while the agent joins. The cost of 3 is still in its
    // filter after they are removed, so joining copies the costs.
    NavMeshLayers* layers = Make<NavMeshLayers>();
    layers->ResetDefaults();
    layers->SetLayerCost(0, 3.0f);
    SetManagerInContext(kNavMeshLayers, layers);
    agent->AddToUpdateLists();
    SetManagerInContext(kNavMeshLayers, nullptr);
    ASSERT_TRUE(agent->IsPlaced());
    Crowd* crowd = GetCrowdManager()->GetCrowd();
    // Polygons are numbered row by row, so the point (2.5, 2.5) lies in column 2 of row 2: 2 * 8 +
    // 2 = 18. A newly placed agent has its own position as its target.
    EXPECT_EQ(agent->GetTargetPolygon(), NavPolyRefAt(*navMesh->GetNavMesh(), 0, 0, 18));
    EXPECT_EQ(agent->GetDestinationField().x, 2.5f);
    EXPECT_EQ(crowd->GetEditableAgentFilter(agent->GetCrowdIndex())->GetAreaCost(0), 3.0f);

    // A mesh change takes it out; it joins again at its next disable and enable.
    agent->RemoveFromUpdateLists();
    // Enabling the component is the second way into the crowd, beside the direct call to
    // AddToUpdateLists above.
    agent->GetGameObject()->SetActiveFlag(true);
    agent->UpdateEnabledState(true);
    ASSERT_TRUE(agent->IsPlaced());
    // The same mesh is handed over again, and even that takes the agent out.
    GetCrowdManager()->SetNavMesh(navMesh->GetNavMesh(), nullptr);
    EXPECT_FALSE(agent->IsPlaced());
    // The switch has to go off and on, since only the change to enabled makes the agent join
    // again.
    agent->SetEnabled(false);
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->IsPlaced());
    agent->RemoveFromUpdateLists();
    EXPECT_EQ(agent->GetTargetPolygon(), 0xFFFFFFFFu);
    // Slot 0 is this agent's, as the distant one never joined. The slot itself remains and is only
    // marked inactive.
    EXPECT_FALSE(crowd->GetAgent(0)->active);
}

// The crowd moves an agent's feet, and the transform has to follow at the base offset above them.
// One agent walks while another stands still, so the case also shows that each transform follows
// its own crowd agent.
TEST_F(NavMeshAgentTest, TheTransformFollowsTheCrowdAboveItsFeet)
{
    FloorForTheCrowd();
    NavMeshAgent* agent = MakeAgent(Vector3f(0.5f, 0.0f, 0.5f));
    NavMeshAgent* stay = MakeAgent(Vector3f(6.5f, 0.0f, 6.5f));
    stay->AddToUpdateLists();
    // The transform's origin stands 1 above the feet.
    Transform* transform = static_cast<Transform*>(agent->GetGameObject()->QueryTransform());
    transform->SetPosition(Vector3f(0.5f, 1.0f, 0.5f));
    // The agent is not in the crowd yet, so the new offset must leave the transform alone. Once it
    // is placed, the transform's y of 1 less the offset of 1 puts the feet on the floor at 0.
    agent->SetBaseOffset(1.0f);
    EXPECT_EQ(transform->GetPosition().y, 1.0f) << "not placed: the transform stays";
    agent->AddToUpdateLists();
    ASSERT_TRUE(agent->IsPlaced());
    Crowd* crowd = GetCrowdManager()->GetCrowd();
    const float goal[3] = {5.5f, 0.0f, 0.5f};
    PolyRef ref = 0;
    const float reach[3] = {1, 1, 1};
    // Slot 0 belongs to the standing agent, which joined first; only its filter is used, to find
    // the polygon under the goal.
    crowd->GetNavMeshQuery()->FindNearestPoly(goal, reach, crowd->GetAgentFilter(crowd->GetAgent(0)), &ref, nullptr);
    ASSERT_TRUE(crowd->RequestMoveTarget(agent->GetCrowdIndex(), ref, goal));
    // 90 steps are three seconds. The walk of 5 units takes about 1.4 seconds at a speed of 3.5,
    // which leaves time to speed up, slow down and settle.
    for (int i = 0; i < 90; ++i)
        GetCrowdManager()->UpdateWithDeltaTime(1.0f / 30.0f);
    EXPECT_NEAR(transform->GetPosition().x, 5.5f, 0.01f);
    EXPECT_NEAR(transform->GetPosition().y, 1.0f, 0.01f) << "the feet on the floor";
    Transform* still = static_cast<Transform*>(stay->GetGameObject()->QueryTransform());
    EXPECT_NEAR(still->GetPosition().x, 6.5f, 0.01f);

    // Destroyed on its own while placed: the crowd no longer holds it.
    const int index = stay->GetCrowdIndex();
    // The fixture must give the agent up before it is destroyed here, or it would destroy it again
    // in TearDown. The crowd index is read beforehand because the agent is gone afterwards.
    Forget(stay);
    DestroySingleObject(stay);
    EXPECT_FALSE(crowd->GetAgent(index)->active);
    // One more update runs over the freed slot, so the crowd must not reach for the destroyed
    // agent.
    GetCrowdManager()->UpdateWithDeltaTime(1.0f / 30.0f);
}

// An agent that was never placed answers in one of two ways. The calls in the table log their own
// name and return a neutral value; the readers after it return defaults without a log.
TEST_F(NavMeshAgentTest, OperationsOfAnAgentOffTheMeshLogTheirNameOnEveryCall)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2.0f, 3.0f, 4.0f));
    NavMeshPath path;
    NavMeshHit hit{};
    const float inf = std::numeric_limits<float>::infinity();
    // Each name is the text expected in the log, so a new operation needs only one more row. The
    // checks inside the lambdas cover the returned value: 0, infinity, false or an empty path.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"ResetPath", [&] { agent->ResetPath(); }},
        {"Resume", [&] { agent->Resume(); }},
        {"Stop", [&] { agent->Stop(true); }},
        {"GetLayerCost", [&] { EXPECT_EQ(agent->GetLayerCost(0), 0.0f); }},
        {"SetLayerCost", [&] { agent->SetLayerCost(0, 2.0f); }},
        {"GetRemainingDistance", [&] { EXPECT_EQ(agent->GetRemainingDistance(), inf); }},
        {"SetDestination", [&] { EXPECT_FALSE(agent->SetDestination(Vector3f(1, 0, 1))); }},
        {"DistanceToEdge", [&] { EXPECT_FALSE(agent->DistanceToEdge(hit)); }},
        {"CalculatePolygonPath", [&] { EXPECT_EQ(agent->CalculatePolygonPath(Vector3f(1, 0, 1), path), 0); }},
        {"Move", [&] { agent->Move(Vector3f(1, 0, 0)); }},
        {"SamplePathPosition", [&] { EXPECT_FALSE(agent->SamplePathPosition(-1, 5.0f, hit)); }},
        {"Raycast", [&] { EXPECT_FALSE(agent->Raycast(Vector3f(1, 0, 1), hit)); }},
        {"CompleteOffMeshLink", [&] { agent->CompleteOffMeshLink(); }},
    };
    for (const auto& [name, call] : cases)
    {
        LogCapture log;
        call();
        // The second call shows that the message is not limited to the first use.
        call();
        const std::string message =
            std::string("\"") + name + "\" can only be called on an active agent that has been placed on a NavMesh.";
        EXPECT_EQ(log.Count(message), 2u) << name;
        // The total is 2 as well, so nothing is logged besides the expected message.
        EXPECT_EQ(log.Count(), 2u) << name;
    }

    // The rest answer quietly.
    LogCapture log;
    // The record is filled in first, so that CopyPathTo has something to clear: the count must go
    // from 3 to 0 and the status from complete to invalid.
    path.polygonCount = 3;
    path.status = NavMeshPath::kPathComplete;
    EXPECT_FALSE(agent->SetPath(path));
    agent->CopyPathTo(path);
    EXPECT_EQ(path.polygonCount, 0);
    EXPECT_EQ(path.status, NavMeshPath::kPathInvalid);
    EXPECT_FALSE(agent->HasPath());
    EXPECT_FALSE(agent->PathPending());
    EXPECT_FALSE(agent->IsPathStale());
    EXPECT_EQ(agent->GetPathStatus(), NavMeshPath::kPathInvalid);
    // Without a crowd agent all three positions fall back to the transform's own, here (2, 3, 4).
    for (const Vector3f& at : {agent->GetSteeringTarget(), agent->GetNextPosition(), agent->GetPathEndPosition()})
        EXPECT_EQ(at, Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(agent->GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(agent->GetDestination().x, inf);
    // The record starts with nonzero values, so the zeros checked below must have been written by
    // the call.
    OffMeshLinkData data = {-1, -1, -1, -1, Vector3f(1, 1, 1), Vector3f(1, 1, 1)};
    EXPECT_FALSE(agent->GetCurrentOffMeshLinkData(data));
    EXPECT_EQ(data.valid, 0);
    EXPECT_EQ(data.startPosition, Vector3f(0, 0, 0));
    agent->ActivateCurrentOffMeshLink(false);
    EXPECT_EQ(log.Count(), 0u);
}

// The same clamps as for an unplaced agent, but now each stored value must also arrive in the
// crowd's parameters. The second half covers the walkable mask, the base offset and the layer
// costs, which act on the path, the transform and the agent's filter.
TEST_F(NavMeshAgentTest, SettersClampAndReachTheCrowd)
{
    FloorForTheCrowd();
    NavMeshAgent* agent = PlacedAgent(2.5f, 2.5f);
    agent->SetSpeed(-5.0f);
    EXPECT_EQ(agent->GetSpeed(), 0.0f);
    agent->SetSpeed(1e20f);
    EXPECT_EQ(agent->GetSpeed(), 1e15f);
    EXPECT_EQ(CrowdAgentOf(*agent).params.maxSpeed, 1e15f);
    agent->SetSpeed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(agent->GetSpeed(), 0.0f) << "NaN would reach every position the crowd moves";
    agent->SetRadius(0.0f);
    EXPECT_EQ(agent->GetRadius(), 0.00001f);
    EXPECT_EQ(CrowdAgentOf(*agent).params.radius, 0.00001f);
    // Sets 0 to 7 only: a larger type would step with a missing set.
    agent->SetObstacleAvoidanceType(9);
    EXPECT_EQ(agent->GetObstacleAvoidanceType(), 7);
    EXPECT_EQ(CrowdAgentOf(*agent).params.obstacleAvoidanceType, 7);
    // The NaN above left the speed at 0; the agent needs a real speed again before it gets a path.
    agent->SetSpeed(3.5f);
    ASSERT_TRUE(agent->SetDestination(Vector3f(6.5f, 0.0f, 2.5f)));
    Step(5);

    // An unchanged mask leaves the path; a new one makes it stale for a re-check.
    const std::uint32_t stamp = CrowdAgentOf(*agent).corridor.GetStamp();
    // The stamp has to be nonzero at this point, or the check for 0 after the mask change would
    // prove nothing.
    ASSERT_NE(stamp, 0u);
    agent->SetWalkableMask(0xFFFFFFFFu);
    EXPECT_EQ(CrowdAgentOf(*agent).corridor.GetStamp(), stamp);
    agent->SetWalkableMask(0xFFu);
    EXPECT_EQ(CrowdAgentOf(*agent).corridor.GetStamp(), 0u);
    EXPECT_EQ(CrowdAgentOf(*agent).params.walkableMask, 0xFFu);

    // The base offset lifts the transform above the agent's feet.
    agent->SetBaseOffset(1.5f);
    // The transform moves at once, without a crowd step, and the reported next position includes
    // the same 1.5.
    EXPECT_NEAR(TransformOf(*agent).GetPosition().y, CrowdAgentOf(*agent).npos[1] + 1.5f, 1e-5f);
    EXPECT_NEAR(agent->GetNextPosition().y, CrowdAgentOf(*agent).npos[1] + 1.5f, 1e-5f);

    // Layer costs of the agent's own filter.
    agent->SetLayerCost(4, 6.0f);
    EXPECT_EQ(agent->GetLayerCost(4), 6.0f);
    LogCapture log;
    // Layers run from 0 to 31. Both 32 and -1 are refused with a log, so the count is 2, and the
    // getter answers 0.
    EXPECT_EQ(agent->GetLayerCost(32), 0.0f);
    agent->SetLayerCost(-1, 1.0f);
    EXPECT_EQ(log.Count("Index out of bounds"), 2u);
}

// Follows one agent through a search, a change of target, stop and resume, sampling, a path copied
// out and set again, and arrival with and without a stopping distance. The parts build on each
// other: each starts where the agent stands after the last.
TEST_F(NavMeshAgentTest, DestinationsPathsAndArrival)
{
    FloorForTheCrowd();
    NavMeshAgent* agent = PlacedAgent(0.5f, 0.5f);
    Crowd* crowd = GetCrowdManager()->GetCrowd();
    // Two targets on one polygon: one request, then an adjustment.
    ASSERT_TRUE(agent->SetDestination(Vector3f(6.3f, 0.0f, 0.5f)));
    // Both targets, x = 6.3 and x = 6.6, lie in the quad from 6 to 7 in row 0, so the target
    // polygon must not change.
    const std::uint32_t polygon = agent->GetTargetPolygon();
    // SetDestination only queues the request; the path is there after the next crowd step.
    EXPECT_TRUE(agent->PathPending());
    Step(1);
    EXPECT_FALSE(agent->PathPending());
    EXPECT_TRUE(agent->HasPath());
    ASSERT_TRUE(agent->SetDestination(Vector3f(6.6f, 0.0f, 0.6f)));
    EXPECT_EQ(agent->GetTargetPolygon(), polygon);
    ASSERT_EQ(crowd->GetMoveRequestCount(), 1);
    EXPECT_EQ(crowd->GetMoveRequests()[0].state, Crowd::kRequestAdjust) << "adjusted, not searched again";
    EXPECT_NEAR(agent->GetDestination().x, 6.6f, 1e-4f);
    // A refused target must leave the earlier destination in place.
    EXPECT_FALSE(agent->SetDestination(Vector3f(40.0f, 0.0f, 40.0f))) << "nowhere near the mesh";
    EXPECT_NEAR(agent->GetDestination().x, 6.6f, 1e-4f);

    // Stop (true) holds it and turns both updates off; Resume snaps the crowd agent to the transform.
    Step(10);
    agent->Stop(true);
    EXPECT_FALSE(agent->GetUpdatePosition());
    EXPECT_FALSE(agent->GetUpdateRotation());
    EXPECT_EQ(agent->GetStateFlags() & NavMeshAgent::kStopped, NavMeshAgent::kStopped);
    // Position updates are off, so the move does not reach the crowd yet. Resume then puts the
    // crowd agent at the transform, which is why its z is 3.5.
    TransformOf(*agent).SetPosition(Vector3f(1.5f, 0.0f, 3.5f));
    agent->Resume();
    EXPECT_TRUE(agent->GetUpdatePosition());
    EXPECT_TRUE(agent->GetUpdateRotation());
    EXPECT_NEAR(CrowdAgentOf(*agent).npos[2], 3.5f, 1e-4f);

    // Sampling beyond the path's end: false, the whole length walked, at the last corner.
    Step(2);
    // The expected length is worked out here from the corridor's position through each corner in
    // turn. Corners are stored as three floats each, so corner i starts at i * 3.
    NavMeshHit hit{};
    const CrowdAgent& walking = CrowdAgentOf(*agent);
    ASSERT_GT(walking.ncorners, 0);
    float length = 0.0f;
    Vector3f previous(walking.corridor.GetPos()[0], walking.corridor.GetPos()[1], walking.corridor.GetPos()[2]);
    for (int i = 0; i < walking.ncorners; ++i)
    {
        const Vector3f corner(walking.cornerVerts[i * 3], walking.cornerVerts[i * 3 + 1], walking.cornerVerts[i * 3 + 2]);
        length += Magnitude(corner - previous);
        previous = corner;
    }
    // Both samples return false, and hit.distance tells how far the walk came: the whole length
    // when asked for 1000, exactly 0.5 when asked for 0.5.
    EXPECT_FALSE(agent->SamplePathPosition(-1, 1000.0f, hit));
    EXPECT_NEAR(hit.distance, length, 1e-3f);
    EXPECT_NEAR(hit.position.x, previous.x, 1e-3f);
    EXPECT_EQ(hit.hit, 0);
    EXPECT_FALSE(agent->SamplePathPosition(-1, 0.5f, hit));
    EXPECT_FLOAT_EQ(hit.distance, 0.5f);

    // The whole path in a record, and back.
    NavMeshPath copy;
    agent->CopyPathTo(copy);
    EXPECT_GT(copy.polygonCount, 0);
    EXPECT_EQ(copy.status, NavMeshPath::kPathComplete);
    // The copied record goes back to the agent it came from, so the corridor must hold the same
    // number of polygons and the same status again.
    EXPECT_TRUE(agent->SetPath(copy));
    EXPECT_EQ(CrowdAgentOf(*agent).corridor.GetPathCount(), copy.polygonCount);
    EXPECT_EQ(agent->GetPathStatus(), NavMeshPath::kPathComplete);

    // With stopping distance 0 it never counts as arrived: the crowd's own arrival holds it.
    ASSERT_TRUE(agent->SetDestination(Vector3f(6.6f, 0.0f, 0.6f)));
    // Checked after each of the 150 steps, because a flag set and cleared along the way would not
    // show at the end.
    for (int i = 0; i < 150; ++i)
    {
        Step(1);
        ASSERT_EQ(agent->GetStateFlags() & NavMeshAgent::kArrived, 0) << "step " << i;
    }
    EXPECT_NEAR(CrowdAgentOf(*agent).npos[0], 6.6f, 0.05f);
    // The target is kept, in contrast to the arrival with a stopping distance below, which resets
    // it.
    EXPECT_NE(agent->GetTargetPolygon(), 0xFFFFFFFFu);
    // With 0.5 it arrives within half a unit, and its path is reset.
    agent->SetStoppingDistance(0.5f);
    ASSERT_TRUE(agent->SetDestination(Vector3f(1.5f, 0.0f, 3.5f)));
    Step(150);
    EXPECT_EQ(agent->GetTargetPolygon(), 0xFFFFFFFFu) << "arrived and reset";
    EXPECT_FALSE(agent->HasPath());
    // Height is left out of the distance. The limit of 0.55 allows a little more than the stopping
    // distance of 0.5.
    EXPECT_LT(Magnitude(Vector3f(CrowdAgentOf(*agent).npos[0], 0.0f, CrowdAgentOf(*agent).npos[2]) -
                        Vector3f(1.5f, 0.0f, 3.5f)),
              0.55f);
}

// Infinity is the answer while the crowd's corner list does not reach the end of the path. The
// plain floor cannot show this, as its paths are nearly straight.
TEST_F(NavMeshAgentTest, RemainingDistanceIsUnknownWhileTheEndIsOutOfSight)
{
    // A corridor that turns more often than the crowd keeps corners: a zigzag of rows.
    NavWriterTile tile = NavQuadGridTile(8, 8, 1.0f, 0, 0);
    std::vector<NavWriterPolygon> kept;
    for (std::size_t i = 0; i < tile.polys.size(); ++i)
    {
        // Polygons are stored row by row, 8 to a row: index 15 is x = 7, z = 1 and stays, index 14
        // is x = 6, z = 1 and is dropped. Rows 1 and 5 keep x = 7, rows 3 and 7 keep x = 0. The
        // way to row 6 crosses three gaps at alternating ends and bends at both sides of each.
        const int x = static_cast<int>(i % 8), z = static_cast<int>(i / 8);
        // Rows 0, 2, 4, 6 whole; the odd rows open at alternating ends.
        if (z % 2 == 0 || (z % 4 == 1 && x == 7) || (z % 4 == 3 && x == 0))
            kept.push_back(tile.polys[i]);
    }
    tile.polys = kept;
    NavMesh* navMesh = Make<NavMesh>();
    navMesh->SetMeshData(WriteNavMeshTileSet(NavTileSetOf(16.0f, {tile})));
    navMesh->AfterLoad(0);
    ASSERT_NE(navMesh->GetNavMesh(), nullptr);
    GetCrowdManager()->SetNavMesh(navMesh->GetNavMesh(), nullptr);
    NavMeshAgent* agent = PlacedAgent(0.5f, 0.5f);
    ASSERT_TRUE(agent->SetDestination(Vector3f(0.5f, 0.0f, 6.5f)));
    Step(2);
    // There are corners, so the infinity below does not come from a missing path.
    ASSERT_GT(CrowdAgentOf(*agent).ncorners, 0);
    EXPECT_EQ(agent->GetRemainingDistance(), std::numeric_limits<float>::infinity());
}

// Two directions are kept apart. A transform moved from outside must update the crowd agent, while
// the positions the agents write after a crowd step must not come back as such changes. Parent and
// child show both cases, because moving the parent moves the child's transform too.
TEST_F(NavMeshAgentTest, TransformChangesReachTheCrowdButTheAgentsOwnWritesDoNot)
{
    FloorForTheCrowd();
    NavMeshAgent* agent = PlacedAgent(1.5f, 1.5f);
    // A second agent on the same transform path: the switch is for the class, not the instance.
    NavMeshAgent* other = PlacedAgent(5.5f, 5.5f);
    TransformOf(*other).SetParent(&TransformOf(*agent));
    // Read after the child got its parent, so that only the move below counts. The parent goes
    // from x = 1.5 to 2.5, and the child has to move by the same 1.
    const Vector3f otherBefore(CrowdAgentOf(*other).npos[0], 0.0f, CrowdAgentOf(*other).npos[2]);
    TransformOf(*agent).SetPosition(Vector3f(2.5f, 0.0f, 1.5f));
    EXPECT_NEAR(CrowdAgentOf(*agent).npos[0], 2.5f, 1e-4f) << "bit 0: the crowd agent follows";
    EXPECT_NEAR(CrowdAgentOf(*other).npos[0], otherBefore.x + 1.0f, 1e-4f) << "the child moved with it";

    // Bit 1: the heading is read again from the transform at the next update.
    Step(1);
    // The step has read a heading from the transform. The rotation below sets it back to infinity,
    // the mark for reading it again.
    EXPECT_NE(agent->GetHeading(), std::numeric_limits<float>::infinity());
    TransformOf(*agent).SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.0f));
    EXPECT_EQ(agent->GetHeading(), std::numeric_limits<float>::infinity());

    // Bit 3: a new scale gives new crowd parameters.
    TransformOf(*agent).SetLocalScale(Vector3f(2.0f, 1.0f, 2.0f));
    // Radius 0.5 times the larger horizontal scale of 2 gives 1, without a crowd step in between.
    EXPECT_FLOAT_EQ(CrowdAgentOf(*agent).params.radius, 1.0f);

    // The agents' own writes do not come back: the walking parent carries the child's transform
    // along, but the child's crowd agent stays where it stood.
    TransformOf(*agent).SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    // Taken after the scale is back to 1, because scaling the parent also moves the child's
    // transform.
    const float childX = CrowdAgentOf(*other).npos[0];
    ASSERT_TRUE(agent->SetDestination(Vector3f(6.5f, 0.0f, 1.5f)));
    Step(20);
    const float x = CrowdAgentOf(*agent).npos[0];
    // The walk started at x = 2.5, so this proves that the parent really moved before the child is
    // checked.
    EXPECT_GT(x, 3.0f);
    EXPECT_NEAR(TransformOf(*agent).GetPosition().x, x, 1e-4f);
    EXPECT_NEAR(CrowdAgentOf(*other).npos[0], childX, 0.1f) << "not carried along by the parent's walk";
    // The handler is off only while the agents write their transforms. Left off, later moves from
    // outside would no longer reach the crowd.
    EXPECT_TRUE(GetMessageHandler().WillHandleMessage(NavMeshAgent::GetClassIDStatic(), agent, kOnTransformChanged.messageID))
        << "switched back on";
}

// The heading follows the walking direction at a rate that grows with the angle left and with the
// speed, capped by the angular speed. The case sets velocities directly and calls UpdateState
// alone, so no path or crowd step disturbs the numbers.
TEST_F(NavMeshAgentTest, TurningIsLimitedByTheAngularSpeedAndWrapsAroundPi)
{
    const float pi = 3.14159265f;
    // The plain difference from 3 to -3 is -6, nearly a full turn; adding 2 * pi gives about 0.283
    // the other way.
    EXPECT_NEAR(DeltaAngleRad(3.0f, -3.0f), 2.0f * pi - 6.0f, 1e-5f) << "across +-pi the short way";
    EXPECT_NEAR(DeltaAngleRad(-3.0f, 3.0f), 6.0f - 2.0f * pi, 1e-5f);
    EXPECT_NEAR(DeltaAngleRad(0.0f, 1.0f), 1.0f, 1e-6f);

    FloorForTheCrowd();
    NavMeshAgent* agent = PlacedAgent(1.5f, 1.5f);
    Transform& transform = TransformOf(*agent);
    Crowd* crowd = GetCrowdManager()->GetCrowd();
    agent->SetAngularSpeed(90.0f);
    // Tilted and facing +z, walking toward +x: min(|pi/2| * (3 + 1), 90 degrees) * 0.1 = pi/20.
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3f));
    const float east[3] = {3.0f, 0.0f, 0.0f};
    // Three units along +x face pi/2, while the tilted transform still faces 0. The rate of pi/2 *
    // 4 is about 6.28, above the cap of pi/2 per second, so the cap decides.
    crowd->SetAgentVelocity(agent->GetCrowdIndex(), east);
    agent->UpdateState(0.1f);
    EXPECT_NEAR(agent->GetHeading(), pi / 20.0f, 1e-4f);
    const Quaternionf expected = AxisAngleToQuaternion(Vector3f(0, 1, 0), pi / 20.0f);
    // The absolute value is needed because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(Dot(transform.GetRotation(), expected)), 1.0f, 1e-5f) << "pitch and roll removed";

    // Facing 3 radians, walking toward -3: the short way across pi, limited by (|delta| + 1 ... ).
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.0f));
    // Sine and cosine of -3 give a velocity of length 1, so the factor is 1 + 1 = 2. The rate is
    // 0.283 * 2, about 0.57, which stays below the cap of 1.57, so this time the cap has no
    // effect.
    const float back[3] = {std::sin(-3.0f), 0.0f, std::cos(-3.0f)};
    crowd->SetAgentVelocity(agent->GetCrowdIndex(), back);
    agent->UpdateState(0.1f);
    const float delta = 2.0f * pi - 6.0f;
    // The heading goes past 3 by 0.1 * 0.283 * 2, about 0.057, toward pi and not back through 0.
    EXPECT_NEAR(agent->GetHeading(), 3.0f + 0.1f * delta * 2.0f, 1e-3f);
}
