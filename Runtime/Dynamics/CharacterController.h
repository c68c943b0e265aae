#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

class NxController;
class NxCapsuleController;

// The result bits of a move.
enum CollisionFlags
{
    kCollisionNone = 0,
    kCollisionSides = 1,
    kCollisionAbove = 2,
    kCollisionBelow = 4,
};

// One shape a move touched, queued by the hit report for the move's dispatch.
struct ControllerHitRecord
{
    int colliderInstanceID = 0;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

// Moves its game object as an upright capsule that slides along obstacles, climbs steps and
// respects a slope limit, through a kit capsule controller whose actor carries the shape.
class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider, 143)
    DECLARE_OBJECT_SERIALIZE()
public:
    CharacterController(MemoryLabel label, ObjectCreationMode mode);
    ~CharacterController() override;

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void ResetForOwner() override;

    AABB GetWorldBounds() override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int mask) override;

    int Move(const Vector3f& motion);
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & kCollisionBelow) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int GetCollisionFlags() const { return m_CollisionFlags; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    NxController* GetKitController() const;

    // The kit radius and cylinder height from the lossy scale.
    void GetScaledDimensions(float& radius, float& height);
    Vector3f GetWorldCenter();
    // Every live controller's transform placed on its kit controller.
    static void SyncControllersToTransforms();

private:
    void PushScaledDimensions();

    NxCapsuleController* m_CapsuleController;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollisions;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    Vector3f m_LastGroundedSpeed;
    int m_CollisionFlags;
    LinkedListElement<CharacterController> m_ControllerNode;
};

// The engine's one controller manager, made and released with the kit.
void CreateControllerManager();
void ReleaseControllerManager();

void RegisterCharacterControllerCallbacks();
