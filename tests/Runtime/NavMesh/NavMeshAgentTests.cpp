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
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "TestSupport/LogCapture.h"
#include "tests/External/NavLib/NavMeshFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
class NavMeshAgentTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateCrowdManager();
    }
    void TearDown() override
    {
        DestroyCrowdManager();
        GameObjectTest::TearDown();
        SetIsWorldPlaying(true);
    }
    // An 8 x 8 floor of unit quads handed to the crowd.
    NavMesh* FloorForTheCrowd()
    {
        NavMesh* navMesh = Make<NavMesh>();
        navMesh->SetMeshData(WriteNavMeshTileSet(NavTileSetOf(16.0f, {NavQuadGridTile(8, 8, 1.0f, 0, 0)})));
        navMesh->AfterLoad(0);
        GetCrowdManager()->SetNavMesh(navMesh->GetNavMesh(), nullptr);
        return navMesh;
    }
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
    TypeTreeTransfer transfer(tree, 0, agent, static_cast<int>(sizeof(NavMeshAgent)));
    agent->TransferTypeTree(transfer);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8", "m_Radius:float",
                                               "m_Speed:float", "m_Acceleration:float", "m_AngularSpeed:float",
                                               "m_StoppingDistance:float", "m_AutoTraverseOffMeshLink:bool",
                                               "m_AutoRepath:bool", "m_Height:float", "m_BaseOffset:float",
                                               "m_WalkableMask:UInt32", "m_ObstacleAvoidanceType:int"}));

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
    EXPECT_EQ(params.userData, static_cast<CrowdMember*>(agent));
    agent->SetObstacleAvoidanceType(0);
    agent->FillAgentParams(params);
    EXPECT_EQ(params.updateFlags & 2, 0);
}

TEST_F(NavMeshAgentTest, JoiningNeedsPlayAMeshAndANearbyPolygon)
{
    NavMeshAgent* agent = MakeAgent(Vector3f(2.5f, 0.0f, 2.5f));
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
        NavMeshAgent* far = MakeAgent(Vector3f(40.0f, 0.0f, 40.0f));
        far->AddToUpdateLists();
        EXPECT_FALSE(far->IsPlaced());
        EXPECT_EQ(log.Count("Failed to create agent because it is not close enough to the NavMesh"), 1u);
    }
    NavMeshLayers* layers = Make<NavMeshLayers>();
    layers->ResetDefaults();
    layers->SetLayerCost(0, 3.0f);
    SetManagerInContext(kNavMeshLayers, layers);
    agent->AddToUpdateLists();
    SetManagerInContext(kNavMeshLayers, nullptr);
    ASSERT_TRUE(agent->IsPlaced());
    Crowd* crowd = GetCrowdManager()->GetCrowd();
    EXPECT_EQ(agent->GetTargetPolygon(), NavPolyRefAt(*navMesh->GetNavMesh(), 0, 0, 18));
    EXPECT_EQ(agent->GetDestinationField().x, 2.5f);
    EXPECT_EQ(crowd->GetEditableAgentFilter(agent->GetCrowdIndex())->GetAreaCost(0), 3.0f);

    // A mesh change takes it out; it joins again at its next disable and enable.
    agent->RemoveFromUpdateLists();
    agent->GetGameObject()->SetActiveFlag(true);
    agent->UpdateEnabledState(true);
    ASSERT_TRUE(agent->IsPlaced());
    GetCrowdManager()->SetNavMesh(navMesh->GetNavMesh(), nullptr);
    EXPECT_FALSE(agent->IsPlaced());
    agent->SetEnabled(false);
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->IsPlaced());
    agent->RemoveFromUpdateLists();
    EXPECT_EQ(agent->GetTargetPolygon(), 0xFFFFFFFFu);
    EXPECT_FALSE(crowd->GetAgent(0)->active);
}

TEST_F(NavMeshAgentTest, TheTransformFollowsTheCrowdAboveItsFeet)
{
    FloorForTheCrowd();
    NavMeshAgent* agent = MakeAgent(Vector3f(0.5f, 0.0f, 0.5f));
    NavMeshAgent* stay = MakeAgent(Vector3f(6.5f, 0.0f, 6.5f));
    stay->AddToUpdateLists();
    // The transform's origin stands 1 above the feet.
    Transform* transform = static_cast<Transform*>(agent->GetGameObject()->QueryTransform());
    agent->SetBaseOffset(1.0f);
    EXPECT_EQ(transform->GetPosition().y, 1.0f);
    agent->AddToUpdateLists();
    ASSERT_TRUE(agent->IsPlaced());
    Crowd* crowd = GetCrowdManager()->GetCrowd();
    const float goal[3] = {5.5f, 0.0f, 0.5f};
    PolyRef ref = 0;
    const float reach[3] = {1, 1, 1};
    crowd->GetNavMeshQuery()->FindNearestPoly(goal, reach, crowd->GetAgentFilter(crowd->GetAgent(0)), &ref, nullptr);
    ASSERT_TRUE(crowd->RequestMoveTarget(agent->GetCrowdIndex(), ref, goal));
    for (int i = 0; i < 90; ++i)
        GetCrowdManager()->UpdateWithDeltaTime(1.0f / 30.0f);
    EXPECT_NEAR(transform->GetPosition().x, 5.5f, 0.01f);
    EXPECT_NEAR(transform->GetPosition().y, 1.0f, 0.01f) << "the feet on the floor";
    Transform* still = static_cast<Transform*>(stay->GetGameObject()->QueryTransform());
    EXPECT_NEAR(still->GetPosition().x, 6.5f, 0.01f);

    // Destroyed on its own while placed: the crowd no longer holds it.
    const int index = stay->GetCrowdIndex();
    Forget(stay);
    DestroySingleObject(stay);
    EXPECT_FALSE(crowd->GetAgent(index)->active);
    GetCrowdManager()->UpdateWithDeltaTime(1.0f / 30.0f);
}
