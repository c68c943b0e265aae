/*
 * Keeps the tree of transforms: each holds position, rotation and scale relative to its parent,
 * and world values come from climbing the parent links. World setters convert to local values, and
 * SendTransformChanged then drops the cached matrices of the node and its descendants and messages
 * their game objects. CalculateTransformMatrix fills those caches again and takes a cached
 * ancestor as correct, so a change must reach the caches below it. The upward walks end only at a
 * missing parent, which is why SetParent refuses cycles and loading breaks them.
 */
#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// On disk a child or parent link is a plain persistent pointer; in memory it is the cached slot.
template <>
struct SerializeTraits<CachedPPtr<Transform>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = true;
    static const char* GetTypeString() { return PPtr<Transform>::GetTypeString().c_str(); }
    template <class TransferFunction>
    static void Transfer(CachedPPtr<Transform>& data, TransferFunction& transfer)
    {
        const int before = data.GetInstanceID();
        PPtr<Transform> link = PPtr<Transform>::FromInstanceID(before);
        transfer.TransferPPtr(link);
        // A write that leaves the ID unchanged does not touch the link in memory; only a read or a
        // transfer that replaced the ID stores it back.
        if (transfer.IsReading() || link.GetInstanceID() != before)
            data.SetInstanceID(link.GetInstanceID());
    }
};

namespace
{
const char* const kTransformSourceFile = "Runtime/Graphics/Transform";
// Ownership links: hidden and strong, left out of link-less copies; the parent link is not strong.
constexpr int kChildrenMetaFlags = 0x10041;
constexpr int kFatherMetaFlags = 0x10001;
constexpr float kDegToRad = 0.017453294f;
constexpr float kRadToDeg = 57.295776f;
// Scale axes closer than this count as equal, and a scale this close to 1 counts as no scale.
constexpr float kScaleEpsilon = 0.0001f;
// Compared with squared lengths, so it refuses axes shorter than about 0.0032.
constexpr float kMinimumAxisSqrLength = 0.00001f;
// Chains up to this depth are filled top-down in one pass without recursion.
constexpr int kMaxChainDepth = 31;
// Bounds the recursion of path lookups, where each path segment costs one nested call.
constexpr int kMaxPathLookupDepth = 2000;

// Nested FindRelativeTransformWithPath calls, process-wide.
int s_PathLookupDepth = 0;

bool IsFinite(float value)
{
    return std::isfinite(value);
}

float FiniteOrZero(float value)
{
    return IsFinite(value) ? value : 0.0f;
}

bool NameEquals(const char* name, std::string_view candidate)
{
    // The candidate may be a slice out of the middle of a path, with no terminator of its own, so
    // lengths are compared before the bytes.
    const size_t length = std::strlen(name);
    return length == candidate.size() && std::memcmp(name, candidate.data(), length) == 0;
}

// Game-object activation walks the children through this.
class TransformHierarchy : public TransformHierarchyHooks
{
public:
    void GetChildren(Tovak::Component& component, std::vector<Tovak::Component*>& children) override
    {
        // A component of another class adds nothing to the list; the cast below depends on this
        // test.
        if (!component.IsDerivedFrom(Transform::GetClassIDStatic()))
            return;
        Transform& transform = static_cast<Transform&>(component);
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            if (Transform* child = transform.GetChild(i))
                children.push_back(child);
    }
};

// Lives as long as the process, because InitializeClass hands out its address.
TransformHierarchy s_Hierarchy;

// Destruction is read from the game object; a transform without one is not being destroyed.
bool IsBeingDestroyed(Transform& transform)
{
    Tovak::GameObject* gameObject = transform.GetGameObject();
    return gameObject != nullptr && gameObject->IsDestroying();
}
} // namespace

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_CachedTransformType(NoScaleTransform),
      m_HasCachedTransformMatrix(0),
      m_LocalTransformType(NoScaleTransform),
      m_Children(LabelledAllocator<CachedPPtr<Transform>>(kMemTransform))
{
}

Transform::~Transform()
{
    // A transform freed outside its game object's hierarchy (an orphan whose game object a
    // damaged file left out, taken by the unused-asset sweep) must leave no pointer to itself in
    // its parent's list or its children's parent links.
    DetachFromLoadedLinks();
}

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kMetaFlagSetting);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kMetaFlagSetting);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kMetaFlagSetting);
    // The type is derived from the scale and not stored in the file, so it must follow the scale.
    // It comes before the early return below so that copies without links get it too.
    UpdateLocalTransformType();
    if (transfer.GetFlags() & kIgnoreOwnershipLinks)
        return;
    transfer.Transfer(m_Children, "m_Children", kChildrenMetaFlags);
    transfer.Transfer(m_Father, "m_Father", kFatherMetaFlags);
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)

void Transform::InitializeClass()
{
    SetTransformHierarchyHooks(&s_Hierarchy);
}

void Transform::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // The links are repaired before the invalidation below, which follows the child list
    // downwards.
    if (mode & 1)
        RefuseBrokenHierarchyLinks();
    InvalidateCachedMatrices();
    // Read from a file: the links are still unresolved and nobody is listening yet.
    if (mode & 1)
        return;
    UpdateLocalTransformType();
    SendTransformChanged(kPositionRotationAndScaleChanged);
}

namespace
{
// In memory only: checks on reading must not load further objects.
Transform* FindLoadedTransform(int instanceID)
{
    // ID 0 stands for no object. The class is checked as well, since an ID read from a file may
    // name an object of another class.
    Object* object = instanceID != 0 ? FindObjectByInstanceId(instanceID) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom(Transform::GetClassIDStatic()))
        return nullptr;
    return static_cast<Transform*>(object);
}
} // namespace

void Transform::RefuseBrokenHierarchyLinks()
{
    // Repairs the links of this transform in two steps: the climb through loaded parents drops the
    // parent link if it leads back here, then the child list is filtered. If A is loaded with B as
    // parent and B is then read with A as parent, the climb from B goes to A and back to B, so B
    // loses its parent link and A keeps its own.
    const int instanceID = GetInstanceID();
    // A chain longer than any real one without coming back here runs into a cycle above,
    // which its own members drop when they are read.
    int steps = 0;
    for (Transform* up = FindLoadedTransform(m_Father.GetInstanceID()); up != nullptr && steps < kMaxHierarchyWalkDepth;
         up = FindLoadedTransform(up->m_Father.GetInstanceID()), ++steps)
    {
        if (up != this)
            continue;
        const std::string text = FormatString(
            "Transform of game object '%s' is its own ancestor; its parent link is dropped.", GetName());
        LogMessage(text.c_str(), 0, kTransformSourceFile, 0, kLogModeError, instanceID);
        m_Father = CachedPPtr<Transform>();
        break;
    }

    // The index advances only when an entry is kept, since an erase moves the next entry into the
    // current place.
    for (size_t i = 0; i < m_Children.size();)
    {
        const int childID = m_Children[i].GetInstanceID();
        Transform* child = FindLoadedTransform(childID);
        bool duplicate = false;
        // Only earlier entries are compared, so the first of several equal links stays: 5, 7, 5
        // becomes 5, 7.
        for (size_t j = 0; j < i && !duplicate; ++j)
            duplicate = m_Children[j].GetInstanceID() == childID;
        // A child not read yet checks its own links when it is.
        const bool foreign = child != nullptr && child->m_Father.GetInstanceID() != instanceID;
        if (childID != instanceID && !duplicate && !foreign)
        {
            ++i;
            continue;
        }
        const std::string text =
            FormatString("Transform of game object '%s' lists a child whose parent it is not; the link is dropped.",
                         GetName());
        LogMessage(text.c_str(), 0, kTransformSourceFile, 0, kLogModeError, instanceID);
        m_Children.erase(m_Children.begin() + static_cast<ptrdiff_t>(i));
    }
}

void Transform::ResetDefaults()
{
    m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    // The type must match the new scale before the message goes out, because a receiver may ask
    // for a matrix at once.
    UpdateLocalTransformType();
    SendTransformChanged(kEverythingChanged);
}

int Transform::GetSupportedMessages()
{
    // Reports the bit only if the game object has a handler for the change message.
    // SendTransformChangedAtDepth tests the same bit on the game object before it builds a
    // message.
    Tovak::GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged))
        return kTransformChangedSupported;
    return 0;
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z,
                       &m_LocalScale.x,    &m_LocalScale.y,    &m_LocalScale.z};
    // Non-finite parts are zeroed before normalising, as a single NaN would otherwise spread
    // through the length to all four parts of the rotation.
    for (float* value : values)
        *value = FiniteOrZero(*value);
    m_LocalRotation = QuaternionNormalizeSafe(m_LocalRotation);

    // The links must be mutual. Here a parent that does not list this transform gets it appended;
    // the loop below then removes children that do not name this transform as their parent.
    if (Transform* parent = GetParent())
        if (parent->FindChildSlot(this) < 0)
            parent->m_Children.push_back(CachedPPtr<Transform>(this));

    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr)
        {
            LogMessage("CheckConsistency: Transform child can't be loaded", 0, kTransformSourceFile, 1257,
                       kLogModeError, GetInstanceID());
            m_Children.erase(m_Children.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        if (child->GetParent() != this)
        {
            // The message is reported against the child, not against this transform, so its ID is
            // read here.
            const int childID = child->GetInstanceID();
            m_Children.erase(m_Children.begin() + static_cast<ptrdiff_t>(i));
            LogMessage("CheckConsistency: Transform child has another parent", 0, kTransformSourceFile, 1279,
                       kLogModeError, childID);
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------------------------
// Local values

void Transform::UpdateLocalTransformType()
{
    // Sorts the scale into the type that the matrix code branches on: (1, 1, 1) is no scale, (2,
    // 2, 2) uniform and (2, 2, 3) non-uniform. An equal negative scale such as (-1, -1, -1) is put
    // under non-uniform with the negative bit, so it does not take the uniform path.
    const float x = m_LocalScale.x;
    const float y = m_LocalScale.y;
    const float z = m_LocalScale.z;
    if (std::fabs(x - y) < kScaleEpsilon && std::fabs(y - z) < kScaleEpsilon)
    {
        if (std::fabs(x - 1.0f) < kScaleEpsilon)
            m_LocalTransformType = NoScaleTransform;
        else if (x > 0.0f)
            m_LocalTransformType = UniformScaleTransform;
        else
            m_LocalTransformType = NonUniformScaleTransform | OddNegativeScaleTransform;
        return;
    }
    m_LocalTransformType = NonUniformScaleTransform;
    // At this stage the bit means that some axis is zero or negative, not that their number is
    // odd: (1, -2, -3) sets it too. ResolveNegativeScaleBit settles the count later from the world
    // scale.
    if (x <= 0.0f || y <= 0.0f || z <= 0.0f)
        m_LocalTransformType |= OddNegativeScaleTransform;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotationRaw(const Quaternionf& rotation)
{
    // Stored without normalising; a caller that needs unit length has to normalise first, as
    // SetLocalRotation does.
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    SetLocalRotationRaw(QuaternionNormalizeSafe(rotation));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    UpdateLocalTransformType();
    SendTransformChanged(kPositionRotationAndScaleChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // All three values and the type are in place before the single message, so no receiver sees a
    // half-changed transform.
    m_LocalRotation = QuaternionNormalizeSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    UpdateLocalTransformType();
    SendTransformChanged(kPositionRotationAndScaleChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDegToRad));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    // Works on a normalised copy, since SetLocalRotationRaw may have stored a rotation that is not
    // of unit length.
    return QuaternionToEuler(QuaternionNormalizeSafe(m_LocalRotation)) * kRadToDeg;
}

// ---------------------------------------------------------------------------------------------
// Notification

void Transform::SendTransformChanged(int flags)
{
    // One budget is shared by the whole walk. A child that it refuses is skipped together with
    // everything below it.
    HierarchyWalkBudget budget;
    SendTransformChangedAtDepth(flags, 0, budget);
}

void Transform::SendTransformChangedAtDepth(int flags, int depth, HierarchyWalkBudget& budget)
{
    // Dropped before the message is sent, so a receiver that asks this transform for its matrix
    // gets one built from the new values.
    m_HasCachedTransformMatrix = 0;
    if (Tovak::GameObject* gameObject = GetGameObject())
    {
        if (gameObject->GetSupportedMessages() & kTransformChangedSupported)
        {
            MessageData data = MessageData::Int(flags);
            gameObject->SendMessage(kOnTransformChanged, data);
        }
    }
    // Turning or scaling a parent also moves its children, so a pure rotation change reaches them
    // as rotation plus position.
    const int childFlags = flags | kPositionChanged;
    // By index: a receiver may change the hierarchy.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i].Resolve(); child != nullptr && budget.Enter(depth + 1))
            child->SendTransformChangedAtDepth(childFlags, depth + 1, budget);
}

void Transform::InvalidateCachedMatrices()
{
    // Makes the same walk as SendTransformChanged but sends no messages.
    HierarchyWalkBudget budget;
    InvalidateCachedMatricesAtDepth(0, budget);
}

void Transform::InvalidateCachedMatricesAtDepth(int depth, HierarchyWalkBudget& budget)
{
    m_HasCachedTransformMatrix = 0;
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i].Resolve(); child != nullptr && budget.Enter(depth + 1))
            child->InvalidateCachedMatricesAtDepth(depth + 1, budget);
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

bool Transform::SetParent(Transform* parent, int options)
{
    // Each refusal comes before the first change, so false means that the hierarchy is as it was.
    if (IsBeingDestroyed(*this) || (parent != nullptr && IsBeingDestroyed(*parent)))
        return false;
    // The climb starts at the new parent itself, so it catches both a transform set as its own
    // parent and one placed under its own descendant. A null parent passes and makes this a root.
    for (Transform* ancestor = parent; ancestor != nullptr; ancestor = ancestor->GetParent())
        if (ancestor == this)
            return false;

    // The world values are computed through the parent links, so they have to be read before the
    // links change.
    const Vector3f worldPosition = GetPosition();
    const Quaternionf worldRotation = GetRotation();
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    // The old entry goes before the new one is added. Setting the same parent again therefore
    // moves the child to the end of the list and does not list it twice.
    if (Transform* oldParent = GetParent())
    {
        const int slot = oldParent->FindChildSlot(this);
        if (slot >= 0)
            oldParent->m_Children.erase(oldParent->m_Children.begin() + slot);
    }
    if (parent != nullptr)
        parent->m_Children.push_back(CachedPPtr<Transform>(this));
    m_Father = CachedPPtr<Transform>(parent);

    if (options & kWorldPositionStays)
    {
        // The rotation must be set before the scale, because SetWorldRotationAndScale measures the
        // scale along the axes of the new rotation. A transform at world x = 5 put under an
        // unrotated, unscaled parent at x = 2 ends with local x = 3.
        SetRotation(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        SendTransformChanged(kParentChanged);
    }
    else
    {
        // The local values stay, so the transform moves in the world along with its new parent.
        SendTransformChanged(kEverythingChanged);
    }
    // A last silent pass drops any matrices that receivers had cached during the messages above.
    InvalidateCachedMatrices();
    return true;
}

void Transform::RemoveFromParent()
{
    Transform* parent = GetParent();
    if (parent == nullptr)
        return;
    // The link goes with the list entry: a parent that no longer lists this transform does not
    // clear it when freed, so a link left behind would point at freed memory.
    m_Father = CachedPPtr<Transform>();
    ChildContainer& siblings = parent->m_Children;
    // The last child is taken off without a search or any shifting of entries. No message is sent
    // on either path and the cached matrices stay, unlike in SetParent.
    if (!siblings.empty() && siblings.back().Resolve() == this)
    {
        siblings.pop_back();
        return;
    }
    const int slot = parent->FindChildSlot(this);
    if (slot >= 0)
        siblings.erase(siblings.begin() + slot);
}

namespace
{
// What a link names if it is in memory; never loads (this runs while everything is torn down).
Transform* LoadedLinkTarget(const CachedPPtr<Transform>& link)
{
    // A resolved link holds the object pointer itself in its slot, so no lookup by ID is needed.
    if (link.IsResolved())
        return static_cast<Transform*>(reinterpret_cast<Object*>(link.GetSlot()));
    return FindLoadedTransform(link.GetInstanceID());
}
} // namespace

void Transform::UnlinkForDeletion()
{
    // This usually clears the parent side, which leaves the children to the second call. If
    // GetParent finds nothing, the second call clears the parent link as well.
    RemoveFromParent();
    DetachFromLoadedLinks();
}

void Transform::DetachFromLoadedLinks()
{
    if (Transform* parent = LoadedLinkTarget(m_Father))
        if (const int slot = parent->FindChildSlot(this); slot >= 0)
            parent->m_Children.erase(parent->m_Children.begin() + slot);
    m_Father = CachedPPtr<Transform>();
    // A child's parent link is cleared only if it still points here; a child that has moved to
    // another parent keeps that one. Both sides are empty afterwards, so the later call from the
    // destructor finds nothing to do.
    for (const CachedPPtr<Transform>& link : m_Children)
        if (Transform* child = LoadedLinkTarget(link); child != nullptr && LoadedLinkTarget(child->m_Father) == this)
            child->m_Father = CachedPPtr<Transform>();
    m_Children.clear();
}

void Transform::DropOneSidedLinks()
{
    // A parent that is not in memory cannot be asked for its list, so the link to it stays.
    if (Transform* parent = LoadedLinkTarget(m_Father); parent != nullptr && parent->FindChildSlot(this) < 0)
        m_Father = CachedPPtr<Transform>();
    // A child not in memory cannot point back here; its link is left as it is.
    std::erase_if(m_Children, [this](const CachedPPtr<Transform>& link) {
        Transform* child = LoadedLinkTarget(link);
        return child != nullptr && LoadedLinkTarget(child->m_Father) != this;
    });
}

int Transform::FindChildSlot(const Transform* child) const
{
    if (child == nullptr)
        return -1;
    const int instanceID = child->GetInstanceID();
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        const CachedPPtr<Transform>& link = m_Children[i];
        // An unresolved link names the child by ID; resolving it would give the same object.
        if (link.IsResolved() ? reinterpret_cast<const Object*>(link.GetSlot()) == child
                              : link.GetInstanceID() == instanceID)
            return static_cast<int>(i);
    }
    return -1;
}

bool Transform::IsChildOf(const Transform* other)
{
    if (other == nullptr)
        return false;
    // The climb starts at this transform, so a transform counts as a child of itself.
    for (Transform* t = this; t != nullptr; t = t->GetParent())
        if (t == other)
            return true;
    return false;
}

Transform* Transform::GetRoot()
{
    Transform* t = this;
    while (Transform* parent = t->GetParent())
        t = parent;
    return t;
}

int Transform::GetHierarchyDepth()
{
    // A root has depth 0 and its grandchild depth 2.
    int depth = 0;
    for (Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        ++depth;
    return depth;
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    HierarchyWalkBudget budget;
    SendMessageToHierarchyAtDepth(message, data, 0, budget);
}

void Transform::SendMessageToHierarchyAtDepth(const MessageIdentifier& message, MessageData& data, int depth,
                                              HierarchyWalkBudget& budget)
{
    // A parent receives the message before its children, and the same data object is handed down
    // the whole walk.
    if (Tovak::GameObject* gameObject = GetGameObject())
        gameObject->SendMessage(message, data);
    // Goes by index because a receiver may change the child list, which would invalidate an
    // iterator.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i].Resolve(); child != nullptr && budget.Enter(depth + 1))
            child->SendMessageToHierarchyAtDepth(message, data, depth + 1, budget);
}

// ---------------------------------------------------------------------------------------------
// Path lookups

namespace
{
// Counts one running lookup for as long as it lives, so the count falls again on each way out of
// the function. Copying is forbidden because a copy would lower the count without having raised
// it.
struct PathLookupDepth
{
    PathLookupDepth() { ++s_PathLookupDepth; }
    ~PathLookupDepth() { --s_PathLookupDepth; }
    PathLookupDepth(const PathLookupDepth&) = delete;
    PathLookupDepth& operator=(const PathLookupDepth&) = delete;
};
} // namespace

Transform* Transform::FindRelativeTransformWithPath(const char* path)
{
    // Resolves one path segment per call and hands the rest to the transform it found. "Arm/Hand"
    // finds the child Arm, which then looks for "Hand"; "../Leg" goes to the parent, which looks
    // for "Leg".
    PathLookupDepth depth;
    if (s_PathLookupDepth > kMaxPathLookupDepth || path == nullptr)
        return nullptr;

    // A leading slash leaves this transform and searches the active game objects. This also holds
    // for the rest of a path, so "Arm//Body" continues with a search for "/Body".
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    const char* slash = std::strchr(path, '/');
    const std::string_view name(path, slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path));

    // Both dots are tested first, so reading path[2] goes no further than the terminator.
    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '/')
        {
            Transform* parent = GetParent();
            return parent != nullptr ? parent->FindRelativeTransformWithPath(path + 3) : nullptr;
        }
        if (path[2] == '\0')
            return GetParent();
        // Anything else beginning with two dots is an ordinary name.
    }

    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr || !NameEquals(child->GetName(), name))
            continue;
        // Only the first child of that name is tried.
        if (slash == nullptr)
            return child;
        return child->FindRelativeTransformWithPath(slash + 1);
    }
    return nullptr;
}

Transform* FindTransformInGameObjectWithPath(const char* path, Tovak::GameObject& gameObject, bool requireRoot)
{
    const char* name = gameObject.GetName();
    const size_t nameLength = std::strlen(name);
    // The object's full name is compared with the start of the path, so a name that itself
    // contains a slash can match.
    if (std::strncmp(path, name, nameLength) != 0)
        return nullptr;
    const char* rest = path + nameLength;
    if (*rest == '/')
        ++rest;

    Transform* transform = GetTransformOf(gameObject);
    if (transform == nullptr)
        return nullptr;
    // A path that began with a slash matches only from a root; otherwise an object at any depth
    // may be the start.
    if (requireRoot && transform->GetParent() != nullptr)
        return nullptr;
    if (*rest == '\0' && transform->IsActive())
        return transform;
    Transform* found = transform->FindRelativeTransformWithPath(rest);
    // Inactive transforms along the way are accepted; only the one at the end must be active.
    return found != nullptr && found->IsActive() ? found : nullptr;
}

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool requireRoot = false;
    if (*path == '/')
    {
        requireRoot = true;
        ++path;
    }
    // Both an empty path and a lone slash end here without a result.
    if (*path == '\0')
        return nullptr;
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    // The first match wins, so a tagged object is found before an untagged one with the same path.
    for (LinkedList<Tovak::GameObject>* list : {&lists.tagged, &lists.untagged})
        for (Tovak::GameObject* gameObject : *list)
            if (Transform* found = FindTransformInGameObjectWithPath(path, *gameObject, requireRoot))
                return found;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// World values

Vector3f Transform::GetPosition()
{
    // Each ancestor applies its scale, then its rotation, then its position. A local (1, 0, 0)
    // under an unrotated root with scale 2 at (5, 0, 0) gives 1 * 2 + 5 = 7 on x. This transform's
    // own rotation and scale play no part.
    Vector3f v = m_LocalPosition;
    for (Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        v = RotateVectorByQuaternion(a->m_LocalRotation, Scale(v, a->m_LocalScale)) + a->m_LocalPosition;
    return v;
}

Quaternionf Transform::GetRotation()
{
    Quaternionf q = m_LocalRotation;
    // Ancestors are multiplied on the left, so the root's rotation is applied last. Scales are
    // ignored.
    for (Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        q = a->m_LocalRotation * q;
    return q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    // Gives the same results as GetPosition and GetRotation with one climb in place of two.
    Vector3f v = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    for (Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        v = RotateVectorByQuaternion(a->m_LocalRotation, Scale(v, a->m_LocalScale)) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
    }
    position = v;
    rotation = q;
}

TransformType Transform::GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation)
{
    Vector3f v = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    TransformType type = TransformType(m_LocalTransformType);
    for (Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        v = RotateVectorByQuaternion(a->m_LocalRotation, Scale(v, a->m_LocalScale)) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
        // The bits of the whole chain are only collected here; FinalizeTransformType then settles
        // combinations such as uniform below non-uniform.
        type |= TransformType(a->m_LocalTransformType);
    }
    position = v;
    rotation = q;
    return FinalizeTransformType(type);
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    Vector3f v = point;
    // Starts at this transform, not at its parent as GetPosition does, so the point (0, 0, 0)
    // gives the transform's own position.
    for (Transform* a = this; a != nullptr; a = a->GetParent())
        v = RotateVectorByQuaternion(a->m_LocalRotation, Scale(v, a->m_LocalScale)) + a->m_LocalPosition;
    return v;
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    // Only the rotation is applied, so neither scale nor position affects a direction.
    return RotateVectorByQuaternion(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    // The conjugate is the inverse only for a rotation of unit length.
    return RotateVectorByQuaternion(QuaternionConjugate(GetRotation()), direction);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    Transform* parent = GetParent();
    // The ancestors are undone first, from the root down, and then this transform's position,
    // rotation and scale, the reverse of TransformPoint. With the root of scale 2 at (5, 0, 0), a
    // world x of 7 becomes (7 - 5) / 2 = 1.
    Vector3f v = parent != nullptr ? parent->InverseTransformPoint(point) : point;
    v = RotateVectorByQuaternion(QuaternionConjugate(m_LocalRotation), v - m_LocalPosition);
    if (!(m_LocalTransformType & NoScaleTransform))
        v = Scale(v, InvertVector3Safe(m_LocalScale));
    return v;
}

Vector3f Transform::GetPositionWithLocalOffset(const Vector3f& target, const Vector3f& offset)
{
    // The difference of the last two terms is the offset turned and scaled into the world. For an
    // unrotated root with scale 2, the offset (0, 1, 0) adds (0, 2, 0) to the target.
    return target + TransformPoint(offset) - GetPosition();
}

Matrix3x3f Transform::GetWorldRotationAndScale()
{
    Matrix3x3f m = QuaternionToMatrix3x3(m_LocalRotation);
    // The parent's product goes on the left and the own scale on the right, so the scale acts
    // along the own axes. With a turned child under a non-uniform parent the result can contain
    // shear.
    if (Transform* parent = GetParent())
        m = parent->GetWorldRotationAndScale() * m;
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    return m * scale;
}

Matrix3x3f Transform::GetWorldScale3x3()
{
    // Taking the pure rotation off the left leaves the scale. Any shear remains in the entries off
    // the diagonal.
    return QuaternionToMatrix3x3(QuaternionConjugate(GetRotation())) * GetWorldRotationAndScale();
}

Vector3f Transform::GetLossyScale()
{
    // A root at the identity rotation (positive zeros): the products below are exact and leave
    // the local scale, a negative zero made positive as their sums make it. Infinite or NaN scales
    // take the products, which spread them.
    const Quaternionf& q = m_LocalRotation;
    const Vector3f& s = m_LocalScale;
    if (std::bit_cast<std::uint32_t>(q.x) == 0 && std::bit_cast<std::uint32_t>(q.y) == 0 &&
        std::bit_cast<std::uint32_t>(q.z) == 0 && q.w == 1.0f && GetParent() == nullptr && std::isfinite(s.x) &&
        std::isfinite(s.y) && std::isfinite(s.z))
        return Vector3f(s.x + 0.0f, s.y + 0.0f, s.z + 0.0f);
    const Matrix3x3f m = GetWorldScale3x3();
    // Only the diagonal is returned; shear cannot be expressed in three numbers and is lost.
    return Vector3f(m[0], m[4], m[8]);
}

// ---------------------------------------------------------------------------------------------
// World setters

void Transform::SetLocalPositionWithoutNotification(const Vector3f& worldPosition)
{
    // Takes a world position and converts it to the parent's space. The cached matrices stay as
    // they were, so SendTransformChanged or InvalidateCachedMatrices has to follow before a matrix
    // is read.
    Transform* parent = GetParent();
    m_LocalPosition = parent != nullptr ? parent->InverseTransformPoint(worldPosition) : worldPosition;
}

void Transform::SetLocalRotationFromWorld(const Quaternionf& worldRotation)
{
    Transform* parent = GetParent();
    // Takes the parent's rotation off the left: with the parent at 90 degrees and the world value
    // at 120 about the same axis, 30 degrees are stored.
    m_LocalRotation = QuaternionNormalizeSafe(
        parent != nullptr ? QuaternionConjugate(parent->GetRotation()) * worldRotation : worldRotation);
}

void Transform::SetPosition(const Vector3f& position)
{
    Transform* parent = GetParent();
    SetLocalPosition(parent != nullptr ? parent->InverseTransformPoint(position) : position);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    SetLocalPositionWithoutNotification(position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    Transform* parent = GetParent();
    SetLocalRotationRaw(QuaternionNormalizeSafe(
        parent != nullptr ? QuaternionConjugate(parent->GetRotation()) * rotation : rotation));
}

void Transform::SetRotationRaw(const Quaternionf& rotation)
{
    Transform* parent = GetParent();
    // Differs from SetRotation only in that the result is not normalised.
    SetLocalRotationRaw(parent != nullptr ? QuaternionConjugate(parent->GetRotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    // Both values are stored silently and announced by one message. Their order does not matter,
    // since each conversion depends on the parent alone.
    SetLocalPositionWithoutNotification(position);
    SetLocalRotationFromWorld(rotation);
    SendTransformChanged(kPositionAndRotationChanged);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetLocalPositionWithoutNotification(position);
    SetLocalRotationFromWorld(rotation);
}

void Transform::SetPositionWithLocalOffset(const Vector3f& target, const Vector3f& offset)
{
    SetPosition(target + TransformPoint(offset) - GetPosition());
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    // Own scale out of W, so that what is left of inverse(W) * M is the scale along the own axes.
    m_LocalScale = Vector3f::one;
    // Relies on the own rotation being final already. Under an unrotated parent of scale 2, a
    // wanted world scale of 4 gives 4 / 2 = 2 as the local scale.
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    const Matrix3x3f local = inverse * worldRotationAndScale;
    // Only the diagonal is kept, so any shear in the requested matrix is dropped.
    m_LocalScale = Vector3f(local[0], local[4], local[8]);
    UpdateLocalTransformType();
    SendTransformChanged(kPositionRotationAndScaleChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    // The axis is brought into this transform's own space, which is why the new turn is multiplied
    // on the right of the local rotation below.
    Vector3f axis = InverseTransformDirection(worldAxis);
    const float sqrLength = SqrMagnitude(axis);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(sqrLength > kMinimumAxisSqrLength))
        return;
    axis /= std::sqrt(sqrLength);
    SetLocalRotationRaw(Normalize(m_LocalRotation * AxisAngleToQuaternion(axis, radians)));
}

void Transform::RotateAroundLocalAxis(const Vector3f& localAxis, float radians)
{
    const float sqrLength = SqrMagnitude(localAxis);
    if (!(sqrLength > kMinimumAxisSqrLength))
        return;
    const Vector3f axis = localAxis / std::sqrt(sqrLength);
    // Multiplied on the left, so the axis is taken in the parent's space, in contrast to
    // RotateAround.
    SetLocalRotationRaw(Normalize(AxisAngleToQuaternion(axis, radians) * m_LocalRotation));
}

// ---------------------------------------------------------------------------------------------
// Matrices

TransformType Transform::GetLocalMatrix(Matrix4x4f& out) const
{
    if (m_LocalTransformType == NoScaleTransform)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return TransformType(m_LocalTransformType);
}

TransformType Transform::CalculateTransformMatrix(Matrix4x4f& out)
{
    if (m_HasCachedTransformMatrix)
    {
        CopyMatrix4x4(m_CachedTransformMatrix, out);
        return TransformType(m_CachedTransformType);
    }

    // Collects the transforms without a cached matrix, from this one up to the first cached
    // ancestor, then fills them from the top down. With a cached root above an uncached child and
    // grandchild, the chain is grandchild, child; the child is computed from the root and the
    // grandchild from the child.
    Transform* chain[kMaxChainDepth];
    int count = 0;
    Transform* above = this;
    while (above != nullptr && !above->m_HasCachedTransformMatrix && count < kMaxChainDepth)
    {
        chain[count++] = above;
        above = above->GetParent();
    }

    uint8_t accumulated = 0;
    // The chain is full and there are still ancestors above it. The call is made for its side
    // effect of filling the cache of the transform above, which the loop below reads; the matrix
    // it returns is not needed.
    if (count == kMaxChainDepth && above != nullptr)
    {
        Matrix4x4f unused;
        accumulated = above->CalculateTransformMatrixUpward(unused);
    }

    for (int k = count - 1; k >= 0; --k)
    {
        Transform& t = *chain[k];
        // The topmost entry has no neighbour in the chain and builds on the transform above it,
        // which is null when the entry is a root.
        Transform* up = k + 1 < count ? chain[k + 1] : above;
        if (up != nullptr)
        {
            Matrix4x4f local;
            t.GetLocalMatrix(local);
            accumulated |= up->m_CachedTransformType | t.m_LocalTransformType;
            MultiplyMatrices4x4NEON(up->m_CachedTransformMatrix, local, t.m_CachedTransformMatrix);
        }
        else
        {
            accumulated |= t.m_LocalTransformType;
            t.GetLocalMatrix(t.m_CachedTransformMatrix);
        }
        // The collected bits stay raw for the next level, while each transform caches a settled
        // copy. With two nested scales of (-1, 1, 1) and no rotation, the parent keeps the
        // negative bit and the child loses it. Settling the type reads only local values, so
        // half-filled caches do not disturb it.
        t.m_CachedTransformType = t.FinalizeTransformType(TransformType(accumulated));
        t.m_HasCachedTransformMatrix = 1;
    }

    CopyMatrix4x4(m_CachedTransformMatrix, out);
    return TransformType(m_CachedTransformType);
}

TransformType Transform::CalculateTransformMatrixUpward(Matrix4x4f& out)
{
    if (m_HasCachedTransformMatrix)
    {
        CopyMatrix4x4(m_CachedTransformMatrix, out);
        return TransformType(m_CachedTransformType);
    }
    // Climbs in a loop up to the first cached ancestor and caches only this transform's result;
    // the ancestors passed on the way stay uncached.
    uint8_t accumulated = GetLocalMatrix(out);
    for (Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        if (a->m_HasCachedTransformMatrix)
        {
            // The output is also the right-hand input, so the multiplication must cope with
            // overlapping arguments.
            MultiplyMatrices4x4NEON(a->m_CachedTransformMatrix, out, out);
            accumulated |= a->m_CachedTransformType;
            break;
        }
        Matrix4x4f local;
        accumulated |= a->GetLocalMatrix(local);
        MultiplyMatrices4x4NEON(local, out, out);
    }
    CopyMatrix4x4(out, m_CachedTransformMatrix);
    m_CachedTransformType = FinalizeTransformType(TransformType(accumulated));
    m_HasCachedTransformMatrix = 1;
    // The raw bits go back because the caller goes on collecting from them; the cached type is the
    // settled one.
    return TransformType(accumulated);
}

TransformType Transform::CalculateTransformMatrixAndScale(Matrix4x4f& out, Matrix4x4f& outScale,
                                                          float& outUniformScale)
{
    TransformType type = GetLocalMatrix(out);
    // The product of the x scales stands for the whole scale only while the chain has no
    // non-uniform member. Uniform scales of 2 and 3 give 6.
    float uniform = m_LocalScale.x;
    for (Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        Matrix4x4f local;
        type |= a->GetLocalMatrix(local);
        MultiplyMatrices4x4NEON(local, out, out);
        uniform *= a->m_LocalScale.x;
    }
    if (!(type & NonUniformScaleTransform))
    {
        // Here the scale stays inside the world matrix and is also reported as a number, so the
        // separate scale matrix is the identity.
        outScale.SetIdentity();
        outUniformScale = uniform;
        return type;
    }
    type = TransformType(type & ~UniformScaleTransform);
    if (type & OddNegativeScaleTransform)
        type = ResolveNegativeScaleBit(type);
    Matrix4x4f worldToLocal;
    GetWorldToLocalMatrixNoScale(worldToLocal);
    // The scale matrix must be taken before the world matrix is replaced by its version without
    // scale, because it is computed from the full one. From here on the whole scale is in
    // outScale, and the uniform factor is 1.
    MultiplyMatrices4x4NEON(worldToLocal, out, outScale);
    outScale[12] = outScale[13] = outScale[14] = 0.0f;
    GetLocalToWorldMatrixNoScale(out);
    outUniformScale = 1.0f;
    return type;
}

TransformType Transform::GetWorldScaleMatrix(Matrix4x4f& out)
{
    Matrix4x4f world;
    const TransformType type = CalculateTransformMatrix(world);
    if (!(type & (UniformScaleTransform | NonUniformScaleTransform)))
    {
        out.SetIdentity();
        return type;
    }
    Matrix4x4f worldToLocal;
    GetWorldToLocalMatrixNoScale(worldToLocal);
    MultiplyMatrices4x4NEON(worldToLocal, world, out);
    // Elements 12 to 14 hold the translation, which has no place in a pure scale matrix.
    out[12] = out[13] = out[14] = 0.0f;
    return type;
}

void Transform::GetWorldToLocalMatrix(Matrix4x4f& out)
{
    out.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_LocalTransformType != NoScaleTransform)
    {
        Matrix4x4f scale;
        scale.SetScale(InvertVector3Safe(m_LocalScale));
        // The inverse scale goes on the left so that it acts last, after position and rotation
        // have been undone.
        MultiplyMatrices4x4NEON(scale, out, out);
    }
    if (Transform* parent = GetParent())
    {
        Matrix4x4f parentWorldToLocal;
        parent->GetWorldToLocalMatrix(parentWorldToLocal);
        // The parent's inverse goes on the right: a world point passes through the ancestors first
        // and this transform last.
        MultiplyMatrices4x4NEON(out, parentWorldToLocal, out);
    }
}

void Transform::GetLocalToWorldMatrixNoScale(Matrix4x4f& out)
{
    Vector3f position;
    Quaternionf rotation;
    // Only the axes are free of scale; the position still includes the effect of the ancestors'
    // scales.
    GetPositionAndRotation(position, rotation);
    out.SetTR(position, rotation);
}

void Transform::GetWorldToLocalMatrixNoScale(Matrix4x4f& out)
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    out.SetTRInverse(position, rotation);
}

TransformType Transform::FinalizeTransformType(TransformType type)
{
    // One non-uniform member makes the whole chain non-uniform, so the two scale bits do not stay
    // set together.
    if (type & NonUniformScaleTransform)
        type = TransformType(type & ~UniformScaleTransform);
    if (type & OddNegativeScaleTransform)
        type = ResolveNegativeScaleBit(type);
    return type;
}

TransformType Transform::ResolveNegativeScaleBit(TransformType type)
{
    // Two mirrored axes amount to a rotation, so only an odd count keeps the bit: (-1, -1, 1)
    // clears it and (-1, 1, 1) keeps it. An axis of zero does not count as negative.
    const Vector3f scale = GetLossyScale();
    const int negatives = (scale.x < 0.0f) + (scale.y < 0.0f) + (scale.z < 0.0f);
    if (negatives % 2 == 0)
        type = TransformType(type & ~OddNegativeScaleTransform);
    return type;
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterTransformClass()
{
    // The base class is named by its registration function, so Component's registration is tied to
    // this one.
    RegisterClassAfterBase<Transform>(&RegisterComponentClass, false);
}

int AddTransformClassCallbacks()
{
    // InitializeClass is handed over here as a callback; it is what installs the hierarchy hooks
    // used by game-object activation.
    RegisterClassCallbacks(Transform::GetClassIDStatic(), &RegisterTransformClass, &Transform::InitializeClass,
                           nullptr);
    return Transform::GetClassIDStatic();
}
