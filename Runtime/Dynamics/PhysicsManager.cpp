/*
 * Runs the physics kit for the engine and carries poses between kit actors and transforms.
 * InitializePhysics creates the process-wide state held by Kit(), and a PhysicsManager then
 * attaches its settings and report queues to it. A fixed step records poses, simulates, writes
 * moved bodies back and sends the messages that the reports queued; between steps
 * InterpolateBodies computes drawn poses and PerFrameUpdate steps the cloth scenes. Scene queries
 * convert their arguments to kit types and ask the same physics scene. A missing SDK or scene is
 * met with early returns, which is why CleanupPhysics nulls the pointers it releases.
 */
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/SkinnedCloth.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Rigidbody.h"

#include "Platform/PhysicsKit/NxCloth.h"
#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/ErrorStream.h"
#include "Runtime/Dynamics/PhysicsKitAllocator.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char* const kPhysicsManagerFile = "Runtime/Dynamics/PhysicsManager";
// The base class whose derived class IDs the constructor collects, for switching their transform
// messages on and off.
constexpr int kColliderClassID = 56;
// A matrix row with all 32 bits set: the layer collides with every other.
constexpr uint32_t kAllLayers = 0xffffffffu;
// Used for a new manager and for a new scene alike, so the two agree before any settings are
// loaded.
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
constexpr float kDefaultFriction = 0.6f;

// The process-wide kit objects, from InitializePhysics to CleanupPhysics.
struct PhysicsKitState
{
    // The SDK is given the addresses of the allocator and the error stream, so both have to
    // outlive it; CleanupPhysics releases the SDK while this state still stands.
    PhysicsKitAllocator allocator;
    ErrorStream errorStream;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
    NxScene* inactiveScene = nullptr;
    // Kept by CreatePhysicsScenes so that cloth scenes made later get the same description as the
    // physics scene.
    NxSceneDesc sceneDesc;
    // A fixed number of slots. A null slot is a scene not yet created or already released, and
    // GetClothScene may fill it.
    std::vector<NxScene*> clothScenes;
    PhysicsSkinningHooks skinning;
};

// A function-local static is built on first use, so callers do not depend on the order in which
// other files' globals are constructed.
PhysicsKitState& Kit()
{
    static PhysicsKitState state;
    return state;
}

// Empties the slots but keeps their number, so GetClothScene can fill them again. Needs a live SDK
// whenever a slot is occupied.
void ReleaseClothScenes()
{
    PhysicsKitState& kit = Kit();
    for (NxScene*& scene : kit.clothScenes)
    {
        if (scene != nullptr)
            kit.sdk->releaseScene(*scene);
        scene = nullptr;
    }
}

// Takes the three report objects from the physics scene and deletes them.
void UnregisterPhysicsReports()
{
    NxScene* scene = Kit().scene;
    if (scene == nullptr)
        return;
    // Each report is detached before it is deleted, so the scene never holds a pointer to a freed
    // object. A report that was not set is null, which delete accepts.
    NxUserTriggerReport* trigger = scene->getUserTriggerReport();
    scene->setUserTriggerReport(nullptr);
    delete trigger;
    NxUserContactReport* contact = scene->getUserContactReport();
    scene->setUserContactReport(nullptr);
    delete contact;
    NxUserNotify* notify = scene->getUserNotify();
    scene->setUserNotify(nullptr);
    delete notify;
}

// Guards both the matrix index and the shift by the layer number, which is undefined for a 32-bit
// value from 32 on. kLayerCount itself is rejected.
bool IsValidLayer(int layer)
{
    return layer >= 0 && layer < PhysicsManager::kLayerCount;
}

void LogLayerRangeError()
{
    LogMessageString(FormatString("layer numbers must be between 0 and %d", PhysicsManager::kLayerCount), 0,
                     kPhysicsManagerFile, __LINE__, kLogModeError);
}

// Weighs a scene by particles rather than by cloths, so one cloth of 900 particles counts for more
// than two of 200. A scene without cloths gives 0.
uint32_t ClothLoad(NxScene& scene)
{
    uint32_t load = 0;
    NxCloth** cloths = scene.getCloths();
    for (uint32_t i = 0; i < scene.getNbCloths(); ++i)
        load += cloths[i]->getNumberOfParticles();
    return load;
}
} // namespace

// Expects InitializePhysics to have run. Without an SDK only the members are set, no reports are
// registered and the list of collider classes stays empty.
PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_Gravity(kDefaultGravity),
      m_RaycastsHitTriggers(true),
      m_CollidersMovedNotification(true),
      m_CachedDefaultMaterial(nullptr),
      m_SolverIterationCount(6),
      m_SmoothedDeltaTime(0.0f),
      m_LayerCollisionMatrix(kLayerCount, kAllLayers),
      m_SleepVelocity(0.0f),
      m_SleepAngularVelocity(0.0f),
      m_BounceThreshold(0.0f),
      m_MaxAngularVelocity(0.0f)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    sdk->setParameter(NX_SKIN_WIDTH, 0.01f);
    sdk->setParameter(NX_CONTINUOUS_CD, 1.0f);
    sdk->setParameter(NX_CCD_EPSILON, 0.01f);
    ApplyDefaultMaterial();
    RegisterReports();
    // Filled after the early return above; SetCollidersMovedNotification walks this list, so
    // collider classes missing from it would keep receiving transform messages.
    Object::FindAllDerivedClasses(kColliderClassID, m_ColliderClassIDs, true);
}

// The reports were built with this manager's queues, so they must leave the scene before those
// members are destroyed.
PhysicsManager::~PhysicsManager()
{
    UnregisterReports();
}

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass concerns object references only, and the default material is the one reference
    // here. Leaving early also keeps such a pass from touching the kit's parameters.
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kMetaFlagSetting);
        return;
    }
    transfer.Transfer(m_Gravity, "m_Gravity", kMetaFlagSetting);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kMetaFlagSetting);

    // The kit holds these; written from it, applied to it as soon as each is read.
    float value = GetBounceThreshold();
    transfer.Transfer(value, "m_BounceThreshold");
    if (transfer.IsReading())
        SetBounceThreshold(value);
    value = GetSleepVelocity();
    transfer.Transfer(value, "m_SleepVelocity");
    if (transfer.IsReading())
        SetSleepVelocity(value);
    value = GetSleepAngularVelocity();
    transfer.Transfer(value, "m_SleepAngularVelocity");
    if (transfer.IsReading())
        SetSleepAngularVelocity(value);
    value = GetMaxAngularVelocity();
    transfer.Transfer(value, "m_MaxAngularVelocity");
    if (transfer.IsReading())
        SetMaxAngularVelocity(value);
    value = GetMinPenetrationForPenalty();
    transfer.Transfer(value, "m_MinPenetrationForPenalty");
    if (transfer.IsReading())
        SetMinPenetrationForPenalty(value);

    // Goes through a local so that a value read is clamped by the setter: a stored 0 becomes 1 and
    // a stored 500 becomes 100.
    int solverIterationCount = m_SolverIterationCount;
    transfer.Transfer(solverIterationCount, "m_SolverIterationCount");
    if (transfer.IsReading())
        SetSolverIterationCount(solverIterationCount);
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers", kNoMetaFlags);
    // The bool before this takes less than a full word, so the stream is realigned before the
    // matrix.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMetaFlagHidden);
    if (transfer.IsReading())
        NormalizeLayerCollisionMatrix();
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

// Rows beyond the stored ones collide with everything; surplus rows would never be read.
void PhysicsManager::NormalizeLayerCollisionMatrix()
{
    // Only the length changes. With 20 stored rows the first 20 keep their bits and the added ones
    // get all bits set; afterwards a valid layer number is always a valid row index.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
}

// Pushes the loaded members into the scene. The float parameters are not repeated here because
// Transfer applied them while reading. RecreateScene also calls this to configure a fresh scene.
void PhysicsManager::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    NxScene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    scene->setGravity(ToNx(m_Gravity));
    ApplyLayerCollisionMatrix();
    // The kit's default material is shared by the process, so only the manager registered in the
    // context may write it.
    if (GetManagerPtrFromContext(kPhysicsManager) == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::ResetDefaults()
{
    Super::ResetDefaults();
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    // Changes the member alone; the scene takes the new gravity when AfterLoad next runs or
    // SetGravity is called.
    m_Gravity = kDefaultGravity;
    NormalizeLayerCollisionMatrix();
    m_SolverIterationCount = 6;
    sdk->setParameter(NX_SKIN_WIDTH, 0.01f);
}

// The member is stored even without a scene, and AfterLoad hands it over once there is one.
void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (NxScene* scene = GetPhysicsScene())
        scene->setGravity(ToNx(gravity));
}

// Clamps to 1 through 100. Without an SDK the call is dropped and the earlier count stays.
void PhysicsManager::SetSolverIterationCount(int count)
{
    if (GetPhysicsSDK() == nullptr)
        return;
    m_SolverIterationCount = std::clamp(count, 1, 100);
}

// No member backs this value, so 1.0 is the answer while there is no SDK.
float PhysicsManager::GetMinPenetrationForPenalty() const
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? sdk->getParameter(NX_SKIN_WIDTH) : 1.0f;
}

void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        sdk->setParameter(NX_SKIN_WIDTH, value);
}

// The kit keeps this threshold with the opposite sign: setting 2 stores -2, and reading negates it
// back to 2. Both methods have to flip the sign together. Without an SDK the member answers.
float PhysicsManager::GetBounceThreshold() const
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? -sdk->getParameter(NX_BOUNCE_THRESHOLD) : m_BounceThreshold;
}

void PhysicsManager::SetBounceThreshold(float value)
{
    m_BounceThreshold = value;
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        sdk->setParameter(NX_BOUNCE_THRESHOLD, -value);
}

// The kit holds the square: 0.15 is stored as 0.0225 and the root returns 0.15. Squaring loses the
// sign, so -0.15 would also read back as 0.15.
float PhysicsManager::GetSleepVelocity() const
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? std::sqrt(sdk->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED)) : m_SleepVelocity;
}

void PhysicsManager::SetSleepVelocity(float value)
{
    m_SleepVelocity = value;
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        sdk->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, value * value);
}

// Squared in the kit in the same way as the linear sleep velocity, with the member as the fallback
// when there is no SDK.
float PhysicsManager::GetSleepAngularVelocity() const
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? std::sqrt(sdk->getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED)) : m_SleepAngularVelocity;
}

void PhysicsManager::SetSleepAngularVelocity(float value)
{
    m_SleepAngularVelocity = value;
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        sdk->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, value * value);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? sdk->getParameter(NX_MAX_ANGULAR_VELOCITY) : m_MaxAngularVelocity;
}

void PhysicsManager::SetMaxAngularVelocity(float value)
{
    m_MaxAngularVelocity = value;
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        sdk->setParameter(NX_MAX_ANGULAR_VELOCITY, value);
}

// Updates the scene and the matrix together, so the choice acts at once and also survives
// serialization and RecreateScene. A bad layer number changes neither.
void PhysicsManager::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (!IsValidLayer(layerA) || !IsValidLayer(layerB))
    {
        LogLayerRangeError();
        return;
    }
    if (NxScene* scene = GetPhysicsScene())
        scene->setGroupCollisionFlag(static_cast<NxCollisionGroup>(layerA), static_cast<NxCollisionGroup>(layerB),
                                     !ignore);
    if (ignore)
    {
        // A pair is recorded in both rows to keep the matrix symmetric: ignoring layers 3 and 5
        // clears bit 5 of row 3 and bit 3 of row 5. For a layer paired with itself both lines
        // touch the same bit.
        m_LayerCollisionMatrix[layerA] &= ~(1u << layerB);
        m_LayerCollisionMatrix[layerB] &= ~(1u << layerA);
    }
    else
    {
        m_LayerCollisionMatrix[layerA] |= 1u << layerB;
        m_LayerCollisionMatrix[layerB] |= 1u << layerA;
    }
}

// Asks the scene rather than the matrix. A bad layer number or a missing scene gives false, that
// is, not ignored.
bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (!IsValidLayer(layerA) || !IsValidLayer(layerB))
    {
        LogLayerRangeError();
        return false;
    }
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    return !scene->getGroupCollisionFlag(static_cast<NxCollisionGroup>(layerA), static_cast<NxCollisionGroup>(layerB));
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // Visits each unordered pair once, starting j at i so that a layer's collision with itself is
    // included. Only the lower-numbered row is read: for layers 3 and 5 bit 5 of row 3 decides,
    // and bit 3 of row 5 is not looked at.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            scene->setGroupCollisionFlag(static_cast<NxCollisionGroup>(i), static_cast<NxCollisionGroup>(j),
                                         (m_LayerCollisionMatrix[i] >> j) & 1u);
}

// Prefers the material chosen in the settings. When none is set, or it cannot be resolved, the
// kit's own default is given the engine's friction instead.
void PhysicsManager::ApplyDefaultMaterial()
{
    m_CachedDefaultMaterial = m_DefaultMaterial.Resolve();
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->UpdateDefaultMaterial();
        return;
    }
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // Index 0 is the kit's default material, the one used by shapes that name no other.
    NxMaterial* material = scene->getMaterialFromIndex(0);
    if (material == nullptr)
        return;
    // A fresh description, so every property other than the two frictions returns to the kit's
    // defaults.
    NxMaterialDesc desc;
    desc.dynamicFriction = kDefaultFriction;
    desc.staticFriction = kDefaultFriction;
    material->loadFromDesc(desc);
}

// Works on live shapes, so both colliders must have one. The choice is stored in the scene's pair
// flags only, not in the manager, and is therefore not serialized here.
void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    NxScene* scene = GetPhysicsScene();
    if (a.GetShape() == nullptr || b.GetShape() == nullptr || scene == nullptr)
    {
        LogMessage("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision", 0,
                   kPhysicsManagerFile, __LINE__, kLogModeError);
        return;
    }
    // Reads the pair's flags first and changes one bit, so any other flags already set for the
    // pair are kept.
    uint32_t flags = scene->getShapePairFlags(*a.GetShape(), *b.GetShape());
    flags = ignore ? (flags | NX_IGNORE_PAIR) : (flags & ~static_cast<uint32_t>(NX_IGNORE_PAIR));
    scene->setShapePairFlags(*a.GetShape(), *b.GetShape(), flags);
}

// Sorts bodies into buckets by depth so that the fixed step can write parents before their
// children. The node is linked in, not copied, so it has to stay alive while it is in the list.
void PhysicsManager::AddRigidbodyAtDepth(int depth, PhysicsBodyNode& node)
{
    if (depth >= kMaxDepth - 1)
        LogMessage("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange", 0,
                   kPhysicsManagerFile, __LINE__, kLogModeError);
    // Out-of-range depths share the end buckets: -1 goes to the first, and anything too deep goes
    // to the last, where parent and child are no longer kept in order.
    m_BodiesByDepth[std::clamp(depth, 0, kMaxDepth - 1)].PushBack(node);
}

// Turned off while poses are copied from the kit to transforms, so that colliders do not take
// those writes for moves made by the user. Calls come in pairs and do not nest: the closing call
// turns messages on whatever the state was before.
void PhysicsManager::SetCollidersMovedNotification(bool notify)
{
    MessageHandler& handler = GetMessageHandler();
    for (int classID : m_ColliderClassIDs)
        handler.SetMessageSupported(classID, kOnTransformChanged.messageID, notify);
    m_CollidersMovedNotification = notify;
}

// Removes earlier reports first, since replacing them in the scene would leave nobody to delete
// them. The new ones belong to the scene until UnregisterPhysicsReports takes them back.
void PhysicsManager::RegisterReports()
{
    UnregisterReports();
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    scene->setUserTriggerReport(new TriggerMessage(m_TriggerRecords, m_MergeReports));
    scene->setUserContactReport(new ContactMessage(m_CollisionRecords, m_MergeReports));
    scene->setUserNotify(new BrokenJointMessage(m_JointBreakRecords));
}

void PhysicsManager::UnregisterReports()
{
    UnregisterPhysicsReports();
}

void PhysicsManager::SyncControllersToTransforms()
{
    CharacterController::SyncControllersToTransforms();
}

// Replaces the drawn poses left by InterpolateBodies with the actors' real ones, without telling
// anyone, since the body itself has not moved. Sleeping bodies are passed over.
void PhysicsManager::SyncBodiesToTransforms()
{
    for (InterpolationInfo* info : m_InterpolatedBodies)
    {
        NxActor* actor = info->body->GetActor();
        Transform* transform = info->body->GetBodyTransform();
        if (actor == nullptr || transform == nullptr || actor->isSleeping())
            continue;
        transform->SetPositionAndRotationWithoutNotification(FromNx(actor->getGlobalPosition()),
                                                             FromNx(actor->getGlobalOrientationQuat()));
    }
}

// Order matters throughout: old poses are recorded before the kit moves anything, results are
// fetched before they are read, and messages go out last, when handlers see every transform
// already updated.
void PhysicsManager::FixedSimulationStep()
{
    NxScene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    for (InterpolationInfo* info : m_InterpolatedBodies)
    {
        // Cleared for every mode: extrapolation needs no recorded pose, and for mode 1 the pose is
        // stored just below.
        info->disabled = 0;
        NxActor* actor = info->body->GetActor();
        if (info->body->GetInterpolate() == 1 && actor != nullptr)
        {
            // The pose before this step becomes the starting point from which InterpolateBodies
            // blends toward the pose after it.
            info->position = FromNx(actor->getGlobalPosition());
            info->rotation = FromNx(actor->getGlobalOrientationQuat());
        }
    }
    if (NxScene* inactive = GetInactivePhysicsScene())
        inactive->flushCaches();

    TimeManager* time = GetTimeManagerPtr();
    scene->simulate(time != nullptr ? time->GetFixedDeltaTime() : 0.02f);
    scene->flushStream();
    // The true argument waits for the step to finish, so the code below never reads actors that
    // are still being simulated.
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);

    SetCollidersMovedNotification(false);
    // Buckets run from shallow to deep. Moving a parent carries its children along, so a child
    // written before its parent would end up displaced.
    for (LinkedList<PhysicsBody>& bodies : m_BodiesByDepth)
    {
        for (auto it = bodies.begin(); it != bodies.end();)
        {
            PhysicsBody* body = *it;
            // Advanced before the body is touched, so the walk can go on even if the current node
            // is unlinked.
            ++it;
            // Sleeping bodies are most of a settled scene: they are passed before their transform
            // is looked up.
            NxActor* actor = body->GetActor();
            if (actor == nullptr || actor->isSleeping() || body->GetPosePushed())
                continue;
            Transform* transform = body->GetBodyTransform();
            if (transform == nullptr)
                continue;
            transform->SetPositionAndRotation(FromNx(actor->getGlobalPosition()),
                                              FromNx(actor->getGlobalOrientationQuat()));
        }
    }
    SetCollidersMovedNotification(true);

    // Handlers are kept from destroying objects on the spot while the queued records are still
    // being worked through.
    SetImmediateDestructionBlocked(kDestructionBlockedByPhysicsCallback);
    DispatchReports();
    SetImmediateDestructionBlocked(kDestructionNotBlocked);
}

namespace
{
// Any status other than enter or leave is treated as stay.
const MessageIdentifier& TriggerMessageFor(int status)
{
    if (status == NX_TRIGGER_ON_ENTER)
        return kOnTriggerEnter;
    if (status == NX_TRIGGER_ON_LEAVE)
        return kOnTriggerExit;
    return kOnTriggerStay;
}

// The receiver of a record's side: its body, or its collider when the side is static. Null when
// that object is gone.
Tovak::Component* CollisionReceiver(const CollisionRecord& record, int side)
{
    const int body = side == 0 ? record.body0ID : record.body1ID;
    if (body != 0)
        return PPtrToObject<Rigidbody>(body);
    return PPtrToObject<Collider>(side == 0 ? record.collider0ID : record.collider1ID);
}

// The receiver gets the other collider as the message's parameter, tagged with its class ID so
// that the pointer's type is known.
void SendWithCollider(Tovak::Component& receiver, const MessageIdentifier& message, Collider& parameter)
{
    MessageData data = MessageData::Pointer(&parameter, Collider::GetClassIDStatic());
    receiver.SendMessage(message, data);
}
} // namespace

void PhysicsManager::DispatchReports()
{
    // Handlers never step the kit, but the queues are taken first all the same.
    std::vector<TriggerRecord> triggers;
    // Swapping with an empty vector leaves the member ready for new records, while the loop walks
    // a list that nothing else can alter.
    triggers.swap(m_TriggerRecords);
    for (const TriggerRecord& record : triggers)
    {
        // A record stores instance IDs instead of pointers, so an object destroyed since the step
        // is found to be null here and its record is skipped.
        const MessageIdentifier& message = TriggerMessageFor(record.status);
        Collider* trigger = PPtrToObject<Collider>(record.triggerID);
        Collider* other = PPtrToObject<Collider>(record.otherID);
        if (trigger == nullptr || other == nullptr)
            continue;
        // The trigger hears first about the other collider, then the other side hears about the
        // trigger.
        SendWithCollider(*trigger, message, *other);
        // A handler may have destroyed either by now.
        trigger = PPtrToObject<Collider>(record.triggerID);
        other = PPtrToObject<Collider>(record.otherID);
        if (trigger == nullptr || other == nullptr)
            continue;
        // A collider that belongs to a body lets the body receive the message; only a bodiless one
        // receives it itself.
        if (Rigidbody* body = other->GetRigidbody())
            SendWithCollider(*body, message, *trigger);
        else
            SendWithCollider(*other, message, *trigger);
    }

    std::vector<CollisionRecord> collisions;
    collisions.swap(m_CollisionRecords);
    // The two arrays run in parallel: the bit at an index of events selects the message at the
    // same index.
    const MessageIdentifier* messages[3] = {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay};
    const uint32_t events[3] = {NX_NOTIFY_ON_START_TOUCH, NX_NOTIFY_ON_END_TOUCH, NX_NOTIFY_ON_TOUCH};
    for (CollisionRecord& record : collisions)
    {
        // One record may carry several events. With start and ongoing touch both set, both sides
        // get the enter message first and then both get the stay message.
        for (int kind = 0; kind < 3; ++kind)
        {
            if (!(record.events & events[kind]))
                continue;
            for (int side = 0; side < 2; ++side)
            {
                // Looked up again for each message, so a receiver destroyed by an earlier handler
                // is passed over.
                Tovak::Component* receiver = CollisionReceiver(record, side);
                if (receiver == nullptr)
                    continue;
                // Both sides are sent the same record, so the side must be set before each send
                // for the handler to tell which one it is. The pointer is good only during the
                // call, as the list is cleared after the loop.
                record.receivingSide = static_cast<uint8_t>(side);
                MessageData data = MessageData::Pointer(&record, kMessageDataCollision);
                receiver->SendMessage(*messages[kind], data);
            }
        }
    }
    collisions.clear();

    std::vector<JointBreakRecord> joints;
    joints.swap(m_JointBreakRecords);
    for (const JointBreakRecord& record : joints)
    {
        auto* joint = PPtrToObject<Tovak::Component>(record.jointInstanceID);
        // An inactive joint gets no message but is still destroyed below.
        if (joint != nullptr && joint->IsActive())
        {
            MessageData data = MessageData::Float(record.breakingForce);
            joint->SendMessage(kOnJointBreak, data);
        }
        // The handler may have destroyed the joint already, so it is looked up once more before
        // being destroyed here.
        joint = PPtrToObject<Tovak::Component>(record.jointInstanceID);
        if (joint != nullptr && joint->GetGameObject() != nullptr)
        {
            SetImmediateDestructionBlocked(0);
            DestroyObjectImmediate(joint);
            SetImmediateDestructionBlocked(1);
        }
    }
}

// Tells how far the current time lies between the last fixed step and the next. At 10.03 with the
// last step at 10.02 and a step of 0.02, elapsed is 0.01 and the factor 0.5. The factor is clamped
// but elapsed is not, so extrapolation can run past one step.
float CalculateInterpolationFactor(double currentTime, double lastFixedTime, float fixedDeltaTime, float& elapsed)
{
    // Subtracted as doubles and only then narrowed, which keeps small differences exact even when
    // the times are large.
    elapsed = static_cast<float>(currentTime - lastFixedTime);
    // Written as a negated comparison so that NaN is caught along with zero and negative steps;
    // the factor 1 means the newest pose.
    if (!(fixedDeltaTime > 0.0f))
        return 1.0f;
    return std::clamp(elapsed / fixedDeltaTime, 0.0f, 1.0f);
}

// Changes transforms only, never actors, so the simulation is not affected by what is drawn. The
// time manager is checked before notifications go off, so the early return cannot leave them off.
void PhysicsManager::InterpolateBodies()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    SetCollidersMovedNotification(false);
    float elapsed = 0.0f;
    const float t =
        CalculateInterpolationFactor(time->GetCurTime(), time->GetFixedTime(), time->GetFixedDeltaTime(), elapsed);
    for (InterpolationInfo* info : m_InterpolatedBodies)
    {
        // A body added since the last fixed step has no recorded pose yet, and blending from it
        // would draw the body in a wrong place.
        if (info->disabled)
            continue;
        NxActor* actor = info->body->GetActor();
        Transform* transform = info->body->GetBodyTransform();
        if (actor == nullptr || transform == nullptr || actor->isSleeping())
            continue;
        const Vector3f position = FromNx(actor->getGlobalPosition());
        const Quaternionf rotation = FromNx(actor->getGlobalOrientationQuat());
        const int mode = info->body->GetInterpolate();
        // Blends from the recorded pose to the current one, so the body is drawn up to one step
        // late: from x = 1 to x = 2 with t = 0.5 it appears at 1.5.
        if (mode == 1)
        {
            transform->SetPositionAndRotation(info->position + (position - info->position) * t,
                                              Slerp(info->rotation, rotation, t));
        }
        else if (mode == 2)
        {
            // Extrapolation carries the current pose forward by the velocities: 3 units per second
            // over 0.01 seconds puts the body 0.03 ahead. It shows no delay but can overshoot when
            // the body is about to hit something.
            const Vector3f angular = FromNx(actor->getAngularVelocity());
            const float speed = Magnitude(angular);
            Quaternionf turn;
            // The axis comes from dividing by the speed, so a body that hardly spins is left out
            // to avoid dividing by a value near zero.
            if (speed > 1e-5f)
                turn = AxisAngleToQuaternion(angular / speed, speed * elapsed);
            // Multiplying from the left applies the turn about world axes, matching the angular
            // velocity. Normalizing removes rounding error from the product.
            transform->SetPositionAndRotation(position + FromNx(actor->getLinearVelocity()) * elapsed,
                                              Normalize(turn * rotation));
        }
    }
    SetCollidersMovedNotification(true);
}

// The step argument is not used. No poses are written back and no messages are sent here; the
// records wait in the queues for FixedSimulationStep.
void PhysicsManager::SimulateImmediate(float /*timeStep*/)
{
    NxScene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr)
        return;
    // Zero-length: contacts are found and queued, the fixed step dispatches them.
    m_MergeReports = true;
    scene->simulate(0.0f);
    scene->flushStream();
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    // Reset only after the blocking fetch, since the kit delivers its reports during it.
    m_MergeReports = false;
}

// --- Scene queries ---------------------------------------------------------------------------

namespace
{
constexpr float kLargestRayDistance = std::numeric_limits<float>::max();
// Far smaller than the ray limit because a sweep multiplies the direction by it: its square, 1e12,
// fits a float easily, while the square of the largest float would overflow.
constexpr float kLargestSweepDistance = 1000000.0f;
// Size of the hit array in CapsuleCastAll, and so the most hits that one call can return.
constexpr uint32_t kMaxSweepHits = 128;

// Only positive infinity is replaced; any other distance goes to the kit unchanged.
float RayDistance(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? kLargestRayDistance : distance;
}

float SweepDistance(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? kLargestSweepDistance : distance;
}

// The direction is passed as it is, and the kit expects unit length.
NxRay ToNxRay(const Ray& ray)
{
    NxRay out;
    out.orig = ToNx(ray.GetOrigin());
    out.dir = ToNx(ray.GetDirection());
    return out;
}

NxCapsule ToNxCapsule(const Vector3f& point0, const Vector3f& point1, float radius)
{
    NxCapsule capsule;
    capsule.p0 = ToNx(point0);
    capsule.p1 = ToNx(point1);
    capsule.radius = radius;
    return capsule;
}

// One buffer shared by all RaycastAll calls: the returned reference stays valid, but the next call
// replaces its contents. Capsule casts have their own, so the two kinds do not overwrite each
// other.
std::vector<RaycastHit>& RaycastAllResults()
{
    static std::vector<RaycastHit> results;
    return results;
}

std::vector<RaycastHit>& CapsuleCastAllResults()
{
    static std::vector<RaycastHit> results;
    return results;
}

// Appends every kit hit to the list it is bound to.
class RaycastCollector : public NxUserRaycastReport
{
public:
    explicit RaycastCollector(std::vector<RaycastHit>& hits) : m_Hits(hits) {}
    bool onHit(const NxRaycastHit& hit) override
    {
        RaycastHit converted;
        ConvertRaycastHit(hit, converted);
        m_Hits.push_back(converted);
        // True asks the kit to go on; false would end the query at this hit.
        return true;
    }

private:
    std::vector<RaycastHit>& m_Hits;
};

// Candidates from the kit's bounds test; only those whose shape overlaps the sphere are kept.
class CollideShapesReport : public NxUserEntityReport<NxShape*>
{
public:
    CollideShapesReport(const NxSphere& sphere, std::vector<Collider*>& results) : m_Sphere(sphere), m_Results(results)
    {
    }
    // The kit may deliver candidates in several batches, so results are appended to what is there.
    // The list has to be cleared before the query starts.
    bool onEvent(uint32_t count, NxShape** shapes) override
    {
        // Room for the case that all pass: 4 results and a batch of 3 reserve 7. Rejected shapes
        // merely leave capacity unused.
        m_Results.reserve(m_Results.size() + count);
        for (uint32_t i = 0; i < count; ++i)
            if (shapes[i]->checkOverlapSphere(m_Sphere))
                m_Results.push_back(static_cast<Collider*>(shapes[i]->getUserData()));
        // Shapes are turned back into colliders through their user data, which therefore must hold
        // the owning Collider. True asks for the next batch.
        return true;
    }

private:
    NxSphere m_Sphere;
    std::vector<Collider*>& m_Results;
};
} // namespace

bool PhysicsManager::RaycastAny(const Ray& ray, float distance, uint32_t layerMask)
{
    return RaycastTest(ray, distance, layerMask);
}

// Answers only whether something is hit, so the kit may stop at the first shape it finds instead
// of looking for the closest.
bool PhysicsManager::RaycastTest(const Ray& ray, float distance, uint32_t layerMask)
{
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    return scene->raycastAnyShape(ToNxRay(ray), NX_ALL_SHAPES, layerMask, RayDistance(distance));
}

// Finds the closest hit. outHit is written only when the result is true; on a miss or without a
// scene it keeps its old contents.
bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& outHit, uint32_t layerMask)
{
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    NxRaycastHit hit;
    if (scene->raycastClosestShape(ToNxRay(ray), NX_ALL_SHAPES, hit, layerMask, RayDistance(distance),
                                   NX_RAYCAST_ALL_HINTS) == nullptr)
        return false;
    ConvertRaycastHit(hit, outHit);
    return true;
}

// Returns hits in the order the kit reports them, without sorting by distance. Without a scene the
// list is empty, since it is cleared first.
const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, uint32_t layerMask)
{
    std::vector<RaycastHit>& results = RaycastAllResults();
    results.clear();
    if (NxScene* scene = GetPhysicsScene())
    {
        RaycastCollector collector(results);
        scene->raycastAllShapes(ToNxRay(ray), collector, NX_ALL_SHAPES, layerMask, RayDistance(distance),
                                NX_RAYCAST_ALL_HINTS);
    }
    return results;
}

// Sweeps the capsule and reports one hit, leaving outHit alone when nothing is met. The direction
// should be a unit vector: (0, 0, 1) with distance 5 gives a motion of (0, 0, 5), and a vector
// twice as long would sweep 10.
bool PhysicsManager::CapsuleCast(const Vector3f& point0, const Vector3f& point1, float radius,
                                 const Vector3f& direction, float distance, RaycastHit& outHit, uint32_t layerMask)
{
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    const float length = SweepDistance(distance);
    NxSweepQueryHit hit;
    if (scene->linearCapsuleSweep(ToNxCapsule(point0, point1, radius), ToNx(direction * length),
                                  NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &hit, nullptr, layerMask) == 0)
        return false;
    // The kit gives a sweep hit as a fraction of the motion, so the conversion needs the length to
    // obtain a distance: 0.4 of a length of 5 is 2.
    ConvertSweepHit(hit, length, outHit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& point0, const Vector3f& point1,
                                                              float radius, const Vector3f& direction, float distance,
                                                              uint32_t layerMask)
{
    std::vector<RaycastHit>& results = CapsuleCastAllResults();
    results.clear();
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return results;
    const float length = SweepDistance(distance);
    NxSweepQueryHit hits[kMaxSweepHits];
    const uint32_t count =
        scene->linearCapsuleSweep(ToNxCapsule(point0, point1, radius), ToNx(direction * length),
                                  NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, kMaxSweepHits, hits, nullptr,
                                  layerMask);
    // Never converts more entries than the array holds, whatever count the kit returns.
    results.resize(std::min(count, kMaxSweepHits));
    for (size_t i = 0; i < results.size(); ++i)
        ConvertSweepHit(hits[i], length, results[i]);
    return results;
}

// The list is a member reused by each call, so a caller that needs it beyond the next overlap
// query must copy it.
const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask)
{
    m_OverlapResults.clear();
    if (NxScene* scene = GetPhysicsScene())
    {
        NxSphere sphere;
        sphere.center = ToNx(center);
        sphere.radius = radius;
        CollideShapesReport report(sphere, m_OverlapResults);
        // The zero count and null array send the results to the report instead. The last argument
        // asks for the quick bounds test only; CollideShapesReport does the exact one.
        scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 0, nullptr, &report, layerMask, false);
    }
    return m_OverlapResults;
}

bool PhysicsManager::CheckSphere(const Vector3f& center, float radius, uint32_t layerMask)
{
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    NxSphere sphere;
    sphere.center = ToNx(center);
    sphere.radius = radius;
    return scene->checkOverlapSphere(sphere, NX_ALL_SHAPES, layerMask);
}

bool PhysicsManager::CheckCapsule(const Vector3f& point0, const Vector3f& point1, float radius, uint32_t layerMask)
{
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    return scene->checkOverlapCapsule(ToNxCapsule(point0, point1, radius), NX_ALL_SHAPES, layerMask);
}

// Cloth runs first because it writes into the renderers' buffers, and the upload hook must see
// those results. Both hooks are optional.
void PhysicsManager::PerFrameUpdate()
{
    UpdateClothScenes();
    if (Kit().skinning.uploadSkinnedVertices != nullptr)
        Kit().skinning.uploadSkinnedVertices();
}

// The average is updated even when there are no slots, so it is already settled when the first
// cloth appears.
void PhysicsManager::UpdateClothScenes()
{
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // The first nonzero frame time seeds the average, after which each frame adds one percent:
    // 0.020 with a new 0.030 gives 0.0201. A single slow frame thus hardly changes the cloth's
    // step.
    if (m_SmoothedDeltaTime == 0.0f)
        m_SmoothedDeltaTime = delta;
    else
        m_SmoothedDeltaTime = delta * 0.01f + m_SmoothedDeltaTime * 0.99f;

    PhysicsKitState& kit = Kit();
    if (kit.clothScenes.empty())
        return;
    if (kit.skinning.updateAllSkinnedMeshes != nullptr)
        kit.skinning.updateAllSkinnedMeshes(false);
    for (NxScene*& scene : kit.clothScenes)
    {
        if (scene == nullptr)
            continue;
        // A scene whose last cloth has gone is released here. The loop holds a reference to the
        // slot, so nulling it lets GetClothScene create a new scene later.
        if (scene->getNbCloths() == 0)
        {
            kit.sdk->releaseScene(*scene);
            scene = nullptr;
        }
        // Until a frame with time has passed the step scale would be infinite.
        else if (m_SmoothedDeltaTime > 1e-6f)
        {
            SimulateClothScene(*scene);
        }
    }
}

// The caller guarantees a smoothed frame time above 1e-6, which the division below relies on.
void PhysicsManager::SimulateClothScene(NxScene& scene)
{
    TimeManager* time = GetTimeManagerPtr();
    const float fixedDelta = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // Scales gravity so that one step adds the same velocity as a fixed step would. With a fixed
    // step of 0.02 and a smoothed one of 0.01 the scale is 2: 19.62 times 0.01 equals 9.81 times
    // 0.02.
    const float scale = fixedDelta / m_SmoothedDeltaTime;
    scene.setGravity(ToNx(m_Gravity * scale));
    NxCloth** cloths = scene.getCloths();
    for (uint32_t i = 0; i < scene.getNbCloths(); ++i)
    {
        const NxVec3 acceleration = cloths[i]->getExternalAcceleration();
        cloths[i]->setExternalAcceleration(NxVec3(acceleration.x * scale, acceleration.y * scale, acceleration.z * scale));
    }
    scene.simulate(m_SmoothedDeltaTime);
    scene.flushStream();
    scene.fetchResults(NX_RIGID_BODY_FINISHED, true);
    // The skinned cloths' results into their renderers' buffers.
    cloths = scene.getCloths();
    // The user data is an untyped pointer, so it is first cast to Cloth, and only then can the
    // dynamic cast tell whether it is skinned. Other cloths give null and are skipped.
    for (uint32_t i = 0; i < scene.getNbCloths(); ++i)
        if (auto* cloth = dynamic_cast<Tovak::SkinnedCloth*>(static_cast<Tovak::Cloth*>(cloths[i]->getUserData())))
            cloth->WriteBack();
}

// Picks the scene with the fewest particles, creating scenes on the way as slots are needed. Loads
// of 500, 300 and 400 give the second scene. The result is null when the SDK or physics scene is
// missing or no scene could be had.
NxScene* PhysicsManager::GetClothScene()
{
    PhysicsKitState& kit = Kit();
    if (kit.sdk == nullptr || kit.scene == nullptr)
        return nullptr;
    NxScene* best = nullptr;
    uint32_t bestLoad = std::numeric_limits<uint32_t>::max();
    for (NxScene*& slot : kit.clothScenes)
    {
        if (slot == nullptr)
        {
            slot = kit.sdk->createScene(kit.sceneDesc);
            // A failed creation leaves the slot null and the search goes on, so an already loaded
            // scene can still be returned.
            if (slot == nullptr)
                continue;
            // A new cloth scene copies gravity and timing from the physics scene, so settings
            // changed since startup are carried over.
            NxVec3 gravity;
            kit.scene->getGravity(gravity);
            slot->setGravity(gravity);
            float maxTimestep = 0.0f;
            uint32_t maxIter = 0;
            NxTimeStepMethod method = NX_TIMESTEP_FIXED;
            kit.scene->getTiming(maxTimestep, maxIter, method);
            slot->setTiming(maxTimestep, maxIter, method);
        }
        const uint32_t load = ClothLoad(*slot);
        if (load < bestLoad)
        {
            best = slot;
            bestLoad = load;
        }
        // Nothing can beat an empty scene. Since a new scene has load 0, at most one is created
        // per call and the remaining slots stay null until needed.
        if (load == 0)
            break;
    }
    return best;
}

// Replaces the physics scene by a fresh one when nothing lives in it. The inactive scene is kept.
void PhysicsManager::RecreateScene()
{
    PhysicsKitState& kit = Kit();
    if (kit.sdk == nullptr || kit.scene == nullptr)
        return;
    // Actors, static shapes and joints would be lost with the scene, leaving their owners with
    // dangling pointers, so any of them makes the call do nothing.
    if (kit.scene->getNbActors() != 0 || kit.scene->getNbStaticShapes() != 0 || kit.scene->getNbJoints() != 0)
        return;
    // Everything tied to the old scene is saved or detached while it still exists. Cloth scenes go
    // as well, because CreatePhysicsScenes overwrites the slots without releasing them.
    PhysicMaterial::SaveAndReleaseAllKitMaterials();
    UnregisterReports();
    ReleaseClothScenes();
    kit.sdk->releaseScene(*kit.scene);
    kit.scene = nullptr;
    CreatePhysicsScenes();
    RegisterReports();
    PhysicMaterial::RecreateAllKitMaterials();
    // The new scene starts with default gravity and collision flags; this brings back the
    // manager's own, and the default material too.
    AfterLoad(0);
}

// Dereferences without a check, so it may be used only when a manager is registered. Use
// GetPhysicsManagerPtr where that is not certain.
PhysicsManager& GetPhysicsManager()
{
    return *GetPhysicsManagerPtr();
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(kPhysicsManager));
}

NxPhysicsSDK* GetPhysicsSDK()
{
    return Kit().sdk;
}

NxScene* GetPhysicsScene()
{
    return Kit().scene;
}

NxScene* GetInactivePhysicsScene()
{
    return Kit().inactiveScene;
}

std::vector<NxScene*>& GetClothSceneSlots()
{
    return Kit().clothScenes;
}

// Four slots per processor, at most 32, but one on a single processor: 2 processors give 8, 4 give
// 16, and 8 or more give 32. The result is never below 1.
int ClothSceneSlotCount(int processorCount)
{
    return processorCount >= 2 ? std::min(4 * processorCount, 32) : 1;
}

void SetPhysicsSkinningHooks(const PhysicsSkinningHooks& hooks)
{
    Kit().skinning = hooks;
}

// Builds the scenes for InitializePhysics and again for RecreateScene. The old physics scene and
// cloth scenes must have been released before, because their pointers are overwritten.
void CreatePhysicsScenes()
{
    PhysicsKitState& kit = Kit();
    if (kit.sdk == nullptr)
        return;
    NxSceneDesc desc;
    // Without this flag the kit simulates on the calling thread instead of one of its own.
    desc.flags &= ~static_cast<uint32_t>(NX_SF_SIMULATE_SEPARATE_THREAD);
    kit.sceneDesc = desc;
    // Created once and then kept, as RecreateScene replaces only the physics scene.
    if (kit.inactiveScene == nullptr)
        kit.inactiveScene = kit.sdk->createScene(desc);
    kit.scene = kit.sdk->createScene(desc);
    if (kit.scene == nullptr)
        return;
    NxScene& scene = *kit.scene;
    scene.setGravity(ToNx(kDefaultGravity));
    // With variable timing each simulate call is one step of exactly the length passed in, which
    // both the fixed step and the zero-length step rely on.
    scene.setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
    kit.clothScenes.assign(static_cast<size_t>(ClothSceneSlotCount(GetProcessorCount())), nullptr);

    // Groups 0, 1 and 2: no contact reports, start and end of touch, and ongoing touch too.
    const uint32_t reportFlags[3] = {0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH,
                                     NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH};
    for (NxActorGroup i = 0; i < 3; ++i)
        for (NxActorGroup j = 0; j < 3; ++j)
            scene.setActorGroupPairFlags(i, j, reportFlags[i] | reportFlags[j]);
    scene.setGroupCollisionFlag(3, 3, false);

    NxMaterialDesc material;
    // The returned pointers are not kept, so these materials can be told apart only by index,
    // which follows the order of creation. The second differs in having friction disabled.
    scene.createMaterial(material);
    material.flags = NX_MF_DISABLE_FRICTION;
    scene.createMaterial(material);
}

void InitializePhysics()
{
    // Lets data saved under the older spelling load into the present field. It stands before the
    // early return, so it is registered even if the SDK already exists.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    PhysicsKitState& kit = Kit();
    if (kit.sdk != nullptr)
        return;
    NxPhysicsSDKDesc desc;
    desc.pageSize = 65536;
    desc.pageCount = 256;
    desc.convexLimit = 2048;
    desc.threadMask = 0;
    desc.flags = 1u << 31;
    desc.heapSize = 128;
    desc.cacheSize = 0xffffffffu;
    kit.sdk = CreatePhysicsSDK(kPhysicsKitVersion, &kit.allocator, &kit.errorStream, desc);
    // Leaves the SDK null, which the rest of the code takes to mean that there is no physics.
    if (kit.sdk == nullptr)
    {
        LogMessage("Couldn't load physics", 0, kPhysicsManagerFile, __LINE__, kLogModeFatal);
        return;
    }
    if (!InitCooking(nullptr, &kit.errorStream))
        LogMessage("Couldn't load physics ", 0, kPhysicsManagerFile, __LINE__, kLogModeFatal);
    kit.sdk->setParameter(NX_ASYNCHRONOUS_MESH_CREATION, 0.0f);
    CreatePhysicsScenes();
    CreateControllerManager();
}

// Takes things down in dependency order: controllers, materials and reports need the scene, and
// the scenes need the SDK. A second call finds a null SDK and returns.
void CleanupPhysics()
{
    PhysicsKitState& kit = Kit();
    if (kit.sdk == nullptr)
        return;
    ReleaseControllerManager();
    PhysicMaterial::SaveAndReleaseAllKitMaterials();
    UnregisterPhysicsReports();
    if (kit.scene != nullptr)
        kit.sdk->releaseScene(*kit.scene);
    kit.scene = nullptr;
    if (kit.inactiveScene != nullptr)
        kit.sdk->releaseScene(*kit.inactiveScene);
    kit.inactiveScene = nullptr;
    // Has to come before the SDK is released, as it releases the scenes through it.
    ReleaseClothScenes();
    kit.clothScenes.clear();
    kit.sdk->release();
    // Makes later queries and steps return early, and lets InitializePhysics start afresh.
    kit.sdk = nullptr;
}

void RegisterPhysicsManagerClass()
{
    RegisterClassAfterBase<PhysicsManager>(&RegisterGlobalGameManagerClass, false);
}

// Hands setup and teardown to the class system together with the class, so that the SDK can exist
// before a manager's constructor needs it.
void RegisterPhysicsManagerCallbacks()
{
    RegisterClassCallbacks(PhysicsManager::GetClassIDStatic(), &RegisterPhysicsManagerClass, &InitializePhysics,
                           &CleanupPhysics);
}
