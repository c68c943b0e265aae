/*
 * Moves a game object over the navigation mesh through an agent in the crowd. AddToUpdateLists
 * places that agent and stores m_CrowdIndex, by which later calls reach it; RemoveFromUpdateLists
 * undoes this. Size and speed setters change the fields and hand them on with UpdateParams, while
 * destination calls go to the crowd directly and keep the goal in m_TargetPolygon and
 * m_Destination. After a crowd step UpdateState checks for arrival, repaths where needed and
 * writes position and heading to the transform. Transform changes made elsewhere come back through
 * OnTransformChanged.
 */
#include "Runtime/NavMesh/NavMeshAgent.h"

#include "External/NavLib/Crowd/Source/Crowd.h"
#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
constexpr float kMaxSpeed = 1e15f;
// Lower limit for radius and height, so that neither reaches the crowd as zero or negative.
constexpr float kMinSize = 0.00001f;
// The crowd holds this many avoidance parameter sets.
constexpr int kMaxAvoidanceType = 7;
// Value of m_TargetPolygon while no destination is set; HasPath is false as long as it stands.
constexpr std::uint32_t kNoPolygon = 0xFFFFFFFFu;
constexpr float kPi = 3.14159265358979323846f;

Vector3f ToVector(const float* v)
{
    return Vector3f(v[0], v[1], v[2]);
}

float Distance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The level asset answers path, ray and edge questions with its own query, not with the one the
// crowd steps on. Null without settings or without a mesh asset.
NavMesh* LevelNavMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings != nullptr ? settings->GetNavMesh() : nullptr;
}
} // namespace

// Gives the shortest signed turn, above -pi and up to pi. From 0 to 4.712 the wrapped difference
// is 4.712, which is more than pi, so the result is 4.712 - 6.283 = -1.571: a quarter turn the
// other way.
float DeltaAngleRad(float from, float to)
{
    const float r = Repeat(to - from, 2.0f * kPi);
    return r > kPi ? r - 2.0f * kPi : r;
}

NavMeshAgent::NavMeshAgent(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity stands for no destination yet; AddToUpdateLists replaces it with the place where
    // the agent was put.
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
    // Infinity marks the heading as unknown, and UpdateRotation then reads it from the transform
    // before turning.
    m_Heading = std::numeric_limits<float>::infinity();
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    m_AutoTraverseOffMeshLink = true;
    m_AutoRepath = true;
    m_StateFlags = static_cast<std::uint8_t>((m_StateFlags & ~(kArrived | kStopped)) | kUpdatePosition | kUpdateRotation);
}

// Crowd index, target polygon, destination and heading are left out because they belong to one
// placement in the crowd; AddToUpdateLists sets them anew.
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
    // The negated comparisons here and below also catch NaN, for which x > 0 is false; a test for
    // x < 0 would let it through.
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

// UpdateParams clamps the values just read even when the agent is not in a crowd, so loaded data
// meets the same limits as values from the setters.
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
    // The crowd's agent is round, so the larger of the two horizontal scales counts: scale (2, 1,
    // -3) turns a radius of 0.5 into 1.5. The absolute values keep mirrored objects from getting a
    // negative size.
    horizontal = std::max(std::fabs(scale.x), std::fabs(scale.z));
    vertical = std::fabs(scale.y);
}

// Translates the fields into the crowd's parameters, with the transform's scale applied. Both
// placing and updating go through here, so a new parameter needs to be added only once.
void NavMeshAgent::FillAgentParams(CrowdAgentParams& params)
{
    float horizontal = 1.0f, vertical = 1.0f;
    GetScaleFactors(horizontal, vertical);
    params.radius = std::max(m_Radius * horizontal, kMinSize);
    params.height = std::max(m_Height * vertical, kMinSize);
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    params.updateFlags = kCrowdSeparation | kCrowdOptimizeVisibility | kCrowdOptimizeTopology;
    // Type 0 means no avoidance and leaves the flag out; the other types select a parameter set.
    if (m_ObstacleAvoidanceType != 0)
        params.updateFlags |= kCrowdObstacleAvoidance;
    if (m_AutoTraverseOffMeshLink)
        params.updateFlags |= kCrowdAutoTraverseOffMesh;
    params.obstacleAvoidanceType = static_cast<std::uint8_t>(std::clamp(m_ObstacleAvoidanceType, 0, kMaxAvoidanceType));
    params.walkableMask = m_WalkableMask;
    // The cast picks the CrowdMember base, the type the user data is read back as. The address of
    // that base can differ from the agent's own, so passing a plain this could give a wrong
    // pointer.
    params.userData = static_cast<CrowdMember*>(this);
}

// The crowd works with the point on the ground, while the transform sits m_BaseOffset above it in
// local space. With an offset of 1, no rotation and scale 1, a transform at height 5 has its
// ground point at 4. SetTransformFromGroundPosition goes the other way.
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

// Places the agent in the crowd at the transform's ground point. On failure it logs and leaves the
// agent unplaced, and m_CrowdIndex is written only once the crowd has accepted it. Does nothing
// outside play mode.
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
    // The agent starts with its own position as destination, so a first SetDestination within the
    // same polygon adjusts the target instead of requesting a new one.
    m_TargetPolygon = agent->corridor.GetFirstPoly();
    const float* start = agent->corridor.GetPos();
    m_Destination = Vector3f(start[0], start[1], start[2]);
    // A newly placed agent starts from the project's layer costs. Values set earlier with
    // SetLayerCost live only in the crowd's filter and are therefore gone after leaving and
    // joining again.
    float costs[NavMeshLayers::kLayerCount];
    GetNavMeshLayerCosts(costs);
    QueryFilter* filter = crowd->GetEditableAgentFilter(index);
    for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
        filter->SetAreaCost(i, costs[i]);
    m_Heading = std::numeric_limits<float>::infinity();
}

// Also runs from the destructor and when the mesh goes away, so manager and crowd may be missing.
// The index is cleared in either case, or later calls would address a slot that may belong to
// another agent.
void NavMeshAgent::RemoveFromUpdateLists()
{
    if (IsPlaced())
        if (CrowdManager* manager = GetCrowdManager())
            if (Crowd* crowd = manager->GetCrowd())
                crowd->RemoveAgent(m_CrowdIndex);
    m_CrowdIndex = -1;
    m_TargetPolygon = 0xFFFFFFFFu;
}

// Brings the fields within their limits, then passes them to the crowd if the agent is in one. For
// an unplaced agent only the limits apply; AddToUpdateLists hands the values over later.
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

void NavMeshAgent::SetSpeed(float speed)
{
    // Negative speeds pass this clamp and are raised to 0 by CheckConsistency inside UpdateParams:
    // -5 ends as 0.
    m_Speed = std::clamp(speed, -kMaxSpeed, kMaxSpeed);
    UpdateParams();
}

void NavMeshAgent::SetObstacleAvoidanceType(int type)
{
    m_ObstacleAvoidanceType = type;
    UpdateParams();
}

void NavMeshAgent::ResetForOwner()
{
    Super::ResetForOwner();
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && GetGameObjectLocalBounds(*gameObject, bounds))
    {
        // Fits the agent to the object's local bounds, taken as centred on its origin. An upper
        // corner of (0.5, 1, 0.3) gives radius 0.5, height 2 and offset 1, which puts the ground
        // point at the bottom of the box.
        const Vector3f corner = bounds.GetMax();
        SetRadius(std::max(corner.x, corner.z));
        SetHeight(2.0f * corner.y);
        SetBaseOffset(corner.y);
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
    SetBaseOffset(0.0f);
}

// Common way to the crowd for a placed agent. Null when the agent is not placed or when manager or
// crowd is gone, so callers that have not gone through ReportNotPlaced must check the result.
Crowd* NavMeshAgent::GetPlacedCrowd()
{
    if (!IsPlaced())
        return nullptr;
    CrowdManager* manager = GetCrowdManager();
    return manager != nullptr ? manager->GetCrowd() : nullptr;
}

const CrowdAgent* NavMeshAgent::GetCrowdAgent()
{
    Crowd* crowd = GetPlacedCrowd();
    return crowd != nullptr ? crowd->GetAgent(m_CrowdIndex) : nullptr;
}

// Returns true, after logging, when the operation cannot run. Once it returns false, manager,
// crowd and agent all exist, which is why the callers use them without further checks.
bool NavMeshAgent::ReportNotPlaced(const char* operation)
{
    if (GetCrowdAgent() != nullptr)
        return false;
    const std::string message =
        std::string("\"") + operation + "\" can only be called on an active agent that has been placed on a NavMesh.";
    ErrorStringObject(message.c_str(), GetInstanceID());
    return true;
}

Vector3f NavMeshAgent::GetAgentPosition()
{
    const CrowdAgent* agent = GetCrowdAgent();
    return agent != nullptr ? ToVector(agent->npos) : Vector3f(0.0f, 0.0f, 0.0f);
}

// Moves the goal to the nearest suitable point on the mesh. If the crowd or the query refuses, it
// returns false with m_Destination and the stop flag unchanged. Success lifts an earlier Stop.
bool NavMeshAgent::SetDestination(const Vector3f& target)
{
    if (ReportNotPlaced("SetDestination"))
        return false;
    Crowd* crowd = GetPlacedCrowd();
    NavMeshQuery* query = GetCrowdManager()->GetNavMeshQuery();
    if (query == nullptr)
        return false;
    const QueryFilter* filter = crowd->GetAgentFilter(crowd->GetAgent(m_CrowdIndex));
    PolyRef ref = 0;
    float point[3] = {target.x, target.y, target.z};
    if (NavStatusFailed(query->FindNearestPolyAwayFromWalls(&target.x, crowd->GetQueryExtents(), filter, &ref, point)))
        return false;
    // A goal in the polygon already aimed at only shifts the end point; a different polygon needs
    // a new path request. After ResetPath the stored value is kNoPolygon, so the next call makes a
    // request.
    if (m_TargetPolygon == kNoPolygon || m_TargetPolygon != ref)
    {
        if (!crowd->RequestMoveTarget(m_CrowdIndex, ref, point))
            return false;
        m_TargetPolygon = ref;
    }
    else if (!crowd->AdjustMoveTarget(m_CrowdIndex, ref, point))
    {
        return false;
    }
    m_Destination = ToVector(point);
    m_StateFlags &= static_cast<std::uint8_t>(~kStopped);
    return true;
}

Vector3f NavMeshAgent::GetDestination()
{
    const CrowdAgent* agent = GetCrowdAgent();
    // Without a finished path the corridor's target is not yet the requested one, so the stored
    // destination is the better answer.
    if (agent == nullptr || !HasPath() || PathPending())
        return m_Destination;
    return ToVector(agent->corridor.GetTarget());
}

// Drops the path and the arrived and stopped flags but keeps m_Destination, which AutoRepath
// depends on to ask for the same goal again.
void NavMeshAgent::ResetPath()
{
    if (ReportNotPlaced("ResetPath"))
        return;
    GetPlacedCrowd()->ResetMoveTarget(m_CrowdIndex);
    m_StateFlags &= static_cast<std::uint8_t>(~(kArrived | kStopped));
    m_TargetPolygon = kNoPolygon;
}

void NavMeshAgent::Stop(bool stopUpdates)
{
    if (ReportNotPlaced("Stop"))
        return;
    // The flag alone does not halt the agent; UpdateStopping reads it after the next crowd step
    // and then calls StopAgent.
    m_StateFlags |= kStopped;
    if (stopUpdates)
    {
        SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
        m_StateFlags &= static_cast<std::uint8_t>(~(kUpdatePosition | kUpdateRotation));
    }
}

void NavMeshAgent::Resume()
{
    if (ReportNotPlaced("Resume"))
        return;
    m_StateFlags &= static_cast<std::uint8_t>(~kStopped);
    // Switching position updates on moves the crowd's agent to the transform, so this is done only
    // if they were off; a moving agent would otherwise be set back.
    if (!GetUpdatePosition())
        SetUpdatePosition(true);
    if (!GetUpdateRotation())
        SetUpdateRotation(true);
}

// Replaces the current path with one computed beforehand. An invalid or empty path still clears
// the old one and returns true; false means only that the agent is not placed. Unlike the other
// calls it logs nothing in that case.
bool NavMeshAgent::SetPath(const NavMeshPath& path)
{
    if (GetCrowdAgent() == nullptr)
        return false;
    ResetPath();
    if (path.status == NavMeshPath::kPathInvalid || path.polygonCount <= 0)
        return true;
    const int count = std::min(path.polygonCount, NavMeshPath::kMaxPolygons);
    GetPlacedCrowd()->SetAgentPath(m_CrowdIndex, &path.target.x, path.polygons, count,
                                   path.status == NavMeshPath::kPathPartial);
    return true;
}

void NavMeshAgent::CopyPathTo(NavMeshPath& path)
{
    const CrowdAgent* agent = GetCrowdAgent();
    if (agent == nullptr)
    {
        path.polygonCount = 0;
        path.status = NavMeshPath::kPathInvalid;
        return;
    }
    const PathCorridor& corridor = agent->corridor;
    // At most kMaxPolygons entries fit; for a longer corridor the front part is copied. Entries
    // past polygonCount keep their old contents.
    const int count = std::min(corridor.GetPathCount(), NavMeshPath::kMaxPolygons);
    std::copy(corridor.GetPath(), corridor.GetPath() + count, path.polygons);
    path.polygonCount = count;
    path.source = ToVector(corridor.GetPos());
    path.target = ToVector(corridor.GetTarget());
    path.status = GetPathStatus();
}

// Plans from the agent's place in its corridor, not from the transform, and with the agent's own
// filter, so its mask and layer costs count. The agent's current path is not touched. Raycast and
// DistanceToEdge start from the same point.
int NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPath& path)
{
    if (ReportNotPlaced("CalculatePolygonPath"))
        return 0;
    NavMesh* navMesh = LevelNavMesh();
    if (navMesh == nullptr)
        return 0;
    Crowd* crowd = GetPlacedCrowd();
    const CrowdAgent* agent = crowd->GetAgent(m_CrowdIndex);
    return navMesh->CalculatePolygonPath(ToVector(agent->corridor.GetPos()), target, *crowd->GetAgentFilter(agent),
                                         path);
}

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit& hit)
{
    if (ReportNotPlaced("Raycast"))
        return false;
    NavMesh* navMesh = LevelNavMesh();
    if (navMesh == nullptr)
        return false;
    Crowd* crowd = GetPlacedCrowd();
    const CrowdAgent* agent = crowd->GetAgent(m_CrowdIndex);
    return navMesh->Raycast(ToVector(agent->corridor.GetPos()), target, hit, *crowd->GetAgentFilter(agent));
}

bool NavMeshAgent::DistanceToEdge(NavMeshHit& hit)
{
    if (ReportNotPlaced("DistanceToEdge"))
        return false;
    NavMesh* navMesh = LevelNavMesh();
    if (navMesh == nullptr)
        return false;
    Crowd* crowd = GetPlacedCrowd();
    const CrowdAgent* agent = crowd->GetAgent(m_CrowdIndex);
    return navMesh->DistanceToEdge(ToVector(agent->corridor.GetPos()), hit, *crowd->GetAgentFilter(agent));
}

// Looks ahead along the known corners for up to maxDistance. True means that something outside the
// mask blocks the way within that distance; false means the way is clear, and the hit then holds
// the point reached.
bool NavMeshAgent::SamplePathPosition(int mask, float maxDistance, NavMeshHit& hit)
{
    if (ReportNotPlaced("SamplePathPosition"))
        return false;
    Crowd* crowd = GetPlacedCrowd();
    const CrowdAgent* agent = crowd->GetAgent(m_CrowdIndex);
    const NavMeshQuery* query = GetCrowdManager()->GetNavMeshQuery();
    // A copy, so narrowing the mask affects this question and not the agent's steering. Layers the
    // agent cannot walk stay excluded: include flags 0111 with mask 0101 leave 0101.
    QueryFilter filter = *crowd->GetAgentFilter(agent);
    filter.SetIncludeFlags(filter.GetIncludeFlags() & static_cast<std::uint32_t>(mask));
    const Vector3f start = ToVector(agent->corridor.GetPos());
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    if (agent->ncorners == 0 || !(maxDistance > 0.0f))
    {
        hit = {ToVector(agent->npos), zero, 0.0f, static_cast<int>(GetCurrentPolygonMask()), 0};
        return false;
    }
    // If the polygon underfoot is already excluded, the path is blocked at distance 0 and no ray
    // is needed.
    if (query == nullptr || !query->PassesFilter(agent->corridor.GetFirstPoly(), &filter))
    {
        hit = {start, zero, 0.0f, static_cast<int>(GetCurrentPolygonMask()), 1};
        return true;
    }
    NavMesh* navMesh = LevelNavMesh();
    if (navMesh == nullptr)
        return false;
    // At the start of each leg walked is no greater than maxDistance, since a leg that passes the
    // limit returns from the loop.
    float walked = 0.0f;
    Vector3f previous = start;
    for (int i = 0; i < agent->ncorners; ++i)
    {
        const Vector3f corner = ToVector(&agent->cornerVerts[i * 3]);
        if (navMesh->Raycast(previous, corner, hit, filter) && maxDistance >= hit.distance + walked)
        {
            hit.distance += walked;
            return true;
        }
        const float length = Distance(corner, previous);
        if (maxDistance < walked + length)
        {
            // The limit falls inside this leg. With corners 3 and 7 along a line and maxDistance
            // 5, the second leg starts at 3 and is 4 long, so t = (5 - 3) / 4 = 0.5 gives the
            // point at 5. The length cannot be 0 here, as the leg passes the limit.
            const float t = (maxDistance - walked) / length;
            hit = {previous + (corner - previous) * t, zero, maxDistance,
                   static_cast<int>(query->GetPolyFlags(agent->cornerPolys[i])), 0};
            return false;
        }
        previous = corner;
        walked += length;
    }
    // The known corners end before maxDistance, so the distance reported is the sum of the legs.
    hit.distance = walked;
    return false;
}

// The offset counts from the crowd's position. The transform then takes the position the crowd
// ended up with, not the one asked for, so both stay together without waiting for the next step.
void NavMeshAgent::Move(const Vector3f& offset)
{
    if (ReportNotPlaced("Move"))
        return;
    Crowd* crowd = GetPlacedCrowd();
    const Vector3f target = GetAgentPosition() + offset;
    crowd->MoveAgent(m_CrowdIndex, &target.x);
    if (GetUpdatePosition())
        SetTransformFromGroundPosition(GetAgentPosition());
}

// Gives the straight distance to the end of the path, or infinity while the end is not among the
// known corners. From (0, 0, 0) with corners (3, 0, 0) and (3, 0, 4) the result is 5, not the 7
// along the corners.
float NavMeshAgent::GetRemainingDistance()
{
    if (ReportNotPlaced("GetRemainingDistance"))
        return kInfinity;
    const CrowdAgent* agent = GetCrowdAgent();
    const Vector3f position = ToVector(agent->npos);
    if (agent->ncorners > 0)
    {
        const int last = agent->ncorners - 1;
        if ((agent->cornerFlags[last] & kStraightPathEnd) == 0)
            return kInfinity;
        return Distance(position, ToVector(&agent->cornerVerts[last * 3]));
    }
    if (agent->corridor.GetPathCount() == 1)
        return Distance(position, ToVector(agent->corridor.GetTarget()));
    return kInfinity;
}

// Needs a destination as well as something to walk: a corner ahead or more than one polygon. A
// corridor of a single polygon without corners is no path.
bool NavMeshAgent::HasPath()
{
    const CrowdAgent* agent = GetCrowdAgent();
    return agent != nullptr && m_TargetPolygon != kNoPolygon &&
           (agent->ncorners > 0 || agent->corridor.GetPathCount() > 1);
}

bool NavMeshAgent::IsPathStale()
{
    const CrowdAgent* agent = GetCrowdAgent();
    return agent != nullptr && agent->corridor.IsStale();
}

int NavMeshAgent::GetPathStatus()
{
    const CrowdAgent* agent = GetCrowdAgent();
    if (agent == nullptr || !agent->corridor.IsValid())
        return NavMeshPath::kPathInvalid;
    return agent->corridor.IsPartial() ? NavMeshPath::kPathPartial : NavMeshPath::kPathComplete;
}

bool NavMeshAgent::PathPending()
{
    const CrowdAgent* agent = GetCrowdAgent();
    return agent != nullptr && agent->hasRequest != 0;
}

Vector3f NavMeshAgent::GetPathEndPosition()
{
    const CrowdAgent* agent = GetCrowdAgent();
    if (agent == nullptr)
    {
        Transform* transform = GetTransform();
        return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    }
    return ToVector(agent->corridor.GetTarget());
}

Vector3f NavMeshAgent::GetSteeringTarget()
{
    const CrowdAgent* agent = GetCrowdAgent();
    if (agent == nullptr)
    {
        Transform* transform = GetTransform();
        return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    }
    return ToVector(GetPlacedCrowd()->GetAgentSteeringTarget(agent));
}

Vector3f NavMeshAgent::GetVelocity()
{
    const CrowdAgent* agent = GetCrowdAgent();
    return agent != nullptr ? ToVector(agent->mvel) : Vector3f(0.0f, 0.0f, 0.0f);
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    if (Crowd* crowd = GetPlacedCrowd())
        crowd->SetAgentVelocity(m_CrowdIndex, &velocity.x);
}

Vector3f NavMeshAgent::GetDesiredVelocity()
{
    const CrowdAgent* agent = GetCrowdAgent();
    return agent != nullptr ? ToVector(agent->nvel) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f NavMeshAgent::GetNextPosition()
{
    const CrowdAgent* agent = GetCrowdAgent();
    Transform* transform = GetTransform();
    if (agent == nullptr)
        return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f position = ToVector(agent->npos);
    if (m_BaseOffset == 0.0f || transform == nullptr)
        return position;
    // The difference is the base offset turned and scaled by the transform: an offset of 1 under a
    // vertical scale of 2 adds 2 to an upright object.
    return position + (transform->TransformPoint(Vector3f(0.0f, m_BaseOffset, 0.0f)) - transform->GetPosition());
}

// Moves only the crowd's agent; the transform follows in the next UpdateTransform if position
// updates are on.
void NavMeshAgent::SetNextPosition(const Vector3f& position)
{
    if (Crowd* crowd = GetPlacedCrowd())
    {
        const float feet[3] = {position.x, position.y - m_BaseOffset, position.z};
        crowd->MoveAgent(m_CrowdIndex, feet);
    }
}

bool NavMeshAgent::IsOnOffMeshLink()
{
    const CrowdAgent* agent = GetCrowdAgent();
    return agent != nullptr && agent->state == kCrowdAgentOffMesh;
}

void NavMeshAgent::CompleteOffMeshLink()
{
    if (ReportNotPlaced("CompleteOffMeshLink"))
        return;
    GetPlacedCrowd()->CompleteOffMeshLink(m_CrowdIndex);
}

void NavMeshAgent::ActivateCurrentOffMeshLink(bool activated)
{
    if (!IsOnOffMeshLink())
        return;
    Crowd* crowd = GetPlacedCrowd();
    const CrowdAgentAnimation* animation = crowd->GetAgentAnimation(m_CrowdIndex);
    TiledNavMesh* mesh = crowd->GetNavMesh();
    if (animation == nullptr || mesh == nullptr)
        return;
    const PolyRef ref = animation->polyRef;
    std::uint16_t flags = 0;
    mesh->GetOffMeshConnectionFlags(ref, &flags);
    // With a user id the connection belongs to an OffMeshLink component, which is switched itself.
    // The id may no longer resolve to one, and then nothing happens. Connections without an id are
    // switched through the level's settings by their polygon.
    if ((flags & kOffMeshUserIdSet) != 0)
    {
        std::uint32_t userID = 0;
        mesh->GetOffMeshConnectionUserId(ref, &userID);
        if (auto* link = dynamic_cast<OffMeshLink*>(PPtrToAnyObject(static_cast<int>(userID))))
            link->SetActivated(activated);
        return;
    }
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkActivated(ref, activated);
}

bool NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData& data)
{
    // Cleared first, so on failure the caller gets an entry with valid 0 and not leftovers.
    data = {0, 0, 0, 0, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    if (!IsOnOffMeshLink())
        return false;
    Crowd* crowd = GetPlacedCrowd();
    const CrowdAgentAnimation* animation = crowd->GetAgentAnimation(m_CrowdIndex);
    const TiledNavMesh* mesh = crowd->GetNavMesh();
    if (animation == nullptr || mesh == nullptr)
        return false;
    const PolyRef ref = animation->polyRef;
    std::uint16_t flags = 0, linkType = 0;
    std::uint32_t userID = 0;
    mesh->GetOffMeshConnectionFlags(ref, &flags);
    if ((flags & kOffMeshUserIdSet) != 0)
        mesh->GetOffMeshConnectionUserId(ref, &userID);
    mesh->GetOffMeshConnectionLinkType(ref, &linkType);
    data.valid = 1;
    // Holds the flag bit itself, so test it for non-zero, not for 1.
    data.activated = flags & kOffMeshActive;
    data.instanceID = static_cast<int>(userID);
    data.linkType = linkType;
    data.startPosition = ToVector(animation->startPos);
    data.endPosition = ToVector(animation->endPos);
    return true;
}

std::uint32_t NavMeshAgent::GetCurrentPolygonMask()
{
    const CrowdAgent* agent = GetCrowdAgent();
    const NavMeshQuery* query = GetCrowdManager() != nullptr ? GetCrowdManager()->GetNavMeshQuery() : nullptr;
    if (agent == nullptr || query == nullptr)
        return 0;
    // During a link crossing the link's polygon is what counts, not the first one in the corridor.
    PolyRef ref = agent->corridor.GetFirstPoly();
    if (agent->state == kCrowdAgentOffMesh)
        if (const CrowdAgentAnimation* animation = GetPlacedCrowd()->GetAgentAnimation(m_CrowdIndex))
            ref = animation->polyRef;
    return query->GetPolyFlags(ref);
}

float NavMeshAgent::GetLayerCost(int layer)
{
    if (ReportNotPlaced("GetLayerCost"))
        return 0.0f;
    // The unsigned cast covers both ends in one test: -1 becomes a huge number and is refused like
    // an index past the last layer.
    if (static_cast<unsigned>(layer) >= static_cast<unsigned>(NavMeshLayers::kLayerCount))
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    Crowd* crowd = GetPlacedCrowd();
    return crowd->GetAgentFilter(crowd->GetAgent(m_CrowdIndex))->GetAreaCost(layer);
}

void NavMeshAgent::SetLayerCost(int layer, float cost)
{
    if (ReportNotPlaced("SetLayerCost"))
        return;
    if (static_cast<unsigned>(layer) >= static_cast<unsigned>(NavMeshLayers::kLayerCount))
    {
        ErrorString("Index out of bounds");
        return;
    }
    GetPlacedCrowd()->GetEditableAgentFilter(m_CrowdIndex)->SetAreaCost(layer, cost);
}

// The offset is not a crowd parameter, so UpdateParams is not needed. The agent stays where it is
// on the ground and the object is raised or lowered above it.
void NavMeshAgent::SetBaseOffset(float offset)
{
    m_BaseOffset = offset;
    if (GetCrowdAgent() != nullptr && GetUpdatePosition())
        SetTransformFromGroundPosition(GetAgentPosition());
}

void NavMeshAgent::SetAngularSpeed(float speed)
{
    m_AngularSpeed = speed;
    UpdateParams();
}

void NavMeshAgent::SetAcceleration(float acceleration)
{
    m_Acceleration = acceleration;
    UpdateParams();
}

void NavMeshAgent::SetAutoTraverseOffMeshLink(bool on)
{
    m_AutoTraverseOffMeshLink = on;
    UpdateParams();
}

void NavMeshAgent::SetWalkableMask(std::uint32_t mask)
{
    if (mask == m_WalkableMask)
        return;
    m_WalkableMask = mask;
    if (HasPath() || GetPathStatus() == NavMeshPath::kPathPartial)
        GetPlacedCrowd()->GetEditableAgent(m_CrowdIndex);
    UpdateParams();
}

void NavMeshAgent::SetUpdatePosition(bool on)
{
    if (!on)
    {
        m_StateFlags &= static_cast<std::uint8_t>(~kUpdatePosition);
        return;
    }
    m_StateFlags |= kUpdatePosition;
    // While updates were off, transform and agent could drift apart. The transform wins, or the
    // object would jump to the agent at the next step.
    if (Crowd* crowd = GetPlacedCrowd())
    {
        const Vector3f ground = GetGroundPositionFromTransform();
        crowd->SetAgentPosition(m_CrowdIndex, &ground.x);
    }
}

void NavMeshAgent::SetUpdateRotation(bool on)
{
    if (!on)
    {
        m_StateFlags &= static_cast<std::uint8_t>(~kUpdateRotation);
        return;
    }
    m_StateFlags |= kUpdateRotation;
    // Turning resumes from the way the object faces now, not from the heading kept from before.
    if (Transform* transform = GetTransform())
        m_Heading = QuaternionToEuler(transform->GetRotation()).y;
}

// Handles moves that did not come from UpdateTransform: a new position is passed to the crowd, a
// rotation makes the heading unknown so that it is read again, and a new scale changes the agent's
// radius and height.
void NavMeshAgent::OnTransformChanged(int flags)
{
    Crowd* crowd = GetPlacedCrowd();
    if (crowd == nullptr)
        return;
    if ((flags & kPositionChanged) != 0)
    {
        const Vector3f ground = GetGroundPositionFromTransform();
        crowd->SetAgentPosition(m_CrowdIndex, &ground.x);
    }
    if ((flags & kRotationChanged) != 0)
        m_Heading = kInfinity;
    if ((flags & kScaleChanged) != 0)
        UpdateParams();
}

// The order matters. UpdateStopping sets the arrived flag, AutoRepath may replace the path and
// clear that flag, and only then is a reached path dropped. The transform comes last, so it shows
// the result of this step.
void NavMeshAgent::UpdateState(float dt)
{
    if (GetCrowdAgent() == nullptr)
        return;
    const float remaining = GetRemainingDistance();
    UpdateStopping(remaining);
    if (m_AutoRepath)
        AutoRepath(remaining);
    // A pending request means that a new goal has been set in the meantime; resetting now would
    // throw it away.
    if ((m_StateFlags & kArrived) != 0 && !PathPending())
        ResetPath();
    UpdateTransform(dt);
}

void NavMeshAgent::UpdateStopping(float remaining)
{
    // The comparison is strict, so with a stopping distance of 0 the flag is never set. An
    // infinite remaining distance, where the end is not yet in sight, does not count as arrival
    // either.
    const bool arrived = remaining < m_StoppingDistance && HasPath();
    if (arrived)
        m_StateFlags |= kArrived;
    else
        m_StateFlags &= static_cast<std::uint8_t>(~kArrived);
    Crowd* crowd = GetPlacedCrowd();
    if ((m_StateFlags & kStopped) != 0 || arrived)
        crowd->StopAgent(m_CrowdIndex);
    else
        crowd->ResumeAgent(m_CrowdIndex);
}

// Asks again for the stored destination when the corridor has become invalid, or when the agent
// has come within its radius of the end of a partial path that is out of date. The caller has to
// make sure that the agent is placed.
void NavMeshAgent::AutoRepath(float remaining)
{
    const CrowdAgent* agent = GetCrowdAgent();
    const PathCorridor& corridor = agent->corridor;
    const bool nearStaleEnd = !IsOnOffMeshLink() && corridor.IsPartial() && IsPathStale() &&
                              remaining <= agent->params.radius;
    if (!corridor.IsValid() || nearStaleEnd)
    {
        // Resetting first clears the target polygon, so SetDestination makes a full request and
        // does not just adjust the old path.
        ResetPath();
        SetDestination(m_Destination);
    }
}

void NavMeshAgent::UpdateTransform(float dt)
{
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    // The agent's own writes are no transform changes to it, nor to any other agent.
    MessageHandler& handler = GetMessageHandler();
    handler.SetMessageSupported(GetClassIDStatic(), kOnTransformChanged.messageID, false);
    if (GetUpdatePosition())
        SetTransformFromGroundPosition(GetAgentPosition());
    if (GetUpdateRotation())
        UpdateRotation(*transform, dt);
    // Has to be reached on every way out: a return added between the two calls would leave agents
    // deaf to transform changes.
    handler.SetMessageSupported(GetClassIDStatic(), kOnTransformChanged.messageID, true);
}

void NavMeshAgent::UpdateRotation(Transform& transform, float dt)
{
    if (m_Heading == kInfinity)
        m_Heading = QuaternionToEuler(transform.GetRotation()).y;
    const CrowdAgent* agent = GetCrowdAgent();
    if (agent != nullptr)
    {
        const float vx = agent->vel[0];
        const float vz = agent->vel[2];
        const float speedSquared = vx * vx + vz * vz;
        // Below about 0.03 units per second the direction of the velocity is mostly noise, so the
        // heading is kept.
        if (speedSquared > 0.001f)
        {
            // With x first, 0 faces along +z and a velocity along +x gives pi/2, which matches a
            // rotation about the y axis.
            const float goal = std::atan2(vx, vz);
            const float delta = DeltaAngleRad(m_Heading, goal);
            const float magnitude = std::fabs(delta);
            // The turn rate grows with the angle left and with speed, up to the angular speed. At
            // 3.5 units per second, 120 degrees per second and dt 0.02, an angle of 1.5 would
            // allow 6.75 rad/s but is held to 2.094, a step of 0.042. An angle of 0.1 turns at
            // 0.45 rad/s, so the turn eases out.
            const float maxStep =
                dt * std::min(magnitude * (std::sqrt(speedSquared) + 1.0f), m_AngularSpeed * kPi / 180.0f);
            // Limiting the step to the angle left prevents overshoot when dt is large.
            m_Heading += (delta >= 0.0f ? 1.0f : -1.0f) * std::min(magnitude, maxStep);
        }
    }
    // The rotation is built from the heading alone, so tilt on the other axes is dropped and the
    // object stands upright.
    transform.SetRotationRaw(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), m_Heading));
}

namespace
{
void OnTransformChangedMessage(Tovak::Component* receiver, int, MessageData& data)
{
    // The callback is registered for this class, which makes the static cast valid; the integer
    // carries the transform change flags.
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(data.GetInt());
}
} // namespace

void RegisterNavMeshAgentClass()
{
    RegisterClassAfterBase<NavMeshAgent>(&RegisterBehaviourClass, false);
}

void InitializeNavMeshAgentClass()
{
    RegisterMessageCallback(NavMeshAgent::GetClassIDStatic(), kOnTransformChanged, &OnTransformChangedMessage,
                            kMessageDataInt);
}

void RegisterNavMeshAgentCallbacks()
{
    RegisterClassCallbacks(NavMeshAgent::GetClassIDStatic(), &RegisterNavMeshAgentClass, &InitializeNavMeshAgentClass,
                           nullptr);
}

