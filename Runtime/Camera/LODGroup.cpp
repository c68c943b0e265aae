/*
 * Keeps a group's record in the LOD manager and the LOD fields of its renderers' scene nodes in
 * step with the group's own data. Register adds the record and then binds the renderers, and
 * Unregister undoes both; changes of size or reference point run the pair again, while transform
 * messages only update the existing record. The group index ties these together, since it tells
 * whether the group is registered and whether it has a record to update or remove.
 */
#include "Runtime/Camera/LODGroup.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
Transform* GroupTransform(LODGroup& group)
{
    Tovak::GameObject* gameObject = group.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// Null when there is no scene or the renderer's handle is not a valid node index; callers then
// skip the node but still keep the renderer bound.
SceneNode* NodeOf(Renderer& renderer)
{
    Tovak::Scene* scene = GetScenePtr();
    const int handle = renderer.GetSceneHandle();
    if (scene == nullptr || handle < 0 || handle >= scene->GetNodeCount())
        return nullptr;
    return &scene->GetNode(handle);
}

void OnTransformChangedMessage(Tovak::Component* receiver, int, MessageData& data)
{
    // The cast holds because the callback is registered for LODGroup's class ID alone.
    static_cast<LODGroup*>(receiver)->TransformChanged(static_cast<int>(data.value));
}

// The manager made at class initialization, kept apart from the current one so that cleanup
// deletes only what was created here.
LODGroupManager* s_OwnedManager = nullptr;
} // namespace

LODGroup::LODGroup(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode)
{
}

LODGroup::~LODGroup()
{
    // Does nothing if Deactivate has already unregistered the group.
    Unregister();
}

template <class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    // The group index and the cached renderers are not stored; registering rebuilds them.
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled");
}

IMPLEMENT_OBJECT_SERIALIZE(LODGroup)

void LODGroup::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    UpdateRegistration(IsActive());
    Reregister();
}

void LODGroup::DropExtraLevels()
{
    // Cuts from the back, so the finest levels survive.
    if (m_LODs.size() > static_cast<size_t>(kMaximumLODLevels))
        m_LODs.resize(static_cast<size_t>(kMaximumLODLevels));
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    DropExtraLevels();
}

void LODGroup::ResetDefaults()
{
    Super::ResetDefaults();
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LODs.clear();
}

void LODGroup::ResetForOwner()
{
    Super::ResetForOwner();
    // Three levels without renderers, added to whatever the list holds. A relative height of 0.7
    // falls in the first, 0.4 in the second and 0.2 in the third; 0.05 is above no threshold.
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::Deactivate(int mode)
{
    Super::Deactivate(mode);
    Unregister();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    // Without a registration this does nothing, and the next Register picks up the new size.
    Reregister();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    Reregister();
}

Vector3f LODGroup::GetWorldReferencePoint()
{
    Transform* transform = GroupTransform(*this);
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

float LODGroup::GetWorldSize()
{
    Transform* transform = GroupTransform(*this);
    if (transform == nullptr)
        return m_Size;
    const Vector3f scale = transform->GetLossyScale();
    // The largest axis counts, by absolute value so that mirroring cannot make the size negative:
    // size 2 under scale (1, -3, 2) gives 6.
    return m_Size * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
}

void LODGroup::SetGroupIndex(int index)
{
    // The nodes hold their own copies of the index, so both must change together. Their level
    // masks stay valid because the lists have not changed.
    m_LODGroupIndex = index;
    for (Renderer* renderer : m_CachedRenderers)
        if (SceneNode* node = NodeOf(*renderer))
            node->lodGroupIndex = index;
}

// Expects an unregistered group: a second call would add another record and lose the index of the
// first. UpdateRegistration and Reregister therefore unregister beforehand.
void LODGroup::Register()
{
    // Stored data may hold more levels than a record has room for; the loader runs no check.
    DropExtraLevels();
    LODGroupManager* manager = GetLODGroupManager();
    if (m_Enabled && manager != nullptr)
        m_LODGroupIndex = manager->AddGroup(*this, GetWorldReferencePoint(), GetWorldSize());
    else
        m_LODGroupIndex = 0;
    // Comes after the index is set, because binding copies it into the nodes. A disabled group
    // binds its renderers too, with index 0.
    RegisterRenderers();
}

void LODGroup::RegisterRenderers()
{
    for (size_t level = 0; level < m_LODs.size(); ++level)
    {
        // The shift stays in range because Register has already dropped the extra levels.
        const std::uint32_t bit = 1u << level;
        for (LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* renderer = entry.renderer.Resolve();
            if (renderer == nullptr)
                continue;
            LODGroup* bound = renderer->GetLODGroup();
            // First sighting: the renderer is cached once and its mask starts afresh. Later levels
            // only add bits, so one listed in levels 0 and 2 ends with 1 | 4 = 5.
            if (bound == nullptr)
            {
                renderer->SetLODGroup(this);
                m_CachedRenderers.push_back(renderer);
                if (SceneNode* node = NodeOf(*renderer))
                {
                    node->lodGroupIndex = m_LODGroupIndex;
                    node->lodMask = bit;
                }
            }
            else if (bound == this)
            {
                if (SceneNode* node = NodeOf(*renderer))
                    node->lodMask |= bit;
            }
            else
            {
                // The renderer stays with the group that bound it first; this group neither caches
                // it nor touches its node.
                const std::string message =
                    FormatString("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                 renderer->GetName(), GetName(), bound->GetName());
                LogMessageString(message, 0, TOVAK_FILE, __LINE__, kLogModeWarning, renderer->GetInstanceID());
            }
        }
    }
}

void LODGroup::ClearRegisteredRenderers()
{
    // Walks the cache rather than m_LODs, since SetLODs may have replaced the lists after
    // registration.
    for (Renderer* renderer : m_CachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = NodeOf(*renderer))
        {
            node->lodGroupIndex = 0;
            node->lodMask = 0;
        }
    }
    m_CachedRenderers.clear();
}

void LODGroup::Unregister()
{
    if (m_LODGroupIndex == -1)
        return;
    ClearRegisteredRenderers();
    // Index 0 has no record to remove. The index is reset only afterwards because RemoveGroup
    // needs it.
    if (m_LODGroupIndex != 0)
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->RemoveGroup(m_LODGroupIndex);
    m_LODGroupIndex = -1;
}

void LODGroup::UpdateRegistration(bool active)
{
    Unregister();
    if (active)
        Register();
}

void LODGroup::Reregister()
{
    // Keeps the setters from registering a group that is not registered, such as a deactivated
    // one.
    if (m_LODGroupIndex == -1)
        return;
    Unregister();
    Register();
}

void LODGroup::TransformChanged(int changeFlags)
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_LODGroupIndex <= 0 || manager == nullptr)
        return;
    // Only a scale change can alter the world size; for other changes moving the reference point
    // is enough.
    if ((changeFlags & kScaleChanged) != 0)
        manager->UpdateGroupRecord(m_LODGroupIndex, *this, GetWorldReferencePoint(), GetWorldSize());
    else
        manager->UpdateReferencePoint(m_LODGroupIndex, GetWorldReferencePoint());
}

void LODGroup::GetRendererLODInfo(const Renderer& renderer, int& lodGroupIndex, std::uint32_t& lodMask) const
{
    // An unregistered group reports 0, so -1 never reaches the caller.
    lodGroupIndex = m_LODGroupIndex < 0 ? 0 : m_LODGroupIndex;
    lodMask = 0;
    const int id = renderer.GetInstanceID();
    // Works from the stored lists by instance ID, so the renderer need not be bound yet. SetLODs
    // does not trim, hence the level limit here. A renderer in levels 1 and 2 gets 2 | 4 = 6.
    for (size_t level = 0; level < m_LODs.size() && level < static_cast<size_t>(kMaximumLODLevels); ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == id)
                lodMask |= 1u << level;
}

void LODGroup::RemoveRenderer(Renderer& renderer)
{
    // One match is enough, as registration caches a renderer once. The last entry fills the gap,
    // so the cache keeps no order; the renderer's group pointer and node are left alone.
    auto found = std::find(m_CachedRenderers.begin(), m_CachedRenderers.end(), &renderer);
    if (found == m_CachedRenderers.end())
        return;
    *found = m_CachedRenderers.back();
    m_CachedRenderers.pop_back();
}

namespace
{
void InitializeLODGroupClass()
{
    RegisterMessageCallback(LODGroup::GetClassIDStatic(), kOnTransformChanged, &OnTransformChangedMessage);
    if (s_OwnedManager == nullptr)
    {
        s_OwnedManager = new LODGroupManager();
        SetLODGroupManager(s_OwnedManager);
    }
}

void CleanupLODGroupClass()
{
    // A manager that someone else has set since then stays current.
    if (GetLODGroupManager() == s_OwnedManager)
        SetLODGroupManager(nullptr);
    delete s_OwnedManager;
    // Null again, so a later initialization creates a new manager.
    s_OwnedManager = nullptr;
}
} // namespace

void RegisterLODGroupClass()
{
    RegisterClassAfterBase<LODGroup>(&RegisterComponentClass, false);
}

void RegisterLODGroupCallbacks()
{
    RegisterClassCallbacks(LODGroup::GetClassIDStatic(), &RegisterLODGroupClass, &InitializeLODGroupClass,
                           &CleanupLODGroupClass);
}
