/*
 * Drives a kit capsule controller from the game object's settings, and moves and synchronizes the
 * transform from its position. One controller state holds the manager, its allocator, the shared
 * hit report and the list of live controllers, so the manager must exist before Create can give a
 * component its kit controller. Move runs the kit move, sends the hits it collected as messages,
 * then updates collision flags, velocity and transform; SimpleMove adds gravity on top of it.
 * Settings without a kit setter in use here are applied by building the controller again. Handlers
 * may release the controller during a move, so its pointer is tested again after each message.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// Floor for the sizes given to the kit, so a zero scale or a capsule shorter than its two caps
// still yields positive dimensions.
constexpr float kMinimumSize = 0.00001f;
// Below this step length a velocity means nothing: the time is stopped.
constexpr float kMinimumDeltaTime = 0.00001f;

// The controller manager's memory: the system allocator, no labels.
class ControllerManagerAllocator : public NxUserAllocator
{
public:
    // The unqualified call finds this class's own one-argument malloc, so the debug forms end in
    // the same system allocation and drop the file and line arguments.
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int, const char*, int) override { return malloc(size); }
    // The std:: prefix matters: without it the name would resolve to this member and the call
    // would recurse without end.
    void* malloc(size_t size) override { return std::malloc(size); }
    void* malloc(size_t size, int) override { return malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
    void check() override {}
};

// Queues one record per shape hit while a move runs, when the mover's object listens.
class ControllerHitReport : public NxUserControllerHitReport
{
public:
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override;
    NxControllerAction onControllerHit(const NxControllersHit&) override { return NX_ACTION_NONE; }
    std::vector<ControllerHitRecord> records;
};

// Shared by all controllers. The kit keeps the address of hitReport through each descriptor's
// callback, so this state has to stay in one place while controllers exist.
struct ControllerState
{
    NxControllerManager* manager = nullptr;
    ControllerManagerAllocator* allocator = nullptr;
    ControllerHitReport hitReport;
    LinkedList<CharacterController> liveControllers;
};

// The static is built on the first call, so no initialization order between source files has to be
// arranged.
ControllerState& Controllers()
{
    static ControllerState state;
    return state;
}

// Runs inside the kit's move, so it only copies the hit and leaves the messages to Move, which
// sends them when the kit call has returned. The user data read here is the pointer that Create
// stored in the descriptor.
NxControllerAction ControllerHitReport::onShapeHit(const NxControllerShapeHit& hit)
{
    auto* controller = hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->getUserData())
                                                 : nullptr;
    // Without a listener for the message nothing is queued, which spares Move the creation of a
    // scripting object per hit.
    if (controller == nullptr || controller->GetGameObject() == nullptr ||
        !controller->GetGameObject()->WillHandleMessage(kOnControllerColliderHit))
        return NX_ACTION_NONE;
    ControllerHitRecord record;
    auto* collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->getUserData()) : nullptr;
    // The collider is kept by instance ID, not by pointer, because handlers run between the
    // recording of a hit and its use. A shape without a collider gives 0.
    record.colliderInstanceID = collider != nullptr ? collider->GetInstanceID() : 0;
    record.point = Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                            static_cast<float>(hit.worldPos.z));
    record.normal = FromNx(hit.worldNormal);
    record.moveDirection = FromNx(hit.dir);
    record.moveLength = hit.length;
    records.push_back(record);
    return NX_ACTION_NONE;
}

NxExtendedVec3 ToExtended(const Vector3f& v)
{
    return NxExtendedVec3(v.x, v.y, v.z);
}

Vector3f FromExtended(const NxExtendedVec3& v)
{
    return Vector3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}
} // namespace

// A second call keeps the existing manager. The allocator comes first because the manager is
// created with it.
void CreateControllerManager()
{
    ControllerState& state = Controllers();
    if (state.manager != nullptr)
        return;
    state.allocator = new ControllerManagerAllocator();
    state.manager = NxCreateControllerManager(state.allocator);
}

// The manager goes before the allocator, since it returns its memory through it. With the manager
// null, Cleanup only drops its controller pointer and Create stops before making a new one.
void ReleaseControllerManager()
{
    ControllerState& state = Controllers();
    if (state.manager != nullptr)
        NxReleaseControllerManager(*state.manager);
    state.manager = nullptr;
    delete state.allocator;
    state.allocator = nullptr;
}

CharacterController::CharacterController(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_CapsuleController(nullptr), m_MinMoveDistance(0.0f), m_SkinWidth(0.08f),
      m_SlopeLimit(45.0f), m_StepOffset(0.3f), m_Height(2.0f), m_Radius(0.3f), m_Center(0.0f, 0.0f, 0.0f),
      m_DetectCollisions(true), m_VerticalSpeed(0.0f), m_Velocity(0.0f, 0.0f, 0.0f),
      m_LastGroundedSpeed(0.0f, 0.0f, 0.0f), m_CollisionFlags(0), m_ControllerNode(this)
{
}

CharacterController::~CharacterController()
{
    // The base's cleanup would release the controller's actor behind the controller's back.
    Cleanup();
}

// Touches the serialized settings only: the collision switch, the speeds and the collision flags
// keep their values, and an existing kit controller is not told.
void CharacterController::ResetDefaults()
{
    Super::ResetDefaults();
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

// The collision switch and the motion state are not transferred, so a loaded object starts with
// the constructor's values for them.
template <class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height", kMetaFlagSetting);
    transfer.Transfer(m_Radius, "m_Radius", kMetaFlagSetting);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kMetaFlagSetting);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kMetaFlagSetting);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kMetaFlagSetting);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

NxController* CharacterController::GetKitController() const
{
    return m_CapsuleController;
}

// The kit measures height as the cylinder between the two caps, while m_Height is the whole
// capsule. With radius 0.3, height 2 and scale (2, 1, 1) the radius is 0.6 and the cylinder 2 -
// 1.2 = 0.8. With radius 1.5 and height 2 at unit scale the difference is -1, so the cylinder
// shrinks to the floor and the capsule is nearly a sphere.
void CharacterController::GetScaledDimensions(float& radius, float& height)
{
    const Vector3f s = GetTransform().GetLossyScale();
    const float scaledRadius = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    radius = std::max(scaledRadius, kMinimumSize);
    const float total = std::max(std::fabs(m_Height * s.y), kMinimumSize);
    height = std::max(total - 2.0f * scaledRadius, kMinimumSize);
}

Vector3f CharacterController::GetWorldCenter()
{
    Transform* transform = QueryColliderTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

// Builds the kit controller from the current fields, replacing one that exists; the rigidbody
// argument is ignored. It may leave the component without a controller, when there is no
// transform, no manager or the kit refuses, so other methods test the pointer. Vertical speed and
// collision flags survive a rebuild.
void CharacterController::Create(Rigidbody*)
{
    // No transform, no shape: refused with its error when loaded.
    if (QueryColliderTransform() == nullptr)
        return;
    ControllerState& state = Controllers();
    NxCapsuleControllerDesc desc;
    desc.upDirection = NX_Y;
    desc.climbingMode = CLIMB_CONSTRAINED;
    // The kit takes the cosine of the steepest walkable angle: 45 degrees gives about 0.707 and 60
    // gives 0.5. An angle above 90 would give a negative cosine and is held at 0.
    desc.slopeLimit = std::max(std::cos(Deg2Rad(m_SlopeLimit)), 0.0f);
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    GetScaledDimensions(desc.radius, desc.height);
    desc.interactionFlag = NXIF_INTERACTION_USE_FILTER;
    desc.callback = &state.hitReport;
    desc.userData = this;
    desc.position = ToExtended(GetWorldCenter());

    // The old controller has to go before the new one is made: its pointer is about to be
    // overwritten, and two capsules would otherwise stand in the same place.
    if (m_CapsuleController != nullptr)
        Cleanup();
    if (state.manager == nullptr)
        return;
    m_CapsuleController = static_cast<NxCapsuleController*>(state.manager->createController(GetPhysicsScene(), desc));
    if (m_CapsuleController == nullptr)
        return;
    // The shape belongs to the controller's actor and is only borrowed in m_Shape. Its user data
    // leads a hit back to this collider, and its group is the object's layer, which Move's
    // collision mask is tested against.
    NxActor* actor = m_CapsuleController->getActor();
    if (actor != nullptr && actor->getNbShapes() > 0)
    {
        m_Shape = actor->getShapes()[0];
        m_Shape->setUserData(this);
        m_Shape->setGroup(static_cast<NxCollisionGroup>(GetGameObject()->GetLayer()));
    }
    // The descriptor has no entry filled for this switch, so a rebuilt controller must be told
    // again or a disabled collision would come back.
    m_CapsuleController->setCollision(m_DetectCollisions);
    // Linked only after the kit accepted the controller; Cleanup unlinks it, which keeps the list
    // to components that have one.
    state.liveControllers.PushBack(m_ControllerNode);
}

// Can be called repeatedly: with no controller it just clears the links. Releasing the controller
// also destroys its actor, hence the shape pointer is dropped and not released.
void CharacterController::Cleanup()
{
    if (m_CapsuleController != nullptr)
    {
        if (Controllers().manager != nullptr)
            Controllers().manager->releaseController(*m_CapsuleController);
        m_CapsuleController = nullptr;
    }
    m_ControllerNode.RemoveFromList();
    // The shape went with the controller's actor.
    m_Shape = nullptr;
}

void CharacterController::AfterLoad(int mode)
{
    if (IsActive())
        Create(nullptr);
    Super::AfterLoad(mode);
}

// Fits the capsule to the object's local bounds, measured from the local origin to the far side.
// Bounds centred on the origin with extent (0.5, 1, 0.25) give radius 0.5 and height 2. The
// setters are used so a live controller follows.
void CharacterController::ResetForOwner()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetGameObjectLocalBounds(*GetGameObject(), bounds))
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

AABB CharacterController::GetWorldBounds()
{
    if (m_Shape == nullptr)
        return Collider::GetWorldBounds();
    const Vector3f s = GetTransform().GetLossyScale();
    const float largest = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const float extent = std::max(std::fabs(m_Radius * largest), kMinimumSize);
    return AABB(GetWorldCenter(), Vector3f(extent, extent, extent));
}

// Callers must have tested the controller pointer. Both values are pushed even if one changed,
// because the cylinder depends on the radius: at height 2 and unit scale, going from radius 0.3 to
// 0.5 shortens it from 1.4 to 1.
void CharacterController::PushScaledDimensions()
{
    float radius, height;
    GetScaledDimensions(radius, height);
    m_CapsuleController->setRadius(radius);
    m_CapsuleController->setHeight(height);
}

void CharacterController::ScaleChanged()
{
    if (m_CapsuleController != nullptr)
        PushScaledDimensions();
}

// Handles transform changes that come from outside. Move writes without notification and
// SyncControllersToTransforms switches the message off, because their own writes would otherwise
// arrive here as teleports and clear the vertical speed.
void CharacterController::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_CapsuleController == nullptr)
        return;
    if (mask & kScaleChanged)
        PushScaledDimensions();
    if (mask & kPositionChanged)
    {
        // A teleport cancels the fall.
        m_CapsuleController->setPosition(ToExtended(GetWorldCenter()));
        m_VerticalSpeed = 0.0f;
    }
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_CapsuleController != nullptr)
        PushScaledDimensions();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    if (m_CapsuleController != nullptr)
        PushScaledDimensions();
}

// The centre reaches the kit through the descriptor's position, so a live controller is rebuilt.
void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_CapsuleController != nullptr)
        Create(nullptr);
}

// Kept in degrees; the conversion to a cosine happens in Create, which is why a live controller is
// rebuilt here.
void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    if (m_CapsuleController != nullptr)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    if (m_CapsuleController != nullptr)
        m_CapsuleController->setStepOffset(offset);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (m_CapsuleController != nullptr)
        m_CapsuleController->setCollision(detect);
}

// Moves by a displacement, not a speed, and returns the collision bits of this move; without a
// controller it returns 0 and changes nothing. Messages go out before the fields and the transform
// are updated, so a handler still sees the previous flags, velocity and position.
int CharacterController::Move(const Vector3f& motion)
{
    if (m_CapsuleController == nullptr)
        return 0;
    ControllerState& state = Controllers();
    const NxExtendedVec3 old = m_CapsuleController->getDebugPosition();
    // The kit controller caches the geometry around it and does not notice changes to static
    // objects by itself, so the cache is dropped before each move.
    m_CapsuleController->reportSceneChanged();
    const uint32_t layer = GetGameObject()->GetLayer();
    const std::vector<uint32_t>& matrix = GetPhysicsManager().GetLayerCollisionMatrix();
    // The row of the object's layer is the mask of groups the capsule collides with. A layer
    // beyond the matrix collides with all groups.
    const uint32_t activeGroups = layer < matrix.size() ? matrix[layer] : 0xffffffffu;
    uint32_t flags = 0;
    m_CapsuleController->move(ToNx(motion), activeGroups, m_MinMoveDistance, flags, 1.0f, nullptr);

    // Handlers run while this function still uses the object, so immediate destruction is blocked.
    // The former value is restored, not simply cleared, because moves can nest inside handlers;
    // both ways out must do it.
    const int wasBlocked = GetImmediateDestructionBlocked();
    SetImmediateDestructionBlocked(kDestructionBlockedByPhysicsCallback);
    // Moves made by the handlers queue into a fresh array.
    std::vector<ControllerHitRecord> hits;
    hits.swap(state.hitReport.records);
    for (const ControllerHitRecord& record : hits)
    {
        ScriptingObject* managed = CreateScriptingControllerColliderHit(*this, record);
        MessageData data = MessageData::Pointer(managed, kMessageDataManagedObject);
        SendMessage(kOnControllerColliderHit, data);
        // A handler can release the controller, for instance by deactivating the object. The
        // remaining hits are then dropped and the flags, velocity and transform stay as they were.
        if (m_CapsuleController == nullptr)
        {
            SetImmediateDestructionBlocked(wasBlocked);
            return static_cast<int>(flags);
        }
    }
    SetImmediateDestructionBlocked(wasBlocked);

    m_CollisionFlags = static_cast<int>(flags);
    // Landing ends the fall; otherwise SimpleMove would go on adding gravity to a speed that the
    // ground has already stopped. An upward speed is kept.
    if ((flags & kCollisionBelow) && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const NxExtendedVec3 now = m_CapsuleController->getDebugPosition();
    // Measured from where the capsule really went, so a blocked move gives a smaller velocity than
    // was asked for. A step of 0.1 in 0.02 seconds gives 5 units per second.
    const Vector3f moved(static_cast<float>(now.x - old.x), static_cast<float>(now.y - old.y),
                         static_cast<float>(now.z - old.z));
    // A stopped clock gives no velocity rather than the displacement itself.
    TimeManager* time = GetTimeManagerPtr();
    m_Velocity = time != nullptr && time->GetDeltaTime() > kMinimumDeltaTime ? moved * time->GetInvDeltaTime()
                                                                              : Vector3f(0.0f, 0.0f, 0.0f);
    Transform& transform = GetTransform();
    // The capsule sits at the scaled and rotated centre, not at the transform's origin. With
    // centre (0, 1, 0), scale 2 and no rotation the offset is (0, 2, 0), so a capsule at height 5
    // puts the transform at height 3.
    const Vector3f offset = transform.TransformPoint(m_Center) - transform.GetPosition();
    transform.SetPositionWithoutNotification(FromExtended(now) - offset);
    return static_cast<int>(flags);
}

// Takes a speed per second and ignores its y, which comes from accumulated gravity. The grounded
// test reads the flags of the previous move; in the air the last grounded x and z speeds are used,
// so the caller cannot steer a fall. With gravity -9.81 and a step of 0.02, a start from rest
// gives -0.1962 and a drop of about 0.0039. On the ground this small push renews the contact each
// step.
bool CharacterController::SimpleMove(const Vector3f& speed)
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const Vector3f gravity = GetPhysicsManager().GetGravity();
    m_VerticalSpeed += dt * gravity.y;
    Vector3f motion;
    if (m_CollisionFlags & kCollisionBelow)
    {
        motion = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_LastGroundedSpeed = motion;
    }
    else
    {
        motion = Vector3f(m_LastGroundedSpeed.x, m_VerticalSpeed, m_LastGroundedSpeed.z);
    }
    Move(motion * dt);
    return (m_CollisionFlags & kCollisionBelow) != 0;
}

// Lets the manager update its controllers first, then copies their positions to the transforms.
// The message is switched off for the whole class during the copy and must be switched on again at
// the end, or later teleports would go unnoticed.
void CharacterController::SyncControllersToTransforms()
{
    ControllerState& state = Controllers();
    MessageHandler& handler = GetMessageHandler();
    handler.SetMessageSupported(GetClassIDStatic(), kOnTransformChanged.messageID, false);
    if (state.manager != nullptr)
        state.manager->updateControllers();
    for (auto it = state.liveControllers.begin(); it != state.liveControllers.end(); ++it)
    {
        CharacterController& controller = **it;
        if (controller.m_CapsuleController == nullptr)
            continue;
        // The negated local centre undoes the offset that GetWorldCenter added when the controller
        // was placed.
        controller.GetTransform().SetPositionWithLocalOffset(
            FromExtended(controller.m_CapsuleController->getDebugPosition()), -controller.m_Center);
    }
    handler.SetMessageSupported(GetClassIDStatic(), kOnTransformChanged.messageID, true);
}

namespace
{
void RegisterCharacterControllerClass()
{
    RegisterClassAfterBase<CharacterController>(&RegisterColliderClass, false);
}
} // namespace

void RegisterCharacterControllerCallbacks()
{
    RegisterClassCallbacks(CharacterController::GetClassIDStatic(), &RegisterCharacterControllerClass, nullptr,
                           nullptr);
}
