#pragma once

#include "Platform/PhysicsKit/NxScene.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsBody.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class Collider;
class NxPhysicsSDK;
class Ray;

// The global physics settings and the stepping of the kit's scenes: fixed steps with pose
// write-back in hierarchy order, drawn poses between steps, the report queues and the cloth
// scenes.
class PhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kMaxDepth = 64;
    static constexpr int kLayerCount = 32;

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void AfterLoad(int mode) override;
    void ResetDefaults() override;

    void SyncControllersToTransforms() override;
    void SyncBodiesToTransforms() override;
    void PerFrameUpdate() override;
    void FixedSimulationStep() override;
    void InterpolateBodies() override;
    void RecreateScene() override;
    void SimulateImmediate(float timeStep) override;
    bool RaycastAny(const Ray& ray, float distance, uint32_t layerMask) override;

    // Scene queries over the shapes of the layers in the mask; the direction is used as given.
    // Rays replace a distance of +infinity by the largest finite float, sweeps by 1000000.
    bool RaycastTest(const Ray& ray, float distance, uint32_t layerMask);
    bool Raycast(const Ray& ray, float distance, RaycastHit& outHit, uint32_t layerMask);
    // One process-wide list, replaced by the next call.
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, uint32_t layerMask);
    bool CapsuleCast(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction,
                     float distance, RaycastHit& outHit, uint32_t layerMask);
    // At most 128 hits; one process-wide list, replaced by the next call.
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point0, const Vector3f& point1, float radius,
                                                  const Vector3f& direction, float distance, uint32_t layerMask);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask);
    bool CheckSphere(const Vector3f& center, float radius, uint32_t layerMask);
    bool CheckCapsule(const Vector3f& point0, const Vector3f& point1, float radius, uint32_t layerMask);

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }

    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float value);
    float GetBounceThreshold() const;
    void SetBounceThreshold(float value);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float value);

    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    void ApplyLayerCollisionMatrix();
    void ApplyDefaultMaterial();
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicMaterial> material)
    {
        m_DefaultMaterial = material;
        ApplyDefaultMaterial();
    }
    // Sets or clears the kit's ignore-pair flag of the two colliders' shapes.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    // Files a simulated body by the number of ancestors of its transform.
    void AddRigidbodyAtDepth(int depth, PhysicsBodyNode& node);
    LinkedList<InterpolationInfo>& GetInterpolatedBodies() { return m_InterpolatedBodies; }
    bool GetCollidersMovedNotification() const { return m_CollidersMovedNotification; }
    void SetCollidersMovedNotification(bool notify);
    const std::vector<int>& GetColliderClassIDs() const { return m_ColliderClassIDs; }

    void RegisterReports();
    void UnregisterReports();
    std::vector<TriggerRecord>& GetTriggerRecords() { return m_TriggerRecords; }
    std::vector<CollisionRecord>& GetCollisionRecords() { return m_CollisionRecords; }
    std::vector<JointBreakRecord>& GetJointBreakRecords() { return m_JointBreakRecords; }

    void UpdateClothScenes();
    // The scene a new cloth goes into; null without an SDK.
    NxScene* GetClothScene();
    float GetSmoothedDeltaTime() const { return m_SmoothedDeltaTime; }

    // The queued reports as engine messages; each queue is emptied afterwards.
    void DispatchReports();

private:
    void SimulateClothScene(NxScene& scene);
    void NormalizeLayerCollisionMatrix();

    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers;
    bool m_CollidersMovedNotification;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    std::vector<Collider*> m_OverlapResults;
    std::vector<TriggerRecord> m_TriggerRecords;
    std::vector<CollisionRecord> m_CollisionRecords;
    std::vector<JointBreakRecord> m_JointBreakRecords;
    // On during zero-time steps: their records merge into the queued ones.
    bool m_MergeReports = false;
    int m_SolverIterationCount;
    std::vector<int> m_ColliderClassIDs;
    LinkedList<InterpolationInfo> m_InterpolatedBodies;
    float m_SmoothedDeltaTime;
    LinkedList<PhysicsBody> m_BodiesByDepth[kMaxDepth];
    std::vector<uint32_t> m_LayerCollisionMatrix;

    // What the kit-backed settings answer while no SDK exists.
    float m_SleepVelocity;
    float m_SleepAngularVelocity;
    float m_BounceThreshold;
    float m_MaxAngularVelocity;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();

// Start-up and shut-down of the kit (the class's static hooks).
void InitializePhysics();
void CleanupPhysics();
void CreatePhysicsScenes();

NxPhysicsSDK* GetPhysicsSDK();
NxScene* GetPhysicsScene();
NxScene* GetInactivePhysicsScene();
std::vector<NxScene*>& GetClothSceneSlots();
// min(4 x processors, 32) with two or more processors, else 1.
int ClothSceneSlotCount(int processorCount);
// t in [0, 1] of the drawn pose between the last fixed step and the next; the elapsed time is
// taken in double so that it stays exact in long runs.
float CalculateInterpolationFactor(double currentTime, double lastFixedTime, float fixedDeltaTime,
                                   float& elapsed);

// The skinning the per-frame step needs; both do nothing until set.
struct PhysicsSkinningHooks
{
    // With false only the skinned meshes that feed a skinned cloth.
    void (*updateAllSkinnedMeshes)(bool all) = nullptr;
    void (*uploadSkinnedVertices)() = nullptr;
};
void SetPhysicsSkinningHooks(const PhysicsSkinningHooks& hooks);

void RegisterPhysicsManagerClass();
void RegisterPhysicsManagerCallbacks();
