#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <string>
#include <vector>

struct MessageIdentifier;

// The integer OnTransformChanged carries.
enum TransformChangeFlags
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kParentChanged = 32,
    kPositionAndRotationChanged = kPositionChanged | kRotationChanged,
    kPositionRotationAndScaleChanged = kPositionChanged | kRotationChanged | kScaleChanged,
    kEverythingChanged = kPositionRotationAndScaleChanged | kParentChanged,
};

// Option bits of Transform::SetParent.
enum SetParentOption
{
    kKeepLocalValues = 0,
    kWorldPositionStays = 1,
};

// A game object's place in the scene: local rotation, position and scale relative to a parent,
// and the ordered child list. World values are computed up the parent chain; the world matrix
// is cached per transform and invalidated, not recomputed, by every change notification.
class Transform : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(Transform, Tovak::Component, 4)
    DECLARE_OBJECT_SERIALIZE()
public:
    using ChildContainer = std::vector<CachedPPtr<Transform>, LabelledAllocator<CachedPPtr<Transform>>>;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    int GetSupportedMessages() override;

    // Installs the hierarchy walk that game-object activation uses.
    static void InitializeClass();

    // Local values, read directly.
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    TransformType GetLocalTransformType() const { return TransformType(m_LocalTransformType); }

    // Local setters; each ends with SendTransformChanged. None checks its argument.
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationRaw(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;

    // Public for code that writes the local fields directly (animation).
    Quaternionf& GetLocalRotationForWriting() { return m_LocalRotation; }
    Vector3f& GetLocalPositionForWriting() { return m_LocalPosition; }
    Vector3f& GetLocalScaleForWriting() { return m_LocalScale; }
    void UpdateLocalTransformType();
    void SendTransformChanged(int flags);
    // Clears the cache flag here and below; sends nothing.
    void InvalidateCachedMatrices();

    // Hierarchy.
    Transform* GetParent() { return m_Father.Resolve(); }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) { return m_Children[index].Resolve(); }
    ChildContainer& GetChildrenInternal() { return m_Children; }
    // False when either game object is being destroyed or the parent is this or below it.
    bool SetParent(Transform* parent, int options = kWorldPositionStays);
    // Off the parent's list and the link to it cleared: no side is left naming the other.
    void RemoveFromParent();
    // Before this transform is freed: off its parent's list, and no listed child keeps it as parent.
    void UnlinkForDeletion();
    // Drops a parent link the parent does not list and a listed child that names another parent.
    void DropOneSidedLinks();
    // Takes this transform out of the parent and children in memory, loading nothing.
    void DetachFromLoadedLinks();
    // Only the link to the parent: no child list, no world-position fix-up, no OnTransformChanged.
    // For code that builds a hierarchy before its fields are read (cloning).
    void SetParentInternal(Transform* parent) { m_Father = CachedPPtr<Transform>(parent); }
    // The index of child in m_Children, or -1.
    int FindChildSlot(const Transform* child) const;
    bool IsChildOf(const Transform* other);
    Transform* GetRoot();
    int GetHierarchyDepth();
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data);
    Transform* FindRelativeTransformWithPath(const char* path);

    // World points, directions and values.
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    TransformType GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation);
    Vector3f TransformPoint(const Vector3f& point);
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformDirection(const Vector3f& direction);
    Vector3f InverseTransformPoint(const Vector3f& point);
    Vector3f GetPositionWithLocalOffset(const Vector3f& target, const Vector3f& offset);
    Matrix3x3f GetWorldRotationAndScale();
    Matrix3x3f GetWorldScale3x3();
    Vector3f GetLossyScale();

    // World setters.
    void SetPosition(const Vector3f& position);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationRaw(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithLocalOffset(const Vector3f& target, const Vector3f& offset);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    void RotateAround(const Vector3f& worldAxis, float radians);
    void RotateAroundLocal(const Vector3f& axis, float radians) { RotateAroundLocalAxis(axis, radians); }
    void RotateAroundLocalAxis(const Vector3f& axis, float radians);

    // Matrices.
    TransformType GetLocalMatrix(Matrix4x4f& out) const;
    TransformType CalculateTransformMatrix(Matrix4x4f& out);
    TransformType GetLocalToWorldMatrix(Matrix4x4f& out) { return CalculateTransformMatrix(out); }
    // Rotation-translation and scale split for renderers; not cached.
    TransformType CalculateTransformMatrixAndScale(Matrix4x4f& out, Matrix4x4f& outScale, float& outUniformScale);
    TransformType GetWorldScaleMatrix(Matrix4x4f& out);
    void GetWorldToLocalMatrix(Matrix4x4f& out);
    void GetLocalToWorldMatrixNoScale(Matrix4x4f& out);
    void GetWorldToLocalMatrixNoScale(Matrix4x4f& out);
    TransformType FinalizeTransformType(TransformType type);
    TransformType ResolveNegativeScaleBit(TransformType type);

    bool HasCachedTransformMatrix() const { return m_HasCachedTransformMatrix != 0; }

private:
    TransformType CalculateTransformMatrixUpward(Matrix4x4f& out);
    // On reading: drops a parent link that closes a cycle and child links the child does not
    // return, each with an error naming the game object.
    void RefuseBrokenHierarchyLinks();
    void SendTransformChangedAtDepth(int flags, int depth, HierarchyWalkBudget& budget);
    void InvalidateCachedMatricesAtDepth(int depth, HierarchyWalkBudget& budget);
    void SendMessageToHierarchyAtDepth(const MessageIdentifier& message, MessageData& data, int depth,
                                       HierarchyWalkBudget& budget);
    void SetLocalPositionWithoutNotification(const Vector3f& worldPosition);
    void SetLocalRotationFromWorld(const Quaternionf& worldRotation);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    Matrix4x4f m_CachedTransformMatrix;
    uint8_t m_CachedTransformType;
    uint8_t m_HasCachedTransformMatrix;
    uint8_t m_LocalTransformType;
    ChildContainer m_Children;
    CachedPPtr<Transform> m_Father;
};

// The transform named by a path from the roots of the active game objects ("/a/b" only from a
// root); null on any failure.
Transform* FindActiveTransformWithPath(const char* path);
// The transform below gameObject named by path, which begins with the game object's name.
Transform* FindTransformInGameObjectWithPath(const char* path, Tovak::GameObject& gameObject, bool requireRoot);

// The game object's Transform, typed.
inline Transform* GetTransformOf(Tovak::GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryTransform());
}

void RegisterTransformClass();
int AddTransformClassCallbacks();
