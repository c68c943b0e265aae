/*
 * Declares the rigid body component and the enums its integer settings take. The component wraps
 * one kit actor, whose presence decides how most calls behave: with it they work on the kit's
 * state, and without it they use the stored fields, return a default or do nothing. The lifecycle
 * overrides make, move and release the actor, while the PhysicsBody overrides let the physics code
 * reach the actor, its transform and its interpolation state.
 */
#pragma once

#include "Platform/PhysicsKit/NxActor.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsBody.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <vector>

class Transform;
struct RaycastHit;

// Cast straight to the kit's force mode, so the numbers must match the kit's, including the jump
// from 2 to 5.
enum ForceMode
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
    kForceModeVelocityChange = 2,
    kForceModeAcceleration = 5,
};

// Each single bit is also the kit's body flag for that axis, and the loops in Rigidbody.cpp double
// from 2 up to 64, so the values and their order are fixed.
enum RigidbodyConstraints
{
    kFreezeNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    // The sum of the three position bits, 2 + 4 + 8; rotation is likewise 16 + 32 + 64 = 112, and
    // all six make 126.
    kFreezePosition = 14,
    kFreezeRotation = 112,
    kFreezeAll = 126,
};

// Stored in one byte. Any nonzero value gives an active body an interpolation record.
enum RigidbodyInterpolation
{
    kNoInterpolation = 0,
    kInterpolate = 1,
    kExtrapolate = 2,
};

enum CollisionDetectionMode
{
    kDiscreteCollision = 0,
    kContinuousCollision = 1,
    kContinuousDynamicCollision = 2,
};

// A simulated body: one kit actor, in the physics scene or (inactive) in the inactive scene,
// holding the shapes of the colliders of its game object and descendants.
class Rigidbody : public Tovak::Component, public PhysicsBody
{
    DECLARE_OBJECT_CLASS(Rigidbody, Tovak::Component, 54)
    DECLARE_OBJECT_SERIALIZE()
public:
    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();

    void ResetDefaults() override;
    void CheckConsistency() override;
    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void SupportedMessagesDidChange(int mask) override;

    // PhysicsBody.
    NxActor* GetActor() override { return m_Actor; }
    Transform* GetBodyTransform() override;
    int GetInterpolate() const override { return m_Interpolate; }
    // True when the kinematic target last came from the transform and not from a direct call such
    // as SetPosition.
    bool GetPosePushed() const override { return m_PosePushed != 0; }

    void SetMass(float mass);
    float GetMass() const;
    void SetDensity(float density);
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;
    void SetUseGravity(bool use);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const;
    void SetConstraints(int constraints);
    int GetConstraints() const;
    void SetFreezeRotation(bool freeze);
    bool GetFreezeRotation() const;
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetInterpolation(int interpolation);
    int GetInterpolation() const { return m_Interpolate; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const;
    void SetUseConeFriction(bool use);
    bool GetUseConeFriction() const;

    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetCenterOfMass() const;
    Vector3f GetWorldCenterOfMass() const;
    void SetInertiaTensor(const Vector3f& inertia);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Quaternionf GetInertiaTensorRotation() const;
    // Call after the set of shapes changes; it does nothing once a center of mass or inertia has
    // been set explicitly.
    void UpdateMassDistribution();

    // The kit's per-body values; no clamping here, the kit refuses what it cannot take.
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetSleepVelocity(float value);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const;
    // The velocity of a point moving with the body: world point, or a point in the body's frame.
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;

    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);
    // Works on the shapes' world bounding boxes, not their exact surfaces; a body without shapes
    // answers with its center of mass.
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& outClosest, float& outSqrDistance) const;
    // The whole body swept along direction x distance (+infinity sweeps 1e6); the direction is
    // used with its length.
    bool SweepTest(const Vector3f& direction, float distance, RaycastHit& outHit);
    // Every hit, at most 128, in the kit's order; one engine-wide list, replaced by the next call.
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float distance);

    // Makes the actor, or moves it if it is in the other scene; does nothing without a transform.
    void Create(bool active);
    // Pass true if the colliders are to live on and need their shapes made again without this
    // actor.
    void ReleaseActor(bool rehomeColliders);
    void SyncPoseFromTransform();
    void UpdateInterpolationNode();
    void UpdateDepthListMembership();
    void TransformChanged(int flags);

    bool IsInScene() const { return m_InScene; }
    InterpolationInfo* GetInterpolationInfo() const { return m_Interpolation; }

private:
    bool IsKinematicInKit() const;
    NxMat34 TransformPose();

    // Links the body into the manager's list for its hierarchy depth; linked only while in the
    // active scene.
    PhysicsBodyNode m_DepthNode;
    // Owned through the scene that made it, and null before Create, after release or when creation
    // fails.
    NxActor* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    // Tells which scene holds m_Actor, so it must not change before that actor is released.
    bool m_InScene;
    // While true, the center of mass and inertia are worked out from the shapes.
    bool m_ImplicitMassProperties;
    bool m_UseGravity;
    bool m_IsKinematic;
    int m_Constraints;
    int m_CollisionDetection;
    // The mode the present shapes were made with; it differs from m_CollisionDetection after a
    // read until the setter runs.
    int m_AppliedCollisionDetection;
    uint8_t m_Interpolate;
    int m_PosePushed;
    // Owned here; null unless interpolation is on and the actor is in the active scene.
    InterpolationInfo* m_Interpolation;
};

void RegisterRigidbodyClass();
void RegisterRigidbodyCallbacks();
