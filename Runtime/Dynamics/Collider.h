#pragma once

#include "Platform/PhysicsKit/NxShape.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

class NxActor;
class Ray;
struct RaycastHit;
class NxCCDSkeleton;
class Rigidbody;
class Transform;

// Set by the colliders on top of the transform's change flags: their own centre or direction.
constexpr int kColliderOwnChange = 1 << 31;
// The transform's scale bit of OnTransformChanged.
constexpr int kColliderScaleChange = 8;

// A shape of the kit for a game object: on the actor of the nearest active rigid body of the
// object or its ancestors, else on a static actor of its own. States: no shape, own static
// actor, shape on a body's actor.
class Collider : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(Collider, Tovak::Component, 56)
    DECLARE_OBJECT_SERIALIZE()
public:
    Collider(MemoryLabel label, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();

    void AfterLoad(int mode) override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(int mode) override;

    virtual void SetEnabled(bool value);
    virtual AABB GetWorldBounds();
    virtual void Create(Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void Recreate();
    virtual bool ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out);
    virtual void TransformChanged(int mask);
    virtual void UpdateStaticPose();
    virtual NxCCDSkeleton* CreateCCDSkeleton(float scale);

    bool GetEnabled() const { return m_Enabled; }
    NxShape* GetShape() const { return m_Shape; }
    Rigidbody* GetRigidbody() const;
    NxShape* CreateShapeIfNeeded();
    void CreateIgnoringRigidbody(Rigidbody* ignore);
    Rigidbody* FindNewAttachedRigidbody(Rigidbody* ignore);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    NxMaterialIndex GetMaterialIndex();
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool value);
    void UpdateRigidbodyMass();
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& outPoint, float& outSqrDistance);
    // Against this collider alone; +infinity searches up to the largest finite float.
    bool Raycast(const Ray& ray, float distance, RaycastHit& outHit);
    // Null when the game object has none (a damaged level): such a collider never gets a shape.
    Transform* QueryColliderTransform();
    // Only where a shape is made or exists, which needs a transform.
    Transform& GetTransform();

protected:
    // The common tail of every concrete Create.
    void FinalizeCreate(NxShapeDesc& desc, bool assignMaterial, Rigidbody* ignore);
    void SetGlobalPoseWithCenter(const Vector3f& center);
    // The concrete colliders' response to transform changes; the body's mass is refreshed for a
    // collider on another game object or when the mask has one of massMask's bits.
    void StandardTransformChanged(int mask, int massMask = kColliderOwnChange | kColliderScaleChange);
    // The shape follows the transform: the static actor moves, or the pose in the body is
    // refreshed. Answers the body (null for a static shape). Needs a shape.
    Rigidbody* UpdateShapePose();
    // Moves the collider's static actor. Needs a shape.
    void SetStaticActorPose(const Quaternionf& rotation, const Vector3f& position);

    PPtr<PhysicMaterial> m_Material;
    NxShape* m_Shape;
    bool m_IsTrigger;
    bool m_Enabled;
};

// The pose of a local point of own (with own's world rotation) in body's unscaled frame; false,
// with an error, when it is not finite.
bool ComputePoseInTransformSpace(Transform& own, Transform& body, const Vector3f& center, NxMat34& out);
// The unscaled frame of body: world pose (rotation, position) to its local pose.
bool WorldPoseInBodySpace(Transform& body, const Quaternionf& rotation, const Vector3f& position, NxMat34& out);
// The kit's simple triangle mesh of the points and triangles, as a skeleton of the SDK.
NxCCDSkeleton* CreateSkeletonFromMesh(const std::vector<Vector3f>& points, const std::vector<uint32_t>& triangles);

void RegisterColliderClass();
void RegisterColliderCallbacks();

// A physics component on a game object without a Transform (a damaged level) is refused: one
// error naming the game object. True when the component has its transform.
bool CheckPhysicsComponentHasTransform(Tovak::Component& component, const char* kind);
