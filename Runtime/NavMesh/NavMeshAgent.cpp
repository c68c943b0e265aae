#include "Runtime/NavMesh/NavMeshAgent.h"

#include "External/NavLib/Crowd/Source/Crowd.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kMaxSpeed = 1e15f;
constexpr float kMinSize = 0.00001f;
// The crowd holds this many avoidance parameter sets.
constexpr int kMaxAvoidanceType = 7;
} // namespace

NavMeshAgent::NavMeshAgent(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    const float inf = std::numeric_limits<float>::infinity();
    m_Destination = Vector3f(inf, inf, inf);
    ResetDefaults();
}

NavMeshAgent::~NavMeshAgent()
{
    RemoveFromUpdateLists();
}

void NavMeshAgent::ResetDefaults()
{
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Heading = std::numeric_limits<float>::infinity();
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    m_AutoTraverseOffMeshLink = true;
    m_AutoRepath = true;
    m_StateFlags = static_cast<std::uint8_t>((m_StateFlags & ~(kArrived | kStopped)) | kUpdatePosition | kUpdateRotation);
}

template <class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.TransferUInt32(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)

void NavMeshAgent::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN is neither below 0 nor above the limit: it would reach every position the crowd moves.
    m_Speed = std::isnan(m_Speed) ? 0.0f : std::clamp(m_Speed, 0.0f, kMaxSpeed);
    if (!(m_StoppingDistance > 0.0f))
        m_StoppingDistance = 0.0f;
    if (!(m_Acceleration > 0.0f))
        m_Acceleration = 0.0f;
    if (!(m_AngularSpeed > 0.0f))
        m_AngularSpeed = 0.0f;
    if (!(m_Height > kMinSize))
        m_Height = kMinSize;
    if (!(m_Radius > kMinSize))
        m_Radius = kMinSize;
    // The crowd has parameter sets 0 to 7 only.
    m_ObstacleAvoidanceType = std::clamp(m_ObstacleAvoidanceType, 0, kMaxAvoidanceType);
}

void NavMeshAgent::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    UpdateParams();
}

Transform* NavMeshAgent::GetTransform()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
}

void NavMeshAgent::GetScaleFactors(float& horizontal, float& vertical)
{
    Transform* transform = GetTransform();
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    horizontal = std::max(std::fabs(scale.x), std::fabs(scale.z));
    vertical = std::fabs(scale.y);
}

void NavMeshAgent::FillAgentParams(CrowdAgentParams& params)
{
    float horizontal = 1.0f, vertical = 1.0f;
    GetScaleFactors(horizontal, vertical);
    params.radius = std::max(m_Radius * horizontal, kMinSize);
    params.height = std::max(m_Height * vertical, kMinSize);
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    params.updateFlags = kCrowdSeparation | kCrowdOptimizeVisibility | kCrowdOptimizeTopology;
    if (m_ObstacleAvoidanceType != 0)
        params.updateFlags |= kCrowdObstacleAvoidance;
    if (m_AutoTraverseOffMeshLink)
        params.updateFlags |= kCrowdAutoTraverseOffMesh;
    params.obstacleAvoidanceType = static_cast<std::uint8_t>(std::clamp(m_ObstacleAvoidanceType, 0, kMaxAvoidanceType));
    params.walkableMask = m_WalkableMask;
    params.userData = static_cast<CrowdMember*>(this);
}

Vector3f NavMeshAgent::GetGroundPositionFromTransform()
{
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return m_BaseOffset == 0.0f ? transform->GetPosition() : transform->TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

void NavMeshAgent::SetTransformFromGroundPosition(const Vector3f& position)
{
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    if (m_BaseOffset == 0.0f)
        transform->SetPosition(position);
    else
        transform->SetPositionWithLocalOffset(position, Vector3f(0.0f, m_BaseOffset, 0.0f));
}

void NavMeshAgent::AddToUpdateLists()
{
    if (!IsWorldPlaying())
        return;
    CrowdManager* manager = GetCrowdManager();
    Crowd* crowd = manager != nullptr ? manager->GetCrowd() : nullptr;
    if (manager == nullptr || manager->GetNavMeshQuery() == nullptr || crowd == nullptr)
    {
        ErrorStringObject("Failed to create agent because there is no valid NavMesh", GetInstanceID());
        return;
    }
    CrowdAgentParams params;
    FillAgentParams(params);
    const Vector3f ground = GetGroundPositionFromTransform();
    const int index = crowd->AddAgent(&ground.x, params);
    if (index == -1)
    {
        ErrorStringObject("Failed to create agent because it is not close enough to the NavMesh", GetInstanceID());
        return;
    }
    m_CrowdIndex = index;
    const CrowdAgent* agent = crowd->GetAgent(index);
    m_TargetPolygon = agent->corridor.GetFirstPoly();
    const float* start = agent->corridor.GetPos();
    m_Destination = Vector3f(start[0], start[1], start[2]);
    float costs[NavMeshLayers::kLayerCount];
    GetNavMeshLayerCosts(costs);
    QueryFilter* filter = crowd->GetEditableAgentFilter(index);
    for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
        filter->SetAreaCost(i, costs[i]);
    m_Heading = std::numeric_limits<float>::infinity();
}

void NavMeshAgent::RemoveFromUpdateLists()
{
    if (IsPlaced())
        if (CrowdManager* manager = GetCrowdManager())
            if (Crowd* crowd = manager->GetCrowd())
                crowd->RemoveAgent(m_CrowdIndex);
    m_CrowdIndex = -1;
    m_TargetPolygon = 0xFFFFFFFFu;
}

void NavMeshAgent::UpdateParams()
{
    CheckConsistency();
    if (!IsPlaced())
        return;
    CrowdManager* manager = GetCrowdManager();
    Crowd* crowd = manager != nullptr ? manager->GetCrowd() : nullptr;
    if (crowd == nullptr)
        return;
    CrowdAgentParams params;
    FillAgentParams(params);
    crowd->UpdateAgentParameters(m_CrowdIndex, params);
}

void NavMeshAgent::UpdateState(float)
{
    CrowdManager* manager = GetCrowdManager();
    const Crowd* crowd = manager != nullptr ? manager->GetCrowd() : nullptr;
    const CrowdAgent* agent = crowd != nullptr && IsPlaced() ? crowd->GetAgent(m_CrowdIndex) : nullptr;
    if (agent == nullptr || (m_StateFlags & kUpdatePosition) == 0)
        return;
    SetTransformFromGroundPosition(Vector3f(agent->npos[0], agent->npos[1], agent->npos[2]));
}

void NavMeshAgent::SetRadius(float radius)
{
    m_Radius = radius;
    UpdateParams();
}

void NavMeshAgent::SetHeight(float height)
{
    m_Height = height;
    UpdateParams();
}

void NavMeshAgent::SetBaseOffset(float offset)
{
    const Vector3f ground = GetGroundPositionFromTransform();
    m_BaseOffset = offset;
    SetTransformFromGroundPosition(ground);
}

void NavMeshAgent::SetSpeed(float speed)
{
    m_Speed = std::clamp(speed, -kMaxSpeed, kMaxSpeed);
    UpdateParams();
}

void NavMeshAgent::SetObstacleAvoidanceType(int type)
{
    m_ObstacleAvoidanceType = type;
    UpdateParams();
}

void RegisterNavMeshAgentClass()
{
    RegisterClassAfterBase<NavMeshAgent>(&RegisterBehaviourClass, false);
}

void RegisterNavMeshAgentCallbacks()
{
    RegisterClassCallbacks(NavMeshAgent::GetClassIDStatic(), &RegisterNavMeshAgentClass, nullptr, nullptr);
}
