/*
 * Ties a component to one collision shape in the physics kit, from building the shape to releasing
 * it. FinalizeCreate takes a shape descriptor and either gives the shape a static actor of its own
 * or adds it to the actor of the nearest active rigidbody up the hierarchy. Afterwards the actor's
 * user data tells the two cases apart: null for the static actor, otherwise the Rigidbody, and
 * both Cleanup and the pose updates branch on it. A null m_Shape is the normal state of an
 * inactive or disabled collider; settings changed meanwhile are stored and applied at the next
 * creation.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr int kRaycastColliderClassID = 140;
constexpr const char* kColliderFile = "Runtime/Dynamics/Collider.cpp";
constexpr int kEnabledMetaFlags = 257;
constexpr const char* kIllegalParameters =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
constexpr const char* kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

// The cast is unchecked; it holds because InitializeClass registers these handlers under the
// Collider class ID.
Collider& AsCollider(Tovak::Component* receiver)
{
    return *static_cast<Collider*>(receiver);
}

void OnLayersChanged(Tovak::Component* receiver, int, MessageData&)
{
    Collider& collider = AsCollider(receiver);
    // The layer doubles as the kit's collision group. Without a shape nothing is lost, as
    // FinalizeCreate reads the layer again.
    if (collider.GetShape() != nullptr && collider.GetGameObject() != nullptr)
        collider.GetShape()->setGroup(static_cast<NxCollisionGroup>(collider.GetGameObject()->GetLayer()));
}

// Only an active, enabled collider gets a shape: a body activating below a disabled collider or
// an inactive child must not bring their shapes to life.
void OnForceRecreateCollider(Tovak::Component* receiver, int, MessageData&)
{
    Collider& collider = AsCollider(receiver);
    if (collider.IsActive() && collider.GetEnabled())
        collider.Create(nullptr);
}

void OnTransformChanged(Tovak::Component* receiver, int, MessageData& data)
{
    AsCollider(receiver).TransformChanged(data.GetInt());
}

bool IsFinite(const NxMat34& pose)
{
    return pose.t.isFinite() && pose.M.isFinite();
}

// A pose holds rotation and translation only, so scale has no place in it; scale changes go
// through ScaleChanged instead.
NxMat34 MakePose(const Quaternionf& rotation, const Vector3f& position)
{
    NxMat34 pose;
    pose.M = NxQuatToMat33(ToNx(rotation));
    pose.t = ToNx(position);
    return pose;
}
} // namespace

Collider::Collider(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Shape(nullptr), m_IsTrigger(false), m_Enabled(true)
{
}

Collider::~Collider()
{
    // Cleanup is virtual but only the base's part runs here; it is the same for every collider.
    Collider::Cleanup();
}

void Collider::InitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnLayersChanged, &OnLayersChanged);
    RegisterMessageCallback(GetClassIDStatic(), kForceRecreateCollider, &OnForceRecreateCollider);
    // Registered with an int payload because the handler reads the change mask from the message.
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &OnTransformChanged, kMessageDataInt);
}

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kMetaFlagSetting);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", kMetaFlagSetting);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Collider)

Transform* Collider::QueryColliderTransform()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
}

// Needs a game object with a Transform. Where either may be absent, use QueryColliderTransform and
// test for null.
Transform& Collider::GetTransform()
{
    return *QueryColliderTransform();
}

bool CheckPhysicsComponentHasTransform(Tovak::Component& component, const char* kind)
{
    GameObject* gameObject = component.GetGameObject();
    // A component without a game object passes: there is nothing to refuse yet.
    if (gameObject == nullptr || gameObject->QueryTransform() != nullptr)
        return true;
    const std::string text = FormatString("%s on game object '%s' is refused: the game object has no Transform.", kind,
                                          gameObject->GetName());
    LogMessage(text.c_str(), 0, kColliderFile, 0, kLogModeError, component.GetInstanceID());
    return false;
}

// Gives the body the shape is attached to now, which can differ from what the hierarchy suggests
// until TransformChanged compares the two. Null means either no shape or a static actor.
Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor().getUserData());
}

NxShape* Collider::CreateShapeIfNeeded()
{
    if (m_Shape == nullptr && IsActive() && m_Enabled)
        Create(nullptr);
    // Can still be null after the attempt, because creation may fail.
    return m_Shape;
}

void Collider::CreateIgnoringRigidbody(Rigidbody* ignore)
{
    if (IsActive() && m_Enabled)
        Create(ignore);
}

// Walks from the collider's own object up to the root and takes the first body that qualifies.
// With bodies on the object and on its grandparent, ignoring the object's own one yields the
// grandparent's.
Rigidbody* Collider::FindNewAttachedRigidbody(Rigidbody* ignore)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return nullptr;
    for (Transform* transform = static_cast<Transform*>(gameObject->QueryTransform()); transform != nullptr;
         transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObject();
        if (owner == nullptr)
            continue;
        auto* body = owner->QueryComponent<Rigidbody>();
        if (body != nullptr && owner->IsActive() && body != ignore)
            return body;
    }
    return nullptr;
}

// Fills in what all shapes share, then creates the shape; the caller has already set the geometry.
// m_Shape must be null on entry, since the body branch tests it after createShape to detect
// failure.
void Collider::FinalizeCreate(NxShapeDesc& desc, bool assignMaterial, Rigidbody* ignore)
{
    // Without physics (a tool, or the kit failed to start and said so) there is nothing to make.
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    if (m_IsTrigger)
    {
        desc.shapeFlags |= NX_TRIGGER_ENABLE;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        // Without a manager, triggers stay visible to raycasts; SetIsTrigger follows the same
        // rule.
        if (manager != nullptr && !manager->GetRaycastsHitTriggers())
            desc.shapeFlags |= NX_SF_DISABLE_RAYCASTING;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    desc.userData = this;
    if (assignMaterial)
        desc.materialIndex = GetMaterialIndex();
    desc.group = static_cast<NxCollisionGroup>(GetGameObject()->GetLayer());
    // Checked before body->Create, so illegal parameters leave the body untouched.
    if (!desc.isValid())
    {
        ErrorStringObject(kIllegalParameters, GetInstanceID());
        return;
    }

    if (body == nullptr)
    {
        // With no body description the actor is static, and its user data stays null, which is how
        // GetRigidbody and Cleanup recognise it later.
        NxActorDesc actorDesc;
        actorDesc.shapes.push_back(&desc);
        NxActor* actor = scene->createActor(actorDesc);
        if (actor == nullptr || actor->getNbShapes() == 0)
        {
            // An actor that came out without shapes would otherwise stay behind in the scene with
            // nothing pointing to it.
            if (actor != nullptr)
                scene->releaseActor(*actor);
            ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
            return;
        }
        m_Shape = actor->getShapes()[0];
        // The descriptor carried no actor pose, so the actor is placed only now. m_Shape has to be
        // set first, because the pose is written through it.
        UpdateStaticPose();
        // Earlier calls returned early for lack of a shape, so the actor group is worked out here.
        SupportedMessagesDidChange(GetGameObject()->GetSupportedMessages());
        return;
    }

    if (body->GetCollisionDetectionMode() != kDiscreteCollision)
    {
        if (body->GetCollisionDetectionMode() == kContinuousDynamicCollision)
            desc.shapeFlags |= NX_SF_DYNAMIC_DYNAMIC_CCD;
        // The skeleton is released separately from the shape: both failure paths below do it, and
        // Cleanup does it for a finished shape.
        desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
    }
    // A shape can only be added to an existing actor, so the body is asked to create its own
    // before GetActor.
    body->Create(true);
    NxActor* actor = body->GetActor();
    if (actor == nullptr)
    {
        ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
        if (desc.ccdSkeleton != nullptr)
            GetPhysicsSDK()->releaseCCDSkeleton(*desc.ccdSkeleton);
        return;
    }
    NxMat34 pose;
    if (ComputeLocalPoseInBody(GetTransform(), *body->GetBodyTransform(), pose))
    {
        desc.localPose = pose;
        m_Shape = actor->createShape(desc);
    }
    // Covers both a pose that was not finite and a shape the kit refused. The actor belongs to the
    // body and is left alone.
    if (m_Shape == nullptr)
    {
        if (desc.ccdSkeleton != nullptr)
            GetPhysicsSDK()->releaseCCDSkeleton(*desc.ccdSkeleton);
        return;
    }
    // Density 0 with a total mass makes the kit spread the body's set mass over its shapes instead
    // of deriving it from volume. Triggers and raycast colliders do not prompt this.
    if (!m_IsTrigger && !IsDerivedFrom(kRaycastColliderClassID))
        actor->updateMassFromShapes(0.0f, body->GetMass());
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // Read before the shape is released, as the pointer is dead afterwards.
    NxCCDSkeleton* skeleton = m_Shape->getCCDSkeleton();
    NxActor& actor = m_Shape->getActor();
    // A body's actor outlives this collider and loses just the one shape; a static actor exists
    // for this shape alone and goes with it.
    if (actor.getUserData() != nullptr)
        actor.releaseShape(*m_Shape);
    else
        actor.getScene().releaseActor(actor);
    if (skeleton != nullptr && GetPhysicsSDK() != nullptr)
        GetPhysicsSDK()->releaseCCDSkeleton(*skeleton);
    // Makes a second Cleanup do nothing, which the destructor relies on after Deactivate.
    m_Shape = nullptr;
}

// Replaces an existing shape only; a collider without one stays without.
void Collider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::SetEnabled(bool value)
{
    if (value == m_Enabled)
        return;
    // Stored before CreateShapeIfNeeded, which reads it: disabling ends with no shape, and
    // enabling an inactive collider creates none until it is activated.
    m_Enabled = value;
    Cleanup();
    CreateShapeIfNeeded();
}

void Collider::Deactivate(int mode)
{
    Cleanup();
    Super::Deactivate(mode);
}

void Collider::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Said when it would get its shape, so an inactive one read from a file is refused once, on waking.
    if (!IsActive() || !m_Enabled || !CheckPhysicsComponentHasTransform(*this, Object::ClassName(*this).c_str()))
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        m_Shape->setMaterial(GetMaterialIndex());
        const bool trigger = m_IsTrigger;
        // SetIsTrigger returns early when the value is unchanged, so the member is flipped first
        // to force the flags onto the shape. With true loaded, the member becomes false, then
        // SetIsTrigger(true) sees a difference and writes both flags.
        m_IsTrigger = !trigger;
        SetIsTrigger(trigger);
    }
    CreateShapeIfNeeded();
}

void Collider::TransformChanged(int mask)
{
    if (m_Shape == nullptr || (mask & kParentChanged) == 0)
        return;
    // Only a new parent can change which body is found from here. Moving within the same body, or
    // between parents without one, keeps the shape.
    if (GetRigidbody() != FindNewAttachedRigidbody(nullptr))
        Recreate();
}

// Needs a shape. Returns the body so the caller can decide about mass; a pose that is not finite
// leaves the previous local pose in place.
Rigidbody* Collider::UpdateShapePose()
{
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        UpdateStaticPose();
        return nullptr;
    }
    NxMat34 pose;
    if (ComputeLocalPoseInBody(GetTransform(), *body->GetBodyTransform(), pose))
        m_Shape->setLocalPose(pose);
    return body;
}

void Collider::StandardTransformChanged(int mask, int massMask)
{
    Collider::TransformChanged(mask);
    // The base call may have rebuilt the shape, and a failed rebuild leaves none.
    if (m_Shape == nullptr)
        return;
    Rigidbody* body = UpdateShapePose();
    // A collider on a child object may have shifted within the body, so its mass is always
    // redistributed. One on the body's own object moves along with it, so only the bits in
    // massMask count: with kScaleChanged there, a plain move changes nothing.
    if (body != nullptr && (body->GetGameObject() != GetGameObject() || (mask & massMask) != 0))
        UpdateRigidbodyMass();
    if (mask & kScaleChanged)
        ScaleChanged();
}

void Collider::SetStaticActorPose(const Quaternionf& rotation, const Vector3f& position)
{
    NxActor& actor = m_Shape->getActor();
    actor.setGlobalPosition(ToNx(position));
    actor.setGlobalOrientationQuat(ToNx(rotation));
}

void Collider::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    if (m_Shape == nullptr || m_Shape->getActor().getUserData() != nullptr)
        return;
    // Bit 1 wins over bit 2: mask 3 gives group 2, mask 2 gives group 1, and neither bit gives 0.
    // Actors of bodies were excluded above.
    NxActorGroup group = 0;
    if (mask & 1)
        group = 2;
    else if (mask & 2)
        group = 1;
    m_Shape->getActor().setGroup(group);
}

NxMaterialIndex Collider::GetMaterialIndex()
{
    PhysicMaterial* material = m_Material.Resolve();
    // Index 0 is the kit's default material. The sign test comes before the cast because the kit's
    // index type is unsigned.
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return static_cast<NxMaterialIndex>(material->GetMaterialIndex());
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (m_Material != material)
        m_Material = material;
    // Runs even when the reference is the same, so setting the current material again refreshes
    // the index on the shape.
    if (m_Shape != nullptr)
        m_Shape->setMaterial(GetMaterialIndex());
}

void Collider::SetIsTrigger(bool value)
{
    if (value == m_IsTrigger)
        return;
    m_IsTrigger = value;
    if (m_Shape == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool raycastsHitTriggers = manager == nullptr || manager->GetRaycastsHitTriggers();
    m_Shape->setFlag(NX_TRIGGER_ENABLE, value);
    // Switching the trigger off clears this flag too, whatever the manager's setting, so the shape
    // can be hit by rays again.
    m_Shape->setFlag(NX_SF_DISABLE_RAYCASTING, value && !raycastsHitTriggers);
    UpdateRigidbodyMass();
}

void Collider::UpdateRigidbodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

AABB Collider::GetWorldBounds()
{
    // Without a shape the bounds shrink to a point at the transform, or at the origin when there
    // is no transform.
    if (m_Shape == nullptr)
    {
        Transform* transform = QueryColliderTransform();
        return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f),
                    Vector3f(0.0f, 0.0f, 0.0f));
    }
    constexpr float F = std::numeric_limits<float>::max();
    NxBounds3 bounds;
    bounds.min = NxVec3(F, F, F);
    bounds.max = NxVec3(-F, -F, -F);
    m_Shape->getWorldBounds(bounds);
    const Vector3f lo = FromNx(bounds.min);
    const Vector3f hi = FromNx(bounds.max);
    // The box is stored as centre and half size: corners (1, 0, 0) and (3, 4, 0) give centre (2,
    // 2, 0) and extents (1, 2, 0).
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void Collider::ClosestPointOnBounds(const Vector3f& position, Vector3f& outPoint, float& outSqrDistance)
{
    outSqrDistance = std::numeric_limits<float>::infinity();
    if (m_Shape == nullptr)
    {
        Transform* transform = QueryColliderTransform();
        outPoint = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        // The distance is squared: from (3, 4, 0) to a transform at the origin it is 25, not 5.
        outSqrDistance = SqrMagnitude(position - outPoint);
        return;
    }
    outPoint = CalculateClosestPoint(position, GetWorldBounds(), outSqrDistance);
}

bool Collider::Raycast(const Ray& ray, float distance, RaycastHit& outHit)
{
    if (m_Shape == nullptr)
        return false;
    // An unlimited ray reaches the kit as the largest finite float.
    if (distance == std::numeric_limits<float>::infinity())
        distance = std::numeric_limits<float>::max();
    NxRay kitRay;
    kitRay.orig = ToNx(ray.GetOrigin());
    kitRay.dir = ToNx(ray.GetDirection());
    NxRaycastHit hit;
    constexpr uint32_t kAllHints = 0xffffffffu;
    // The last argument asks for the closest hit, not just the first one found. On a miss outHit
    // is left as it was.
    if (!m_Shape->raycast(kitRay, distance, kAllHints, hit, false))
        return false;
    ConvertRaycastHit(hit, outHit);
    return true;
}

// The centre is in local space and TransformPoint applies scale: (1, 0, 0) on an unrotated object
// at the origin with scale 2 lands at (2, 0, 0). Needs a shape.
void Collider::SetGlobalPoseWithCenter(const Vector3f& center)
{
    Transform& transform = GetTransform();
    m_Shape->setGlobalPose(MakePose(transform.GetRotation(), transform.TransformPoint(center)));
}

void Collider::UpdateStaticPose()
{
    Transform& transform = GetTransform();
    m_Shape->setGlobalPose(MakePose(transform.GetRotation(), transform.GetPosition()));
}

bool Collider::ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out)
{
    // On the body's own object the offset is exactly the identity, free of the rounding that
    // multiplying by an inverse brings.
    if (&own == &body)
    {
        out = NxMat34();
        return true;
    }
    return WorldPoseInBodySpace(body, own.GetRotation(), own.GetPosition(), out);
}

// The base has no skeleton to offer; FinalizeCreate and Cleanup both accept null.
NxCCDSkeleton* Collider::CreateCCDSkeleton(float)
{
    return nullptr;
}

bool WorldPoseInBodySpace(Transform& body, const Quaternionf& rotation, const Vector3f& position, NxMat34& out)
{
    // The conjugate equals the inverse only for unit quaternions. For a body at (10, 0, 0) turned
    // 90 degrees about Z, the point (10, 2, 0) has offset (0, 2, 0), which turns back to (2, 0,
    // 0). The body's scale is not divided out.
    const Quaternionf inverse = QuaternionConjugate(body.GetRotation());
    const NxMat34 pose =
        MakePose(inverse * rotation, RotateVectorByQuaternion(inverse, position - body.GetPosition()));
    // Tested before out is written, so a failed call leaves the caller's pose unchanged.
    if (!IsFinite(pose))
    {
        ErrorString("Invalid parameter because it was infinity or nan.");
        return false;
    }
    out = pose;
    return true;
}

bool ComputePoseInTransformSpace(Transform& own, Transform& body, const Vector3f& center, NxMat34& out)
{
    return WorldPoseInBodySpace(body, own.GetRotation(), own.TransformPoint(center), out);
}

NxCCDSkeleton* CreateSkeletonFromMesh(const std::vector<Vector3f>& points, const std::vector<uint32_t>& triangles)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    std::vector<float> xyz;
    for (const Vector3f& p : points)
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    NxSimpleTriangleMesh mesh;
    mesh.numVertices = static_cast<uint32_t>(points.size());
    mesh.numTriangles = static_cast<uint32_t>(triangles.size() / 3);
    // Both strides are three 4-byte values: x, y, z for a point and three indices for a triangle.
    // The mesh only points into xyz and triangles, so both must stay unchanged until
    // createCCDSkeleton returns.
    mesh.pointStrideBytes = 12;
    mesh.triangleStrideBytes = 12;
    mesh.points = xyz.data();
    mesh.triangles = triangles.data();
    return sdk->createCCDSkeleton(mesh);
}

void RegisterColliderClass()
{
    RegisterClassAfterBase<Collider>(&RegisterComponentClass, true);
}

void RegisterColliderCallbacks()
{
    RegisterClassCallbacks(Collider::GetClassIDStatic(), &RegisterColliderClass, &Collider::InitializeClass, nullptr);
}
