#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/NavMesh/CrowdManager.h"

#include <cstdint>

class Crowd;
class Transform;
struct CrowdAgent;
struct CrowdAgentParams;
struct NavMeshHit;
struct NavMeshPath;

// What an agent crossing an off-mesh link reads of it; the same layout on the managed side.
struct OffMeshLinkData
{
    int valid;
    int activated;
    int instanceID;
    int linkType;
    Vector3f startPosition;
    Vector3f endPosition;
};
static_assert(sizeof(OffMeshLinkData) == 40);

// The behaviour that walks its game object on the navigation mesh (class 195): while enabled and
// active it is a member of the crowd, which the crowd manager steps; it never enters the
// behaviour update lists.
class NavMeshAgent : public Behaviour, public CrowdMember
{
    DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour, 195)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr std::uint8_t kUpdatePosition = 1;
    static constexpr std::uint8_t kUpdateRotation = 2;
    static constexpr std::uint8_t kArrived = 4;
    static constexpr std::uint8_t kStopped = 8;

    NavMeshAgent(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the crowd: destroyed alone, without a deactivation, it would stay a member.
    ~NavMeshAgent() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    // Size from the renderer's or mesh's bounds.
    void ResetForOwner() override;
    // Joins the crowd (only while the world plays).
    void AddToUpdateLists() override;
    // Leaves the crowd; the agent is no longer on a mesh.
    void RemoveFromUpdateLists() override;
    // After every crowd step: arrival, re-planning, and the crowd's position and a turned heading
    // into the transform.
    void UpdateState(float dt) override;
    void OnTransformChanged(int flags);

    // Operations of a placed agent; on one that is not placed most log their name and answer a
    // neutral value.
    bool SetDestination(const Vector3f& target);
    Vector3f GetDestination();
    void ResetPath();
    void Stop(bool stopUpdates);
    void Resume();
    bool SetPath(const NavMeshPath& path);
    void CopyPathTo(NavMeshPath& path);
    int CalculatePolygonPath(const Vector3f& target, NavMeshPath& path);
    bool Raycast(const Vector3f& target, NavMeshHit& hit);
    bool DistanceToEdge(NavMeshHit& hit);
    bool SamplePathPosition(int mask, float maxDistance, NavMeshHit& hit);
    void Move(const Vector3f& offset);
    float GetRemainingDistance();
    bool HasPath();
    bool IsPathStale();
    int GetPathStatus();
    bool PathPending();
    Vector3f GetPathEndPosition();
    Vector3f GetSteeringTarget();
    Vector3f GetVelocity();
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetDesiredVelocity();
    Vector3f GetNextPosition();
    void SetNextPosition(const Vector3f& position);
    bool IsOnOffMeshLink();
    void CompleteOffMeshLink();
    void ActivateCurrentOffMeshLink(bool activated);
    bool GetCurrentOffMeshLinkData(OffMeshLinkData& data);
    std::uint32_t GetCurrentPolygonMask();
    float GetLayerCost(int layer);
    void SetLayerCost(int layer, float cost);
    // Turns toward the crowd's velocity within the angular speed; pitch and roll are dropped.
    void UpdateRotation(Transform& transform, float dt);

    // The crowd's parameters from the fields and the transform's scale.
    void FillAgentParams(CrowdAgentParams& params);
    // max(|x|, |z|) and |y| of the world scale.
    void GetScaleFactors(float& horizontal, float& vertical);
    Vector3f GetGroundPositionFromTransform();
    void SetTransformFromGroundPosition(const Vector3f& position);
    // Clamps the fields and hands the parameters to the crowd when placed.
    void UpdateParams();

    bool IsPlaced() const { return m_CrowdIndex != -1; }
    int GetCrowdIndex() const { return m_CrowdIndex; }
    std::uint32_t GetTargetPolygon() const { return m_TargetPolygon; }
    const Vector3f& GetDestinationField() const { return m_Destination; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetBaseOffset() const { return m_BaseOffset; }
    // The feet stay where they are: the transform moves.
    void SetBaseOffset(float offset);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float speed);
    float GetAcceleration() const { return m_Acceleration; }
    void SetAcceleration(float acceleration);
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float distance) { m_StoppingDistance = distance; }
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    void SetObstacleAvoidanceType(int type);
    std::uint32_t GetWalkableMask() const { return m_WalkableMask; }
    void SetWalkableMask(std::uint32_t mask);
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    void SetAutoTraverseOffMeshLink(bool on);
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool on) { m_AutoRepath = on; }
    bool GetUpdatePosition() const { return (m_StateFlags & kUpdatePosition) != 0; }
    void SetUpdatePosition(bool on);
    bool GetUpdateRotation() const { return (m_StateFlags & kUpdateRotation) != 0; }
    void SetUpdateRotation(bool on);
    std::uint8_t GetStateFlags() const { return m_StateFlags; }
    float GetHeading() const { return m_Heading; }

private:
    Transform* GetTransform();
    // The crowd and this agent's record when placed; null otherwise.
    Crowd* GetPlacedCrowd();
    const CrowdAgent* GetCrowdAgent();
    // Logs the not-placed message of the operation; false when placed.
    bool ReportNotPlaced(const char* operation);
    Vector3f GetAgentPosition();
    void UpdateStopping(float remaining);
    void AutoRepath(float remaining);
    void UpdateTransform(float dt);

    Vector3f m_Destination;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    float m_BaseOffset = 0.0f;
    float m_Speed = 3.5f;
    float m_AngularSpeed = 120.0f;
    float m_Heading = 0.0f;
    float m_Acceleration = 8.0f;
    float m_StoppingDistance = 0.0f;
    int m_CrowdIndex = -1;
    std::uint32_t m_TargetPolygon = 0xFFFFFFFFu;
    int m_ObstacleAvoidanceType = 4;
    std::uint32_t m_WalkableMask = 0xFFFFFFFFu;
    bool m_AutoTraverseOffMeshLink = true;
    bool m_AutoRepath = true;
    std::uint8_t m_StateFlags = kUpdatePosition | kUpdateRotation;
};

// -π .. π: the turn from one heading to another.
float DeltaAngleRad(float from, float to);

// The class's init callback: registers its "OnTransformChanged" handler.
void InitializeNavMeshAgentClass();
void RegisterNavMeshAgentCallbacks();
