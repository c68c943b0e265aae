#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/NavMesh/CrowdManager.h"

#include <cstdint>

class Transform;
struct CrowdAgentParams;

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
    // Joins the crowd (only while the world plays).
    void AddToUpdateLists() override;
    // Leaves the crowd; the agent is no longer on a mesh.
    void RemoveFromUpdateLists() override;
    // After every crowd step: the crowd's position into the transform.
    void UpdateState(float dt) override;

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
    float GetAcceleration() const { return m_Acceleration; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    void SetObstacleAvoidanceType(int type);
    std::uint32_t GetWalkableMask() const { return m_WalkableMask; }
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    bool GetAutoRepath() const { return m_AutoRepath; }
    std::uint8_t GetStateFlags() const { return m_StateFlags; }
    float GetHeading() const { return m_Heading; }

private:
    Transform* GetTransform();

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

void RegisterNavMeshAgentCallbacks();
